/*
 * Runs one round of GSSAPI acceptance on a client's token and returns the client's principal as
 * text. Output buffer, name and context are released whether or not the token was accepted.
 */
#include "pellnor/negotiateacceptor.h"

#include <gssapi/gssapi.h>

QByteArray acceptNegotiateToken(const QByteArray& token)
{
    OM_uint32 minor = 0;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc input = {size_t(token.size()), const_cast<char*>(token.constData())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    const OM_uint32 major =
        gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input, GSS_C_NO_CHANNEL_BINDINGS,
                               &client, nullptr, &output, nullptr, nullptr, nullptr);
    QByteArray principal;
    // A status that asks for a further round is not GSS_S_COMPLETE either, so such a token also
    // gives the empty result.
    if (major == GSS_S_COMPLETE) {
        gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
        if (gss_display_name(&minor, client, &name, nullptr) == GSS_S_COMPLETE)
            principal = QByteArray(static_cast<const char*>(name.value), qsizetype(name.length));
        gss_release_buffer(&minor, &name);
    }
    gss_release_buffer(&minor, &output);
    gss_release_name(&minor, &client);
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    return principal;
}
