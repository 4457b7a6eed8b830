#include "lan/lantest.h"
#include "pluginhost/secureonpasswords.h"
#include "serve/hostdocuments.h"
#include "serve/httpexchange.h"
#include "serve/openapichecker.h"
#include "serve/servefixture.h"
#include "serve/tlssetup.h"
#include "settings/appsettings.h"
#include "status/statusmonitor.h"
#include "support/slowsecretstore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Which token a table row sends. Rows hold this instead of the bytes because the valid tokens
// belong to a fixture that does not exist yet when the rows are built; tokenFor() turns it into
// bytes inside the test.
enum class Token
{
    None,
    Wrong,
    ReadOnly,
    Full,
};

// Gives the bytes for a row's token from the fixture of the running test. None gives an empty
// array, which stands for a request without a token.
QByteArray tokenFor(const ServeFixture& f, Token token)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when Token grows. The return after the switch is reached only by a value outside the enum.
    switch (token) {
    case Token::None:
        return {};
    case Token::Wrong:
        return "zv_thisIsNotAToken";
    case Token::ReadOnly:
        return f.readToken;
    case Token::Full:
        return f.fullToken;
    }
    return {};
}

// Reads the API description from the program's resources. A resource that cannot be opened gives
// an empty array, so a caller should check OpenApiChecker::isValid() before it trusts a
// comparison; apiTable() does.
QByteArray description()
{
    QFile file(QStringLiteral(":/serve/openapi.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A wake made beside the server, as the window, a timer or the command line makes it.
using WakeAction = std::function<void(WakeEngine&)>;

// The statuses of the answers in `bytes`, in order.
QList<int> statusesOf(const QByteArray& bytes)
{
    QList<int> statuses;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("HTTP/1.1 (\\d+) ")).globalMatch(QString::fromLatin1(bytes)))
        statuses.append(match.captured(1).toInt());
    return statuses;
}

// Takes the host names out of a wake answer, in the order the server gave them. A body that is no
// JSON object, or has no "woken" array, gives an empty list, so the comparison in the test fails
// with a readable difference.
QStringList woken(const HttpAnswer& answer)
{
    QStringList names;
    for (const QJsonValue name : QJsonDocument::fromJson(answer.body).object().value(u"woken").toArray())
        names.append(name.toString());
    return names;
}

// The connections of a server with one I/O thread take turns, the server's own thread first, then
// the worker's, in the order they were made. A side's connection is opened after one for the other
// side when it is not that side's turn; those stay open and idle.
class Turns
{
public:
    // The port is read once, here. The server must already be listening, which is why the TLS test
    // creates its Turns only after start().
    explicit Turns(const ServeFixture& f) : m_port(f.port()) {}

    // Opens a connection that lands on the wanted side and returns it. On a new object open(true)
    // makes two connections: an idle one for the server's thread, then the worker's. Another
    // open(true) makes two again, because the turn is then back at the server's thread. Tests with
    // a connection limit have to count these idle ones.
    HttpExchange& open(bool onWorker, const QList<QSslCertificate>& caCertificates = {})
    {
        // One extra connection is enough, since there are only two sides. It gets the same
        // certificates, so on a TLS server it can complete its handshake too.
        if (onWorker != m_workersTurn)
            next(caCertificates);
        return next(caCertificates);
    }

private:
    HttpExchange& next(const QList<QSslCertificate>& caCertificates)
    {
        // The turn moves on with the connection made on the next line. A connection to the same
        // port made without this object would shift the server's turns and leave this flag wrong.
        m_workersTurn = !m_workersTurn;
        return *m_open.emplace_back(std::make_unique<HttpExchange>(m_port, caCertificates));
    }

    quint16 m_port;
    // Whose turn the next connection is. It starts false because the server's own thread takes the
    // first one.
    bool m_workersTurn = false;
    // Holds pointers, not the exchanges themselves, so a reference returned by open() stays valid
    // when the vector grows. All connections stay here until the object is destroyed.
    std::vector<std::unique_ptr<HttpExchange>> m_open;
};

// Limits for a server with exactly one I/O thread beside its own. Turns counts on that number:
// with two workers a plain alternation would no longer tell where a connection lands.
WebServer::Limits withWorker()
{
    WebServer::Limits limits;
    limits.ioThreads = 1;
    return limits;
}
} // namespace

// Lets a data column carry a function. It stands outside the unnamed namespace because the macro
// specializes a Qt template, which has to be done at global scope.
Q_DECLARE_METATYPE(WakeAction)

class TestWebServer : public QObject
{
    Q_OBJECT

private slots:
    void apiTable_data();
    void apiTable();
    void namesAnyCaseAndPercentEncoded();
    void everyCardOfAHostIsWoken();
    void wakeWithASlowSecretStore();
    void clientsResettingDuringWakesLeaveTheServerUp();
    void wakesOfTheWholeProcessAreCounted_data();
    void wakesOfTheWholeProcessAreCounted();
    void shutdownGoesThroughThePlugin();
    void actionsByNameTakeEveryHostOfIt_data();
    void actionsByNameTakeEveryHostOfIt();
    void laterAnswerKeepsTheServerAndTheOrder_data();
    void restartStartsTheCycle_data();
    void restartStartsTheCycle();
    void laterAnswerKeepsTheServerAndTheOrder();
    void rebootAndSuspendGoThroughThePlugin_data();
    void rebootAndSuspendGoThroughThePlugin();
    void dotPathsServeNothing_data();
    void dotPathsServeNothing();
    void bodies_data();
    void bodies();
    void failedTokensAreLimitedPerAddress();
    void failuresOlderThanAMinuteDoNotCount();
    void tokenFileReadableByOthersIsRefused();
    void eventStreamsAreCappedAndKeptAlive();
    void connectionsAreCappedAndIdleOnesClosed();
    void hostNamesAreServedAsData();
    void answersAreNotHeldBackForAcknowledgements();
    void pageTextsFollowTheBrowser_data();
    void pageTextsFollowTheBrowser();
    void tlsWithTheGeneratedCertificate();
    void eventStreamReportsStateChangeOnTheLan();
    void workerAnswersTheApiTable_data();
    void workerAnswersTheApiTable();
    void workerKeepsTheOrderOfAConnection();
    void workerSeesWhatTheActionsChanged();
    void workerSeesOtherChangesOnceAged();
    void workerSharesTheLimits();
    void workerStreamsGetStateChanges();
    void workerSpeaksTls();
    void socketsAreClosedOnExec();
    void slowRequestsAreCutAtTheirDeadline_data();
    void slowRequestsAreCutAtTheirDeadline();
    void oneAddressHoldsOnlyItsShare();
    void framing_data();
    void framing();
    void headAnswersWhereGetDoes_data();
    void headAnswersWhereGetDoes();
    void namesWithSlashesWorkInEveryEndpoint_data();
    void namesWithSlashesWorkInEveryEndpoint();
    void removedTokenEndsItsStreams_data();
    void removedTokenEndsItsStreams();
    void tlsTwelveOffersOnlyAeadSuites_data();
    void tlsTwelveOffersOnlyAeadSuites();
};

void TestWebServer::apiTable_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Token>("token");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("packets"); // magic packets that must arrive

    struct Endpoint
    {
        const char* method;
        const char* path;
        int none, readOnly, full, packets;
    };
    const Endpoint endpoints[] = {
        {"GET", "/api/v1/hosts", 401, 200, 200, 0},
        {"GET", "/api/v1/groups", 401, 200, 200, 0},
        {"GET", "/api/v1/sites", 401, 200, 200, 0},
        {"POST", "/api/v1/hosts/pc1/wake", 401, 403, 202, 2},
        {"POST", "/api/v1/groups/Lab/wake", 401, 403, 202, 4},
        {"POST", "/api/v1/hosts/pc1/shutdown", 401, 403, 409, 0},
        {"POST", "/api/v1/hosts/pc1/reboot", 401, 403, 409, 0},
        {"POST", "/api/v1/hosts/pc1/suspend", 401, 403, 409, 0},
        {"POST", "/api/v1/hosts/pc1/restart", 401, 403, 409, 0},
        {"GET", "/api/v1/events", 401, 200, 200, 0},
        {"GET", "/metrics", 401, 200, 200, 0},
        {"GET", "/api/v1/openapi.json", 200, 200, 200, 0},
    };
    for (const Endpoint& e : endpoints) {
        const QByteArray row = QByteArray(e.method) + ' ' + e.path;
        QTest::newRow(QByteArray(row + " no token").constData())
            << QByteArray(e.method) << QByteArray(e.path) << Token::None << e.none << 0;
        QTest::newRow(QByteArray(row + " wrong token").constData())
            << QByteArray(e.method) << QByteArray(e.path) << Token::Wrong << e.none << 0;
        QTest::newRow(QByteArray(row + " read-only").constData())
            << QByteArray(e.method) << QByteArray(e.path) << Token::ReadOnly << e.readOnly << 0;
        QTest::newRow(QByteArray(row + " full").constData())
            << QByteArray(e.method) << QByteArray(e.path) << Token::Full << e.full << e.packets;
    }
    QTest::newRow("unknown host") << QByteArray("POST") << QByteArray("/api/v1/hosts/nobody/wake")
                                  << Token::Full << 404 << 0;
    QTest::newRow("unknown group") << QByteArray("POST") << QByteArray("/api/v1/groups/Nobody/wake")
                                   << Token::Full << 404 << 0;
    QTest::newRow("shutdown of unknown host")
        << QByteArray("POST") << QByteArray("/api/v1/hosts/nobody/shutdown") << Token::Full << 404 << 0;
    QTest::newRow("reboot of unknown host")
        << QByteArray("POST") << QByteArray("/api/v1/hosts/nobody/reboot") << Token::Full << 404 << 0;
    QTest::newRow("suspend of unknown host")
        << QByteArray("POST") << QByteArray("/api/v1/hosts/nobody/suspend") << Token::Full << 404 << 0;
    QTest::newRow("suspend by GET") << QByteArray("GET") << QByteArray("/api/v1/hosts/pc1/suspend")
                                    << Token::Full << 405 << 0;
    QTest::newRow("wake by GET") << QByteArray("GET") << QByteArray("/api/v1/hosts/pc1/wake") << Token::Full
                                 << 405 << 0;
    QTest::newRow("hosts by DELETE") << QByteArray("DELETE") << QByteArray("/api/v1/hosts") << Token::Full
                                     << 405 << 0;
    QTest::newRow("metrics by POST") << QByteArray("POST") << QByteArray("/metrics") << Token::Full << 405
                                     << 0;
}

