// The update check against a web server inside the test: version file keys, the comparison, the
// texts per mode, and what a hostile or broken server cannot make it do.
#include "settings/appsettings.h"
#include "shell/updatecheck.h"
#include "shell/urlopener.h"
#include "shell/versionfile.h"
#include "support/testcertificate.h"
#include "support/testservices.h"
#include "versionfileserver.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Keeps the addresses instead of handing them to a browser and reports success, so a test can
// check what would have been opened.
struct RecordingOpener : UrlOpener
{
    QList<QUrl> opened;
    bool openUrl(const QUrl& address) override
    {
        opened.append(address);
        return true;
    }
};

// Names 1.3.8 as the offered and 1.3.7 as the running version, so a row that expects this question
// has to serve 1.3.8.
const QString Question = QStringLiteral("Quorvel: Quorvel update found: 1.3.8\nYour version: 1.3.7\n\n"
                                        "Do you want to download the update?");
const QString Latest = QStringLiteral("No update found. You have the latest version.");
// Only the beginning of the message; the reason for the failure follows it.
const QString Failed = QStringLiteral("The check for a new version failed: ");
} // namespace

// Drives UpdateCheck over real TLS connections to a server in the same process. The certificate is
// made once, while init() gives each test function and each of its data rows a new server, new
// services and a new check. A test puts a file or a special answer on the server, runs the check
// through runCheck() or directly, and then reads the prompts, the log lines, the opened addresses
// and the paths the server was asked for.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    TestCertificate m_certificate;
    std::unique_ptr<VersionFileServer> m_server;
    std::unique_ptr<TestServices> m_test;
    // The check reads these settings when it needs them, so a test can change updateAddress after
    // init() has built the check.
    AppSettings m_settings;
    RecordingOpener m_opener;
    std::unique_ptr<UpdateCheck> m_check;

    // Runs one check of the file at `path` and waits for its end.
    void runCheck(const QByteArray& path, bool interactive)
    {
        m_settings.updateAddress = m_server->url(QString::fromLatin1(path)).toString();
        // wait() reports only signals that arrive after it is called, so this relies on check()
        // ending through the event loop and not before it returns. The spy belongs to this one
        // call, which lets a test run several checks in a row.
        QSignalSpy done(m_check.get(), &UpdateCheck::finished);
        m_check->check(interactive);
        // A failure here leaves runCheck() only; the calling test goes on to its own comparisons.
        QVERIFY(done.wait(10000));
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Message& message : m_test->prompts.messages)
            texts.append(message.text);
        return texts;
    }

    // Finds the text anywhere in a line, for reasons that are surrounded by other words. The mutex
    // is held for the whole walk, so the list cannot change under the loop.
    bool loggedContaining(const QString& part) const
    {
        QMutexLocker lock(&m_test->linesMutex);
        for (const QString& line : m_test->lines) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // When this fails, QTest skips the test functions, as no server could be set up without
        // the certificate.
        if (!m_certificate.make(&error))
            QFAIL(qPrintable(error));
    }

    // QTest calls this before each data row as well, so messages, log lines and settings of one
    // row cannot show up in the next.
    void init()
    {
        m_server = std::make_unique<VersionFileServer>(m_certificate.certificate, m_certificate.key);
        QVERIFY(m_server->listen());
        m_test = std::make_unique<TestServices>();
        m_settings = AppSettings{};
        m_opener.opened.clear();
        m_check = std::make_unique<UpdateCheck>(m_test->services, m_settings);
        m_check->setUrlOpener(&m_opener);
        // The test certificate is signed by no authority the system knows, so without this the
        // fetches would fail in the TLS handshake. Certificate checking stays on, and the addition
        // applies to this check's transfer alone, not to the process-wide default.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(m_certificate.certificate);
        m_check->transfer().setTlsConfiguration(tls);
    }

    // The other tests rest on this number: the question text names it, and the rows that call
    // 1.3.7 current or 1.3.8 newer hold only for this version. A new release has to change them
    // together.
    void programVersionIsTheBuilds() { QCOMPARE(programVersion().text(), QStringLiteral("1.3.7")); }

    void comparison_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "1.3.7"
                              << "1.3.7" << false;
        QTest::newRow("revision") << "1.3.8"
                                  << "1.3.7" << true;
        QTest::newRow("minor") << "1.4.0"
                               << "1.3.7" << true;
        QTest::newRow("major") << "2.0.0"
                               << "1.3.7" << true;
        QTest::newRow("older minor") << "1.2.9"
                                     << "1.3.7" << false;
        QTest::newRow("older major") << "0.9.9"
                                     << "1.3.7" << false;
        // Compared as text, "1.10.0" would come before "1.3.7" because "1" is less than "3";
        // compared as numbers, 10 is greater than 3.
        QTest::newRow("minor 10 is a number") << "1.10.0"
                                              << "1.3.7" << true;
        QTest::newRow("minor 10 against 9") << "1.10.0"
                                            << "1.9.0" << true;
        // The major number decides first: 2 is above 1, so the minor 0 against 9 no longer counts.
        QTest::newRow("greater major, smaller minor") << "2.0.9"
                                                      << "1.9.0" << true;
    }

    void comparison()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        // Both results are dereferenced unchecked, so the rows above may hold only texts that
        // parseReleaseVersion() accepts; rejected texts belong in versionTexts_data().
        QCOMPARE(isNewer(*parseReleaseVersion(candidate), *parseReleaseVersion(current)), newer);
    }

    void versionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("three numbers") << "1.3.8" << true;
        QTest::newRow("blanks around") << " 1.3.8 " << true;
        QTest::newRow("two numbers") << "1.3" << false;
        QTest::newRow("four numbers") << "1.3.8.1" << false;
        QTest::newRow("letters") << "1.3.8b" << false;
        QTest::newRow("negative") << "-1.3.8" << false;
        QTest::newRow("empty part") << "1..8" << false;
        // The last part has eleven digits and is beyond the range of a 32-bit int, which ends at
        // 2147483647. It has to be rejected, not wrapped round to some other number.
        QTest::newRow("too many digits") << "1.3.12345678901" << false;
    }

    void versionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(parseReleaseVersion(text).has_value(), valid);
    }

    void versionFileKeys()
    {
        // Mixes both line endings and covers the rules for keys. A repeated key takes its last
        // value, so 1.3.8 replaces 1.0.0. Keys must match in case and start the line, so "current
        // version=9.9.9" and the indented "Error=1" are ignored and Error stays 2. A value runs
        // from the first equals sign to the end of the line, which keeps "Hello = world" whole.
        const VersionFile file = parseVersionFile("Current Version=1.0.0\r\nDownload=https://a/\r\n"
                                                  "current version=9.9.9\nCurrent Version=1.3.8\r\n"
                                                  "Description=notes\nMessage=Hello = world\r\nError=2\r\n"
                                                  "  Error=1\n");
        QCOMPARE(file.currentVersion, QStringLiteral("1.3.8"));
        QCOMPARE(file.download, QStringLiteral("https://a/"));
        QCOMPARE(file.description, QStringLiteral("notes"));
        QCOMPARE(file.message, QStringLiteral("Hello = world"));
        QCOMPARE(file.error, 2);
        // A file without an Error line reads as Error=0.
        QCOMPARE(parseVersionFile("Current Version=1.3.8\n").error, 0);
    }

    // When the file's message is shown, and what follows it, by mode and "Error=".
    void messagesByModeAndError_data()
    {
        // In these rows start-up shows no message at all but still asks about a newer version.
        // From the menu, Error=1 shows the file's message in either case, Error=0 and Error=2 show
        // it only with a newer version, and Error=3 holds it back even then. The text about having
        // the latest version follows whenever the menu finds nothing newer.
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("asked");
        const QString note = QStringLiteral("Read the notes");
        QTest::newRow("menu, Error=1, current")
            << true << QByteArray("1.3.7") << 1 << QStringList{note, Latest} << false;
        QTest::newRow("menu, Error=1, newer")
            << true << QByteArray("1.3.8") << 1 << QStringList{note} << true;
        QTest::newRow("start-up, Error=1, current")
            << false << QByteArray("1.3.7") << 1 << QStringList() << false;
        QTest::newRow("menu, Error=0, current")
            << true << QByteArray("1.3.7") << 0 << QStringList{Latest} << false;
        QTest::newRow("menu, Error=0, newer")
            << true << QByteArray("1.3.8") << 0 << QStringList{note} << true;
        QTest::newRow("menu, Error=2, current")
            << true << QByteArray("1.3.7") << 2 << QStringList{Latest} << false;
        QTest::newRow("menu, Error=2, newer")
            << true << QByteArray("1.3.8") << 2 << QStringList{note} << true;
        QTest::newRow("start-up, Error=2, newer")
            << false << QByteArray("1.3.8") << 2 << QStringList() << true;
        QTest::newRow("start-up, Error=0, current")
            << false << QByteArray("1.3.7") << 0 << QStringList() << false;
        QTest::newRow("menu, Error=3, newer") << true << QByteArray("1.3.8") << 3 << QStringList() << true;
        QTest::newRow("menu, Error=-1, current")
            << true << QByteArray("1.3.7") << -1 << QStringList{Latest} << false;
    }

    void messagesByModeAndError()
    {
        QFETCH(bool, interactive);
        QFETCH(QByteArray, version);
        QFETCH(int, error);
        QFETCH(QStringList, messages);
        QFETCH(bool, asked);
        // Only the version and the Error number change between rows; the message is always in the
        // file, so a row without it shows that the check held it back.
        m_server->setFile("/q.ver", "Current Version=" + version +
                                        "\r\nDownload=https://downloads.example/QuorvelSetup.zip\r\n"
                                        "Message=Read the notes\r\nError=" +
                                        QByteArray::number(error) + "\r\n");
        runCheck("/q.ver", interactive);
        QCOMPARE(messageTexts(), messages);
        QCOMPARE(m_test->prompts.questions, asked ? QStringList{Question} : QStringList());
        QVERIFY(m_test->logged(QStringLiteral("Searching for update...")));
        QVERIFY(m_test->logged(asked ? QStringLiteral("Update avaliable... 1.3.8")
                                     : QStringLiteral("No update found")));
        // The file's own message may come first, so the title is checked on the last message, the
        // one that carries the result.
        if (!messages.isEmpty() && messages.last() == Latest)
            QCOMPARE(m_test->prompts.messages.last().title, QStringLiteral("No Update"));
    }

    void yesOpensTheDownloadAddress_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void yesOpensTheDownloadAddress()
    {
        QFETCH(bool, answer);
        m_server->setFile("/q.ver", "Current Version=2.0.0\nDownload=https://downloads.example/Setup.zip\n");
        m_test->prompts.yesNoAnswers = {answer};
        // Runs in start-up mode, which also asks before anything is opened.
        runCheck("/q.ver", false);
        QCOMPARE(m_test->prompts.questions.size(), 1);
        QCOMPARE(m_opener.opened,
                 answer ? QList<QUrl>{QUrl(QStringLiteral("https://downloads.example/Setup.zip"))}
                        : QList<QUrl>());
    }

    // Files that cannot tell whether a newer release exists: the menu says that the check failed
    // and why, with the error icon, start-up stays quiet, and nothing is ever opened. The log
    // shows the server's text without its control characters.
    void unreadableFilesFailTheCheck_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QString noVersion = QStringLiteral("the version file names no version or no download address");
        QTest::newRow("no download line") << QByteArray("Current Version=2.0.0\n") << noVersion;
        QTest::newRow("empty version")
            << QByteArray("Current Version=\nDownload=https://d.example/\n") << noVersion;
        QTest::newRow("keys in lower case")
            << QByteArray("current version=2.0.0\ndownload=https://d.example/\n") << noVersion;
        QTest::newRow("version not three numbers")
            << QByteArray("Current Version=2.0\nDownload=https://d.example/\n")
            << QStringLiteral("the version \"2.0\" is not three numbers");
        // Each control character becomes one question mark: the escape, the bell, U+009B, U+202E
        // and the tab. The last two before the tab are single characters although they take two
        // and three bytes in UTF-8. The literal is split because a hex escape would otherwise
        // swallow the digits "2" and "1.0" that come after it.
        QTest::newRow("version with control characters")
            << QByteArray("Current Version=\x1b]2;owned\x07\xc2\x9b"
                          "2J\xe2\x80\xae"
                          "1.0\tx\nDownload=https://d.example/\n")
            << QStringLiteral("the version \"?]2;owned??2J?1.0?x\" is not three numbers");
        QTest::newRow("download as a file address")
            << QByteArray("Current Version=2.0.0\nDownload=file:///usr/bin/xterm\n")
            << QStringLiteral("the download address \"file:///usr/bin/xterm\" is not https");
        QTest::newRow("download over http")
            << QByteArray("Current Version=2.0.0\nDownload=http://d.example/Setup.zip\n")
            << QStringLiteral("the download address \"http://d.example/Setup.zip\" is not https");
        QTest::newRow("download as a program")
            << QByteArray("Current Version=2.0.0\nDownload=/usr/bin/xterm\n")
            << QStringLiteral("the download address \"/usr/bin/xterm\" is not https");
    }

    void unreadableFilesFailTheCheck()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        m_server->setFile("/q.ver", body);
        // Two yes answers lie ready, one for each check below. Should a question come up after
        // all, it would be accepted and the address would appear in m_opener.
        m_test->prompts.yesNoAnswers = {true, true};
        // The start-up check comes first, while the list of messages is still empty; the single
        // message counted below then belongs to the menu's check.
        runCheck("/q.ver", false);
        QVERIFY(m_test->prompts.messages.isEmpty());
        runCheck("/q.ver", true);
        QCOMPARE(m_test->prompts.messages.size(), 1);
        QCOMPARE(m_test->prompts.messages.first().icon, UserPrompts::Icon::Critical);
        QCOMPARE(m_test->prompts.messages.first().text, Failed + reason);
        QVERIFY(m_test->prompts.questions.isEmpty());
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY2(m_test->logged(QStringLiteral("Warning: Update check failed: ") + reason),
                 qPrintable(m_test->lines.join(u'\n')));
    }

    // Fetches that fail say so, with their real reason in the message and the log; the cap, not
    // the time limit, ends an endless or over-long answer.
    void failedFetches_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("endless chunked body")
            << QByteArray("/endless") << QStringLiteral("larger than 65536 bytes");
        // The server announces 10485760 bytes, which is 10 * 1024 * 1024 and far over the cap of
        // 65536. The announced size appears in the reason, unlike with the chunked body, which
        // states no length.
        QTest::newRow("Content-Length over the cap")
            << QByteArray("/huge") << QStringLiteral("larger than 65536 bytes (10485760 announced)");
        QTest::newRow("redirect to http") << QByteArray("/to-http") << QStringLiteral("refused: only https");
        QTest::newRow("not found") << QByteArray("/missing") << QStringLiteral("Not Found");
        // "closed" is no path on the server but a mark for the branch in failedFetches() that
        // shuts the server down first.
        QTest::newRow("nothing listens") << QByteArray("closed") << QStringLiteral("Connection refused");
    }

    void failedFetches()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, reason);
        // Has no certificate and so speaks plain http. It would answer with a valid version file,
        // so only the refused redirect keeps the request from reaching it.
        VersionFileServer plain;
        QVERIFY(plain.listen());
        plain.setFile("/q.ver", "Current Version=2.0.0\nDownload=https://d.example/\n");
        m_server->setSpecial("/endless", VersionFileServer::Special::EndlessChunks);
        m_server->setSpecial("/huge", VersionFileServer::Special::HugeLength);
        m_server->setRedirect("/to-http", plain.url(QStringLiteral("/q.ver")));
        // Sixty seconds is well beyond the ten that runCheck() waits, so an answer that only the
        // time limit could end would fail the test.
        m_check->transfer().setTimeLimit(60000);
        if (path == "closed") {
            // A port that was just given up: nothing answers there, as without a network.
            const QUrl address = m_server->url(QStringLiteral("/q.ver"));
            // The address is taken before this line because the port is known only while the
            // server exists. init() makes a new server for the next row.
            m_server.reset();
            m_settings.updateAddress = address.toString();
            QSignalSpy done(m_check.get(), &UpdateCheck::finished);
            m_check->check(true);
            QVERIFY(done.wait(10000));
        } else {
            runCheck(path, true);
        }
        QVERIFY2(loggedContaining(QStringLiteral("Update check failed: ")),
                 qPrintable(m_test->lines.join(u'\n')));
        QVERIFY2(loggedContaining(reason), qPrintable(m_test->lines.join(u'\n')));
        QCOMPARE(m_test->prompts.messages.size(), 1);
        QCOMPARE(m_test->prompts.messages.first().icon, UserPrompts::Icon::Critical);
        const QString text = m_test->prompts.messages.first().text;
        QVERIFY2(text.startsWith(Failed) && text.contains(reason), qPrintable(text));
        // The redirect has to be refused before any connection is made, not after the answer has
        // come back.
        QVERIFY(plain.requestedPaths.isEmpty());
    }

    void redirectToHttpsIsFollowed()
    {
        m_server->setFile("/q.ver", "Current Version=1.3.7\nDownload=https://d.example/\n");
        m_server->setRedirect("/old.ver", m_server->url(QStringLiteral("/q.ver")));
        runCheck("/old.ver", true);
        QCOMPARE(messageTexts(), QStringList{Latest});
        // The order shows that the old address was asked first and the new one once after it.
        QCOMPARE(m_server->requestedPaths, (QList<QByteArray>{"/old.ver", "/q.ver"}));
    }

    void silentServerEndsAtTheTimeLimit()
    {
        m_server->setSpecial("/silent", VersionFileServer::Special::Silent);
        // 300 ms appears as "0.3 s" in the log, and is short enough to end the check long before
        // runCheck() stops waiting.
        m_check->transfer().setTimeLimit(300);
        runCheck("/silent", false);
        QVERIFY(loggedContaining(QStringLiteral("no complete answer within 0.3 s")));
        QVERIFY(m_test->prompts.messages.isEmpty());
    }

    void onlyHttpsAddressesAreFetched()
    {
        VersionFileServer plain;
        QVERIFY(plain.listen());
        VersionFileFetch fetch;
        // A refused address makes fetch() return false and start nothing, so there is no finish to
        // wait for.
        QVERIFY(!fetch.fetch(plain.url(QStringLiteral("/q.ver"))));
        QVERIFY(!fetch.fetch(QUrl(QStringLiteral("file:///etc/hostname"))));
        QVERIFY(!fetch.isRunning());

        m_settings.updateAddress = plain.url(QStringLiteral("/q.ver")).toString();
        // An address that is not https is logged and replaced by the built-in one. Only address()
        // is called here, so nothing is sent to that public address.
        QCOMPARE(m_check->address(), QUrl(QLatin1String(UpdateCheck::builtInAddress)));
        QVERIFY(loggedContaining(QStringLiteral("is not an https address")));
        m_settings.updateAddress = m_server->url(QStringLiteral("/q.ver")).toString();
        QCOMPARE(m_check->address(), m_server->url(QStringLiteral("/q.ver")));
        QVERIFY(plain.requestedPaths.isEmpty());
    }

    // A second check while one runs is dropped: one request, one answer.
    void checkWhileRunningIsDropped()
    {
        m_server->setFile("/q.ver", "Current Version=1.3.7\nDownload=https://d.example/\n");
        m_settings.updateAddress = m_server->url(QStringLiteral("/q.ver")).toString();
        QSignalSpy done(m_check.get(), &UpdateCheck::finished);
        m_check->check(true);
        // Called before the event loop has run, so the first check cannot have finished yet.
        m_check->check(true);
        QVERIFY(done.wait(10000));
        // Gives a second request or a second finish time to show up; without the pause the counts
        // below could be read too early.
        QTest::qWait(100);
        QCOMPARE(done.size(), 1);
        QCOMPARE(m_server->requestedPaths.size(), 1);
        QCOMPARE(messageTexts(), QStringList{Latest});
    }
};

// Network replies and timers need an event loop, which this main provides through a
// QCoreApplication, without needing a display.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
