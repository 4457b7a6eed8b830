#include "sites/relaysetup.h"

#include "sites/sitemessages.h"

namespace RelaySetup {

QString userFor(const QString& brokerUserName, const QString& site)
{
    return brokerUserName.isEmpty() ? QStringLiteral("relay-") + site : brokerUserName;
}

QStringList aclLines(const QString& site, const QString& user)
{
    const QString prefix = QStringLiteral("quorvel/") + site;
    return {QStringLiteral("user ") + user, QStringLiteral("topic read ") + prefix + QStringLiteral("/cmd/#"),
            QStringLiteral("topic readwrite ") + prefix + QStringLiteral("/state/#"),
            QStringLiteral("topic write ") + SiteMessages::relayTopic(site),
            QStringLiteral("topic write ") + SiteMessages::resultTopic(site)};
}

QString passwordCommand(const QString& user)
{
    return QStringLiteral("mosquitto_passwd /etc/mosquitto/quorvel.passwd ") + user;
}

QString hint(const QString& site, const QString& user)
{
    return QStringLiteral(
               "Relay: the broker needs, once, for this relay (as root on the broker machine):\n  ") +
           passwordCommand(user) + QStringLiteral("\nand in /etc/mosquitto/quorvel.acl:\n  ") +
           aclLines(site, user).join(QStringLiteral("\n  ")) +
           QStringLiteral(
               "\nthen reload mosquitto (systemctl reload mosquitto). `zuvo --relay --check` tests it.");
}

} // namespace RelaySetup
