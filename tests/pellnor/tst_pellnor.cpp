// The real pellnor, started as a process, against a WS-Management server inside the test.
#include "pellnor/kerberosrealm.h"
#include "pellnor/wsmanserver.h"
#include "support/testcertificate.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
// What one pellnor process left behind. The exit code stays -1 when the process crashed or had to
// be killed, a value no test expects, so neither case can pass for a real answer.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The line end is included because the tests compare the whole of standard output, not a trimmed
// line.
QString successLine()
{
    return u"The operation completed successfully.\n"_s;
}

// Characters that would act on a terminal or reorder its text: C0 but the line end, DEL, C1, and the
// bidirectional overrides and isolates.
QString unprintableIn(const QString& output)
{
    // The code points are collected rather than reduced to a bool, so a failing test can print
    // which characters got through.
    QString found;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const char16_t c = output.at(i).unicode();
        // Only a line end in the very last place is allowed. In "a\nb\n" the first one is reported
        // as U+000a, which is how a text that breaks into a second line is caught.
        const bool lineEnd = c == u'\n' && i == output.size() - 1;
        if ((c < 0x20 && !lineEnd) || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069))
            found += u"U+%1 "_s.arg(int(c), 4, 16, QChar(u'0'));
    }
    return found;
}

QString flagsIn(const QByteArray& body)
{
    // Flags counts only when a Reserved of 0 follows it. Without a match captured(1) is empty,
    // which equals none of the expected numbers, so the comparison in the test fails.
    static const QRegularExpression flags(u"<p:Flags>(-?\\d+)</p:Flags>\\s*<p:Reserved>0</p:Reserved>"_s);
    return flags.match(QString::fromUtf8(body)).captured(1);
}
} // namespace

// Runs the pellnor binary against a server living in this process and compares the exit code, both
// output streams and the requests that arrived. Certificate and realm are made once in
// initTestCase(), while the server is new for each test row. The tests reach the binary through
// pellnor(), which builds a controlled environment and keeps the event loop turning so that the
// server can answer.
class TestPellnor : public QObject
{
    Q_OBJECT

    TestCertificate m_certificate;
    // Replaced in init(), so recorded requests and the chosen answer never carry over from one row
    // to the next. It is null before the first init().
    std::unique_ptr<WsmanServer> m_server;
    // Every run sees this realm's configuration and an empty ticket cache unless a test fills it,
    // so no run ever asks a KDC outside the test.
    KerberosRealm m_realm;
    // Kept instead of failing at once: without the Kerberos tools only kerberosTicket() fails, and
    // the other tests still run.
    QString m_realmError;

    QString computer() const { return u"localhost:%1"_s.arg(m_server->port()); }

