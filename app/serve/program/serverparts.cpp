#include "serve/program/serverparts.h"

#include "serve/statewatch.h"
#include "serve/tlssetup.h"
#include "shell/appcontext.h"
#include "status/rebootcycle.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace ServerParts {

namespace {
// A restart cycle of its own for the host, gone when it ends; `done` hears of its shutdown.
void restartHost(AppContext& app, qint32 host, WebServer::Parts::PowerDone done)
{
    auto told = std::make_shared<bool>(false);
    RebootCycle::Steps steps;
    steps.shutDown = [&app, done, told](qint32 index, std::function<void(bool)> cycleDone) {
        app.shutdown().startShutdown(
            index, true,
            [done, told, cycleDone = std::move(cycleDone)](bool succeeded, const QString& reason) {
                *told = true;
                cycleDone(succeeded);
                done(succeeded, reason);
            });
    };
    steps.wake = [&app](qint32 index) {
        return app.wake().wakeHost(index, true);
    };
    auto* cycle = new RebootCycle(app.services(), app.inventory, app.status(), std::move(steps),
                                  RebootCycle::timeOutsFor(app.settings.zuvoTimeout));
    QObject::connect(cycle, &RebootCycle::finished, cycle, &QObject::deleteLater);
    // A cycle that could not even ask for the shutdown still gets its answer.
    if (!cycle->start(host) && !*told) {
        cycle->deleteLater();
        done(false, {});
    }
}
} // namespace

WebServer::Parts of(AppContext& app, TokenStore& tokens, StateWatch& states)
{
    QObject::connect(&app.status(), &StatusMonitor::probePassApplied, &states, &StateWatch::check);
    QObject::connect(&app.status(), &StatusMonitor::statusRefreshed, &states, &StateWatch::check);
    QObject::connect(&app.sites(), &SiteLink::hostStatesChanged, &states, &StateWatch::check);
    return {
        app.inventory,
        app.wake(),
        tokens,
        states,
        app.log,
        [&app] { return app.flags.shutdownAvailable && !app.settings.shutdownPlugin.isEmpty(); },
        [&app](qint32 host, WebServer::Parts::PowerDone done) {
            app.shutdown().startShutdown(host, true, std::move(done));
        },
        [&app] { return app.flags.shutdownAvailable && app.shutdown().offersRebootAndSuspend(); },
        [&app](qint32 host, WebServer::Parts::PowerDone done) {
            app.shutdown().startPower(host, ShutdownDispatch::PowerAction::Reboot, true, std::move(done));
        },
        [&app](qint32 host, WebServer::Parts::PowerDone done) {
            app.shutdown().startPower(host, ShutdownDispatch::PowerAction::Suspend, true, std::move(done));
        },
        [&app] { return app.settings.language; },
        [&app] { return app.sites().summariesJson(); },
        [&app](qint32 host, WebServer::Parts::PowerDone done) { restartHost(app, host, std::move(done)); },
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
        // One missing half counts as no pair, because a certificate is of use only with its own
        // key.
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
        // Only the soft limit moves, up to the hard one at most, which needs no special rights: a
        // hard limit of 2048 gives 2048. If it fails, the old limit stays.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

int ioThreads()
{
    // One core gives 0, two give 1, and four or more give 3.
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

} // namespace ServerParts
