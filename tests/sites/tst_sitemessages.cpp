#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "lang/language.h"
#include "mqtt/mqttclient.h"
#include "sites/relayservice.h"
#include "sites/sitemap.h"
#include "sites/sitemessages.h"

#include <QTest>

using namespace SiteMessages;

// What reaches a relay or the central program from the broker is checked before anything acts on it.
class TestSiteMessages : public QObject
{
    Q_OBJECT

private slots:
    void wakeCommands_data();
    void wakeCommands();
    void stateReports_data();
    void stateReports();
    void topics_data();
    void topics();
    void compactMacs_data();
    void compactMacs();
    void siteMap_data();
    void siteMap();
    void relayActsOnlyInsideItsSubnets_data();
    void relayActsOnlyInsideItsSubnets();
    void relayCarriesOutOnlyGoodCommands_data();
    void relayCarriesOutOnlyGoodCommands();
};

void TestSiteMessages::wakeCommands_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("mac"); // empty: dropped
    QTest::addColumn<int>("port");

    const QByteArray good = R"({"id":"6f1c-02","deadline":"2027-01-05T10:00:00.250Z",)"
                            R"("mac":"00:1a:2b:3c:4d:5e","name":"pc","ip":"10.2.0.7","subnet":"10.2.0.255",)"
                            R"("mask":"255.255.255.0","port":7})";
    QTest::newRow("complete") << good << "001A2B3C4D5E" << 7;
    QTest::newRow("port missing: 9") << QByteArray(
                                            R"({"id":"a","deadline":"2027-01-05T10:00:00Z",)"
                                            R"("mac":"001A2B3C4D5E","subnet":"10.2.0.255","mask":"0.0.0.0"})")
                                     << "001A2B3C4D5E" << 9;
    // Without an id a second copy cannot be told from a second wake, without a deadline a late one
    // from a fresh one.
    QTest::newRow("id missing") << QByteArray(good).replace(R"("id":"6f1c-02",)", "") << "" << 0;
    QTest::newRow("id of other characters") << QByteArray(good).replace("6f1c-02", "6f/1c") << "" << 0;
    QTest::newRow("id too long") << QByteArray(good).replace("6f1c-02", QByteArray(65, 'a')) << "" << 0;
    QTest::newRow("deadline missing")
        << QByteArray(good).replace(R"("deadline":"2027-01-05T10:00:00.250Z",)", "") << "" << 0;
    QTest::newRow("deadline no time")
        << QByteArray(good).replace("2027-01-05T10:00:00.250Z", "soon") << "" << 0;
    QTest::newRow("not JSON") << QByteArray("{\"mac\":") << "" << 0;
    QTest::newRow("array") << QByteArray("[1,2]") << "" << 0;
    QTest::newRow("mac is a number") << QByteArray(R"({"mac":12,"subnet":"a","mask":"b"})") << "" << 0;
    QTest::newRow("mac is no MAC") << QByteArray(R"({"mac":"00:1a:2b:3c:4d","subnet":"a","mask":"b"})") << ""
                                   << 0;
    QTest::newRow("subnet missing") << QByteArray(R"({"mac":"001A2B3C4D5E","mask":"b"})") << "" << 0;
    QTest::newRow("port as text") << QByteArray(
                                         R"({"mac":"001A2B3C4D5E","subnet":"a","mask":"b","port":"9"})")
                                  << "" << 0;
    QTest::newRow("port fraction") << QByteArray(
                                          R"({"mac":"001A2B3C4D5E","subnet":"a","mask":"b","port":9.5})")
                                   << "" << 0;
    QTest::newRow("port zero") << QByteArray(R"({"mac":"001A2B3C4D5E","subnet":"a","mask":"b","port":0})")
                               << "" << 0;
    QTest::newRow("port too big") << QByteArray(
                                         R"({"mac":"001A2B3C4D5E","subnet":"a","mask":"b","port":65536})")
                                  << "" << 0;
    QByteArray oversized = good;
    oversized.insert(1, "\"pad\":\"" + QByteArray(MaxMessageBytes, 'x') + "\",");
    QTest::newRow("over 64 KiB") << oversized << "" << 0;
}

void TestSiteMessages::wakeCommands()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, mac);
    QString why;
    const std::optional<WakeCommand> command = parseWakeCommand(payload, &why);
    QCOMPARE(command.has_value(), !mac.isEmpty());
    if (!command) {
        QVERIFY(!why.isEmpty());
        return;
    }
    QCOMPARE(command->mac, mac);
    QTEST(int(command->port), "port");
    // What the central program writes, the relay reads back the same.
    const std::optional<WakeCommand> again = parseWakeCommand(wakeCommandJson(*command), &why);
    QVERIFY(again);
    QCOMPARE(again->mac, command->mac);
    QCOMPARE(again->subnet, command->subnet);
    QCOMPARE(again->mask, command->mask);
    QCOMPARE(again->port, command->port);
    QCOMPARE(again->id, command->id);
    QCOMPARE(again->deadline, command->deadline);
    QCOMPARE(command->deadline.timeSpec(), Qt::UTC);
}

