#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The WMI class whose method is invoked, as WS-Management names it.
inline constexpr char Win32OperatingSystemUri[] =
    "http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_OperatingSystem";

// The SOAP envelope that invokes Win32Shutdown with `flags` and Reserved 0.
QByteArray shutdownEnvelope(const QUrl& endpoint, int flags, const QString& messageId);

// What the computer answered.
struct ShutdownAnswer
{
    enum class Kind
    {
        ReturnValue, // Win32Shutdown_OUTPUT with its ReturnValue
        Fault,       // a SOAP fault
        Malformed,   // neither
    };
    Kind kind = Kind::Malformed;
    quint32 returnValue = 0;
    quint32 faultCode = 0; // the WS-Management fault's Code, 0 when it gives none
    QString faultText;     // the fault's reason
};

ShutdownAnswer parseShutdownAnswer(const QByteArray& body);
