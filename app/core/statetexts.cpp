#include "core/statetexts.h"

#include "core/logwriter.h"
#include "core/records.h"
#include "core/services.h"
#include "lang/language.h"

QString fGetStatusAsString(Services& services, qint32 iStatus)
{
    services.log.debug(QStringLiteral("modMain::fGetStatusAsString() iStatus = ") + QString::number(iStatus));
    const Language& lang = services.lang;
    switch (iStatus) {
    case StateOffline:
        return lang.fGetText(29, false, false, true, QStringLiteral("Offline"));
    case StateOnline:
        return lang.fGetText(30, false, false, true, QStringLiteral("Online"));
    case StateStarting:
        return lang.fGetText(227, false, false, true, QStringLiteral("Starting"));
    case StateShuttingDown:
        return lang.fGetText(271, false, false, true, QStringLiteral("Shutting down"));
    default:
        return QStringLiteral("unknown");
    }
}

QString fGetConnectionTypeAsString(Services& services, qint32 nConnection)
{
    services.log.debug(QStringLiteral("modMain::fGetConnectionTypeAsString() nConnection = ") +
                       QString::number(nConnection));
    const Language& lang = services.lang;
    switch (nConnection) {
    case ConnectionLan:
        return lang.fGetText(228, QStringLiteral("Lan"));
    case ConnectionWLan:
        return lang.fGetText(229, QStringLiteral("W-Lan"));
    case ConnectionUsb:
        return lang.fGetText(230, QStringLiteral("USB"));
    case ConnectionBluetooth:
        return lang.fGetText(231, QStringLiteral("Bluetooth"));
    case ConnectionVpn:
        return lang.fGetText(232, QStringLiteral("VPN"));
    default:
        return lang.fGetText(267, QStringLiteral("Other"));
    }
}