void TestSiteMessages::stateReports_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    // Looked at only when valid is true; the other rows carry a filler 0.
    QTest::addColumn<int>("state");
    QTest::newRow("online")
        << QByteArray(R"({"name":"a","ip":"1.2.3.4","state":"online","since":"2026-01-02T03:04:05Z"})")
        << true << int(ReportedState::Online);
    // An empty ip is allowed in a report.
    QTest::newRow("offline")
        << QByteArray(R"({"name":"a","ip":"","state":"offline","since":"2026-01-02T03:04:05Z"})") << true
        << int(ReportedState::Offline);
    // The state words are case-sensitive: "online" in the same place would be accepted.
    QTest::newRow("state word unknown to us")
        << QByteArray(R"({"name":"a","ip":"","state":"ONLINE","since":"2026-01-02T03:04:05Z"})") << false
        << 0;
    QTest::newRow("state as bool")
        << QByteArray(R"({"name":"a","ip":"","state":true,"since":"2026-01-02T03:04:05Z"})") << false << 0;
    // Everything else in this report is good, so the time alone makes it invalid.
    QTest::newRow("since not a time")
        << QByteArray(R"({"name":"a","ip":"","state":"online","since":"yesterday"})") << false << 0;
    // A relay publishes this bare word on its relay topic; as a state report it is refused, since
    // that must be a JSON object.
    QTest::newRow("bare word") << QByteArray("online") << false << 0;
}

void TestSiteMessages::stateReports()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QString why;
    const std::optional<StateReport> report = parseStateReport(payload, &why);
    QCOMPARE(report.has_value(), valid);
    if (valid)
        QTEST(int(report->state), "state");
    else
        QVERIFY(!why.isEmpty());
}

void TestSiteMessages::topics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mac");
    // stateTopic turns the dashed lower-case MAC into the compact form before it becomes a topic
    // level, and splitTopic returns that form.
    QTest::newRow("state") << stateTopic(QStringLiteral("branch"), QStringLiteral("00-1a-2b-3c-4d-5e"))
                           << "branch"
                           << "state"
                           << "001A2B3C4D5E";
    // A dot in the site name does not split it; only slashes separate levels. Relay and command
    // topics have no MAC level, so mac is empty.
    QTest::newRow("relay") << relayTopic(QStringLiteral("lab.2")) << "lab.2"
                           << "relay"
                           << "";
    QTest::newRow("command") << commandTopic(QStringLiteral("b")) << "b"
                             << "cmd"
                             << "";
    // Our own topics carry the MAC in capitals, so another spelling is not matched to the same
    // card. A foreign topic gives three empty parts, never a partly filled result.
    QTest::newRow("lower-case MAC is not ours") << "quorvel/b/state/001a2b3c4d5e"
                                                << ""
                                                << ""
                                                << "";
    // One level too many rejects the whole topic, although its first four levels are right.
    QTest::newRow("deeper") << "quorvel/b/state/001A2B3C4D5E/x"
                            << ""
                            << ""
                            << "";
    QTest::newRow("other prefix") << "homeassistant/b/relay"
                                  << ""
                                  << ""
                                  << "";
}

void TestSiteMessages::topics()
{
    QFETCH(QString, topic);
    const TopicParts parts = splitTopic(topic);
    QTEST(parts.site, "site");
    QTEST(parts.kind, "kind");
    QTEST(parts.mac, "mac");
}

void TestSiteMessages::compactMacs_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("compact"); // empty: no MAC address
    QTest::newRow("colons") << "00:1a:2B:3c:4D:5e"
                            << "001A2B3C4D5E";
    QTest::newRow("dashes") << "00-1A-2B-3C-4D-5E"
                            << "001A2B3C4D5E";
    // The separators need not stand between pairs, and the blank at the end is dropped too.
    QTest::newRow("dots and blanks") << "001a.2b3c.4d5e "
                                     << "001A2B3C4D5E";
    QTest::newRow("bare") << "001a2b3c4d5e"
                          << "001A2B3C4D5E";
    // Exactly twelve digits are required: a single digit in the last pair is not padded with a
    // zero.
    QTest::newRow("eleven digits") << "00:1a:2b:3c:4d:5"
                                   << "";
    QTest::newRow("thirteen digits") << "00:1a:2b:3c:4d:5e:f"
                                     << "";
    QTest::newRow("not hexadecimal") << "00:1a:2b:3c:4d:5g"
                                     << "";
    // Only known separators are skipped. The digits here would make a good address, but the slash
    // spoils it.
    QTest::newRow("other separator") << "00/1a/2b/3c/4d/5e"
                                     << "";
    // Digits of other scripts are no hexadecimal digits.
    QTest::newRow("Arabic-Indic digit") << QString(QStringLiteral("00:1a:2b:3c:4d:5") + QChar(0x0663)) << "";
    // The row above ends in U+0663, which QChar::isDigit() accepts; this one ends in U+FF21, a
    // letter that only looks like A.
    QTest::newRow("full-width letter") << QString(QStringLiteral("00:1a:2b:3c:4d:5") + QChar(0xFF21)) << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSiteMessages::compactMacs()
{
    QFETCH(QString, mac);
    QTEST(compactMac(mac), "compact");
}

