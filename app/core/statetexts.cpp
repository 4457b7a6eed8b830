#include "core/statetexts.h"

#include "core/logwriter.h"
#include "core/records.h"
#include "core/services.h"
#include "lang/language.h"

QString stateText(Services& services, qint32 status)
{
    services.log.debug(QStringLiteral("modMain::fGetStatusAsString() iStatus = ") + QString::number(status));
    const Language& lang = services.lang;
    switch (status) {
    case StateOffline:
        return lang.text(TextId::Offline, false, false, true, QStringLiteral("Offline"));
    case StateOnline:
        return lang.text(TextId::Online, false, false, true, QStringLiteral("Online"));
    case StateStarting:
        return lang.text(TextId::Starting, false, false, true, QStringLiteral("Starting"));
    case StateShuttingDown:
        return lang.text(TextId::ShuttingDown, false, false, true, QStringLiteral("Shutting down"));
    // StateUnknown (4) ends here together with unlisted numbers such as 7, and the word is not
    // looked up in the Language.
    default:
        return QStringLiteral("unknown");
    }
}

QString connectionTypeText(Services& services, qint32 connection)
{
    services.log.debug(QStringLiteral("modMain::fGetConnectionTypeAsString() nConnection = ") +
                       QString::number(connection));
    const Language& lang = services.lang;
    switch (connection) {
    case ConnectionLan:
        return lang.text(TextId::ConnectionLan, QStringLiteral("Lan"));
    case ConnectionWLan:
        return lang.text(TextId::ConnectionWLan, QStringLiteral("W-Lan"));
    case ConnectionUsb:
        return lang.text(TextId::ConnectionUsb, QStringLiteral("USB"));
    case ConnectionBluetooth:
        return lang.text(TextId::ConnectionBluetooth, QStringLiteral("Bluetooth"));
    case ConnectionVpn:
        return lang.text(TextId::ConnectionVpn, QStringLiteral("VPN"));
    // ConnectionOther (999) and an unlisted number such as 5 both read as "Other".
    default:
        return lang.text(TextId::ConnectionOther, QStringLiteral("Other"));
    }
}

// Kept apart from the display texts, since programs compare these words: StateShuttingDown is
// "shutting-down" here whatever the language shows.
QString stateKeyword(qint32 state)
{
    switch (state) {
    case StateOnline:
        return QStringLiteral("online");
    case StateOffline:
        return QStringLiteral("offline");
    case StateStarting:
        return QStringLiteral("starting");
    case StateShuttingDown:
        return QStringLiteral("shutting-down");
    default:
        return QStringLiteral("unknown");
    }
}

QString hostStateText(Services& services, const HostRecord& host, bool onDemandWatched)
{
    if (onDemandWatched && host.wakeOnDemand && host.state == StateOffline)
        return services.lang.text(TextId::StateAsleepOnDemand, QStringLiteral("Asleep (wakes on demand)"));
    return stateText(services, host.state);
}
