// The tests' WS-Management server as a program of its own, to try pellnor from a shell:
// it prints its address and CA file, then one line per request it answers.
#include "pellnor/wsmanserver.h"
#include "support/testcertificate.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TestCertificate certificate;
    QString error;
    if (!certificate.make(&error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    WsmanServer server(certificate.certificate, certificate.key);
    // "user:password" as the only argument makes the server ask for these Basic credentials.
    if (argc > 1)
        server.requiredCredentials = QByteArray(argv[1]);
    if (!server.listen())
        return 1;
    out << "WS-Management test server on localhost:" << server.port() << Qt::endl
        << "Try: PELLNOR_CA_FILE=" << certificate.certificatePath
        << " build/bin/pellnor -sf localhost:" << server.port() << Qt::endl;
    QObject::connect(&server, &WsmanServer::requestAnswered, &app, [&] {
        const WsmanServer::Request& request = server.requests.constLast();
        static const QRegularExpression flags(QStringLiteral("<p:Flags>(-?\\d+)</p:Flags>"));
        out << request.method << ' ' << request.path
            << " Flags=" << flags.match(QString::fromUtf8(request.body)).captured(1)
            << (request.headers.contains("authorization") ? " with credentials" : " without credentials")
            << Qt::endl;
    });
    return app.exec();
}
