#include "lan/lantest.h"
#include "serve/httpexchange.h"
#include "shell/zuvohome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>

namespace {
// Both paths are relative to the test's home and become usable through home.path().
const QString TokenFile = QStringLiteral("config/Tessvan/Quorvel/web-tokens");
const QString KeyFile = QStringLiteral("config/Tessvan/Quorvel/web-key.pem");

// `zuvo --serve` started in the test's home, with what it printed read as it comes.
class ServeRun
{
public:
    // Returns without waiting for the program to come up; waitForServing() does that and also
    // notices a program that ended early.
    ServeRun(const ZuvoHome& home, const QStringList& arguments)
    {
        home.prepare(m_process);
        m_process.setArguments(QStringList{QStringLiteral("--serve")} + arguments);
        m_process.start();
    }
    // A failed check returns from the test function before terminate() is reached, so the server
    // is killed here. After a completed terminate() the process is no longer running and nothing
    // is left to do.
    ~ServeRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits for the line that names the address; its port, 0 when the program ended first.
    quint16 waitForServing(QString* scheme = nullptr)
    {
        const QRegularExpression serving(QStringLiteral("serving (https?)://[^ ]+:(\\d+)/"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            // Text is appended, not replaced, because the line may arrive in pieces. Reading comes
            // before the state check below, so the last words of a program that has just ended are
            // still matched.
            m_output +=
                QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError());
            const QRegularExpressionMatch match = serving.match(m_output);
            if (match.hasMatch()) {
                if (scheme)
                    *scheme = match.captured(1);
                return quint16(match.captured(2).toUInt());
            }
            if (m_process.state() == QProcess::NotRunning)
                return 0;
            // The wait watches only the current read channel. Keeping it at 50 ms means text on
            // the other one is picked up by the next pass.
            m_process.waitForReadyRead(50);
        }
        // Reached after 20 seconds without the line, so 0 can also mean a program that is still
        // running; the destructor ends it.
        return 0;
    }

    // SIGTERM, then the exit code (-1 for a crash or no end).
    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // On a timeout the process is left running for the destructor to kill.
        if (!m_process.waitForFinished(20000))
            return -1;
        m_output +=
            QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError());
        // Qt reports a process that died from a signal as a crash, so 0 from here shows that the
        // program handled SIGTERM and left by itself.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // May be called again and again: new text is added to what waitForServing() has already read,
    // so nothing seen earlier is lost.
    QString output()
    {
        m_output +=
            QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError());
        return m_output;
    }

private:
    QProcess m_process;
    // Everything read so far. Each read puts standard output before standard error, so the order
    // between the two streams is not kept.
    QString m_output;
};

// Gives the first printed line as the token, or an empty string when the program exits with
// anything but 0.
QString addToken(ZuvoHome& home, const QString& name, bool readOnly = false)
{
    QString output;
    QStringList arguments{QStringLiteral("--add-token"), name};
    if (readOnly)
        arguments.append(QStringLiteral("--read-only"));
    if (home.run(arguments, {}, &output) != 0)
        return {};
    // Splitting yields at least one element even for empty output, so first() has something to
    // return.
    return output.split(QLatin1Char('\n')).first().trimmed();
}
} // namespace

class TestZuvoServe : public QObject
{
    Q_OBJECT

private slots:
    void tokenCommands();
    void tokenFileOthersMayReadStopsEveryCommand();
    void servesUntilTerminatedAndSaves();
    void historyFollowsTheLanAndSurvivesARestart();
    void signalDuringTheStartEndsThroughTheExit();
    void otherAddressesNeedTls();
    void plainHttpElsewhereOnlyWhenAskedFor();
    void pageShowsMarkupInNamesAsText();
    void wrongListenAddressIsRefused_data();
    void wrongListenAddressIsRefused();
};