namespace {
// An answer of the API table: its status, as openapi.json describes it, with the headers its status needs.
void verifyAnswer(const OpenApiChecker& openApi, const QByteArray& method, const QByteArray& path, int status,
                  const HttpAnswer& answer)
{
    // A failing QCOMPARE or QVERIFY returns from this helper only, not from the test that called
    // it. Callers therefore have to look at QTest::currentTestFailed() afterwards.
    QCOMPARE(answer.status, status);
    // The check takes the status as well, so an answer with the right body fails if openapi.json
    // does not describe that status for the path and method. The result is the text of the first
    // mismatch to report, empty when there is none.
    const QString mismatch = openApi.check(QString::fromLatin1(method), QString::fromLatin1(path),
                                           answer.status, answer.header("Content-Type"), answer.body);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    if (status == 401)
        QCOMPARE(answer.header("WWW-Authenticate"), QByteArray("Bearer"));
    if (status == 405)
        QVERIFY(!answer.header("Allow").isEmpty());
}
} // namespace

// Sends one request of the table to a server without extra threads, checks the answer against the
// row and openapi.json, then counts the packets that really arrived.
void TestWebServer::apiTable()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(Token, token);
    QFETCH(int, status);
    QFETCH(int, packets);
    ServeFixture f;
    QVERIFY(f.port() != 0);
    const OpenApiChecker openApi(description());
    QVERIFY(openApi.isValid());

    HttpExchange http(f.port());
    // A stream that is accepted has no end, so readAnswer() cannot be used for it. A refused one,
    // such as a 401 for a missing token, is an ordinary answer and takes the other branch.
    const bool stream = path.endsWith("/events") && status == 200;
    // The last argument asks the server to close the connection after the answer. It must be false
    // for a stream, which has to stay open.
    http.socket().write(HttpExchange::requestBytes(method, path, tokenFor(f, token), {}, !stream));
    HttpAnswer answer;
    if (stream) {
        const QByteArray head = http.readUntil(": connected\n\n");
        QVERIFY2(head.startsWith("HTTP/1.1 200 OK\r\n"), head.constData());
        QVERIFY(head.contains("Content-Type: text/event-stream"));
        // The head was checked by hand above, so an answer with just the status and content type
        // is put together to pass through the same verifyAnswer() as the others.
        answer.status = 200;
        answer.headers.emplaceBack("Content-Type", "text/event-stream");
    } else {
        answer = http.readAnswer();
    }
    verifyAnswer(openApi, method, path, status, answer);
    // Without this the test would go on after a failure in the helper and report follow-up errors
    // about packets.
    if (QTest::currentTestFailed())
        return;

    // With no packet expected the wait is zero; the count below still catches one that was sent by
    // mistake.
    QVERIFY(f.wake.receiver.waitFor(packets, packets ? 5000 : 0));
    // The second packets of a wake come 0.2 s later; once none waits, nothing more may come.
    QTRY_COMPARE(f.wake.engine.pendingPackets(), 0);
    QCOMPARE(f.wake.receiver.collect().size(), packets);
    // The server counts woken hosts, not packets: the 4 packets of the Lab row are 2 wakes.
    QCOMPARE(f.server->wakesTotal(), quint64(packets / 2));
}

// Checks that names in a path match whatever their case and after percent-decoding, and that the
// answer uses the spelling of the host table: "MY%20PC" comes back as "my pc".
void TestWebServer::namesAnyCaseAndPercentEncoded()
{
    ServeFixture f;
    HttpAnswer answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/MY%20PC/wake", f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(woken(answer), QStringList{QStringLiteral("my pc")});
    // One packet is enough to show which card was addressed. The second of the pair follows 0.2 s
    // later and is not waited for.
    QVERIFY(f.wake.receiver.waitFor(1));
    QCOMPARE(f.wake.receiver.forMac(WakeFixture::macBytes(ServeFixture::Mac3)).size(), 1);

    answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/groups/lAB/wake", f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(woken(answer), (QStringList{QStringLiteral("pc1"), QStringLiteral("pc2")}));

    // The woken hosts are Starting at once, in the list and in the metrics.
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    const QJsonArray hosts = QJsonDocument::fromJson(answer.body).array();
    // The two wakes together cover all three hosts of the fixture, so the loop below can expect
    // the same state from each.
    QCOMPARE(hosts.size(), 3);
    for (const QJsonValue host : hosts)
        QCOMPARE(host[u"state"].toString(), QStringLiteral("starting"));
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/metrics", f.readToken));
    // The count is 1 for "my pc" and 2 for the group. The line breaks on both sides make the whole
    // line match, so a value like 30 or a comment line naming the metric would not pass.
    QVERIFY2(answer.body.contains("\nquorvel_wakes_total 3\n"), answer.body.constData());
}

// Two rows whose names differ only in case count as one machine with two network cards. A wake by
// that name must reach both, and the answer lists both spellings.
void TestWebServer::everyCardOfAHostIsWoken()
{
    ServeFixture f;
    const QString secondCard = QStringLiteral("00:11:22:33:44:0a");
    f.wake.addHost(QStringLiteral("PC1"), secondCard);
    const HttpAnswer answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(woken(answer), (QStringList{QStringLiteral("pc1"), QStringLiteral("PC1")}));
    // Two packets for each of the two cards. Waiting for all four first makes the counts per card
    // below final.
    QVERIFY(f.wake.receiver.waitFor(4));
    QCOMPARE(f.wake.receiver.forMac(WakeFixture::macBytes(ServeFixture::Mac1)).size(), 2);
    QCOMPARE(f.wake.receiver.forMac(WakeFixture::macBytes(secondCard)).size(), 2);
}

namespace {
// The program's SecureOn passwords over a store that answers late, as the wake engine's look-up.
struct SlowPasswords
{
    SlowSecretStore store;
    SecureOnPasswords passwords;

    explicit SlowPasswords(ServeFixture& f) : passwords(store, f.wake.t.log)
    {
        f.wake.engine.setSecureOnLookup([this](const QString& mac, std::function<void()> known) {
            return passwords.passwordFor(mac, std::move(known));
        });
    }
};

// Sends `bytes` on a connection of its own and resets it at once (RST, not FIN).
bool sendAndReset(quint16 port, const QByteArray& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    const linger reset{1, 0};
    sent = ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0 && sent;
    ::close(fd);
    return sent;
}
} // namespace

void TestWebServer::wakeWithASlowSecretStore()
{
    // The answer does not wait for the store; the packets do, and carry the card's password.
    ServeFixture f;
    SlowPasswords slow(f);
    slow.store.secrets.insert(QStringLiteral("SecureOn/001122334401"), QStringLiteral("192.168.1.10"));
    const HttpAnswer answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(woken(answer), QStringList{QStringLiteral("pc1")});
    QVERIFY(f.wake.receiver.waitFor(2));
    const QList<PacketReceiver::Packet> packets =
        f.wake.receiver.forMac(WakeFixture::macBytes(ServeFixture::Mac1));
    QCOMPARE(packets.size(), 2);
    QCOMPARE(packets.at(0).data.right(4), QByteArray::fromHex("c0a8010a"));
    QCOMPARE(slow.store.reads, 1);
}

