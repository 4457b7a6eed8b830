/*
 * Composes about-window texts from compile-time constants and the loaded language; versionLine
 * appends the stamp that buildStamp makes.
 */
#include "shell/aboutinfo.h"

#include "lang/language.h"

#include <QDateTime>
#include <QLocale>
#include <QVersionNumber>

QString AboutInfo::buildStamp()
{
    // __DATE__ is "Mmm dd yyyy" (day padded with a blank), __TIME__ "hh:mm:ss".
    const QString date = QString::fromLatin1(__DATE__).simplified();
    // The C locale is needed because __DATE__ has English month names whatever the user's
    // language. With the padding blank already collapsed, "Jan  5 2024" arrives as "Jan 5 2024",
    // matches the single d and becomes 2024-01-05.
    const QDate built = QLocale::c().toDate(date, QStringLiteral("MMM d yyyy"));
    return built.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromLatin1(__TIME__);
}

QString AboutInfo::versionLine(const Language& lang)
{
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(ZUVO_VERSION));
    return lang.text(TextId::Version, false, true, false, QStringLiteral("Version: ")) +
           QStringLiteral("%1.%2.%3 (")
               .arg(version.majorVersion())
               .arg(version.minorVersion())
               .arg(version.microVersion()) +
           buildStamp() + QLatin1Char(')');
}

QString AboutInfo::translatorLine(const Language& lang)
{
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return QStringLiteral("(No language file installed)");
    // The built-in English label is the fallback text passed along with the id.
    return lang.text(TextId::TranslationBy, false, true, false, QStringLiteral("Translation by: ")) +
           lang.translatorName();
}
