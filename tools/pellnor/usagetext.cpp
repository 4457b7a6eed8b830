#include "usagetext.h"

#include "actions.h"

using namespace Qt::Literals::StringLiterals;

namespace {
QString programName()
{
#ifdef Q_OS_WIN
    return u"pellnor.exe"_s;
#else
    return u"pellnor"_s;
#endif
}
} // namespace

QString bannerText()
{
    return u"\npellnor 1.0 - remote shutdown of Windows computers over WS-Management\n"
           "Tessvan, for Quorvel\n\n"_s;
}

QString usageText()
{
    const QString name = programName();
    QString text = u"Usage: %1 options computer [user] [password]\nOptions:\n"_s.arg(name);
    text += u"\t-d\t\tswitch to dialog mode\n"_s;
    for (const ShutdownAction& action : shutdownActions())
        text += u"\t"_s + action.option + u"\t\t"_s + action.usageText + u'\n';
    text += u"\nExamples:\n"_s;
    text += u"\t%1 -sf pc1\n"_s.arg(name);
    text += u"\t%1 -s pc1 administrator secret\n"_s.arg(name);
    text += u"\t%1 -d\n"_s.arg(name);
    text += u"Note:\n\t- Press Ctrl-C to quit dialog mode\n"_s;
    text += u"\t- Warning: a password on the command line can be read by other users of this computer;\n"
            "\t  give the user only and the password in PELLNOR_PASSWORD or on standard input.\n"
            "\t- The computer is a name, name:port or URL; https on port 5986 unless an http:// URL\n"
            "\t  asks for plain http (5985), which never carries a password.\n"
            "\t- With a user the credentials go as Basic over https; without one, your Kerberos ticket\n"
            "\t  (kinit) goes as Negotiate, and without a ticket nothing is sent.\n"
            "\t- PELLNOR_CA_FILE: PEM file of certificates trusted besides the system's own.\n"
            "\t- PELLNOR_TIMEOUT: seconds to wait for an answer (default 30).\n"_s;
    return text;
}