void TestWebServer::clientsResettingDuringWakesLeaveTheServerUp()
{
    // Each wake reads a card the store has not been asked for; each client resets as soon as it
    // has sent. A read that ran an event loop here let the server delete the socket of the
    // request it was answering, and write to it afterwards.
    constexpr int Clients = 1000;
    ServeFixture f;
    SlowPasswords slow(f);
    for (int i = 0; i < Clients; ++i) {
        const QString mac = QStringLiteral("02:00:00:00:%1:%2")
                                .arg(i / 256, 2, 16, QLatin1Char('0'))
                                .arg(i % 256, 2, 16, QLatin1Char('0'));
        f.wake.addHost(QStringLiteral("reset%1").arg(i), mac);
        if (i % 2 == 0)
            slow.store.secrets.insert(QStringLiteral("SecureOn/") +
                                          QString(mac).remove(QLatin1Char(':')).toUpper(),
                                      QStringLiteral("192.168.1.10"));
    }
    for (int i = 0; i < Clients; ++i) {
        QVERIFY(sendAndReset(f.port(), HttpExchange::requestBytes(
                                           "POST", "/api/v1/hosts/reset" + QByteArray::number(i) + "/wake",
                                           f.fullToken, {}, false)));
        // The server takes the requests as they come, between the sends.
        if (i % 20 == 19)
            QTest::qWait(5);
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.server->wakesTotal(), quint64(Clients), 20'000);
    QTRY_COMPARE_WITH_TIMEOUT(f.wake.engine.pendingPackets(), 0, 20'000);
    QCOMPARE(f.wake.engine.failedWakes(), 0);
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             200);
}

// Each row holds a function that calls the engine directly, and the number of hosts it should add
// to the counter. Row numbers refer to the fixture's table: 0 is pc1, 1 is pc2, 2 is "my pc", and
// 3 is the host without a MAC that the test adds.
void TestWebServer::wakesOfTheWholeProcessAreCounted_data()
{
    // How the wake is made, not through the server; the hosts whose packets go out.
    QTest::addColumn<WakeAction>("wake");
    QTest::addColumn<int>("counted");
    QTest::newRow("the window's host list") << WakeAction([](WakeEngine& engine) {
        engine.wakeSelectedHosts({0, 2});
    }) << 2;
    QTest::newRow("a group (command line, group timer)")
        << WakeAction([](WakeEngine& engine) { engine.wakeGroupByName(QStringLiteral("lab"), true); }) << 2;
    QTest::newRow("a host's timer") << WakeAction([](WakeEngine& engine) { engine.wakeHost(1, true); }) << 1;
    // wakeHost() and resendWake() both send packets for the same host, but only the first is a
    // wake, so the expected count stays 1.
    QTest::newRow("a resend is no new wake") << WakeAction([](WakeEngine& engine) {
        engine.wakeHost(1, true);
        engine.resendWake(1);
    }) << 1;
    QTest::newRow("a host without a MAC is not woken")
        << WakeAction([](WakeEngine& engine) { engine.wakeHost(3, true); }) << 0;
}

// Checks that the counter in the metrics belongs to the engine and not to the request handlers:
// wakes that never touched the server have to show up in it, and one made through the server
// continues from there.
void TestWebServer::wakesOfTheWholeProcessAreCounted()
{
    QFETCH(WakeAction, wake);
    QFETCH(int, counted);
    ServeFixture f;
    // Becomes row 3, after the fixture's three hosts. It is present in all rows of the table but
    // matters only to the one that wakes it.
    f.wake.addHost(QStringLiteral("broken"), QString());
    wake(f.wake.engine);
    const HttpAnswer first =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/metrics", f.readToken));
    QVERIFY2(first.body.contains(QByteArray("\nquorvel_wakes_total " + QByteArray::number(counted) + "\n")),
             first.body.constData());
    // The server's own wakes add to the same count.
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("POST", "/api/v1/hosts/my%20pc/wake", f.fullToken))
                 .status,
             202);
    const HttpAnswer second =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/metrics", f.readToken));
    // Exactly one more, for "my pc". In the row that woke hosts 0 and 2 the counter goes from 2 to
    // 3, though "my pc" is woken a second time: hosts are counted per wake, not once.
    QVERIFY2(
        second.body.contains(QByteArray("\nquorvel_wakes_total " + QByteArray::number(counted + 1) + "\n")),
        second.body.constData());
}

// The plug-in is replaced by the fixture, which records the table rows it was asked to shut down.
// PC2 finds pc2, which is row 1, and the answer names it as the table does.
void TestWebServer::shutdownGoesThroughThePlugin()
{
    ServeFixture f;
    f.shutdownChosen = true;
    const HttpAnswer answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/PC2/shutdown", f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(f.shutDown, QList<qint32>{1});
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(u"shutdown").toArray(),
             QJsonArray{QStringLiteral("pc2")});
}

void TestWebServer::actionsByNameTakeEveryHostOfIt_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::newRow("wake") << QByteArray("wake");
    QTest::newRow("shutdown") << QByteArray("shutdown");
    QTest::newRow("reboot") << QByteArray("reboot");
    QTest::newRow("suspend") << QByteArray("suspend");
}

// Two hosts of one name (one machine's two cards, or a name given twice): the same rule as the
// command line, every one of them.
void TestWebServer::actionsByNameTakeEveryHostOfIt()
{
    QFETCH(QByteArray, action);
    ServeFixture f;
    f.shutdownChosen = true;
    f.powerChosen = true;
    const qint32 second = f.wake.addHost(QStringLiteral("PC2"), QStringLiteral("00:11:22:33:44:09"));
    const HttpAnswer answer = HttpExchange(f.port()).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/pc2/" + action, f.fullToken));
    QCOMPARE(answer.status, 202);
    const QJsonArray names{QStringLiteral("pc2"), QStringLiteral("PC2")};
    const QString key = action == "wake" ? QStringLiteral("woken") : QString::fromLatin1(action);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(key).toArray(), names);
    const QList<qint32> both{1, second};
    if (action == "shutdown")
        QCOMPARE(f.shutDown, both);
    else if (action == "reboot")
        QCOMPARE(f.rebooted, both);
    else if (action == "suspend")
        QCOMPARE(f.suspended, both);
}

// A shutdown the plug-in answers later: other connections are answered meanwhile, the plug-in's
// reason reaches the JSON error, and a request sent behind it on its connection is answered after it.
void TestWebServer::laterAnswerKeepsTheServerAndTheOrder_data()
{
    QTest::addColumn<int>("ioThreads");
    QTest::newRow("on the server's thread") << 0;
    QTest::newRow("through an I/O thread") << 1;
}

void TestWebServer::laterAnswerKeepsTheServerAndTheOrder()
{
    QFETCH(int, ioThreads);
    WebServer::Limits limits;
    limits.ioThreads = ioThreads;
    ServeFixture f(limits);
    f.shutdownChosen = true;
    f.shutdownWaits = true;
    HttpExchange waiting(f.port());
    waiting.socket().write(
        HttpExchange::requestBytes("POST", "/api/v1/hosts/pc2/shutdown", f.fullToken, {}, false) +
        HttpExchange::requestBytes("GET", "/api/v1/groups", f.fullToken));
    QTRY_VERIFY(f.pendingShutdown);
    const HttpAnswer other =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    QCOMPARE(other.status, 200);
    QTest::qWait(50);
    QCOMPARE(waiting.socket().bytesAvailable(), 0);

    f.pendingShutdown(false, QStringLiteral("ssh failed (exit code 255): Permission denied (publickey)."));
    QVERIFY(waiting.waitForClose());
    const QByteArray answers = waiting.readUntil("the end of the connection");
    QStringList statuses;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("HTTP/1.1 (\\d+) ")).globalMatch(QString::fromUtf8(answers)))
        statuses.append(match.captured(1));
    QCOMPARE(statuses, (QStringList{QStringLiteral("502"), QStringLiteral("200")}));
    QVERIFY2(
        answers.contains(R"({"error":"the shutdown of pc2 failed: ssh failed (exit code 255): Permission )"
                         R"(denied (publickey)."})"),
        answers.constData());
}

// The restart needs a shutdown plug-in (any: the wake is the program's own); 202 once the cycle's
// shutdown was taken, 502 when it was refused.
void TestWebServer::restartStartsTheCycle_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("shutdownChosen");
    QTest::addColumn<bool>("answersOk");
    QTest::addColumn<int>("status");
    QTest::newRow("restarted") << QByteArray("PC2") << true << true << 202;
    QTest::newRow("no shutdown plug-in") << QByteArray("pc2") << false << true << 409;
    QTest::newRow("shutdown refused") << QByteArray("pc2") << true << false << 502;
    QTest::newRow("unknown host") << QByteArray("nobody") << true << true << 404;
}

void TestWebServer::restartStartsTheCycle()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, shutdownChosen);
    QFETCH(bool, answersOk);
    QFETCH(int, status);
    ServeFixture f;
    f.shutdownChosen = shutdownChosen;
    f.powerAnswersOk = answersOk;
    const QByteArray path = "/api/v1/hosts/" + host + "/restart";
    const HttpAnswer answer =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("POST", path, f.fullToken));
    QCOMPARE(answer.status, status);
    const OpenApiChecker openApi(description());
    const QString mismatch = openApi.check(QStringLiteral("POST"), QString::fromLatin1(path), answer.status,
                                           answer.header("Content-Type"), answer.body);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(f.restarted, (status == 202 || status == 502) ? QList<qint32>{1} : QList<qint32>{});
    QVERIFY(f.shutDown.isEmpty());
    if (status == 202)
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(u"restart").toArray(),
                 QJsonArray{QStringLiteral("pc2")});
    if (status == 502)
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(u"error").toString(),
                 QStringLiteral("the restart of pc2 failed"));
}

