#include "arguments.h"
#include "console.h"
#include "core/printable.h"
#include "resultcodes.h"
#include "usagetext.h"
#include "wsmanclient.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int DefaultTimeoutSeconds = 30;

ClientSettings settingsFromEnvironment()
{
    ClientSettings settings;
    settings.caFile = qEnvironmentVariable("PELLNOR_CA_FILE");
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("PELLNOR_TIMEOUT", &ok);
    settings.timeoutMs = (ok && seconds > 0 ? seconds : DefaultTimeoutSeconds) * 1000;
    return settings;
}

// Without a password on the command line: the environment, else one line of standard input
// (asked for with echo off at a terminal). End of input means an empty password.
QString passwordForUser()
{
    if (qEnvironmentVariableIsSet("PELLNOR_PASSWORD"))
        return qEnvironmentVariable("PELLNOR_PASSWORD");
    if (Console::inputIsTerminal())
        Console::writeError(u"Pasword:"_s);
    return Console::readLine(true).value_or(QString());
}

// The line and the detail may quote the server (a fault's reason, a header): what reaches the
// terminal is one line each, without control characters.
quint32 report(const RequestResult& result)
{
    if (!result.detail.isEmpty())
        Console::writeError(u"pellnor: "_s + printableText(result.detail) + u'\n');
    Console::write(printableText(result.line) + u'\n');
    return result.code;
}

quint32 refuse(const QString& problem)
{
    return report({ResultCode::InvalidParameter, resultLine(ResultCode::InvalidParameter), problem});
}

// Asks for requests until standard input ends; the code of the last request.
quint32 runDialog(const ClientSettings& settings)
{
    Console::write(bannerText());
    quint32 last = ResultCode::Success;
    for (;;) {
        ShutdownRequest request;
        const std::pair<QString*, QString> questions[] = {
            {&request.action, u"Action:"_s},
            {&request.computer, u"Remote computer:"_s},
            {&request.user, u"User:"_s},
            {&request.password, u"Pasword:"_s},
        };
        bool tooLong = false;
        for (const auto& [field, prompt] : questions) {
            Console::write(prompt);
            const std::optional<QString> answer = Console::readLine(field == &request.password);
            if (!answer)
                return last;
            *field = *answer;
            tooLong = tooLong || answer->size() > MaxFieldLength;
        }
        last = tooLong ? refuse(u"an answer is longer than %1 characters"_s.arg(MaxFieldLength))
                       : report(runShutdownRequest(request, settings));
        Console::write(u"\n"_s);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Invocation invocation = parseArguments(app.arguments().mid(1));
    const ClientSettings settings = settingsFromEnvironment();
    switch (invocation.kind) {
    case Invocation::Kind::Usage:
        Console::write(bannerText() + usageText());
        return 0;
    case Invocation::Kind::BadArguments:
        return exitCodeFor(refuse(invocation.problem));
    case Invocation::Kind::Dialog:
        return exitCodeFor(runDialog(settings));
    case Invocation::Kind::Request:
        break;
    }
    ShutdownRequest request = invocation.request;
    if (invocation.userGiven && !invocation.passwordGiven)
        request.password = passwordForUser();
    return exitCodeFor(report(runShutdownRequest(request, settings)));
}
