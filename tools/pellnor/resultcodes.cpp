#include "resultcodes.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

QString knownResultText(quint32 code)
{
    static const QHash<quint32, QString> texts{
        {ResultCode::Success, u"The operation completed successfully."_s},
        {ResultCode::FileNotFound, u"The system cannot find the file specified."_s},
        {ResultCode::AccessDenied, u"Access is denied."_s},
        {ResultCode::InvalidData, u"The data is invalid."_s},
        {ResultCode::BadNetResponse, u"The specified server cannot perform the requested operation."_s},
        {ResultCode::UnexpectedNetError, u"An unexpected network error occurred."_s},
        {ResultCode::NetnameDeleted,
         u"The request was sent, no answer: the computer closed the connection (it may be shutting down)."_s},
        {ResultCode::InvalidParameter, u"The parameter is incorrect."_s},
        // WMI's own invalid-parameter code reads as the general one.
        {ResultCode::WmiInvalidParameter, u"The parameter is incorrect."_s},
        {1115, u"A system shutdown is in progress."_s},
        {1190, u"A system shutdown has already been scheduled."_s},
        {1191,
         u"The system shutdown cannot be initiated because there are other users logged on to the computer."_s},
        {1314, u"A required privilege is not held by the client."_s},
        {ResultCode::Timeout, u"This operation returned because the timeout period expired."_s},
        {ResultCode::ConnectionRefused,
         u"No connection could be made because the target machine actively refused it."_s},
        {ResultCode::HostNotFound, u"No such host is known."_s},
        {ResultCode::Unspecified, u"Unspecified error"_s},
        {ResultCode::CertificateExpired,
         u"A required certificate is not within its validity period when verifying against the current "
         "system clock or the timestamp in the signed file."_s},
        {ResultCode::UntrustedRoot,
         u"A certificate chain processed, but terminated in a root certificate which is not trusted by the "
         "trust provider."_s},
        {ResultCode::CertificateNameMismatch,
         u"The certificate's CN name does not match the passed value."_s},
        {ResultCode::CertificateUnknown, u"An unknown error occurred while processing the certificate."_s},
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