// Three outcomes for both actions: done (202), the chosen plug-in does not offer the action (409),
// and the plug-in was asked but the host refused (502). The last two must stay apart, because only
// the 502 means that something was tried.
void TestWebServer::rebootAndSuspendGoThroughThePlugin_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("powerChosen"); // the chosen plug-in reboots and suspends
    QTest::addColumn<bool>("answersOk");
    QTest::addColumn<int>("status");
    QTest::newRow("reboot") << QByteArray("reboot") << true << true << 202;
    QTest::newRow("suspend") << QByteArray("suspend") << true << true << 202;
    QTest::newRow("reboot, plug-in cannot") << QByteArray("reboot") << false << true << 409;
    QTest::newRow("suspend, plug-in cannot") << QByteArray("suspend") << false << true << 409;
    QTest::newRow("reboot refused by the host") << QByteArray("reboot") << true << false << 502;
    QTest::newRow("suspend refused by the host") << QByteArray("suspend") << true << false << 502;
}

void TestWebServer::rebootAndSuspendGoThroughThePlugin()
{
    QFETCH(QByteArray, action);
    QFETCH(bool, powerChosen);
    QFETCH(bool, answersOk);
    QFETCH(int, status);
    ServeFixture f;
    // A shutdown plug-in is chosen either way: only one that also reboots and suspends may be asked.
    f.shutdownChosen = true;
    f.powerChosen = powerChosen;
    f.powerAnswersOk = answersOk;
    const QByteArray path = "/api/v1/hosts/PC2/" + action;
    const HttpAnswer answer =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("POST", path, f.fullToken));
    QCOMPARE(answer.status, status);
    const OpenApiChecker openApi(description());
    const QString mismatch = openApi.check(QStringLiteral("POST"), QString::fromLatin1(path), answer.status,
                                           answer.header("Content-Type"), answer.body);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Depends on powerChosen alone, not on the status: with 502 the plug-in was still asked for
    // row 1, while with 409 nothing may have been asked.
    const QList<qint32> asked = powerChosen ? QList<qint32>{1} : QList<qint32>{};
    QCOMPARE(action == "reboot" ? f.rebooted : f.suspended, asked);
    // The other action must stay untouched, and so must shutdown below. A mix-up of the three
    // would turn off a machine that should only restart or sleep.
    QCOMPARE(action == "reboot" ? f.suspended : f.rebooted, QList<qint32>{});
    QVERIFY(f.shutDown.isEmpty());
    // A success lists the host under the action's own name, such as "reboot": ["pc2"]. A failure
    // must carry a text in "error" that a client can show.
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    if (status == 202)
        QCOMPARE(body.value(QString::fromLatin1(action)).toArray(), QJsonArray{QStringLiteral("pc2")});
    else
        QVERIFY2(!body.value(u"error").toString().isEmpty(), answer.body.constData());
}

void TestWebServer::dotPathsServeNothing_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("up from the root") << QByteArray("/../../../../etc/passwd") << 400;
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/%2E%2E/etc/passwd") << 400;
    // An encoded slash is part of a name ("../../etc/passwd" here), never a way up: GET on a wake.
    QTest::newRow("encoded slash in a name")
        << QByteArray("/api/v1/hosts/..%2F..%2Fetc%2Fpasswd/wake") << 405;
    QTest::newRow("dot segment inside the API") << QByteArray("/api/v1/../v1/hosts") << 400;
    QTest::newRow("single dot") << QByteArray("/./index.html") << 400;
    QTest::newRow("a file that is no asset") << QByteArray("/etc/passwd") << 404;
    QTest::newRow("source of the program") << QByteArray("/webserver.cpp") << 404;
    QTest::newRow("NUL in a name") << QByteArray("/api/v1/hosts/pc1%00/wake") << 400;
}

// Sends each path with the full token, so a refusal can only come from the path. The "root:" check
// looks for the start of a password file, in case the status were right but the body were not.
void TestWebServer::dotPathsServeNothing()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    ServeFixture f;
    const HttpAnswer answer =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", path, f.fullToken));
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.body.contains("root:"));
    QCOMPARE(answer.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
}

// A wake needs no body, but one that is sent has to be a JSON object of limited size. "[1,2]" is
// valid JSON and still refused because it is no object.
void TestWebServer::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("none") << QByteArray() << 202;
    QTest::newRow("empty object") << QByteArray("{}") << 202;
    QTest::newRow("broken JSON") << QByteArray("{\"a\":") << 400;
    QTest::newRow("array") << QByteArray("[1,2]") << 400;
    // The wrapping adds 8 bytes to the 65536, so this body is 65544 bytes long. It is valid JSON,
    // which leaves the size as the only reason to refuse it.
    QTest::newRow("just over 64 KiB")
        << (QByteArray("{\"a\":\"") + QByteArray(64 * 1024, 'x') + "\"}") << 413;
    QTest::newRow("one MiB") << (QByteArray("{\"a\":\"") + QByteArray(1 << 20, 'x') + "\"}") << 413;
}

void TestWebServer::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // The parser never reads from a connection that was cut for its size.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
    ServeFixture f;
    HttpExchange http(f.port());
    const HttpAnswer answer =
        http.exchange(HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken, body));
    QCOMPARE(answer.status, status);
    // The server is still there for the next request.
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             200);
}

void TestWebServer::failedTokensAreLimitedPerAddress()
{
    ServeFixture f;
    const auto ask = [&](const QByteArray& token) {
        return HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", token));
    };
    for (int i = 0; i < FailureLimiter::MaxFailures; ++i)
        QCOMPARE(ask("zv_guess" + QByteArray::number(i)).status, 401);
    // Now guesses from there wait a minute; the right tokens never do (any page the user opens, or
    // another user of the same machine, could block them otherwise).
    const HttpAnswer blocked = ask("zv_guess");
    QCOMPARE(blocked.status, 429);
    QCOMPARE(blocked.header("Retry-After"), QByteArray("60"));
    QCOMPARE(ask({}).status, 429);
    QCOMPARE(ask(f.fullToken).status, 200);
    QCOMPARE(ask(f.readToken).status, 200);
    f.now += FailureLimiter::BlockMs - 1;
    QCOMPARE(ask("zv_guess").status, 429);
    f.now += 2;
    QCOMPARE(ask("zv_guess").status, 401);
    QCOMPARE(ask(f.readToken).status, 200);
}

// One failure less than the limit, then a step of a whole window. If the old failures still
// counted, the next wrong token would reach the limit and the valid one after it would get 429 and
// not 200.
void TestWebServer::failuresOlderThanAMinuteDoNotCount()
{
    ServeFixture f;
    const auto ask = [&](const QByteArray& token) {
        return HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/metrics", token)).status;
    };
    for (int i = 0; i < FailureLimiter::MaxFailures - 1; ++i)
        QCOMPARE(ask("zv_wrong"), 401);
    f.now += FailureLimiter::WindowMs;
    QCOMPARE(ask("zv_wrong"), 401);
    QCOMPARE(ask(f.readToken), 200);
}

// The permissions change while the server runs and must take effect with the next request, without
// a restart, in both directions. A valid token gets the same 401 as a wrong one, so the reason has
// to be found in the error text and the log.
void TestWebServer::tokenFileReadableByOthersIsRefused()
{
    ServeFixture f;
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             200);
    QFile::setPermissions(f.tokens.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             401);
    QVERIFY(f.tokens.error().contains(u"other users"));
    bool logged = false;
    // as_const keeps the loop from detaching, and so copying, the list of log lines.
    for (const QString& line : std::as_const(f.wake.t.lines))
        logged = logged || line.contains(u"other users");
    QVERIFY(logged);
    // Owner-only again: the tokens are valid again.
    QFile::setPermissions(f.tokens.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             200);
}

// Room for one stream, and a keep-alive interval short enough for the test to see one without a
// long wait.
void TestWebServer::eventStreamsAreCappedAndKeptAlive()
{
    WebServer::Limits limits;
    limits.maxEventStreams = 1;
    limits.keepAliveMs = 50;
    ServeFixture f(limits);
    HttpExchange first(f.port());
    first.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(first.readUntil(": connected\n\n").contains(": connected\n\n"));
    QVERIFY(first.readUntil(": keep-alive\n\n").contains(": keep-alive\n\n"));
    QCOMPARE(f.server->eventStreams(), 1);

    const HttpAnswer refused =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken));
    QCOMPARE(refused.status, 503);

    // A closed stream makes room.
    first.socket().abort();
    // Retried, because the server learns of the closed socket only when its event loop runs.
    // Opening the second stream before that could still give 503.
    QTRY_COMPARE(f.server->eventStreams(), 0);
    HttpExchange second(f.port());
    second.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(second.readUntil(": connected\n\n").contains(": connected\n\n"));
}

// The listener's own count is used here, as idle connections send nothing that could be seen
// otherwise.
void TestWebServer::connectionsAreCappedAndIdleOnesClosed()
{
    WebServer::Limits limits;
    limits.connections.maxConnections = 2;
    // Has to be long enough for the third connection to be tried while both idle ones are still
    // open, and short enough to wait for.
    limits.connections.idleMs = 300;
    ServeFixture f(limits);
    HttpExchange idle1(f.port());
    HttpExchange idle2(f.port());
    // Connecting on the client's side does not mean that the server has accepted yet. Waiting
    // until both are counted makes sure the next connection is the one over the limit.
    QTRY_COMPARE(f.server->findChild<ConnectionListener*>()->openConnections(), 2);
    // A third is closed at once without an answer ...
    HttpExchange third(f.port());
    const HttpAnswer none = third.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    // Status 0 means that no answer could be read before the connection was closed.
    QCOMPARE(none.status, 0);
    // ... and the silent ones are dropped after their idle time, which makes room again.
    QVERIFY(idle1.waitForClose());
    QVERIFY(idle2.waitForClose());
    QTRY_COMPARE(f.server->findChild<ConnectionListener*>()->openConnections(), 0);
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken))
                 .status,
             200);
}