// The steps share one home and build on each other: the lists expected further down depend on
// which tokens were added, refused and removed before.
void TestZuvoServe::tokenCommands()
{
    ZuvoHome home;
    const QString token = addToken(home, QStringLiteral("phone"), true);
    // The prefix takes 3 of the 46 characters, so 43 follow it.
    QVERIFY2(token.startsWith(u"zv_") && token.size() == 46, qPrintable(token));
    // Qt reports the rights of the current user next to those of the owner. With the user bits
    // masked out, what remains must be exactly mode 0600.
    QCOMPARE(QFile::permissions(home.path(TokenFile)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(!addToken(home, QStringLiteral("laptop")).isEmpty());
    QString output;
    // A name can be used once. The list below still shows phone as read-only, so the refused
    // command did not replace the first entry.
    QCOMPARE(home.run({QStringLiteral("--add-token"), QStringLiteral("phone")}, {}, &output), 2);
    QVERIFY(output.contains(u"already"));
    QCOMPARE(home.run({QStringLiteral("--list-tokens")}, {}, &output), 0);
    // One line per token in the order of adding, with a tab between name and kind.
    QCOMPARE(output, QStringLiteral("phone\tread-only\nlaptop\tfull\n"));
    QVERIFY(!output.contains(token));
    QCOMPARE(home.run({QStringLiteral("--remove-token"), QStringLiteral("phone")}, {}, &output), 0);
    QCOMPARE(home.run({QStringLiteral("--list-tokens")}, {}, &output), 0);
    QCOMPARE(output, QStringLiteral("laptop\tfull\n"));
    // The name is gone by now, so removing it again is an error and not a silent success.
    QCOMPARE(home.run({QStringLiteral("--remove-token"), QStringLiteral("phone")}, {}, &output), 2);
    QCOMPARE(home.run({QStringLiteral("--read-only")}, {}, &output), 2);
}

void TestZuvoServe::tokenFileOthersMayReadStopsEveryCommand()
{
    ZuvoHome home;
    QVERIFY(!addToken(home, QStringLiteral("phone")).isEmpty());
    // Makes the mode 0604: the owner reads and writes, the group gets nothing, all others may
    // read. The token added before ensures that there is a file to change.
    QFile::setPermissions(home.path(TokenFile),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString output;
    QCOMPARE(home.run({QStringLiteral("--list-tokens")}, {}, &output), 2);
    QVERIFY(output.contains(u"chmod 600"));
    QCOMPARE(home.run({QStringLiteral("--add-token"), QStringLiteral("more")}, {}, &output), 2);
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:55"), {}}});
    // The address and the hosts file are fine as they stand, so exit code 2 comes from the token
    // file.
    QCOMPARE(home.run({QStringLiteral("--serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--wake-file"), file},
                      {}, &output),
             2);
    QVERIFY(output.contains(u"other users"));
}

void TestZuvoServe::servesUntilTerminatedAndSaves()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    const QString token = addToken(home, QStringLiteral("phone"));
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"),
        {{QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:01"), QStringLiteral("Lab")},
         {QStringLiteral("pc2"), QStringLiteral("00:11:22:33:44:02"), QStringLiteral("Lab")}},
        {QStringLiteral("Lab")});
    // Port 0 lets the system choose a free one, so the real number has to come from
    // waitForServing().
    ServeRun run(home, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--wake-file"), file, QStringLiteral("--log-file"), home.logFile()});
    QString scheme;
    const quint16 port = run.waitForServing(&scheme);
    QVERIFY2(port != 0, qPrintable(run.output()));
    // On the loopback address plain HTTP is used without asking for it.
    QCOMPARE(scheme, QStringLiteral("http"));

    HttpAnswer answer =
        HttpExchange(port).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", token.toLatin1()));
    QCOMPARE(answer.status, 200);
    const QJsonArray hosts = QJsonDocument::fromJson(answer.body).array();
    QCOMPARE(hosts.size(), 2);
    QCOMPARE(hosts[1][u"name"].toString(), QStringLiteral("pc2"));
    QCOMPARE(hosts[1][u"groups"].toArray(), QJsonArray{QStringLiteral("Lab")});
    // 127.0.0.1 answers the status cycle's probes.
    QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(HttpExchange(port)
                                                         .exchange(HttpExchange::requestBytes(
                                                             "GET", "/api/v1/hosts", token.toLatin1()))
                                                         .body)
                                     .array()[0][u"state"]
                                     .toString() == u"online",
                             20000);
    // The path says lab while the file and the log say Lab, so the group is found without regard
    // to case. Status 202 means accepted, and both hosts of the group are listed as woken.
    answer = HttpExchange(port).exchange(
        HttpExchange::requestBytes("POST", "/api/v1/groups/lab/wake", token.toLatin1()));
    QCOMPARE(answer.status, 202);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object()[u"woken"].toArray().size(), 2);

    // The hosts file and the log are examined only after the program has ended, since the write
    // back belongs to its exit.
    QCOMPARE(run.terminate(), 0);
    // The normal exit wrote the hosts file back, and the log never saw the token.
    QVERIFY(!home.stillHandWritten(file));
    QVERIFY(home.logHas(QStringLiteral("Web access: wake group Lab (token phone)")));
    QFile log(home.logFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains(token.toLatin1()));
}

namespace {
// The states of a history answer's intervals, without the unknown time before the first probe.
QStringList knownStates(const QByteArray& body)
{
    QStringList states;
    for (const QJsonValue interval : QJsonDocument::fromJson(body).object()[u"intervals"].toArray()) {
        if (interval[u"state"].toString() != u"unknown")
            states.append(interval[u"state"].toString());
    }
    return states;
}
} // namespace

// A host of the virtual LAN goes up, down and up: three intervals in order. A wake through the API
// with the token "ci" is recorded as its; a read-only token may read the history, no token may
// not; all of it is still there after the program has been started again.
void TestZuvoServe::historyFollowsTheLanAndSurvivesARestart()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.isReady(), qPrintable(lan.error()));
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY(pc);
    ZuvoHome home;
    home.setSettings({{QStringLiteral("RefreshTime"), QStringLiteral("1000")}});
    const QString ci = addToken(home, QStringLiteral("ci"));
    const QString reader = addToken(home, QStringLiteral("reader"), true);
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("lanpc"), pc->macAddress, QString(), pc->address}});
    const QStringList arguments{QStringLiteral("--listen"),    QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--wake-file"), file,
                                QStringLiteral("--log-file"),  home.logFile()};
    const auto history = [](quint16 port, const QString& token) {
        return HttpExchange(port).exchange(
            HttpExchange::requestBytes("GET", "/api/v1/hosts/lanpc/history", token.toLatin1()));
    };
    const QStringList upDownUp{QStringLiteral("online"), QStringLiteral("offline"), QStringLiteral("online")};
    QStringList before; // the states up to the wake
    {
        ServeRun run(home, arguments);
        const quint16 port = run.waitForServing();
        QVERIFY2(port != 0, qPrintable(run.output()));
        // The first probe may come before the host's neighbour entry: it can start offline.
        const auto lastStates = [&](qsizetype n) {
            const QStringList states = knownStates(history(port, reader).body);
            return states.mid(std::max<qsizetype>(0, states.size() - n));
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastStates(1), upDownUp.first(1), 30000);
        QVERIFY(lan.setLinkUp(*pc, false));
        QTRY_COMPARE_WITH_TIMEOUT(lastStates(2), upDownUp.first(2), 30000);
        QVERIFY(lan.setLinkUp(*pc, true));
        QTRY_COMPARE_WITH_TIMEOUT(lastStates(3), upDownUp, 30000);
        before = knownStates(history(port, reader).body);

        QCOMPARE(HttpExchange(port)
                     .exchange(HttpExchange::requestBytes("POST", "/api/v1/hosts/lanpc/wake", ci.toLatin1()))
                     .status,
                 202);
        QCOMPARE(history(port, QString()).status, 401);
        const HttpAnswer answer = history(port, reader);
        QCOMPARE(answer.status, 200);
        const QJsonObject document = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(document[u"host"].toString(), QStringLiteral("lanpc"));
        QCOMPARE(document[u"wakes"].toArray().size(), 1);
        QCOMPARE(document[u"wakes"][0][u"by"].toString(), QStringLiteral("token:ci"));
        // The running interval is the last one.
        QVERIFY(document[u"intervals"].toArray().last()[u"to"].isNull());
        QCOMPARE(run.terminate(), 0);
    }
    ServeRun again(home, arguments);
    const quint16 port = again.waitForServing();
    QVERIFY2(port != 0, qPrintable(again.output()));
    const QJsonObject document = QJsonDocument::fromJson(history(port, reader).body).object();
    QCOMPARE(knownStates(history(port, reader).body).first(before.size()), before);
    QCOMPARE(document[u"wakes"][0][u"by"].toString(), QStringLiteral("token:ci"));
    // The first run's intervals have ended at its exit.
    QVERIFY(!document[u"intervals"][0][u"to"].isNull());
}

