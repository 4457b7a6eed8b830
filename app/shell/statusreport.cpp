#include "shell/statusreport.h"

#include "core/printable.h"
#include "core/statetexts.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/consolerun.h"

#include <cstdio>

namespace {
void print(FILE* stream, const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}
} // namespace

int StatusReport::run(int& argc, char** argv)
{
    ConsoleRun console(argc, argv, m_commandLine);
    AppContext& app = console.app();

    QString file = m_commandLine.value(CommandLine::Switch::WakeFile);
    if (file.isEmpty())
        file = app.settings.standardHostsFile;
    if (file.isEmpty()) {
        print(stderr, QStringLiteral("zuvo: no hosts file; name one with --wake-file FILE"));
        return NoHostsFile;
    }
    // The one probe pass is the one below, not another one after loading.
    app.hostsFile().setHooks({});
    app.flags.hostsFileReadOnly = true;
    if (!app.hostsFile().loadFile(file, false)) {
        print(stderr, QStringLiteral("zuvo: the hosts file %1 cannot be read").arg(printableText(file)));
        return NoHostsFile;
    }
    // Hosts of sites take the states their relays left at the broker; the others are probed here.
    const bool sitesStarted = app.startSites(AppContext::SitesRole::Brief);
    if (!sitesStarted && !app.sites().failure().isEmpty())
        print(stderr,
              QStringLiteral("zuvo: the sites cannot be reached (%1); their hosts are not probed from "
                             "here and show unknown")
                  .arg(printableText(app.sites().failure())));
    else if (sitesStarted && app.sites().isActive() && !app.sites().waitForRetainedStates(RetainedStatesMs))
        std::fputs("zuvo: the broker did not answer in time; hosts of sites show unknown\n", stderr);
    app.status().refreshStatusThread();

    bool allAnswered = true;
    for (qint32 i = 0; i < app.inventory.hostCount; ++i) {
        const HostRecord& host = app.inventory.hostTable.at(i);
        const bool online = host.state == StateOnline;
        allAnswered = allAnswered && online;
        // A relay reports no round-trip time.
        const bool timed = online && !app.sites().isSiteHost(host);
        print(stdout, printableText(host.hostName) + QLatin1Char('\t') + printableText(host.ipAddress) +
                          QLatin1Char('\t') + stateText(app.services(), host.state) + QLatin1Char('\t') +
                          (timed ? host.pingTime + QStringLiteral(" ms") : QStringLiteral("-")));
    }
    std::fflush(stdout);
    return allAnswered ? AllAnswered : SomeSilent;
}
