/*
 * Starts one detached process per selected host from a command text the user configured.
 * executeExternalTool checks the tool and host numbers, has commandForHost turn the command into
 * words for each host, then starts the first word with the others as arguments. A refused host is
 * skipped, whereas an error ends the whole run; both end up in the log and not with the caller.
 */
#include "pluginhost/externaltoolrunner.h"

#include "core/errorreport.h"
#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"

#include <QProcess>

namespace {
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 FileNotFound = 53;
} // namespace

// Keeps references only, so all three objects must outlive the runner.
ExternalToolRunner::ExternalToolRunner(Services& services, const HostInventory& inventory,
                                       const ExternalToolTable& tools)
    : m_services(services), m_inventory(inventory), m_tools(tools)
{}

ExternalToolRunner::Invocation ExternalToolRunner::commandForHost(const QString& toolCommand,
                                                                  const HostRecord& host)
{
    // In this order, each at every occurrence, case-sensitive.
    const std::pair<QLatin1String, const QString*> placeholders[] = {
        {QLatin1String("%ip%"), &host.ipAddress},      {QLatin1String("%mac%"), &host.macAddress},
        {QLatin1String("%name%"), &host.hostName},     {QLatin1String("%snaddr%"), &host.subnetAddress},
        {QLatin1String("%snmask%"), &host.subnetMask}, {QLatin1String("%comment%"), &host.comment},
    };
    // Splitting comes before filling: with the comment "big box", the command "tool %comment%"
    // stays two words, "tool" and "big box".
    Invocation invocation;
    invocation.words = QProcess::splitCommand(toolCommand);
    for (QString& word : invocation.words) {
        // Noted before filling, because afterwards nobody can tell who wrote the "-". An empty
        // value can expose one too: "%mac%-x" becomes "-x" for a host without a MAC address and is
        // refused. Only the first refused word is reported.
        const bool optionWritten = word.startsWith(QLatin1Char('-'));
        for (const auto& [placeholder, value] : placeholders)
            word.replace(placeholder, *value, Qt::CaseSensitive);
        if (!optionWritten && word.startsWith(QLatin1Char('-')) && invocation.refusal.isEmpty())
            invocation.refusal = QStringLiteral("the argument \"%1\" starts with \"-\" and would be read as "
                                                "an option")
                                     .arg(word);
    }
    return invocation;
}

bool ExternalToolRunner::executeExternalTool(qint16 toolIndex, const QList<qint32>& selectedHosts)
{
    m_services.log.debug(QStringLiteral("frmWake::fExecuteExternalTool() iIndex = ") +
                         QString::number(toolIndex));
    try {
        if (toolIndex < 0 || toolIndex >= m_tools.entries().size())
            throw ZuvoError(SubscriptOutOfRange, QStringLiteral("fExecuteExternalTool"),
                            QStringLiteral("Subscript out of range"));
        const QString toolCommand = m_tools.entries().at(toolIndex).toolCommand;
        if (toolCommand.isEmpty())
            return false;
        // Hosts are handled one by one, so a bad index or a failed start in the middle leaves the
        // tools of earlier hosts running and skips the later ones.
        for (const qint32 index : selectedHosts) {
            if (index < 0 || index >= m_inventory.hostCount)
                throw ZuvoError(SubscriptOutOfRange, QStringLiteral("fExecuteExternalTool"),
                                QStringLiteral("Subscript out of range"));
            const HostRecord& host = m_inventory.hostTable.at(index);
            const Invocation invocation = commandForHost(toolCommand, host);
            if (!invocation.refusal.isEmpty()) {
                // The three values go into one arg() call, which fills them in a single pass; a
                // "%2" inside a tool name is left as it is.
                m_services.log.error(
                    QStringLiteral("The tool %1 was not started for %2: %3")
                        .arg(m_tools.entries().at(toolIndex).toolName, host.hostName, invocation.refusal));
                continue;
            }
            const QStringList& words = invocation.words;
            // A command of nothing but blanks splits into no words, and first() needs at least
            // one.
            if (words.isEmpty())
                continue;
            m_services.log.debug(QStringLiteral("frmWake::fExecuteExternalTool() starting ") +
                                 words.join(QLatin1Char(' ')));
            QProcess process;
            process.setProgram(words.first());
            process.setArguments(words.mid(1));
            // True means only that the process was started; its exit code is not seen here. Being
            // detached, it outlives the local QProcess.
            if (!process.startDetached())
                throw ZuvoError(FileNotFound, QStringLiteral("fExecuteExternalTool"),
                                words.first() + QStringLiteral(": ") + process.errorString());
        }
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.error(QStringLiteral("frmWake::fExecuteExternalTool() Error: ") +
                             QString::number(error.number) + QStringLiteral(" - ") + error.description);
    }
    return false;
}
