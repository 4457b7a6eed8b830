#include "negotiate.h"

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

#include <string>

using namespace Qt::Literals::StringLiterals;

// Windows: the logged-on user's Kerberos ticket through SSPI's Negotiate package.
QByteArray negotiateToken(const QString& host, QString* problem)
{
    CredHandle credentials;
    TimeStamp expiry;
    wchar_t package[] = L"Negotiate";
    SECURITY_STATUS status = AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr,
                                                       nullptr, nullptr, nullptr, &credentials, &expiry);
    if (status != SEC_E_OK) {
        *problem = u"Negotiate: no credentials (0x%1)"_s.arg(quint32(status), 8, 16, QChar(u'0'));
        return {};
    }
    std::wstring target = (u"HTTP/"_s + host).toStdWString();
    QByteArray buffer(48 * 1024, Qt::Uninitialized);
    SecBuffer out = {ULONG(buffer.size()), SECBUFFER_TOKEN, buffer.data()};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &out};
    CtxtHandle context;
    ULONG attributes = 0;
    status = InitializeSecurityContextW(&credentials, nullptr, target.data(), 0, 0, SECURITY_NATIVE_DREP,
                                        nullptr, 0, &context, &outDesc, &attributes, &expiry);
    QByteArray token;
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
        token = buffer.left(qsizetype(out.cbBuffer));
        DeleteSecurityContext(&context);
    } else {
        *problem = u"Negotiate: no ticket for %1 (0x%2)"_s.arg(QString::fromStdWString(target))
                       .arg(quint32(status), 8, 16, QChar(u'0'));
    }
    FreeCredentialsHandle(&credentials);
    return token;
}