    // Runs pellnor with the test's CA file and a short time-out unless `environment` says otherwise;
    // the event loop keeps serving while it runs.
    Run pellnor(const QStringList& arguments, const QHash<QString, QString>& environment = {},
                const QByteArray& input = {})
    {
        // PELLNOR_ variables from the developer's shell are dropped first, so that a password or
        // time-out set there cannot change a result. keys() returns a list of its own, which makes
        // removing inside the loop possible.
        QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
        for (const QString& key : processEnvironment.keys()) {
            if (key.startsWith("PELLNOR_"_L1))
                processEnvironment.remove(key);
        }
        processEnvironment.insert(u"PELLNOR_CA_FILE"_s, m_certificate.certificatePath);
        processEnvironment.insert(u"PELLNOR_TIMEOUT"_s, u"10"_s);
        processEnvironment.insert(u"KRB5_CONFIG"_s, m_realm.configFile());
        processEnvironment.insert(u"KRB5CCNAME"_s, u"FILE:"_s + m_realm.ticketCache(u"none.cc"_s));
        // The overrides come after the defaults so that they win. A null value removes the
        // variable altogether, which is different from setting it to an empty text; tlsIsChecked()
        // and basicCredentials() rely on this.
        for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
            if (it.value().isNull())
                processEnvironment.remove(it.key());
            else
                processEnvironment.insert(it.key(), it.value());
        }
        QProcess process;
        process.setProcessEnvironment(processEnvironment);
        // A blocking waitForFinished() would stop the server, which shares this thread's event
        // loop, and pellnor would wait for an answer that cannot come.
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A guard for a process that hangs, well above the 10 seconds pellnor itself is given.
        // With the loop as context, the timer is dropped once the loop is gone.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(ZUVO_BIN_DIR "/pellnor"), arguments);
        process.write(input);
        process.closeWriteChannel();
        // A process that is already over sends no further finished signal, and the loop would sit
        // out the full 30 seconds.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        Run run;
        // The guard fired: the default Run goes back, with exit code -1 and no output.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_certificate.make(&error))
            QFAIL(qPrintable(error));
        // The server checks tickets with the realm's service keys.
        if (m_realm.start(&m_realmError)) {
            // Set in the test's own environment, because the server runs in this process and not
            // in a child. This happens before any server is made.
            qputenv("KRB5_CONFIG", m_realm.configFile().toLocal8Bit());
            qputenv("KRB5_KTNAME", m_realm.serviceKeytab().toLocal8Bit());
        }
    }

    void init()
    {
        m_server = std::make_unique<WsmanServer>(m_certificate.certificate, m_certificate.key);
        QVERIFY(m_server->listen());
    }

    void actionSetsFlags_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("flags");
        // The flags follow a pattern: 0, 1, 2 and 8 are the plain actions, and forcing adds 4. So
        // -sf is 1 + 4 = 5 and -pf is 8 + 4 = 12.
        QTest::newRow("logout") << u"-l"_s << u"0"_s;
        QTest::newRow("force logout") << u"-lf"_s << u"4"_s;
        QTest::newRow("shutdown") << u"-s"_s << u"1"_s;
        QTest::newRow("force shutdown") << u"-sf"_s << u"5"_s;
        QTest::newRow("reboot") << u"-r"_s << u"2"_s;
        QTest::newRow("force reboot") << u"-rf"_s << u"6"_s;
        QTest::newRow("power off") << u"-p"_s << u"8"_s;
        QTest::newRow("force power off") << u"-pf"_s << u"12"_s;
    }

    void actionSetsFlags()
    {
        QFETCH(QString, action);
        QFETCH(QString, flags);
        const Run run = pellnor({action, computer()});
        QCOMPARE(run.out, successLine());
        QCOMPARE(run.exitCode, 0);
        // The count is checked before first() is used, which needs a non-empty list. It also shows
        // that a successful request is not repeated.
        QCOMPARE(m_server->requests.size(), 1);
        const WsmanServer::Request& request = m_server->requests.first();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/wsman");
        QVERIFY(request.headers.value("content-type").startsWith("application/soap+xml"));
        // No user was given and the cache named in the environment is empty, so there is nothing
        // to offer the server.
        QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(flagsIn(request.body), flags);
        QVERIFY(request.body.contains(">http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/"
                                      "Win32_OperatingSystem/Win32Shutdown<"));
        QVERIFY(request.body.contains("<w:ResourceURI s:mustUnderstand=\"true\">http://schemas.microsoft.com/"
                                      "wbem/wsman/1/wmi/root/cimv2/Win32_OperatingSystem<"));
    }

    void computerForms_data()
    {
        // The port stays a %1 placeholder, because Qt Test calls the data function before init()
        // has made the server for the row. The test fills it in.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("name:port") << u"localhost:%1"_s << QByteArray("/wsman");
        QTest::newRow("URL without path") << u"https://localhost:%1"_s << QByteArray("/wsman");
        QTest::newRow("URL with path") << u"https://localhost:%1/wsman-alt"_s << QByteArray("/wsman-alt");
    }

    void computerForms()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, path);
        const Run run = pellnor({u"-r"_s, pattern.arg(m_server->port())});
        QCOMPARE(run.out, successLine());
        QCOMPARE(m_server->requests.size(), 1);
        // A computer given without a path gets /wsman, while a path in the URL is kept as it is.
        QCOMPARE(m_server->requests.first().path, path);
    }

    // Every answer a Windows host gives is one result line and an exit code that is 0 only for
    // success; the request is sent exactly once whatever comes back.
    void serverAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        using A = WsmanServer::Answer;
        QTest::newRow("ReturnValue 0") << int(A::ReturnValue) << 0u << 0 << successLine();
        // An exit code has room for 0 to 255 only, so 1191 becomes 255 and the text carries the
        // real meaning.
        QTest::newRow("ReturnValue 1191")
            << int(A::ReturnValue) << 1191u << 255
            << u"The system shutdown cannot be initiated because there are other users logged on to the "
               "computer.\n"_s;
        // Cut to its low eight bits, 256 would be 0 and a failure would look like success to a
        // script.
        QTest::newRow("ReturnValue 256 never reads as 0")
            << int(A::ReturnValue) << 256u << 255 << u"Error 256 (0x00000100).\n"_s;
        QTest::newRow("ReturnValue 21 kept")
            << int(A::ReturnValue) << 21u << 21 << u"Error 21 (0x00000015).\n"_s;
        // The fault's code gets the same text as a wrong parameter, but the exit code follows the
        // number itself, which is far above 255. Hence 255 here and not 87.
        QTest::newRow("SOAP fault with WMI invalid parameter")
            << int(A::Fault) << 0x80041008u << 255 << u"The parameter is incorrect.\n"_s;
        QTest::newRow("SOAP fault with access denied")
            << int(A::Fault) << 5u << 5 << u"Access is denied.\n"_s;
        QTest::newRow("SOAP fault without code")
            << int(A::FaultWithoutCode) << 0u << 255
            << u"The WS-Management service cannot process the request.\n"_s;
        QTest::newRow("answer that is no SOAP") << int(A::NotSoap) << 0u << 13 << u"The data is invalid.\n"_s;
        // The machine may have gone down before it could answer, so this is neither success nor a
        // plain connection error. It has its own text and exit code 64, the same for a close and a
        // reset.
        QTest::newRow("connection closed after the request")
            << int(A::Drop) << 0u << 64
            << u"The request was sent, no answer: the computer closed the connection (it may be shutting "
               "down).\n"_s;
        QTest::newRow("connection reset after the request")
            << int(A::Reset) << 0u << 64
            << u"The request was sent, no answer: the computer closed the connection (it may be shutting "
               "down).\n"_s;
    }

    void serverAnswers()
    {
        QFETCH(int, answer);
        QFETCH(quint32, value);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        m_server->answer = WsmanServer::Answer(answer);
        // One column fills both fields, since a row uses its number either as return value or as
        // fault code.
        m_server->returnValue = value;
        m_server->faultCode = value;
        const Run run = pellnor({u"-sf"_s, computer()});
        QCOMPARE(run.out, line);
        QCOMPARE(run.exitCode, exitCode);
        // This matters most for the rows that drop or reset the connection: sending again could
        // restart a computer that has already acted on the first request.
        QCOMPARE(m_server->requests.size(), 1);
    }

    // What the server says reaches the terminal as one line per stream, its control characters,
    // C1 characters and bidirectional overrides each shown as "?".
    void serverTextIsPrintedPrintable_data()
    {
        QTest::addColumn<QByteArray>("authenticate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("detail");
        using A = WsmanServer::Answer;
        // The header is shown byte by byte: the three bytes E2 80 AE become "â", "?" and "®",
        // because 80 falls among the C1 characters. The literal is split after \x9b, as the
        // following 2 would otherwise be read as part of the escape.
        QTest::newRow("401 offering escape sequences")
            << QByteArray("WWW-Authenticate: Basic realm=\"\x1b]2;owned\x07\x9b"
                          "2J\xe2\x80\xae\"\r\n")
            << int(A::ReturnValue) << QByteArray() << u"Access is denied.\n"_s
            << u"pellnor: the computer refused the credentials (HTTP 401, offers: Basic "
               "realm=\"?]2;owned??2J\u00e2?\u00ae\")"_s;
        // The characters are written as XML references, so they come into being only when the
        // answer is parsed. Replacing them in the raw bytes would miss all five. Without a fault
        // code the reason itself becomes the result line.
        QTest::newRow("fault reason as the result line")
            << QByteArray() << int(A::FaultWithoutCode)
            << QByteArray("Denied&#x9b;2J &#x202e;exe.txt&#x2069; &#x2066;x&#x7f;")
            << u"Denied?2J ?exe.txt? ?x?\n"_s << u"pellnor: SOAP fault (HTTP 500): Denied?2J ?exe.txt? ?x?"_s;
        // Here the code supplies the result line, so the server's words appear on standard error
        // only.
        QTest::newRow("fault reason in the detail")
            << QByteArray() << int(A::Fault) << QByteArray("bad&#x9d;0;title&#x9c; &#x202b;x")
            << u"The parameter is incorrect.\n"_s << u"pellnor: SOAP fault (HTTP 500): bad?0;title? ?x"_s;
    }

    void serverTextIsPrintedPrintable()
    {
        QFETCH(QByteArray, authenticate);
        QFETCH(int, answer);
        QFETCH(QByteArray, reason);
        QFETCH(QString, line);
        QFETCH(QString, detail);
        // A server that demands credentials meets a run without a user, which brings out the 401
        // and its offers. The other rows leave the server open.
        if (!authenticate.isEmpty()) {
            m_server->requiredCredentials = "admin:s3cret";
            m_server->authenticateHeaders = authenticate;
        }
        m_server->answer = WsmanServer::Answer(answer);
        m_server->faultReason = reason;
        const Run run = pellnor({u"-sf"_s, computer()});
        QCOMPARE(run.out, line);
        // Only the start is compared, since more may follow on standard error. The two checks
        // below therefore look at the full streams.
        QVERIFY2(run.err.startsWith(detail), qPrintable(run.err));
        QVERIFY2(unprintableIn(run.out).isEmpty(), qPrintable(unprintableIn(run.out)));
        QVERIFY2(unprintableIn(run.err).isEmpty(), qPrintable(unprintableIn(run.err)));
    }

    void silentServerTimesOut()
    {
        m_server->answer = WsmanServer::Answer::Silent;
        // One second replaces the usual ten, to keep the test short. The request did arrive, so
        // the wait that expires is the one for the answer.
        const Run run = pellnor({u"-sf"_s, computer()}, {{u"PELLNOR_TIMEOUT"_s, u"1"_s}});
        QCOMPARE(run.out, u"This operation returned because the timeout period expired.\n"_s);
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(m_server->requests.size(), 1);
    }

    // The server offers Negotiate and Basic; the credentials go as Basic with the one request,
    // wherever the password came from.
    void basicCredentials_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environmentPassword");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        // A null environmentPassword makes pellnor() remove PELLNOR_PASSWORD, so the rows below
        // that use QString() have to get the password from standard input or the command line.
        QTest::newRow("password from the environment")
            << QStringList{u"admin"_s} << u"s3cret pass"_s << QByteArray() << 0;
        QTest::newRow("password from standard input")
            << QStringList{u"admin"_s} << QString() << QByteArray("s3cret pass\n") << 0;
        // Neither CR nor LF may end up in the password, or the server would refuse it.
        QTest::newRow("password from standard input, CR LF")
            << QStringList{u"admin"_s} << QString() << QByteArray("s3cret pass\r\n") << 0;
        QTest::newRow("password on the command line (old form)")
            << QStringList{u"admin"_s, u"s3cret pass"_s} << QString() << QByteArray() << 0;
        QTest::newRow("wrong password") << QStringList{u"admin"_s} << u"guess"_s << QByteArray() << 5;
        // The user is still sent, with an empty password, and the refusal comes from the server.
        // The run must not hang waiting for more input.
        QTest::newRow("end of input is an empty password")
            << QStringList{u"admin"_s} << QString() << QByteArray() << 5;
        QTest::newRow("no credentials") << QStringList() << QString() << QByteArray() << 5;
    }

    void basicCredentials()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environmentPassword);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        // The blank in the password shows that it is passed on whole, from whichever source it
        // came.
        m_server->requiredCredentials = "admin:s3cret pass";
        const Run run = pellnor(QStringList{u"-s"_s, computer()} + arguments,
                                {{u"PELLNOR_PASSWORD"_s, environmentPassword}}, input);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, exitCode == 0 ? successLine() : u"Access is denied.\n"_s);
        QCOMPARE(m_server->requests.size(), 1);
        // Holds for the refused rows too: a wrong or empty password still goes out as Basic with
        // the first and only request.
        if (!arguments.isEmpty())
            QVERIFY(m_server->requests.first().headers.value("authorization").startsWith("Basic "));
        QVERIFY(!run.out.contains("s3cret"_L1));
        QVERIFY(!run.err.contains("s3cret"_L1));
    }

    // Without a user the caller's own Kerberos ticket goes as Negotiate; with a user and password
    // Basic is used even when a ticket is at hand, so a host offering both lets either through.
    void kerberosTicket_data()
    {
        QTest::addColumn<bool>("withTicket");
        QTest::addColumn<QStringList>("credentials");
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<int>("exitCode");
        // PELLNOR_PASSWORD is set in all four rows, so the rows without a user also show that a
        // password alone does not lead to Basic.
        QTest::newRow("ticket, no user") << true << QStringList() << QByteArray("Negotiate ") << 0;
        QTest::newRow("no ticket, no user") << false << QStringList() << QByteArray() << 5;
        QTest::newRow("ticket, user and password")
            << true << QStringList{u"admin"_s} << QByteArray("Basic ") << 0;
        QTest::newRow("no ticket, user and password")
            << false << QStringList{u"admin"_s} << QByteArray("Basic ") << 0;
    }

    void kerberosTicket()
    {
        QFETCH(bool, withTicket);
        QFETCH(QStringList, credentials);
        QFETCH(QByteArray, scheme);
        QFETCH(int, exitCode);
        if (!m_realmError.isEmpty())
            QFAIL(qPrintable(m_realmError));
        m_server->requiredCredentials = "admin:s3cret pass";
        m_server->acceptedPrincipal = QByteArray(KerberosRealm::Realm).prepend("admin@");
        // Each row has a cache of its own, named after its tag. A ticket fetched for one row is
        // therefore not found by a row that must run without one.
        const QString cache = m_realm.ticketCache(QString::fromLatin1(QTest::currentDataTag()) + u".cc"_s);
        QString error;
        if (withTicket)
            QVERIFY2(m_realm.obtainTicket(cache, &error), qPrintable(error));
        const Run run =
            pellnor(QStringList{u"-r"_s, computer()} + credentials,
                    {{u"KRB5CCNAME"_s, u"FILE:"_s + cache}, {u"PELLNOR_PASSWORD"_s, u"s3cret pass"_s}});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(m_server->requests.size(), 1);
        const WsmanServer::Request& request = m_server->requests.first();
        // An empty scheme matches whatever is there, including no header at all. The principal
        // below then has to be empty, as it does for Basic, where the ticket is left unused.
        QVERIFY(request.headers.value("authorization").startsWith(scheme));
        QCOMPARE(request.principal, scheme == "Negotiate " ? m_server->acceptedPrincipal : QByteArray());
        // Only the row with neither ticket nor user gets here. Standard error must say why no
        // ticket went out, since the result line speaks only of denied access.
        if (exitCode != 0) {
            QCOMPARE(run.out, u"Access is denied.\n"_s);
            QVERIFY2(run.err.contains("no Kerberos ticket was sent"_L1), qPrintable(run.err));
            // Kerberos' own message ends the line, with nothing of its buffer after it.
            QVERIFY2(unprintableIn(run.err).isEmpty(), qPrintable(unprintableIn(run.err)));
        }
    }

    void tlsIsChecked_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("line");
        QTest::newRow("certificate not trusted")
            << QString() << u"localhost"_s
            << u"A certificate chain processed, but terminated in a root certificate which is not trusted by "
               "the trust provider.\n"_s;
        QTest::newRow("name not in the certificate")
            << u"trusted"_s << u"127.0.0.1"_s
            << u"The certificate's CN name does not match the passed value.\n"_s;
    }

    void tlsIsChecked()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, host);
        QFETCH(QString, line);
        QHash<QString, QString> environment{{u"PELLNOR_PASSWORD"_s, u"s3cret"_s}};
        // The column is only a switch: "trusted" is never used as a path. The null value makes
        // pellnor() remove the variable, and the test's certificate is then not known to the tool.
        if (caFile.isEmpty())
            environment.insert(u"PELLNOR_CA_FILE"_s, QString());
        const Run run =
            pellnor({u"-s"_s, u"%1:%2"_s.arg(host).arg(m_server->port()), u"admin"_s}, environment);
        QCOMPARE(run.out, line);
        QCOMPARE(run.exitCode, 255);
        // No request may arrive although a password was given: the connection has to end before
        // any credentials are sent.
        QCOMPARE(m_server->requests.size(), 0);
    }

    void unreadableCaFileIsAFailure()
    {
        // A CA file that was asked for and cannot be read ends the run. Going on with other
        // certificates would hide the wrong setting.
        const Run run = pellnor({u"-s"_s, computer()}, {{u"PELLNOR_CA_FILE"_s, u"/nonexistent/ca.pem"_s}});
        QCOMPARE(run.out, u"The system cannot find the file specified.\n"_s);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(m_server->requests.size(), 0);
    }

    void plainHttpOnlyWhenAskedAndNeverWithAPassword()
    {
        // Made without certificate and key, this server speaks plain HTTP. It stands beside
        // m_server, which is not used here.
        WsmanServer plain;
        QVERIFY(plain.listen());
        const QString url = u"http://127.0.0.1:%1"_s.arg(plain.port());
        Run run = pellnor({u"-r"_s, url});
        QCOMPARE(run.out, successLine());
        QCOMPARE(plain.requests.size(), 1);

        // The same address worked a moment ago, so the user and password alone cause the refusal.
        // The count stays at 1 because nothing more was sent.
        run = pellnor({u"-r"_s, url, u"admin"_s}, {{u"PELLNOR_PASSWORD"_s, u"s3cret"_s}});
        QCOMPARE(run.out, u"The parameter is incorrect.\n"_s);
        QCOMPARE(run.exitCode, 87);
        QCOMPARE(plain.requests.size(), 1);

        // Without a scheme the tool speaks TLS, which a plain server cannot answer.
        run = pellnor({u"-r"_s, u"localhost:%1"_s.arg(plain.port())});
        QVERIFY(run.exitCode != 0);
    }

    void badRequestsSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("one argument") << QStringList{u"-sf"_s};
        QTest::newRow("five arguments") << QStringList{u"-sf"_s, u"pc"_s, u"u"_s, u"p"_s, u"x"_s};
        // %1 becomes the running server's address, so the action is the only thing wrong and a
        // request would really arrive if it were accepted.
        QTest::newRow("action in capitals") << QStringList{u"-SF"_s, u"%1"_s};
        QTest::newRow("unknown action") << QStringList{u"-x"_s, u"%1"_s};
        // Cut to a shorter text, this would still name the running server and a request would
        // arrive. An empty request list therefore shows that it was refused whole.
        QTest::newRow("over-long computer is refused, not cut")
            << QStringList{u"-sf"_s, u"%1/"_s + QString(200, u'a')};
        QTest::newRow("URL carrying a user") << QStringList{u"-sf"_s, u"https://admin:pw@localhost"_s};
        QTest::newRow("other scheme") << QStringList{u"-sf"_s, u"ftp://localhost"_s};
    }

    void badRequestsSendNothing()
    {
        QFETCH(QStringList, arguments);
        for (QString& argument : arguments)
            argument.replace(u"%1"_s, computer());
        const Run run = pellnor(arguments);
        QCOMPARE(run.out, u"The parameter is incorrect.\n"_s);
        QCOMPARE(run.exitCode, 87);
        QVERIFY(run.err.startsWith("pellnor: "_L1));
        QCOMPARE(m_server->requests.size(), 0);
    }

    void noArgumentsPrintsUsage()
    {
        const Run run = pellnor({});
        QCOMPARE(run.exitCode, 0);
        // The output opens with an empty line, so no later line sits at index 0. That is why usage
        // must be greater than 0; -1 would mean the line was not found.
        QVERIFY(run.out.startsWith(u"\npellnor 1.0 "_s));
        const QStringList lines = run.out.split(u'\n');
        const qsizetype usage = lines.indexOf(u"Usage: pellnor options computer [user] [password]"_s);
        QVERIFY(usage > 0);
        // The ten lines after the usage line are compared as one block, so their order and tabs
        // count as well as their wording.
        QCOMPARE(lines.mid(usage + 1, 10),
                 (QStringList{u"Options:"_s, u"\t-d\t\tswitch to dialog mode"_s, u"\t-l\t\tlogout"_s,
                              u"\t-lf\t\tforce logout"_s, u"\t-s\t\tshutdown"_s, u"\t-sf\t\tforce shutdown"_s,
                              u"\t-r\t\treboot"_s, u"\t-rf\t\tforce reboot"_s, u"\t-p\t\tpower off"_s,
                              u"\t-pf\t\tforce power off"_s}));
        QVERIFY(lines.contains(u"\tpellnor -sf pc1"_s));
        QVERIFY(lines.contains(u"\t- Press Ctrl-C to quit dialog mode"_s));
        QVERIFY(run.out.contains("Warning: a password on the command line"_L1));
        QCOMPARE(m_server->requests.size(), 0);
    }

    // Dialog mode asks again and again until its input ends; an empty user sends no credentials.
    void dialogModeReadsRequestsUntilEndOfInput()
    {
        // Three requests of four lines each: action, computer, user, password. The first has
        // credentials, the second leaves user and password empty, the third has an unknown action.
        // The input then ends at the fourth "Action:" prompt.
        const QByteArray input = "-sf\n" + computer().toUtf8() + "\nadmin\ns3cret\n" + "-r\n" +
                                 computer().toUtf8() + "\n\n\n" + "-X\n" + computer().toUtf8() + "\n\n\n";
        const Run run = pellnor({u"-d"_s}, {}, input);
        // The exit code is that of the last request, although the two before it succeeded.
        QCOMPARE(run.exitCode, 87);
        QCOMPARE(run.out.count(u"pellnor 1.0 "_s), 1);
        // The prompts stand directly side by side because the input comes from a pipe: no terminal
        // echoes the answers or their line ends.
        QCOMPARE(run.out.count(u"Action:Remote computer:User:Pasword:"_s), 3);
        QCOMPARE(run.out.count(successLine()), 2);
        QVERIFY(run.out.endsWith(u"Pasword:The parameter is incorrect.\n\nAction:"_s));
        QVERIFY(!run.out.contains("s3cret"_L1));
        // The refused third request sent nothing, and it did not end the dialog either: the prompt
        // appeared once more.
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(flagsIn(m_server->requests[0].body), u"5"_s);
        QCOMPARE(m_server->requests[0].headers.value("authorization"),
                 "Basic " + QByteArray("admin:s3cret").toBase64());
        QCOMPARE(flagsIn(m_server->requests[1].body), u"2"_s);
        QVERIFY(!m_server->requests[1].headers.contains("authorization"));
    }
};

QTEST_GUILESS_MAIN(TestPellnor)
#include "tst_pellnor.moc"
