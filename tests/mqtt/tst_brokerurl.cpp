#include "mqtt/brokerurl.h"

#include <QTest>

class TestBrokerUrl : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
};

void TestBrokerUrl::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("user");

    QTest::newRow("plain default port") << "mqtt://broker.lan" << true << "broker.lan" << 1883 << false << "";
    QTest::newRow("tls default port") << "mqtts://broker.lan" << true << "broker.lan" << 8883 << true << "";
    QTest::newRow("port and user") << "MQTT://relay@10.0.0.1:1884/" << true << "10.0.0.1" << 1884 << false
                                   << "relay";
    QTest::newRow("ipv6") << "mqtts://[fd00::1]:8884" << true << "fd00::1" << 8884 << true << "";
    // A password in the address would end up on command lines and in the log.
    QTest::newRow("password refused") << "mqtt://u:hunter2@host" << false << "" << 0 << false << "";
    QTest::newRow("other scheme") << "http://host" << false << "" << 0 << false << "";
    QTest::newRow("no host") << "mqtt://" << false << "" << 0 << false << "";
    QTest::newRow("path") << "mqtt://host/topic" << false << "" << 0 << false << "";
    QTest::newRow("port zero") << "mqtt://host:0" << false << "" << 0 << false << "";
    QTest::newRow("port too big") << "mqtt://host:70000" << false << "" << 0 << false << "";
}

void TestBrokerUrl::parses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString error;
    const std::optional<BrokerUrl> url = BrokerUrl::parse(text, &error);
    QCOMPARE(url.has_value(), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains(QStringLiteral("hunter2")), qPrintable(error));
        return;
    }
    QTEST(url->host, "host");
    QTEST(int(url->port), "port");
    QTEST(url->tls, "tls");
    QTEST(url->userName, "user");
    QVERIFY(!url->display().contains(url->userName.isEmpty() ? QStringLiteral("@") : url->userName));
}

QTEST_APPLESS_MAIN(TestBrokerUrl)
#include "tst_brokerurl.moc"