// Follows a name made of markup through each output format: unchanged as a value in JSON, with
// quotes escaped in the metrics, and in the page only through its script.
void TestWebServer::hostNamesAreServedAsData()
{
    ServeFixture f;
    const QString name = QStringLiteral("<script>alert(\"x\")</script>");
    f.wake.addHost(name, QStringLiteral("00:11:22:33:44:09"));
    HttpAnswer answer =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    QCOMPARE(answer.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(answer.header("X-Content-Type-Options"), QByteArray("nosniff"));
    QCOMPARE(QJsonDocument::fromJson(answer.body).array().last()[u"name"].toString(), name);
    // Every character a hosts file may hold comes back as it was.
    const QString odd = QStringLiteral("tab\there \"q\" back\\slash \u00fc\u20ac\x01\x1f end");
    f.wake.addHost(odd, QStringLiteral("00:11:22:33:44:0b"));
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    QJsonParseError error{};
    const QJsonArray hosts = QJsonDocument::fromJson(answer.body, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(hosts.last()[u"name"].toString(), odd);
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/metrics", f.readToken));
    // A label value in the metrics stands in double quotes, so the quotes of the name need a
    // backslash. The angle brackets mean nothing in that format and stay as they are.
    QVERIFY2(answer.body.contains("name=\"<script>alert(\\\"x\\\")</script>\""), answer.body.constData());
    // The page runs only its own script and builds every name as text.
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/", {}));
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.header("Content-Security-Policy").contains("script-src 'self'"));
    answer = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/app.js", {}));
    QVERIFY(answer.body.contains("textContent"));
    // Each of these makes a browser parse a string as markup, so a host with the name above would
    // become an element of the page.
    for (const char* markup : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write"})
        QVERIFY2(!answer.body.contains(markup), markup);
}

// With Nagle's algorithm the last part of a larger answer waited for the client's delayed acknowledgement
// (40 ms on Linux): every hosts answer took that long. The server's sockets must send at once.
void TestWebServer::answersAreNotHeldBackForAcknowledgements()
{
    ServeFixture f;
    HttpExchange http(f.port());
    // The connection is kept open so that the accepted socket still exists as a child of the
    // server when it is looked for below.
    http.socket().write(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken, {}, false));
    QCOMPARE(http.readAnswer().status, 200);
    const QList<QTcpSocket*> accepted = f.server->findChildren<QTcpSocket*>();
    QCOMPARE(accepted.size(), 1);
    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    // Asks the kernel through the descriptor, which shows the option really set on the accepted
    // socket. Measuring the delay instead would depend on the machine.
    QCOMPARE(
        ::getsockopt(int(accepted.first()->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size),
        0);
    QVERIFY(noDelay != 0);
}

// Each row gives the browser's header, the program's own language file and the language that must
// win. The order is: what the browser accepts, by weight, then the program's language, then
// English.
void TestWebServer::pageTextsFollowTheBrowser_data()
{
    QTest::addColumn<QByteArray>("acceptLanguage");
    QTest::addColumn<QString>("programLanguage");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("wake");
    const QString english = QStringLiteral("English.lng");
    const QString german = QStringLiteral("German.lng");
    QTest::newRow("German browser") << QByteArray("de-DE,de;q=0.9,en;q=0.8") << english << "de"
                                    << "Wecken";
    QTest::newRow("English browser, German program") << QByteArray("en-GB") << german << "en"
                                                     << "Wake";
    // English comes first but weighs 0.2 against 0.7, so German wins. It also shows that "de-AT"
    // is served by the plain German file.
    QTest::newRow("weights decide, not the order") << QByteArray("en;q=0.2, de-AT;q=0.7") << english << "de"
                                                   << "Wecken";
    QTest::newRow("no file for the browser: the program's") << QByteArray("fr-FR,fr;q=0.9") << german << "de"
                                                            << "Wecken";
    QTest::newRow("no header: the program's") << QByteArray() << german << "de"
                                              << "Wecken";
    QTest::newRow("nothing known: English") << QByteArray("fr, *;q=0.1") << QString() << "en"
                                            << "Wake";
    // A weight of 0 means not acceptable, so the German of the program must not come back in as a
    // fallback.
    QTest::newRow("refused language") << QByteArray("de;q=0, en;q=0.5") << german << "en"
                                      << "Wake";
}

void TestWebServer::pageTextsFollowTheBrowser()
{
    QFETCH(QByteArray, acceptLanguage);
    QFETCH(QString, programLanguage);
    QFETCH(QString, lang);
    QFETCH(QString, wake);
    ServeFixture f;
    f.programLanguage = programLanguage;
    // Written by hand because the Accept-Language line is what varies, and one row must send none
    // at all. The empty line that ends the head is added when the request is sent.
    QByteArray request = "GET /texts.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!acceptLanguage.isEmpty())
        request += "Accept-Language: " + acceptLanguage + "\r\n";
    // Texts need no token: the page shows them before one is pasted.
    const HttpAnswer answer = HttpExchange(f.port()).exchange(request + "\r\n");
    QCOMPARE(answer.status, 200);
    // The same address gives different texts, so a cache must keep answers apart by this header.
    QCOMPARE(answer.header("Vary"), QByteArray("Accept-Language"));
    const QJsonObject document = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(document.value(u"lang").toString(), lang);
    const QJsonObject texts = document.value(u"texts").toObject();
    QCOMPARE(texts.value(u"wake").toString(), wake);
    // Every text the page asks for is there, in that language where the file has it.
    for (const char* key : {"wakeHost", "allHosts", "tokenRefused", "online", "shuttingDown", "wakeSent"})
        QVERIFY2(!texts.value(QLatin1StringView(key)).toString().isEmpty(), key);
    // Holds a letter outside ASCII, so the text also shows that the encoding survives the way from
    // the language file to the JSON.
    if (lang == u"de")
        QCOMPARE(texts.value(u"shuttingDown").toString(), QStringLiteral("Fährt herunter"));
}

void TestWebServer::tlsWithTheGeneratedCertificate()
{
    // The fixture leaves the server stopped, because the certificate has to be written into its
    // directory and loaded before start() can be given it.
    ServeFixture f({}, false);
    const QString certificate = f.dir.filePath(QStringLiteral("web-certificate.pem"));
    const QString key = f.dir.filePath(QStringLiteral("web-key.pem"));
    QString error;
    QVERIFY2(TlsSetup::generateSelfSigned(certificate, key, QStringLiteral("127.0.0.1"), &error),
             qPrintable(error));
    // Only the owner may read or write the key file. Qt reports the owner's rights and those of
    // the current user separately, so both pairs appear; a bit for the group or others would make
    // the comparison fail.
    QCOMPARE(QFile::permissions(key), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
    const std::optional<QSslConfiguration> tls = TlsSetup::load(certificate, key, &error);
    QVERIFY2(tls, qPrintable(error));
    // Port 0 lets the system choose a free one, which f.port() returns afterwards.
    QVERIFY(f.server->start(QHostAddress(QHostAddress::LocalHost), 0, tls));

    // A client that trusts only this certificate and checks the name (127.0.0.1) gets through.
    HttpExchange https(f.port(), tls->localCertificateChain());
    QVERIFY(https.encrypted());
    const auto* ssl = qobject_cast<QSslSocket*>(&https.socket());
    QCOMPARE(TlsSetup::fingerprint(ssl->peerCertificate()), TlsSetup::fingerprint(tls->localCertificate()));
    // 32 bytes in upper-case hex with colons between them, 95 characters in all.
    QVERIFY(TlsSetup::fingerprint(ssl->peerCertificate())
                .contains(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$"))));
    const HttpAnswer answer = https.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    QCOMPARE(answer.status, 200);
    QCOMPARE(QJsonDocument::fromJson(answer.body).array().size(), 3);

    // Plain HTTP on the TLS port gets no answer.
    const HttpAnswer plain =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
    QCOMPARE(plain.status, 0);
    // A second certificate made the same way is another one (no fixed key).
    const QString other = f.dir.filePath(QStringLiteral("other.pem"));
    QVERIFY(TlsSetup::generateSelfSigned(other, f.dir.filePath(QStringLiteral("other.key")), {}, &error));
    // Both were made by the same call, so a difference here comes from what is generated anew each
    // time.
    QVERIFY(TlsSetup::load(other, f.dir.filePath(QStringLiteral("other.key")), &error)->localCertificate() !=
            tls->localCertificate());
}

// Follows a state change the whole way: a probe on a virtual network, the inventory, StateWatch,
// and the event on an open stream. First the machine answers, then its link is taken down.
void TestWebServer::eventStreamReportsStateChangeOnTheLan()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.isReady(), qPrintable(lan.error()));
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.21"));
    QVERIFY2(pc, qPrintable(lan.error()));

    ServeFixture f;
    HostRecord host;
    host.hostName = QStringLiteral("lanpc");
    host.ipAddress = pc->address;
    host.macAddress = pc->macAddress;
    host.subnetAddress = QStringLiteral("192.0.2.255");
    host.subnetMask = QStringLiteral("255.255.255.0");
    host.state = StateOffline;
    // The table must have the slot before store() writes to it, and the count is raised last, when
    // the row is complete.
    f.wake.inventory.hostTable.resize(f.wake.inventory.hostCount + 1);
    f.wake.inventory.hostTable.store(f.wake.inventory.hostCount, host);
    ++f.wake.inventory.hostCount;
    // Lets StateWatch take in the new row as offline before the stream opens. What is reported
    // later is the change against this.
    f.states->check();

    AppSettings settings = AppSettings::defaults();
    StatusMonitor status(f.wake.t.services, f.wake.inventory, settings);
    // The monitor only updates the inventory. This connection makes each applied pass lead to a
    // comparison, and so to events; without it the stream would stay silent.
    connect(&status, &StatusMonitor::probePassApplied, f.states.get(), &StateWatch::check);

    HttpExchange events(f.port());
    events.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(events.readUntil(": connected\n\n").contains(": connected\n\n"));

    status.refreshStatusThread();
    const QByteArray online = "event: state\ndata: {\"name\":\"lanpc\",\"state\":\"online\"}\n\n";
    QVERIFY2(events.readUntil(online).contains(online), events.readUntil(online).constData());

    // With the link down the machine no longer answers, so the second pass must turn it offline.
    QVERIFY(lan.setLinkUp(*pc, false));
    status.refreshStatusThread();
    const QByteArray offline = "event: state\ndata: {\"name\":\"lanpc\",\"state\":\"offline\"}\n\n";
    QVERIFY2(events.readUntil(offline).contains(offline), events.readUntil(offline).constData());
    // The hosts on loopback addresses came online in the first pass and stayed so: said once.
    QCOMPARE(events.readUntil(offline).count("\"name\":\"pc1\""), 1);
}

// The generated code is included below because the class is declared in a source file and no
// header. It needs the declaration only, so tests defined after it run like the others.
ZUVO_LAN_TEST_MAIN(TestWebServer)
#include "tst_webserver.moc"

void TestWebServer::workerAnswersTheApiTable_data()
{
    apiTable_data();
}

// The same table on a connection of the worker. Each round opens a new one, and Turns leaves an
// idle connection on the server's thread before it.
void TestWebServer::workerAnswersTheApiTable()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(Token, token);
    QFETCH(int, status);
    QFETCH(int, packets);
    ServeFixture f(withWorker());
    QCOMPARE(f.server->ioThreads(), 1);
    const OpenApiChecker openApi(description());
    Turns turns(f);
    // Twice: first with no hosts answer published yet (handed to the server's thread), then with one.
    for (int round = 0; round < 2; ++round) {
        HttpExchange& http = turns.open(true);
        const bool stream = path.endsWith("/events") && status == 200;
        http.socket().write(HttpExchange::requestBytes(method, path, tokenFor(f, token), {}, !stream));
        if (stream) {
            const QByteArray head = http.readUntil(": connected\n\n");
            QVERIFY2(head.startsWith("HTTP/1.1 200 OK\r\n"), head.constData());
            QVERIFY(head.contains("Content-Type: text/event-stream"));
            // The stream of the first round is kept open by Turns, so the second round must count
            // two. The count is retried because it belongs to the server as a whole, while the
            // stream was accepted on the worker.
            QTRY_COMPARE(f.server->eventStreams(), round + 1);
            continue;
        }
        const HttpAnswer answer = http.readAnswer();
        verifyAnswer(openApi, method, path, status, answer);
        if (QTest::currentTestFailed())
            return;
        if (path == "/api/v1/hosts" && status == 200)
            QCOMPARE(QJsonDocument::fromJson(answer.body).array().size(), 3);
        // A wake through the worker is sent by the server's thread.
        QVERIFY(f.wake.receiver.waitFor(packets * (round + 1), packets ? 5000 : 0));
        QTRY_COMPARE(f.wake.engine.pendingPackets(), 0);
        QCOMPARE(f.wake.receiver.collect().size(), packets * (round + 1));
    }
}

// Sends three requests in one go on a worker's connection. The first takes the detour over the
// server's thread and the others do not, which is the case where answers could overtake each
// other.
void TestWebServer::workerKeepsTheOrderOfAConnection()
{
    WebServer::Limits limits = withWorker();
    // The worker could answer the hosts requests below itself at once, however slow the machine.
    limits.hostsAnswerAgeMs = 3'600'000;
    ServeFixture f(limits);
    Turns turns(f);
    // Makes the server publish a hosts answer. Without it the requests below would also go to the
    // server's thread, and the order would hold by itself.
    QCOMPARE(
        turns.open(true).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken)).status,
        200);
    HttpExchange& http = turns.open(true);
    // Sent together: the wake goes to the server's thread; its answer must still come first.
    http.socket().write(HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken, {}, false) +
                        HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken, {}, false) +
                        HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken, {}, true));
    // Only the last request asks for the connection to be closed. Its end shows that all answers
    // are there; the text searched for below never comes, so the call returns everything received.
    QVERIFY(http.waitForClose());
    const QByteArray answers = http.readUntil("the end of the connection");
    QStringList statuses;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("HTTP/1.1 (\\d+) ")).globalMatch(QString::fromUtf8(answers)))
        statuses.append(match.captured(1));
    QCOMPARE(statuses, (QStringList{QStringLiteral("202"), QStringLiteral("200"), QStringLiteral("200")}));
    QVERIFY(answers.contains(R"({"woken":["pc1"]})"));
}