void TestSiteMessages::siteMap_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("subnetAddress");
    QTest::addColumn<QString>("site");
    QTest::addColumn<int>("errors");
    // The second subnet lies inside the first, and the wide one is listed first, so taking the
    // first match would give the wrong site for 10.2.5.9.
    const QString two = QStringLiteral("10.2.0.0/16=wide; 10.2.5.0/24=narrow");
    QTest::newRow("longest prefix wins") << two << "10.2.5.9"
                                         << ""
                                         << "narrow" << 0;
    QTest::newRow("wider subnet") << two << "10.2.6.9"
                                  << ""
                                  << "wide" << 0;
    QTest::newRow("no site") << two << "192.168.1.2"
                             << "10.2.5.255"
                             << "" << 0;
    QTest::newRow("by subnet address when no ip") << two << ""
                                                  << "10.2.5.255"
                                                  << "narrow" << 0;
    QTest::newRow("name instead of ip") << two << "pc.lan"
                                        << "10.2.9.255"
                                        << "wide" << 0;
    // Three errors: a prefix over 32 bits, a slash in the site name, which would add a topic
    // level, and an entry without an equals sign. The good entry after them still takes effect.
    QTest::newRow("bad entries left out") << "10.2.0.0/33=x; 10.2.0.0/16=a/b; nonsense; 10.3.0.0/16=ok"
                                          << "10.3.1.1"
                                          << ""
                                          << "ok" << 3;
    // What counts as an address: four numbers of one to three digits up to 255, blanks around them;
    // anything else is no address, and the subnet address (outside both sites here) decides.
    const QStringList addresses{QStringLiteral("10.2.5.9"), QStringLiteral(" 10.2.5.9 "),
                                QStringLiteral("010.002.005.009")};
    for (const QString& address : addresses)
        QTest::addRow("address \"%s\"", qPrintable(address)) << two << address << "10.9.9.255"
                                                             << "narrow" << 0;
    const QStringList notAddresses{
        QStringLiteral("10.2.5"),      QStringLiteral("10.2.5.9.1"),  QStringLiteral("10.2.5.256"),
        QStringLiteral("10.2.5.0009"), QStringLiteral("10.2.5.+9"),   QStringLiteral("10.2.5.-9"),
        QStringLiteral("10..5.9"),     QStringLiteral("10.2.5.9/24"), QStringLiteral("10.2.5.9."),
        QStringLiteral("10.2. 5.9"),   QStringLiteral("0x0a.2.5.9"),  QStringLiteral("10.2.5.9x")};
    for (const QString& text : notAddresses)
        QTest::addRow("not an address \"%s\"", qPrintable(text)) << two << text << "10.9.9.255"
                                                                 << "" << 0;
}

void TestSiteMessages::siteMap()
{
    QFETCH(QString, setting);
    QFETCH(QString, ip);
    QFETCH(QString, subnetAddress);
    QStringList errors;
    const SiteMap map = SiteMap::parse(setting, &errors);
    HostRecord host;
    host.ipAddress = ip;
    host.subnetAddress = subnetAddress;
    QTEST(map.siteOf(host), "site");
    QTEST(int(errors.size()), "errors");
    // Writing a parsed map and parsing it again must give the same text, so a setting does not
    // change each time it is saved.
    QCOMPARE(SiteMap::parse(map.text()).text(), map.text());
}

