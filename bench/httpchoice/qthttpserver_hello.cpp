// The smallest Qt HttpServer program: one GET route with a fixed answer, on the event loop.
#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QHttpServer server;
    server.route(QStringLiteral("/hello"), [] { return QStringLiteral("hello\n"); });
    if (server.listen(QHostAddress::LocalHost, quint16(QCoreApplication::arguments().value(1).toUShort())) ==
        0)
        return 1;
    return QCoreApplication::exec();
}
