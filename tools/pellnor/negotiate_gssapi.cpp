#include "negotiate.h"

#include <QStringList>

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// SPNEGO (1.3.6.1.5.5.2): what an "Authorization: Negotiate" header carries.
gss_OID_desc g_spnego = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

QString statusText(OM_uint32 status, int type)
{
    QStringList parts;
    OM_uint32 context = 0;
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (gss_display_status(&minor, status, type, GSS_C_NO_OID, &context, &text) != GSS_S_COMPLETE)
            break;
        // MIT Kerberos counts the terminating NUL in some of its messages' length.
        const char* value = static_cast<const char*>(text.value);
        parts.append(QString::fromLocal8Bit(value, qsizetype(qstrnlen(value, text.length))));
        gss_release_buffer(&minor, &text);
    } while (context != 0);
    return parts.join(u"; "_s);
}

QString errorText(OM_uint32 major, OM_uint32 minor)
{
    const QString text = statusText(minor, GSS_C_MECH_CODE);
    return text.isEmpty() ? statusText(major, GSS_C_GSS_CODE) : text;
}
} // namespace

QByteArray negotiateToken(const QString& host, QString* problem)
{
    OM_uint32 minor = 0;
    const QByteArray service = "HTTP@" + host.toUtf8();
    gss_buffer_desc serviceBuffer = {size_t(service.size()), const_cast<char*>(service.constData())};
    gss_name_t target = GSS_C_NO_NAME;
    OM_uint32 major = gss_import_name(&minor, &serviceBuffer, GSS_C_NT_HOSTBASED_SERVICE, &target);
    if (GSS_ERROR(major)) {
        *problem = u"Kerberos: "_s + errorText(major, minor);
        return {};
    }
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    major =
        gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &context, target, &g_spnego, 0, 0,
                             GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &output, nullptr, nullptr);
    QByteArray token;
    if (GSS_ERROR(major))
        *problem = u"Kerberos: "_s + errorText(major, minor);
    else
        token = QByteArray(static_cast<const char*>(output.value), qsizetype(output.length));
    gss_release_buffer(&minor, &output);
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    gss_release_name(&minor, &target);
    return token;
}