// SIGTERM while the start still loads a large hosts file used to kill the program by the signal's
// default action; the handler now comes first, and the program ends through its exit.
void TestZuvoServe::signalDuringTheStartEndsThroughTheExit()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    QList<ZuvoHome::Host> hosts;
    for (int n = 0; n < 20000; ++n)
        hosts.append({QStringLiteral("pc%1").arg(n),
                      QStringLiteral("02:00:00:00:%1:%2")
                          .arg(n / 256, 2, 16, QLatin1Char('0'))
                          .arg(n % 256, 2, 16, QLatin1Char('0')),
                      QStringLiteral("Lab")});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), hosts);
    ServeRun run(home, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--wake-file"), file, QStringLiteral("--log-file"), home.logFile(),
                        QStringLiteral("--log-level"), QStringLiteral("-1")});
    QTRY_VERIFY_WITH_TIMEOUT(home.logHas(QStringLiteral("modMain::LoadFile()")), 20000);
    QCOMPARE(run.terminate(), 0);
    QVERIFY(home.logHas(QStringLiteral("modMain::fInitShutdown()")));
}

void TestZuvoServe::otherAddressesNeedTls()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.isReady(), qPrintable(lan.error()));
    ZuvoHome home;
    const QString token = addToken(home, QStringLiteral("phone"), true);
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:55"), {}}});
    const QStringList arguments{QStringLiteral("--listen"), VirtualLan::BridgeAddress + QStringLiteral(":0"),
                                QStringLiteral("--wake-file"), file};
    QString fingerprint;
    // Both starts use the same home, and run goes out of scope at the end of each pass, so the
    // second server begins with the files of the first.
    for (int start = 0; start < 2; ++start) {
        ServeRun run(home, arguments);
        QString scheme;
        QVERIFY2(run.waitForServing(&scheme) != 0, qPrintable(run.output()));
        QCOMPARE(scheme, QStringLiteral("https"));
        // The fingerprint may be printed after the serving line. QTRY_VERIFY handles events
        // between its tries, which lets new output arrive.
        QTRY_VERIFY(run.output().contains(u"fingerprint"));
        // 95 characters are 32 pairs of hex digits with 31 colons between them: 64 + 31.
        const QString printed =
            QRegularExpression(QStringLiteral("fingerprint ([0-9A-F:]{95})")).match(run.output()).captured(1);
        QVERIFY2(!printed.isEmpty(), qPrintable(run.output()));
        // Made on the first start, the same certificate on the next.
        if (start == 1)
            QCOMPARE(printed, fingerprint);
        fingerprint = printed;
        QCOMPARE(run.terminate(), 0);
    }
    QCOMPARE(QFile::permissions(home.path(KeyFile)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Listens on the bridge address as the TLS test does, with --insecure-http as the difference that
// matters. The program must then warn, and must not make a key file.
void TestZuvoServe::plainHttpElsewhereOnlyWhenAskedFor()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.isReady(), qPrintable(lan.error()));
    ZuvoHome home;
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:55"), {}}});
    ServeRun run(home, {QStringLiteral("--listen"), VirtualLan::BridgeAddress + QStringLiteral(":0"),
                        QStringLiteral("--insecure-http"), QStringLiteral("--wake-file"), file});
    QString scheme;
    QVERIFY2(run.waitForServing(&scheme) != 0, qPrintable(run.output()));
    QCOMPARE(scheme, QStringLiteral("http"));
    QVERIFY(run.output().contains(u"unencrypted"));
    QVERIFY(!QFile::exists(home.path(KeyFile)));
    QCOMPARE(run.terminate(), 0);
}

