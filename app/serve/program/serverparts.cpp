#include "serve/program/serverparts.h"

#include "serve/statewatch.h"
#include "serve/tlssetup.h"
#include "shell/appcontext.h"

#include <QFile>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace ServerParts {

WebServer::Parts of(AppContext& app, TokenStore& tokens, StateWatch& states)
{
    QObject::connect(&app.status(), &StatusMonitor::probePassApplied, &states, &StateWatch::check);
    QObject::connect(&app.status(), &StatusMonitor::statusRefreshed, &states, &StateWatch::check);
    QObject::connect(&app.sites(), &SiteLink::hostStatesChanged, &states, &StateWatch::check);
    return {app.inventory,
            app.wake(),
            tokens,
            states,
            app.log,
            [&app] { return app.flags.shutdownAvailable && !app.settings.shutdownPlugin.isEmpty(); },
            [&app](qint32 host) { return app.shutdown().shutdownHost(host, true); },
            [&app] { return app.flags.shutdownAvailable && app.shutdown().offersRebootAndSuspend(); },
            [&app](qint32 host) {
                return app.shutdown().powerHost(host, ShutdownDispatch::PowerAction::Reboot, true);
            },
            [&app](qint32 host) {
                return app.shutdown().powerHost(host, ShutdownDispatch::PowerAction::Suspend, true);
            },
            [&app] { return app.settings.language; },
            app.history()};
}

std::optional<QSslConfiguration> tls(const QString& certificateFile, const QString& keyFile,
                                     const QHostAddress& address, LogWriter& log, QString* error)
{
    QString certificate = certificateFile;
    QString key = keyFile;
    if (certificate.isEmpty() && key.isEmpty()) {
        certificate = TlsSetup::standardCertificateFile();
        key = TlsSetup::standardKeyFile();
        if (!QFile::exists(certificate) || !QFile::exists(key)) {
            if (!TlsSetup::generateSelfSigned(certificate, key, address.toString(), error))
                return std::nullopt;
            log.info(QStringLiteral("Web access: made the self-signed certificate %1").arg(certificate));
        }
    }
    return TlsSetup::load(certificate, key, error);
}

void raiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

int ioThreads()
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

} // namespace ServerParts