// Guards against a worker that goes on giving out its published answer after an action. With an
// hour of allowed age, only the wake itself can replace that answer within the test.
void TestWebServer::workerSeesWhatTheActionsChanged()
{
    WebServer::Limits limits = withWorker();
    // So long that only a new publication can change what the worker gives out.
    limits.hostsAnswerAgeMs = 3'600'000;
    ServeFixture f(limits);
    Turns turns(f);
    const auto hostsOnWorker = [&] {
        const HttpAnswer answer =
            turns.open(true).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
        return QJsonDocument::fromJson(answer.body).array();
    };
    QCOMPARE(hostsOnWorker().size(), 3);
    // The second request, answered while a published list exists, shows pc1 not yet Starting. That
    // makes the comparison after the wake meaningful.
    QVERIFY(hostsOnWorker().at(0)[u"state"].toString() != QStringLiteral("starting"));
    // A wake through the worker makes pc1 Starting; the next answer of the worker shows it at once.
    QCOMPARE(turns.open(true)
                 .exchange(HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken))
                 .status,
             202);
    QCOMPARE(hostsOnWorker().at(0)[u"state"].toString(), QStringLiteral("starting"));
}

// The counterpart for changes that publish nothing: the worker may give out the old list for a
// while, but not for longer than the default age.
void TestWebServer::workerSeesOtherChangesOnceAged()
{
    ServeFixture f(withWorker());
    Turns turns(f);
    const auto hostsOnWorker = [&] {
        const HttpAnswer answer =
            turns.open(true).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
        return QJsonDocument::fromJson(answer.body).array().size();
    };
    QCOMPARE(hostsOnWorker(), 3);
    // Added as the window adds it, with no state change: seen once the published answer has aged.
    f.wake.addHost(QStringLiteral("pc4"), QStringLiteral("00:11:22:33:44:04"));
    // Each try runs the lambda again, which opens two connections, and Turns keeps them. The
    // default connection limit has to leave room for the retries.
    QTRY_COMPARE(hostsOnWorker(), 4);
}

void TestWebServer::workerSharesTheLimits()
{
    WebServer::Limits limits = withWorker();
    limits.maxEventStreams = 1;
    limits.connections.maxConnections = 3;
    ServeFixture f(limits);
    Turns turns(f);
    // Failed tokens on both threads count together for the address.
    for (int i = 0; i < FailureLimiter::MaxFailures; ++i) {
        const HttpAnswer answer = turns.open(i % 2 == 1)
                                      .exchange(HttpExchange::requestBytes(
                                          "GET", "/api/v1/hosts", "zv_guess" + QByteArray::number(i)));
        QCOMPARE(answer.status, 401);
    }
    // Blocked on both threads for guesses; a valid token passes on both.
    for (const QByteArray& token : {QByteArray("zv_guess"), f.readToken}) {
        for (const bool onWorker : {false, true}) {
            QCOMPARE(turns.open(onWorker)
                         .exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", token))
                         .status,
                     token == f.readToken ? 200 : 429);
        }
    }
    f.now += FailureLimiter::BlockMs + 1;
    QTRY_COMPARE(f.server->findChild<ConnectionListener*>()->openConnections(), 0);

    // Three connections in all: one idle on the server's thread, the event stream on the worker's.
    turns.open(false);
    HttpExchange& stream = turns.open(true);
    stream.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(stream.readUntil(": connected\n\n").contains(": connected\n\n"));
    QCOMPARE(f.server->eventStreams(), 1);
    // One event stream in all: the worker's counts on the server's thread.
    QCOMPARE(
        turns.open(false).exchange(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken)).status,
        503);
    QTRY_COMPARE(f.server->findChild<ConnectionListener*>()->openConnections(), 2);
    turns.open(true);
    QTRY_COMPARE(f.server->findChild<ConnectionListener*>()->openConnections(), 3);
    QCOMPARE(
        turns.open(false).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken)).status,
        0);
    // The stream's end on the worker makes room on the server's thread.
    stream.socket().abort();
    QTRY_COMPARE(f.server->eventStreams(), 0);
}

