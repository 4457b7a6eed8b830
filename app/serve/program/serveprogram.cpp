#include "serve/program/serveprogram.h"

#include "core/dnslookup.h"
#include "serve/program/serverparts.h"
#include "serve/statewatch.h"
#include "serve/tlssetup.h"
#include "serve/tokenstore.h"
#include "serve/webserver.h"
#include "shell/appcontext.h"
#include "shell/applicationidentity.h"
#include "shell/commandline.h"
#include "shell/headlessfrontend.h"
#include "shell/logswitches.h"
#include "shell/programexit.h"
#include "shell/servicenotify.h"
#include "shell/session.h"
#include "shell/terminationsignals.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void print(FILE* stream, const QString& line)
{
    // The flush matters when the output is a pipe: standard output is then buffered in blocks, and
    // a program waiting for the address line would not see it.
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

bool ServeProgram::parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    QString host = text;
    *port = DefaultPort;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = text.startsWith(QLatin1Char('['));
    // A bare IPv6 address has colons of its own; only a bracketed one carries a port.
    if (colon >= 0 && (bracketed || text.indexOf(QLatin1Char(':')) == colon)) {
        bool ok = false;
        const uint number = text.mid(colon + 1).toUInt(&ok);
        if (!ok || number > 65535)
            return false;
        *port = quint16(number);
        host = text.left(colon);
    }
    if (bracketed) {
        if (!host.endsWith(QLatin1Char(']')))
            return false;
        // "[::1]" has 5 characters; the 3 from index 1 are "::1".
        host = host.mid(1, host.size() - 2);
    }
    // Numeric addresses only: a host name is not looked up and gives false.
    return address->setAddress(host);
}

int ServeProgram::run(int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setApplicationIdentity();
    AppContext app;
    app.log.addSink([](const QString& text, qint16 level) {
        if (level >= LogWriter::Warning)
            print(stderr, text);
    });
    HeadlessFrontend frontend(app.prompts());
    Session session(app, frontend, m_commandLine);
    ProgramExit exit(session);
    // First of all: a signal while the start runs (loading a large hosts file takes a while) must
    // end the program through its exit once the start is done, not kill it where it stands.
    watchTerminationSignals([&exit] {
        notifyServiceManager("STOPPING=1");
        exit.requestExit();
    });
    applyLogSwitches(app.log, m_commandLine);
    session.settingsStore.loadSettings();
    session.settingsLoaded = true;
    app.startSites(AppContext::SitesRole::Resident);

    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = DefaultPort;
    if (!m_commandLine.serveListen().isEmpty() &&
        !parseListen(m_commandLine.serveListen(), &address, &port)) {
        print(stderr, QStringLiteral("zuvo: --listen wants ADDRESS:PORT, such as 127.0.0.1:8787"));
        return CannotServe;
    }
    TokenStore tokens(TokenStore::standardFileName());
    if (!tokens.load()) {
        print(stderr, QStringLiteral("zuvo: ") + tokens.error());
        return CannotServe;
    }
    ServerParts::raiseOpenFileLimit();
    std::optional<QSslConfiguration> tls;
    const bool wantsTls = !m_commandLine.serveTlsCertificate().isEmpty() ||
                          (!address.isLoopback() && !m_commandLine.serveInsecureHttp());
    if (wantsTls) {
        QString error;
        tls = ServerParts::tls(m_commandLine.serveTlsCertificate(), m_commandLine.serveTlsKey(), address,
                               app.log, &error);
        if (!tls) {
            print(stderr, QStringLiteral("zuvo: ") + error);
            return CannotServe;
        }
    } else if (!address.isLoopback()) {
        app.log.warning(QStringLiteral("Web access: plain HTTP on %1: tokens and host data cross the network "
                                       "unencrypted (--insecure-http)")
                            .arg(address.toString()));
    }

    if (!app.instanceLock().registerMutex() && !app.settings.disableInstanceCheck) {
        print(stderr, QStringLiteral("zuvo: another zuvo is running; both would write the same hosts file"));
        return CannotServe;
    }
    startDnsLookup(app.services());
    session.socketsStarted = true;
    QString bindTo = m_commandLine.value(CommandLine::Switch::BindTo);
    if (bindTo.isEmpty())
        bindTo = app.settings.bindToAddress;
    if (!bindTo.isEmpty())
        app.packetSocket().bindTo(bindTo);

    QString file = m_commandLine.value(CommandLine::Switch::WakeFile);
    if (file.isEmpty())
        file = app.settings.standardHostsFile;
    if (file.isEmpty() || !app.hostsFile().loadFile(file, false)) {
        print(stderr, file.isEmpty() ? QStringLiteral("zuvo: no hosts file; name one with --wake-file FILE")
                                     : QStringLiteral("zuvo: the hosts file %1 cannot be read").arg(file));
        app.instanceLock().unregisterMutex();
        return CannotServe;
    }
    app.flags.shutdownAvailable = app.startPlugins() && !app.shutdown().installedShutdownPlugins().isEmpty();

    // Before the server: its answers show the history, and the first states go into it.
    app.openHistory();
    StateWatch states(app.inventory);
    // Once the server runs, its I/O threads use the token store: only through the server.
    const bool noTokens = tokens.entries().isEmpty();
    WebServer::Limits limits;
    limits.ioThreads = ServerParts::ioThreads();
    WebServer server(ServerParts::of(app, tokens, states), limits);
    if (!server.start(address, port, tls)) {
        print(stderr, QStringLiteral("zuvo: ") + server.error());
        exit.initShutdown();
        return CannotServe;
    }
    exit.startExitTimer();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    print(stdout, QStringLiteral("zuvo: serving %1://%2:%3/")
                      .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                      .arg(server.port()));
    if (tls)
        print(stdout, QStringLiteral("zuvo: certificate SHA-256 fingerprint %1")
                          .arg(TlsSetup::fingerprint(tls->localCertificate())));
    if (noTokens)
        print(stdout, QStringLiteral("zuvo: no access token yet; make one with zuvo --add-token NAME"));
    app.log.info(
        QStringLiteral("Web access: serving on %1 port %2").arg(address.toString()).arg(server.port()));

    app.flags.startupComplete = true;
    app.status().setStartupComplete(true);
    app.status().startStatusTimer();
    app.startWakeOnDemand();
    app.wakeTimer().start();
    notifyServiceManager("READY=1");
    return QCoreApplication::exec();
}
