/*
 * Moves the plug-in's options between ShutdownOptions and QSettings, one key for each field.
 * Values are written as text, and a missing key gives the field's default or an empty text. load()
 * checks no ranges: an unknown mode is kept as it is and refused later by buildShutdownInvocation.
 */
#include "shutdownoptions.h"

#include <QSettings>

namespace {
// QSettings can be neither copied nor moved; returning the temporary directly works because C++17
// creates it in the caller's variable.
QSettings openSettings()
{
    return QSettings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}
const QString Section = QStringLiteral("WinShutdownSettings/");
} // namespace

ShutdownOptions ShutdownOptions::load()
{
    const QSettings settings = openSettings();
    ShutdownOptions options;
    // Text that is no number also gives 0, which is Shutdown.
    options.mode = settings.value(Section + QStringLiteral("ShutdownMode"), QStringLiteral("0")).toInt();
    // Just the text "1" means force; a stored "true" counts as off.
    options.force =
        settings.value(Section + QStringLiteral("bForceAction"), QStringLiteral("1")).toString() ==
        QLatin1String("1");
    options.delay =
        settings.value(Section + QStringLiteral("iShutdownDelay"), QStringLiteral("60")).toString();
    options.comment = settings.value(Section + QStringLiteral("sShutdownComment")).toString();
    options.username = settings.value(Section + QStringLiteral("Username")).toString();
    options.authFile = settings.value(Section + QStringLiteral("AuthFile")).toString();
    return options;
}

void ShutdownOptions::save() const
{
    // Pending changes are written out at the latest when this object is destroyed on return.
    QSettings settings = openSettings();
    settings.setValue(Section + QStringLiteral("ShutdownMode"), QString::number(mode));
    settings.setValue(Section + QStringLiteral("bForceAction"),
                      force ? QStringLiteral("1") : QStringLiteral("0"));
    settings.setValue(Section + QStringLiteral("sShutdownComment"), comment);
    // Read as a number and written back as one: an empty box stores "0".
    settings.setValue(Section + QStringLiteral("iShutdownDelay"), QString::number(delay.toInt()));
    settings.setValue(Section + QStringLiteral("Username"), username);
    settings.setValue(Section + QStringLiteral("AuthFile"), authFile);
}