void TestSiteMessages::relayActsOnlyInsideItsSubnets_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("destination"); // empty: refused

    QTest::newRow("own broadcast") << "203.0.113.12"
                                   << "203.0.113.255"
                                   << "255.255.255.0"
                                   << "203.0.113.255";
    QTest::newRow("subnet address and mask") << ""
                                             << "203.0.113.0"
                                             << "255.255.255.0"
                                             << "203.0.113.255";
    QTest::newRow("limited broadcast stays on the LAN") << "203.0.113.12"
                                                        << "255.255.255.255"
                                                        << "0.0.0.0"
                                                        << "255.255.255.255";
    // The destination would be allowed; the host's own ip alone leads to the refusal.
    QTest::newRow("host outside") << "198.51.100.7"
                                  << "203.0.113.255"
                                  << "255.255.255.0"
                                  << "";
    QTest::newRow("unicast outside") << ""
                                     << "8.8.8.8"
                                     << "255.255.255.255"
                                     << "";
    QTest::newRow("another subnet's broadcast") << ""
                                                << "198.51.100.255"
                                                << "255.255.255.0"
                                                << "";
    QTest::newRow("a name") << ""
                            << "evil.example"
                            << "255.255.255.0"
                            << "";
}

void TestSiteMessages::relayActsOnlyInsideItsSubnets()
{
    QFETCH(QString, ip);
    QFETCH(QString, subnet);
    QFETCH(QString, mask);
    Language language;
    LogWriter log(language);
    HostInventory inventory;
    MqttClient client;
    RelayService relay(client, inventory, log, QStringLiteral("b"),
                       {*Ipv4Subnet::parse(QStringLiteral("203.0.113.0/24"))}, {});
    // Filled by hand and not parsed, so the check on the destination is tested on its own.
    WakeCommand command;
    command.mac = QStringLiteral("001A2B3C4D5E");
    command.ip = ip;
    command.subnet = subnet;
    command.mask = mask;
    QTEST(relay.destinationOf(command), "destination");
}

void TestSiteMessages::relayCarriesOutOnlyGoodCommands_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retained");
    QTest::addColumn<QString>("sentTo"); // empty: nothing sent
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("copies");
    const QString topic = commandTopic(QStringLiteral("b"));
    const auto command = [](qint64 secondsLeft) {
        return wakeCommandJson(
            {QStringLiteral("0c5e-77"), QDateTime::currentDateTimeUtc().addSecs(secondsLeft),
             QStringLiteral("001A2B3C4D5E"), QStringLiteral("pc"), QStringLiteral("203.0.113.7"),
             QStringLiteral("203.0.113.255"), QStringLiteral("255.255.255.0"), 7});
    };
    const QByteArray good = command(60);
    QTest::newRow("good") << topic << good << false << "203.0.113.255:7"
                          << "Relay: woke pc (001A2B3C4D5E)" << 1;
    // A QoS 1 message may come twice (re-sent after a lost acknowledgement): one wake all the same.
    QTest::newRow("second copy") << topic << good << false << "203.0.113.255:7"
                                 << "ignored another copy of the wake of pc" << 2;
    // Held up longer than its life (a stalled connection, a broker's queue): never carried out late.
    QTest::newRow("past its deadline") << topic << command(-5) << false << ""
                                       << "refused the wake of pc (001A2B3C4D5E): its deadline passed" << 1;
    QTest::newRow("deadline too far ahead") << topic << command(2 * MaxWakeLifetimeSeconds) << false << ""
                                            << "are the clocks in step?" << 1;
    // Replayed to every relay on every connection otherwise.
    QTest::newRow("retained") << topic << good << true << ""
                              << "retained wake command" << 1;
    QTest::newRow("another site") << commandTopic(QStringLiteral("c")) << good << false << ""
                                  << "" << 1;
    QTest::newRow("bad JSON") << topic << QByteArray("{") << false << ""
                              << "dropped a wake command" << 1;
    QTest::newRow("outside") << topic << QByteArray(good).replace("203.0.113.", "198.51.100.") << false << ""
                             << "refused the wake of pc" << 1;
}

void TestSiteMessages::relayCarriesOutOnlyGoodCommands()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retained);
    QFETCH(QString, logged);
    Language language;
    LogWriter log(language);
    QStringList lines;
    log.addSink([&lines](const QString& text, qint16) { lines.append(text); });
    HostInventory inventory;
    MqttClient client;
    QStringList sent;
    RelayService relay(client, inventory, log, QStringLiteral("b"),
                       {*Ipv4Subnet::parse(QStringLiteral("203.0.113.0/24"))},
                       [&sent](const WakeCommand& command, const QString& destination, QString*) {
                           sent.append(destination + QLatin1Char(':') + QString::number(command.port));
                           return true;
                       });
    relay.start();
    QFETCH(int, copies);
    for (int i = 0; i < copies; ++i)
        emit client.messageReceived(topic, payload, retained);
    QFETCH(QString, sentTo);
    QCOMPARE(sent, sentTo.isEmpty() ? QStringList() : QStringList{sentTo});
    QCOMPARE(relay.commandsCarriedOut(), sent.size());
    if (logged.isEmpty())
        QVERIFY(lines.isEmpty());
    else
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(logged), qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestSiteMessages)
#include "tst_sitemessages.moc"