// Two host names carry markup because they would act in different ways: a script element inserted
// through innerHTML does not run, but the error handler of an image does.
void TestZuvoServe::pageShowsMarkupInNamesAsText()
{
    ZUVO_REQUIRE_LAN();
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("chromium is not installed (scripts/install-deps.sh --screenshots)");
    ZuvoHome home;
    const QString token = addToken(home, QStringLiteral("browser"), true);
    // As the hosts file holds them: XML-escaped markup in a name and a comment.
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("&lt;script&gt;document.title='owned'&lt;/script&gt;"),
                                       QStringLiteral("00:11:22:33:44:01"),
                                       {}},
                                      {QStringLiteral("&lt;img src=x onerror=\"document.title='owned'\"&gt;"),
                                       QStringLiteral("00:11:22:33:44:02"),
                                       {}}});
    ServeRun run(home, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--wake-file"), file});
    const quint16 port = run.waitForServing();
    QVERIFY2(port != 0, qPrintable(run.output()));

    QProcess browser;
    // The profile lies in the test's home, apart from the user's own. The virtual time budget lets
    // the page's scripts and timers run before the DOM is printed, and the token sits in the
    // fragment, which a browser does not send to the server.
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                             QStringLiteral("--user-data-dir=") + home.path(QStringLiteral("chromium")),
                             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                             QStringLiteral("http://127.0.0.1:%1/#token=%2").arg(port).arg(token)});
    QElapsedTimer waited;
    waited.start();
    // Waits in steps of 50 ms for at most a minute. If time runs out, the checks below fail for
    // lack of text.
    while (!browser.waitForFinished(50) && waited.elapsed() < 60000) {
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // The dump escapes angle brackets in text, so finding &lt;script&gt; inside the heading shows
    // that the name is text and not an element.
    QVERIFY2(dom.contains(u"<h2>&lt;script&gt;document.title='owned'&lt;/script&gt;<span class=\"state"),
             qPrintable(dom));
    QVERIFY(dom.contains(u"<h2>&lt;img src=x onerror=\"document.title='owned'\"&gt;<span class=\"state"));
    // A real image element would be printed with quotes around the attribute value. The name as
    // text has src=x without them and does not match.
    QVERIFY(!dom.contains(u"<img src=\"x\""));
    // Either piece of markup would have set the title to owned had it run.
    QVERIFY(dom.contains(u"<title>Quorvel</title>"));
    // The token left the address bar at once.
    QVERIFY(!dom.contains(token));
}

// Each row breaks one thing: a host name where an address is needed, a port above 65535, a word in
// place of the number.
void TestZuvoServe::wrongListenAddressIsRefused_data()
{
    QTest::addColumn<QString>("listen");
    QTest::newRow("no address") << QStringLiteral("localhost:8787");
    QTest::newRow("port too large") << QStringLiteral("127.0.0.1:70000");
    QTest::newRow("port not a number") << QStringLiteral("127.0.0.1:http");
}

void TestZuvoServe::wrongListenAddressIsRefused()
{
    QFETCH(QString, listen);
    ZuvoHome home;
    const QString file = home.writeHostsFile(
        QStringLiteral("hosts.xml"), {{QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:55"), {}}});
    QString output;
    QCOMPARE(home.run({QStringLiteral("--serve"), QStringLiteral("--listen"), listen,
                       QStringLiteral("--wake-file"), file},
                      {}, &output),
             2);
    QVERIFY(output.contains(u"--listen"));
    // The refusal comes before the hosts file is written back, unlike the normal exit after
    // serving.
    QVERIFY(home.stillHandWritten(file));
}

ZUVO_LAN_TEST_MAIN(TestZuvoServe)
#include "tst_zuvoserve.moc"
