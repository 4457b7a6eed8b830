#pragma once

#include <QByteArray>
#include <QString>

#include <compare>
#include <optional>

// The keys of the update server's version file.
struct VersionFile
{
    QString currentVersion; // "Current Version="
    QString download;       // "Download="
    QString description;    // "Description=", read but not shown
    QString message;        // "Message="
    qint32 error = 0;       // "Error=": when the message is shown
};

// Each line is matched by its exact, case-sensitive start; a later line replaces an earlier one.
// Lines may end in LF or CR LF.
VersionFile parseVersionFile(const QByteArray& bytes);

struct ReleaseVersion
{
    qint32 major = 0;
    qint32 minor = 0;
    qint32 revision = 0;

    QString text() const;
    auto operator<=>(const ReleaseVersion&) const = default;
};

// Exactly three decimal numbers separated by dots; no value for anything else.
std::optional<ReleaseVersion> parseReleaseVersion(const QString& text);

// The version of this program, as the build states it.
ReleaseVersion programVersion();

// Newer when the major number is greater, or equal with a greater minor, or both equal with a
// greater revision; the numbers compare as numbers (1.10.0 is newer than 1.9.0).
inline bool isNewer(const ReleaseVersion& candidate, const ReleaseVersion& current)
{
    return candidate > current;
}
