#pragma once

#include <QString>

// Result codes are the Windows codes a WMI caller knows, so that the plug-in and people read the
// same numbers on every platform.
namespace ResultCode {
inline constexpr quint32 Success = 0;
inline constexpr quint32 FileNotFound = 2;
inline constexpr quint32 AccessDenied = 5;
inline constexpr quint32 InvalidData = 13;
inline constexpr quint32 BadNetResponse = 58;
inline constexpr quint32 UnexpectedNetError = 59;
// The connection went away after the whole request was written: sent, but not answered.
inline constexpr quint32 NetnameDeleted = 64;
inline constexpr quint32 InvalidParameter = 87;
inline constexpr quint32 Timeout = 1460;
inline constexpr quint32 ConnectionRefused = 10061;
inline constexpr quint32 HostNotFound = 11001;
inline constexpr quint32 Unspecified = 0x80004005;
inline constexpr quint32 WmiInvalidParameter = 0x80041008;
inline constexpr quint32 CertificateExpired = 0x800B0101;
inline constexpr quint32 UntrustedRoot = 0x800B0109;
inline constexpr quint32 CertificateNameMismatch = 0x800B010F;
inline constexpr quint32 CertificateUnknown = 0x80090327;
} // namespace ResultCode

// The message text of a code, on one line; empty when there is none.
QString knownResultText(quint32 code);

// The result line: the code's text, else `fallback`, else "Error N (0x...)".
QString resultLine(quint32 code, const QString& fallback = {});

// A process exit code keeps only 8 bits on POSIX systems. Codes that fit are kept; every other
// failure becomes 255, so no failure can read as success.
int exitCodeFor(quint32 code);
