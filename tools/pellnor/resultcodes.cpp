#include "resultcodes.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

QString knownResultText(quint32 code)
{
    static const QHash<quint32, QString> texts{
        {ResultCode::success, u"The operation completed successfully."_s},
        {ResultCode::fileNotFound, u"The system cannot find the file specified."_s},
        {ResultCode::accessDenied, u"Access is denied."_s},
        {ResultCode::invalidData, u"The data is invalid."_s},
        {ResultCode::badNetResponse, u"The specified server cannot perform the requested operation."_s},
        {ResultCode::unexpectedNetError, u"An unexpected network error occurred."_s},
        {ResultCode::netnameDeleted,
         u"The request was sent, no answer: the computer closed the connection (it may be shutting down)."_s},
        {ResultCode::invalidParameter, u"The parameter is incorrect."_s},
        // WMI's own invalid-parameter code reads as the general one.
        {ResultCode::wmiInvalidParameter, u"The parameter is incorrect."_s},
        {1115, u"A system shutdown is in progress."_s},
        {1190, u"A system shutdown has already been scheduled."_s},
        {1191,
         u"The system shutdown cannot be initiated because there are other users logged on to the computer."_s},
        {1314, u"A required privilege is not held by the client."_s},
        {ResultCode::timeout, u"This operation returned because the timeout period expired."_s},
        {ResultCode::connectionRefused,
         u"No connection could be made because the target machine actively refused it."_s},
        {ResultCode::hostNotFound, u"No such host is known."_s},
        {ResultCode::unspecified, u"Unspecified error"_s},
        {ResultCode::certificateExpired,
         u"A required certificate is not within its validity period when verifying against the current "
         "system clock or the timestamp in the signed file."_s},
        {ResultCode::untrustedRoot,
         u"A certificate chain processed, but terminated in a root certificate which is not trusted by the "
         "trust provider."_s},
        {ResultCode::certificateNameMismatch,
         u"The certificate's CN name does not match the passed value."_s},
        {ResultCode::certificateUnknown, u"An unknown error occurred while processing the certificate."_s},
    };
    return texts.value(code);
}

QString resultLine(quint32 code, const QString& fallback)
{
    QString text = knownResultText(code);
    if (text.isEmpty())
        text = fallback.simplified();
    if (text.isEmpty())
        text = u"Error %1 (0x%2)."_s.arg(code).arg(code, 8, 16, QLatin1Char('0'));
    return text;
}

int exitCodeFor(quint32 code)
{
    return code <= 255 ? int(code) : 255;
}