// The state is changed and compared on the server's thread, while the stream belongs to the
// worker, so the event has to cross between them.
void TestWebServer::workerStreamsGetStateChanges()
{
    WebServer::Limits limits = withWorker();
    limits.keepAliveMs = 50;
    ServeFixture f(limits);
    Turns turns(f);
    HttpExchange& events = turns.open(true);
    events.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(events.readUntil(": connected\n\n").contains(": connected\n\n"));
    // Shows that the worker runs the keep-alive for its own streams, before any event has been
    // sent.
    QVERIFY(events.readUntil(": keep-alive\n\n").contains(": keep-alive\n\n"));
    f.wake.inventory.hostTable[0].state = StateOnline;
    f.states->check();
    const QByteArray online = "event: state\ndata: {\"name\":\"pc1\",\"state\":\"online\"}\n\n";
    QVERIFY2(events.readUntil(online).contains(online), events.readUntil(online).constData());
}

// Both sides have to do the TLS handshake with the same configuration. The last of the three
// connections goes to the worker twice in a row, so an idle one on the server's thread comes
// before it.
void TestWebServer::workerSpeaksTls()
{
    ServeFixture f(withWorker(), false);
    const QString certificate = f.dir.filePath(QStringLiteral("web-certificate.pem"));
    const QString key = f.dir.filePath(QStringLiteral("web-key.pem"));
    QString error;
    QVERIFY2(TlsSetup::generateSelfSigned(certificate, key, QStringLiteral("127.0.0.1"), &error),
             qPrintable(error));
    const std::optional<QSslConfiguration> tls = TlsSetup::load(certificate, key, &error);
    QVERIFY2(tls, qPrintable(error));
    QVERIFY(f.server->start(QHostAddress(QHostAddress::LocalHost), 0, tls));
    // Created after start(), since the port is read in the constructor.
    Turns turns(f);
    for (const bool onWorker : {false, true, true}) {
        HttpExchange& https = turns.open(onWorker, tls->localCertificateChain());
        QVERIFY(https.encrypted());
        const HttpAnswer answer =
            https.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken));
        QCOMPARE(answer.status, 200);
        QCOMPARE(QJsonDocument::fromJson(answer.body).array().size(), 3);
    }
}

void TestWebServer::socketsAreClosedOnExec()
{
    // A plug-in's child process must not inherit the listening socket (or its workers' copies of it):
    // it would hold the port after the program ended.
    ServeFixture f(withWorker());
    Turns turns(f);
    // Brings the worker into use first, so its sockets are among those looked at below.
    QCOMPARE(
        turns.open(true).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken)).status,
        200);
    int sockets = 0;
    // The entries are links such as "socket:[...]", whose targets are no existing files. QDir
    // lists such links only with the System filter.
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        const int fd = entry.fileName().toInt();
        // "struct" is needed because a function has the same name. The empty braces set all fields
        // to zero.
        struct stat about
        {
        };
        // The list was taken beforehand, so it may name a descriptor that has been closed since,
        // such as the one used to read the directory. Those are passed over, like files and pipes.
        if (::fstat(fd, &about) != 0 || !S_ISSOCK(about.st_mode))
            continue;
        ++sockets;
        QVERIFY2(::fcntl(fd, F_GETFD) & FD_CLOEXEC, qPrintable(entry.symLinkTarget()));
    }
    // Keeps the test from passing because the loop found nothing to check.
    QVERIFY(sockets >= 3);
}

void TestWebServer::slowRequestsAreCutAtTheirDeadline_data()
{
    // Sent at once, then again and again (every 50 ms, each byte resetting the idle time).
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("drip");
    QTest::newRow("a header line at a time")
        << QByteArray("GET /api/v1/hosts HTTP/1.1\r\n") << QByteArray("X-Slow: 1\r\n");
    QTest::newRow("blank lines before the request") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("a byte of the body at a time")
        << QByteArray("POST /api/v1/hosts/pc1/wake HTTP/1.1\r\nContent-Length: 1000\r\n\r\n")
        << QByteArray(" ");
    QTest::newRow("a chunk at a time")
        << QByteArray("POST /api/v1/hosts/pc1/wake HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
        << QByteArray("1\r\n \r\n");
}

void TestWebServer::slowRequestsAreCutAtTheirDeadline()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, drip);
    WebServer::Limits limits;
    limits.connections.headMs = 300;
    limits.connections.requestMs = 600;
    ServeFixture f(limits);
    HttpExchange slow(f.port());
    slow.socket().write(start);
    QTimer dripping;
    connect(&dripping, &QTimer::timeout, &slow.socket(), [&slow, drip] {
        if (slow.socket().state() == QAbstractSocket::ConnectedState)
            slow.socket().write(drip);
    });
    dripping.start(50);
    const HttpAnswer answer = slow.readAnswer();
    QCOMPARE(answer.status, 408);
    QCOMPARE(answer.header("Connection"), QByteArray("close"));
    QVERIFY(slow.waitForClose());
    // A request that comes whole is never hurried.
    QCOMPARE(HttpExchange(f.port())
                 .exchange(HttpExchange::requestBytes("POST", "/api/v1/hosts/pc1/wake", f.fullToken, "{}"))
                 .status,
             202);
}

void TestWebServer::oneAddressHoldsOnlyItsShare()
{
    WebServer::Limits limits;
    limits.connections.maxConnections = 6;
    limits.connections.maxPerAddress = 3;
    ServeFixture f(limits);
    const auto* listener = f.server->findChild<ConnectionListener*>();
    const QHostAddress greedy(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<HttpExchange>> held;
    for (int i = 0; i < 6; ++i)
        held.push_back(std::make_unique<HttpExchange>(f.port(), QList<QSslCertificate>{}, greedy));
    QTRY_COMPARE(listener->openConnections(), 3);
    // Those beyond its share were closed at once, however long it would hold them.
    QTRY_COMPARE(std::count_if(held.begin(), held.end(),
                               [](const auto& http) {
                                   return http->socket().state() == QAbstractSocket::ConnectedState;
                               }),
                 3);
    // Everyone else is served beside them.
    for (const char* other : {"127.0.0.1", "127.0.0.3"}) {
        HttpExchange http(f.port(), {}, QHostAddress(QString::fromLatin1(other)));
        QCOMPARE(http.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken)).status, 200);
    }
    // Once its connections end, the address has its share again.
    held.clear();
    QTRY_COMPARE(listener->openConnections(), 0);
    HttpExchange again(f.port(), {}, greedy);
    QCOMPARE(again.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", f.readToken)).status, 200);
}

void TestWebServer::framing_data()
{
    // TOKEN stands for the full token.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("connectionHeader"); // of the last answer
    QTest::addColumn<int>("wakes");
    const QByteArray wake =
        "POST /api/v1/hosts/pc1/wake HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer TOKEN\r\n";
    const QByteArray hosts = "GET /api/v1/hosts HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer TOKEN\r\n\r\n";
    // The request a smuggler hides in the body of the first: a wake of the whole group.
    const QByteArray hidden = "POST /api/v1/groups/Lab/wake HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                              "TOKEN\r\nContent-Length: 0\r\n\r\n";
    const QByteArray hiddenLength = QByteArray::number(hidden.size());
    QTest::newRow("length and chunked")
        << QByteArray(wake + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden)
        << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("chunked and length")
        << QByteArray(wake + "Transfer-Encoding: chunked\r\nContent-Length: " + hiddenLength +
                      "\r\n\r\n0\r\n\r\n" + hidden)
        << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("two lengths") << QByteArray(wake + "Content-Length: 0\r\nContent-Length: " + hiddenLength +
                                               "\r\n\r\n" + hidden)
                                 << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("two lengths in one header")
        << QByteArray(wake + "Content-Length: 0, " + hiddenLength + "\r\n\r\n" + hidden) << QList<int>{400}
        << true << QByteArray("close") << 0;
    QTest::newRow("chunked, but not last")
        << QByteArray(wake + "Transfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n" + hidden)
        << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("a length with a sign") << QByteArray(wake + "Content-Length: +0\r\n\r\n" + hidden)
                                          << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("a chunked body, then the next request")
        << QByteArray(wake + "Transfer-Encoding: chunked\r\n\r\n1;note=x\r\n{\r\n1\r\n}\r\n0\r\n\r\n" + hosts)
        << QList<int>{202, 200} << false << QByteArray() << 1;
    // Qt's parser would lose the request behind trailer fields.
    QTest::newRow("a chunked body with a trailer")
        << QByteArray(wake + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n" + hosts)
        << QList<int>{400} << true << QByteArray("close") << 0;
    QTest::newRow("the same length twice")
        << QByteArray(wake + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" + hosts)
        << QList<int>{202, 200} << false << QByteArray() << 1;
    QTest::newRow("HTTP/1.0") << QByteArray(
                                     "GET /api/v1/hosts HTTP/1.0\r\nAuthorization: Bearer TOKEN\r\n\r\n")
                              << QList<int>{200} << true << QByteArray("close") << 0;
    const QByteArray keepAlive =
        "GET /api/v1/hosts HTTP/1.0\r\nConnection: Keep-Alive\r\nAuthorization: Bearer TOKEN\r\n\r\n";
    QTest::newRow("HTTP/1.0 with keep-alive") << QByteArray(keepAlive + keepAlive) << QList<int>{200, 200}
                                              << false << QByteArray("keep-alive") << 0;
}

// A request whose end two readers could put in different places is refused, so that no request can
// hide in another's body; HTTP/1.0 keeps its connection only when it asks to.
void TestWebServer::framing()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);
    QFETCH(bool, closes);
    QFETCH(QByteArray, connectionHeader);
    QFETCH(int, wakes);
    ServeFixture f;
    HttpExchange http(f.port());
    http.socket().write(request.replace("TOKEN", f.fullToken));
    const QByteArray answers = http.readAnswers(int(statuses.size()), closes);
    QCOMPARE(statusesOf(answers), statuses);
    QCOMPARE(http.socket().state() != QAbstractSocket::ConnectedState, closes);
    const QByteArray lastHead = answers.mid(answers.lastIndexOf("HTTP/1.1 "));
    QCOMPARE(QRegularExpression(QStringLiteral("\r\nConnection: ([^\r]*)\r\n"))
                 .match(QString::fromLatin1(lastHead.left(lastHead.indexOf("\r\n\r\n") + 2)))
                 .captured(1)
                 .toLatin1(),
             connectionHeader);
    QCOMPARE(f.server->wakesTotal(), quint64(wakes));
}

