// The pieces of pellnor that need no server: argument forms, computer addresses, answers, codes.
#include "arguments.h"
#include "endpoint.h"
#include "httpresponse.h"
#include "resultcodes.h"
#include "soapmessages.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Calls the parsing and formatting functions directly, with no process or network, mostly from
// tables. Enum values travel through the tables as int and are cast back or compared as int.
// Columns that do not apply to a row's kind hold filler values, which the test skips.
class TestPellnorParts : public QObject
{
    Q_OBJECT

private slots:
    void argumentForms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("passwordGiven");
        using K = Invocation::Kind;
        QTest::newRow("none") << QStringList() << int(K::Usage) << QString() << false;
        QTest::newRow("-d alone") << QStringList{u"-d"_s} << int(K::Dialog) << QString() << false;
        // Only "-d" on its own opens the dialog. Followed by a computer it is sorted as a request,
        // and this function does not judge whether the action exists.
        QTest::newRow("-d with more is a request")
            << QStringList{u"-d"_s, u"pc1"_s} << int(K::Request) << QString() << false;
        QTest::newRow("other single argument")
            << QStringList{u"-D"_s} << int(K::BadArguments) << QString() << false;
        QTest::newRow("action computer")
            << QStringList{u"-s"_s, u"pc1"_s} << int(K::Request) << QString() << false;
        QTest::newRow("with user") << QStringList{u"-s"_s, u"pc1"_s, u"CORP\\admin"_s} << int(K::Request)
                                   << u"CORP\\admin"_s << false;
        QTest::newRow("with user and password")
            << QStringList{u"-s"_s, u"pc1"_s, u"admin"_s, u"pw"_s} << int(K::Request) << u"admin"_s << true;
        QTest::newRow("five") << QStringList{u"-s"_s, u"pc1"_s, u"a"_s, u"b"_s, u"c"_s}
                              << int(K::BadArguments) << QString() << false;
        // The limit lies between this row and the next: 199 characters are kept in full, 200 are
        // refused.
        QTest::newRow("199 characters taken whole")
            << QStringList{u"-s"_s, QString(199, u'a')} << int(K::Request) << QString() << false;
        QTest::newRow("200 characters refused")
            << QStringList{u"-s"_s, QString(200, u'a')} << int(K::BadArguments) << QString() << false;
        // The limit holds for the password as well. A password cut short would only lead to a
        // puzzling refusal by the server.
        QTest::newRow("over-long password refused")
            << QStringList{u"-s"_s, u"pc1"_s, u"admin"_s, QString(300, u'p')} << int(K::BadArguments)
            << QString() << false;
    }

    void argumentForms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        QFETCH(QString, user);
        QFETCH(bool, passwordGiven);
        const Invocation invocation = parseArguments(arguments);
        QCOMPARE(int(invocation.kind), kind);
        // A refusal has to come with a reason that can be shown to the user.
        if (invocation.kind == Invocation::Kind::BadArguments)
            QVERIFY(!invocation.problem.isEmpty());
        // The request's fields are looked at only for a request. This also guards arguments.at(1)
        // below, as the Usage and Dialog rows have fewer than two arguments.
        if (invocation.kind != Invocation::Kind::Request)
            return;
        QCOMPARE(invocation.request.computer, arguments.at(1)); // whole, never cut
        QCOMPARE(invocation.request.user, user);
        QCOMPARE(invocation.userGiven, !user.isEmpty());
        QCOMPARE(invocation.passwordGiven, passwordGiven);
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("url"); // empty: refused
        // A bare name gets https, port 5986 and the path /wsman. The rows below replace one or
        // more of these parts.
        QTest::newRow("name") << u"pc1"_s << u"https://pc1:5986/wsman"_s;
        QTest::newRow("name with blanks around") << u" pc1 "_s << u"https://pc1:5986/wsman"_s;
        QTest::newRow("name:port") << u"pc1.corp.example:6000"_s << u"https://pc1.corp.example:6000/wsman"_s;
        QTest::newRow("IPv4") << u"192.0.2.7"_s << u"https://192.0.2.7:5986/wsman"_s;
        // The colons belong to the address here and do not introduce a port, so the address gets
        // brackets and the default port. A port of its own needs the bracketed form, as in the
        // next row.
        QTest::newRow("bare IPv6") << u"fe80::1"_s << u"https://[fe80::1]:5986/wsman"_s;
        QTest::newRow("IPv6 with port") << u"[fe80::1]:7000"_s << u"https://[fe80::1]:7000/wsman"_s;
        QTest::newRow("https URL") << u"https://pc1"_s << u"https://pc1:5986/wsman"_s;
        QTest::newRow("https URL with path") << u"https://pc1:443/wsman2"_s << u"https://pc1:443/wsman2"_s;
        // Plain http has to be written out, and its default port is 5985 instead of 5986.
        QTest::newRow("http asked for") << u"http://pc1"_s << u"http://pc1:5985/wsman"_s;
        QTest::newRow("scheme in capitals") << u"HTTPS://pc1"_s << u"https://pc1:5986/wsman"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("other scheme") << u"ftp://pc1"_s << QString();
        // Refused rather than stripped, so a password in the address is not silently ignored.
        QTest::newRow("user in URL") << u"https://admin:pw@pc1"_s << QString();
        QTest::newRow("query") << u"https://pc1/wsman?x=1"_s << QString();
        // 99999 is above 65535, the highest port there is.
        QTest::newRow("bad port") << u"pc1:99999"_s << QString();
        QTest::newRow("blank inside") << u"pc 1"_s << QString();
    }

    void endpoints()
    {
        QFETCH(QString, computer);
        QFETCH(QString, url);
        QString problem;
        const std::optional<QUrl> endpoint = wsmanEndpoint(computer, &problem);
        if (url.isEmpty()) {
            // The conditional keeps an empty optional from being dereferenced while the failure
            // message is built.
            QVERIFY2(!endpoint, qPrintable(endpoint ? endpoint->toString() : QString()));
            QVERIFY(!problem.isEmpty());
            return;
        }
        QVERIFY2(endpoint, qPrintable(problem));
        QCOMPARE(endpoint->toString(), url);
    }

    void envelopeCarriesFlagsAndReserved()
    {
        // 12 is the forced power-off, 8 + 4. The message id is passed in, which makes the envelope
        // predictable, and it gets the prefix "uuid:" inside.
        const QByteArray body = shutdownEnvelope(QUrl(u"https://pc1:5986/wsman"_s), 12, u"ABC"_s);
        QVERIFY(body.contains("<p:Flags>12</p:Flags><p:Reserved>0</p:Reserved>"));
        QVERIFY(body.contains("<a:To>https://pc1:5986/wsman</a:To>"));
        QVERIFY(body.contains("<a:MessageID>uuid:ABC</a:MessageID>"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("value");
        using K = ShutdownAnswer::Kind;
        // Body and Envelope are left open, so each row closes them itself, except the one that is
        // meant to be broken.
        const QByteArray env = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
        // Blanks around the number are allowed and do not make the answer malformed.
        QTest::newRow("return value")
            << env + "<p:Win32Shutdown_OUTPUT xmlns:p=\"urn:x\"><p:ReturnValue> 1190 "
                     "</p:ReturnValue></p:Win32Shutdown_OUTPUT></s:Body></s:Envelope>"
            << int(K::ReturnValue) << 1190u;
        // The 0 would mean success, but it stands outside the method's output element and must not
        // be taken for its result.
        QTest::newRow("ReturnValue outside the output")
            << env + "<ReturnValue>0</ReturnValue></s:Body></s:Envelope>" << int(K::Malformed) << 0u;
        QTest::newRow("ReturnValue not a number")
            << env + "<p:Win32Shutdown_OUTPUT xmlns:p=\"urn:x\"><p:ReturnValue>x</p:ReturnValue>"
                     "</p:Win32Shutdown_OUTPUT></s:Body></s:Envelope>"
            << int(K::Malformed) << 0u;
        // 2150858770 is above 2147483647, the largest signed 32-bit number, so the code has to be
        // read as unsigned.
        QTest::newRow("fault") << env + "<s:Fault><s:Reason><s:Text>No.</s:Text></s:Reason><s:Detail>"
                                        "<f:WSManFault xmlns:f=\"http://schemas.microsoft.com/wbem/wsman/1/"
                                        "wsmanfault\" Code=\"2150858770\"/></s:Detail></s:Fault></s:Body>"
                                        "</s:Envelope>"
                               << int(K::Fault) << 2150858770u;
        QTest::newRow("broken XML") << env + "<p:Win32Shutdown_OUTPUT>" << int(K::Malformed) << 0u;
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(quint32, value);
        const ShutdownAnswer answer = parseShutdownAnswer(body);
        QCOMPARE(int(answer.kind), kind);
        if (answer.kind == ShutdownAnswer::Kind::ReturnValue)
            QCOMPARE(answer.returnValue, value);
        if (answer.kind == ShutdownAnswer::Kind::Fault) {
            QCOMPARE(answer.faultCode, value);
            QCOMPARE(answer.faultText, u"No."_s);
        }
    }

    // Answers arrive in pieces; each framing ends where it says, and nothing grows past the cap.
    void httpFraming_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("body");
        using S = HttpResponse::State;
        // The body ends after three bytes. The "def" behind it is fed as well and must change
        // neither the state nor the body.
        QTest::newRow("content length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef")
                                        << false << int(S::Complete) << QByteArray("abc");
        QTest::newRow("content length not yet there")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc") << false << int(S::Incomplete)
            << QByteArray();
        // The chunks of 3 and 2 bytes join to "abcde". The ";x=y" after the second size is an
        // extension and is skipped.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 500 Error\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n")
                                 << false << int(S::Complete) << QByteArray("abcde");
        // With neither a length nor chunks, only the end of the connection completes the body.
        QTest::newRow("until the connection ends")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nabc") << true << int(S::Complete) << QByteArray("abc");
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx")
            << false << int(S::Complete) << QByteArray("x");
        // An interim answer's framing is its own: the real answer here runs until the end.
        QTest::newRow("interim answer with a length, then one until the end")
            << QByteArray("HTTP/1.1 100 Continue\r\nContent-Length: 2\r\n\r\nHTTP/1.1 200 OK\r\n\r\nabc")
            << true << int(S::Complete) << QByteArray("abc");
        // The last bytes look like a closing chunk. If the interim answer's chunking were kept,
        // the state would be Complete with an empty body; here they are plain body bytes, and more
        // may follow.
        QTest::newRow("interim answer chunked, then one until the end, not ended yet")
            << QByteArray("HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"
                          "0\r\n\r\n")
            << false << int(S::Incomplete) << QByteArray();
        // 5000 is over the 1024 given to the parser, so the answer is refused on its header,
        // before any body has arrived.
        QTest::newRow("content length over the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n") << false << int(S::Broken)
            << QByteArray();
        // FFFFFF is 16777215 in decimal, and the size line alone is enough to refuse it.
        QTest::newRow("chunk over the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "FFFFFF\r\n")
            << false << int(S::Broken) << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << int(S::Broken)
                                  << QByteArray();
    }

    void httpFraming()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(int, state);
        QFETCH(QByteArray, body);
        HttpResponse response(1024);
        HttpResponse::State reached = HttpResponse::State::Incomplete;
        // One byte at a time puts a break at every possible place, also inside CR LF, a chunk size
        // or a header name.
        for (char byte : bytes)
            reached = response.feed(QByteArray(1, byte));
        // Only rows whose connection ends report it. The others must reach their state from the
        // bytes alone.
        if (closed)
            reached = response.endOfStream();
        QCOMPARE(int(reached), state);
        if (reached == HttpResponse::State::Complete)
            QCOMPARE(response.body(), body);
    }

    // However many interim answers come first (pellnor's cap of 1 MiB holds 65,536), in one read,
    // the real one is read: a recursion per answer overflowed the stack of a debug build.
    void manyInterimAnswers()
    {
        // Sixteen bytes long, so 65,536 of them fill exactly 1 MiB.
        const QByteArray interim("HTTP/1.1 100\r\n\r\n");
        const QByteArray answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        const QByteArray bytes = interim.repeated(1 << 16) + answer;
        // The cap is set to the length of the whole input, which keeps the size limit from ending
        // the test early.
        HttpResponse response(bytes.size());
        QCOMPARE(int(response.feed(bytes)), int(HttpResponse::State::Complete));
        QCOMPARE(response.status(), 200);
        QCOMPARE(response.body(), QByteArray("ok"));
    }

    void exitCodesNeverReadAsSuccess_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << 0u << 0;
        QTest::newRow("87") << 87u << 87;
        QTest::newRow("255") << 255u << 255;
        // The low eight bits of 256, 512 and 0x80041000 are all zero, so an exit code simply cut
        // to a byte would report success. Anything above 255 becomes 255.
        QTest::newRow("256") << 256u << 255;
        QTest::newRow("512") << 512u << 255;
        QTest::newRow("WMI invalid parameter") << 0x80041008u << 255;
        QTest::newRow("0x80041000") << 0x80041000u << 255;
    }

    void exitCodesNeverReadAsSuccess()
    {
        QFETCH(quint32, code);
        QFETCH(int, exitCode);
        QCOMPARE(exitCodeFor(code), exitCode);
    }

    void resultLines()
    {
        // The WMI code for an invalid parameter and the Win32 code 87 share one text, though their
        // exit codes differ.
        QCOMPARE(resultLine(0x80041008), resultLine(87));
        // A number without a text of its own is shown in decimal and in hexadecimal with eight
        // digits: 4242 is 0x1092.
        QCOMPARE(resultLine(4242), u"Error 4242 (0x00001092)."_s);
        // The server's text stands in when the code has none, and its line break becomes a blank
        // so that the result stays a single line.
        QCOMPARE(resultLine(4242, u"Told\nby the server"_s), u"Told by the server"_s);
    }
};

QTEST_GUILESS_MAIN(TestPellnorParts)
#include "tst_pellnorparts.moc"
