#pragma once

#include "serve/statewatch.h"
#include "serve/tokenstore.h"
#include "serve/webserver.h"
#include "wake/wakefixture.h"

#include <QTemporaryDir>

#include <memory>

// A web server on a free loopback port over a small host table whose wakes go to the
// fixture's packet receiver; one full and one read-only token; a clock the test moves.
struct ServeFixture
{
    WakeFixture wake;
    QTemporaryDir dir;
    TokenStore tokens{dir.filePath(QStringLiteral("web-tokens"))};
    QByteArray fullToken;
    QByteArray readToken;
    qint64 now = 1'000'000;
    std::unique_ptr<StateWatch> states;
    std::unique_ptr<WebServer> server;
    bool shutdownChosen = false;
    QList<qint32> shutDown;
    // Set: a shutdown is answered when the test calls it (a plug-in still at work), not at once.
    bool shutdownWaits = false;
    WebServer::Parts::PowerDone pendingShutdown;
    // Whether the chosen plug-in reboots and suspends, and what it answers; the hosts it was asked for.
    bool powerChosen = false;
    bool powerAnswersOk = true;
    QList<qint32> rebooted;
    QList<qint32> suspended;
    QList<qint32> restarted; // answered as powerAnswersOk
    QString programLanguage; // the language setting, "German.lng"

    static inline const QString Mac1 = QStringLiteral("00:11:22:33:44:01");
    static inline const QString Mac2 = QStringLiteral("00:11:22:33:44:02");
    static inline const QString Mac3 = QStringLiteral("00:11:22:33:44:03");

    explicit ServeFixture(WebServer::Limits limits = {}, bool start = true)
    {
        wake.addGroup(QStringLiteral("Lab"));
        wake.addHost(QStringLiteral("pc1"), Mac1, QStringLiteral("Lab"));
        wake.addHost(QStringLiteral("pc2"), Mac2, QStringLiteral("Lab"));
        wake.addHost(QStringLiteral("my pc"), Mac3);
        fullToken = tokens.add(QStringLiteral("laptop"), false).toLatin1();
        readToken = tokens.add(QStringLiteral("dashboard"), true).toLatin1();
        states = std::make_unique<StateWatch>(wake.inventory);
        server = std::make_unique<WebServer>(WebServer::Parts{wake.inventory,
                                                              wake.engine,
                                                              tokens,
                                                              *states,
                                                              wake.t.log,
                                                              [this] { return shutdownChosen; },
                                                              [this](qint32 host, auto done) {
                                                                  shutDown.append(host);
                                                                  if (shutdownWaits)
                                                                      pendingShutdown = std::move(done);
                                                                  else
                                                                      done(true, {});
                                                              },
                                                              [this] { return powerChosen; },
                                                              [this](qint32 host, auto done) {
                                                                  rebooted.append(host);
                                                                  done(powerAnswersOk, {});
                                                              },
                                                              [this](qint32 host, auto done) {
                                                                  suspended.append(host);
                                                                  done(powerAnswersOk, {});
                                                              },
                                                              [this] { return programLanguage; },
                                                              {},
                                                              [this](qint32 host, auto done) {
                                                                  restarted.append(host);
                                                                  done(powerAnswersOk, {});
                                                              }},
                                             limits, [this] { return now; });
        if (start)
            server->start(QHostAddress(QHostAddress::LocalHost), 0, std::nullopt);
    }

    quint16 port() const { return server->port(); }
};