void TestWebServer::headAnswersWhereGetDoes_data()
{
    QTest::addColumn<QByteArray>("path");
    for (const char* path : {"/", "/app.js", "/texts.json", "/api/v1/openapi.json", "/api/v1/hosts",
                             "/api/v1/groups", "/metrics", "/api/v1/events"})
        QTest::newRow(path) << QByteArray(path);
}

void TestWebServer::headAnswersWhereGetDoes()
{
    QFETCH(QByteArray, path);
    ServeFixture f;
    const bool stream = path == "/api/v1/events";
    HttpAnswer get;
    if (!stream)
        get = HttpExchange(f.port()).exchange(HttpExchange::requestBytes("GET", path, f.readToken));
    // HEAD, then another request on the same connection: the HEAD answer has no body.
    HttpExchange http(f.port());
    http.socket().write(HttpExchange::requestBytes("HEAD", path, f.readToken, {}, false) +
                        HttpExchange::requestBytes("GET", "/api/v1/openapi.json", {}, {}, false));
    const QByteArray answers = http.readAnswers(2, false);
    QCOMPARE(statusesOf(answers), (QList<int>{200, 200}));
    const qsizetype headEnd = answers.indexOf("\r\n\r\n") + 4;
    QVERIFY2(answers.mid(headEnd).startsWith("HTTP/1.1 200 "), answers.constData());
    const QByteArray head = answers.left(headEnd);
    QVERIFY2(head.contains(stream ? QByteArray("Content-Type: text/event-stream")
                                  : QByteArray("Content-Type: " + get.header("Content-Type") + "\r\n")),
             head.constData());
    if (!stream)
        QVERIFY2(head.contains(QByteArray("Content-Length: " + QByteArray::number(get.body.size()) + "\r\n")),
                 head.constData());
    QCOMPARE(f.server->eventStreams(), 0);
}

void TestWebServer::namesWithSlashesWorkInEveryEndpoint_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("answerKey");
    QTest::newRow("wake") << QByteArray("/api/v1/hosts/a%2Fb%5Cc/wake") << QStringLiteral("woken");
    QTest::newRow("shutdown") << QByteArray("/api/v1/hosts/A%2FB%5CC/shutdown") << QStringLiteral("shutdown");
    QTest::newRow("reboot") << QByteArray("/api/v1/hosts/a%2Fb%5Cc/reboot") << QStringLiteral("reboot");
    QTest::newRow("suspend") << QByteArray("/api/v1/hosts/a%2fb%5cc/suspend") << QStringLiteral("suspend");
    QTest::newRow("group wake") << QByteArray("/api/v1/groups/g%2Fh%5Ci/wake") << QStringLiteral("woken");
}

void TestWebServer::namesWithSlashesWorkInEveryEndpoint()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, answerKey);
    ServeFixture f;
    f.shutdownChosen = true;
    f.powerChosen = true;
    const QString name = QStringLiteral("a/b\\c");
    f.wake.addGroup(QStringLiteral("g/h\\i"));
    f.wake.addHost(name, QStringLiteral("00:11:22:33:44:0c"), QStringLiteral("g/h\\i"));
    const HttpAnswer answer =
        HttpExchange(f.port()).exchange(HttpExchange::requestBytes("POST", path, f.fullToken));
    QCOMPARE(answer.status, 202);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(answerKey).toArray(), QJsonArray{name});
}

void TestWebServer::removedTokenEndsItsStreams_data()
{
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("on the server's thread") << false;
    QTest::newRow("on an I/O thread") << true;
}

void TestWebServer::removedTokenEndsItsStreams()
{
    QFETCH(bool, onWorker);
    // Keep-alives (and the look at the tokens that comes with them) only long after the test's wait.
    WebServer::Limits limits = withWorker();
    limits.ioThreads = onWorker ? 1 : 0;
    limits.keepAliveMs = 60'000;
    ServeFixture f(limits);
    Turns turns(f);
    HttpExchange& kept = turns.open(onWorker);
    kept.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.fullToken, {}, false));
    QVERIFY(kept.readUntil(": connected\n\n").contains(": connected\n\n"));
    HttpExchange& ended = turns.open(onWorker);
    ended.socket().write(HttpExchange::requestBytes("GET", "/api/v1/events", f.readToken, {}, false));
    QVERIFY(ended.readUntil(": connected\n\n").contains(": connected\n\n"));
    QCOMPARE(f.server->eventStreams(), 2);

    // Removed as zuvo --remove-token removes it, from another process's store of the same file.
    TokenStore other(f.tokens.fileName());
    QVERIFY(other.load());
    QVERIFY(other.remove(QStringLiteral("dashboard")));
    QVERIFY(ended.waitForClose());
    QTRY_COMPARE(f.server->eventStreams(), 1);
    QCOMPARE(kept.socket().state(), QAbstractSocket::ConnectedState);
    f.wake.inventory.hostTable[0].state = StateOnline;
    f.states->check();
    const QByteArray online = "event: state\ndata: {\"name\":\"pc1\",\"state\":\"online\"}\n\n";
    QVERIFY2(kept.readUntil(online).contains(online), kept.readUntil(online).constData());
}

void TestWebServer::tlsTwelveOffersOnlyAeadSuites_data()
{
    QTest::addColumn<QString>("cipher"); // the only one the client offers, over TLS 1.2
    QTest::addColumn<bool>("accepted");
    QTest::newRow("AES-GCM") << QStringLiteral("ECDHE-ECDSA-AES128-GCM-SHA256") << true;
    QTest::newRow("AES-256-GCM") << QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384") << true;
    QTest::newRow("ChaCha20-Poly1305") << QStringLiteral("ECDHE-ECDSA-CHACHA20-POLY1305") << true;
    QTest::newRow("AES-CBC with SHA-1") << QStringLiteral("ECDHE-ECDSA-AES128-SHA") << false;
    QTest::newRow("AES-CBC with SHA-256") << QStringLiteral("ECDHE-ECDSA-AES128-SHA256") << false;
    QTest::newRow("AES-256-CBC with SHA-384") << QStringLiteral("ECDHE-ECDSA-AES256-SHA384") << false;
}

void TestWebServer::tlsTwelveOffersOnlyAeadSuites()
{
    QFETCH(QString, cipher);
    QFETCH(bool, accepted);
    ServeFixture f({}, false);
    const QString certificate = f.dir.filePath(QStringLiteral("web-certificate.pem"));
    const QString key = f.dir.filePath(QStringLiteral("web-key.pem"));
    QString error;
    QVERIFY2(TlsSetup::generateSelfSigned(certificate, key, QStringLiteral("127.0.0.1"), &error),
             qPrintable(error));
    const std::optional<QSslConfiguration> tls = TlsSetup::load(certificate, key, &error);
    QVERIFY2(tls, qPrintable(error));
    QVERIFY(f.server->start(QHostAddress(QHostAddress::LocalHost), 0, tls));

    const QSslCipher offered(cipher);
    if (offered.isNull())
        QSKIP("the TLS library here does not have this suite");
    QSslSocket client;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(tls->localCertificateChain());
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({offered});
    client.setSslConfiguration(configuration);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.port());
    // Not waitForEncrypted(): the server's half of the handshake runs on this thread's loop.
    QTRY_VERIFY_WITH_TIMEOUT(client.isEncrypted() || client.state() == QAbstractSocket::UnconnectedState,
                             HttpExchange::WaitMs);
    QCOMPARE(client.isEncrypted(), accepted);
    if (accepted)
        QCOMPARE(client.sessionCipher().name(), cipher);
}
