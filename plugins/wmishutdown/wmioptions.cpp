/*
 * Reads and writes the options as text under one settings section. load() replaces numbers outside
 * their range by defaults, while save() writes the members as they are and leaves checking them to
 * others.
 */
#include "wmioptions.h"

#include <QSettings>

namespace {
const QString Section = QStringLiteral("WMIShutdownSettings/");

QSettings openSettings()
{
    // The same two names as in migrateLegacyPassword, so that both work on the same settings.
    return QSettings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}

// A whole number within [low, high], else `fallback`: a hand-edited file cannot make a port of 0.
int numberIn(const QSettings& settings, const QString& key, int low, int high, int fallback)
{
    bool ok = false;
    // A missing key gives empty text, which toInt() rejects just like "abc". For the port, both of
    // these and "70000" end up as 5986.
    const int value = settings.value(Section + key).toString().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}
} // namespace

WmiOptions WmiOptions::load()
{
    const QSettings settings = openSettings();
    WmiOptions options;
    // Modes outside the table are kept as they are, so that a shutdown can refuse them.
    options.securityMode =
        settings.value(Section + QStringLiteral("SecurityMode"), QStringLiteral("0")).toInt();
    options.username = settings.value(Section + QStringLiteral("Username")).toString();
    // A stored 7 stays 7 here; actionSwitch then has no action for it and planShutdown refuses.
    options.mode = settings.value(Section + QStringLiteral("ShutdownMode"), QStringLiteral("0")).toInt();
    // Only the exact text "1" forces. A missing key reads as "1", in line with the member's
    // default.
    options.force = settings.value(Section + QStringLiteral("ForceAction"), QStringLiteral("1")).toString() ==
                    QLatin1String("1");
    options.port = numberIn(settings, QStringLiteral("Port"), 1, 65535, DefaultPort);
    options.caFile = settings.value(Section + QStringLiteral("CaFile")).toString();
    options.timeoutSeconds =
        numberIn(settings, QStringLiteral("Timeout"), 1, MaxTimeoutSeconds, DefaultTimeoutSeconds);
    return options;
}

void WmiOptions::save() const
{
    // The destructor writes out pending changes, so the values are handed over when save()
    // returns.
    QSettings settings = openSettings();
    settings.setValue(Section + QStringLiteral("SecurityMode"), QString::number(securityMode));
    settings.setValue(Section + QStringLiteral("ShutdownMode"), QString::number(mode));
    settings.setValue(Section + QStringLiteral("ForceAction"),
                      force ? QStringLiteral("1") : QStringLiteral("0"));
    settings.setValue(Section + QStringLiteral("Username"), username);
    settings.setValue(Section + QStringLiteral("Port"), QString::number(port));
    settings.setValue(Section + QStringLiteral("CaFile"), caFile);
    settings.setValue(Section + QStringLiteral("Timeout"), QString::number(timeoutSeconds));
}
