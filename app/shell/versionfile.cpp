/*
 * Reads the update server's version file and the version numbers in it. The parser only splits the
 * text into fields and leaves their values unchecked, so a missing key shows up as an empty string
 * or 0. Whether a version is usable is decided by parseReleaseVersion(), which also reads the
 * program's own version.
 */
#include "shell/versionfile.h"

#include "lang/textencoding.h"

#include <QRegularExpression>
#include <QStringList>

VersionFile parseVersionFile(const QByteArray& bytes)
{
    VersionFile file;
    const QStringList lines = decodeUtf8OrWindows1252(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto take = [&line](QLatin1StringView key, QString& field) {
            if (!line.startsWith(key))
                return false;
            // The value is kept exactly, blanks included: "Download= x" gives " x", so callers
            // trim where it matters.
            field = line.mid(key.size());
            return true;
        };
        QString error;
        take(QLatin1StringView("Current Version="), file.currentVersion) ||
            take(QLatin1StringView("Download="), file.download) ||
            take(QLatin1StringView("Description="), file.description) ||
            take(QLatin1StringView("Message="), file.message);
        // Text that is no number becomes 0, the same as a missing line.
        if (take(QLatin1StringView("Error="), error))
            file.error = error.trimmed().toInt();
    }
    return file;
}

QString ReleaseVersion::text() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

std::optional<ReleaseVersion> parseReleaseVersion(const QString& text)
{
    // Nine digits at most keep each number within 32 bits, so the conversions below cannot
    // overflow.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return ReleaseVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

ReleaseVersion programVersion()
{
    // A build version that does not parse counts as 0.0.0.
    return parseReleaseVersion(QStringLiteral(ZUVO_VERSION)).value_or(ReleaseVersion{});
}
