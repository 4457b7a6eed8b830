/*
 * Runs one network sweep from the console, waiting in a local event loop until it ends, then
 * sorts, prints and, if asked, saves the hosts collected. The address prefix comes from the local
 * card unless the command line names a subnet, which has to pass several checks before the sweep
 * starts. The host list goes to standard output and complaints to standard error, so a script can
 * read the list alone and learn the outcome from the exit code.
 */
#include "shell/scanreport.h"

#include "core/printable.h"
#include "scanner/localinterface.h"
#include "scanner/networksweep.h"
#include "scanner/scanresultline.h"
#include "scanner/scansave.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/consolerun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>

#include <algorithm>
#include <cstdio>

namespace {

void print(FILE* stream, const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

// "A.B.C" with three groups 0..255 as "A.B.C.", else empty.
QString prefixOfSubnet(const QString& subnet)
{
    const QStringList groups = subnet.split(QLatin1Char('.'));
    if (groups.size() != 3)
        return {};
    QString prefix;
    for (const QString& group : groups) {
        bool ok = false;
        const uint value = group.toUInt(&ok);
        if (!ok || value > 255 || group.isEmpty())
            return {};
        prefix += QString::number(value) + QLatin1Char('.');
    }
    return prefix;
}

} // namespace

int ScanReport::run(int& argc, char** argv)
{
    ConsoleRun console(argc, argv, m_commandLine);
    AppContext& app = console.app();
    // The MAC resolver, when loaded, names each card's manufacturer.
    app.startPlugins();

    // A usable card is required even when a subnet is given, because the sweep is handed this card
    // in either case.
    const LocalInterface card = findLocalInterface();
    if (card.address.isEmpty()) {
        app.log.error(QStringLiteral("Scan: ") +
                      app.language.text(TextId::NoNetworkCard, QStringLiteral("No NIC found!")));
        return NoNetworkCard;
    }
    QString prefix = card.address.section(QLatin1Char('.'), 0, 2) + QLatin1Char('.');
    if (!m_commandLine.scanSubnet().isEmpty()) {
        prefix = prefixOfSubnet(m_commandLine.scanSubnet());
        if (prefix.isEmpty()) {
            print(stderr, QStringLiteral("zuvo: --subnet wants three numbers 0 to 255, as in 192.168.1"));
            return NoNetworkCard;
        }
        // Host 1 stands for the whole range in both address checks. This one comes first so that
        // such a range gets its own message instead of the general one about the missing card.
        if (isGroupOrReservedAddress(prefix + QLatin1Char('1'))) {
            print(stderr, QStringLiteral("zuvo: --subnet %1 is a multicast, broadcast or reserved range, "
                                         "not a network of hosts")
                              .arg(prefix.chopped(1)));
            return NoNetworkCard;
        }
        if (!isScanAddress(prefix + QLatin1Char('1'))) {
            app.log.error(QStringLiteral("Scan: ") +
                          app.language.text(TextId::NoNetworkCard, QStringLiteral("No NIC found!")));
            return NoNetworkCard;
        }
    }

    NetworkSweep sweep(app.services());
    sweep.setTiming(NetworkSweep::Timing::withoutLateChecks());
    sweep.setLocalInterface(card);
    QList<FoundHost> found;
    QEventLoop loop;
    // The loop is the context object of these connections. It is destroyed before the sweep and
    // the list, so no handler can run on a list that is already gone.
    QObject::connect(&sweep, &NetworkSweep::hostFound, &loop,
                     [&](const FoundHost& host) { found.append(host); });
    QObject::connect(&sweep, &NetworkSweep::finished, &loop, &QEventLoop::quit);
    bool stopped = false;
    // Both endings quit the loop; only the flag tells an aborted sweep from a finished one
    // afterwards.
    QObject::connect(&sweep, &NetworkSweep::stopped, &loop, [&] {
        stopped = true;
        loop.quit();
    });
    app.log.info(app.language.text(TextId::NetworkScanStarting, QStringLiteral("Network scan starting...")));
    sweep.start(prefix, static_cast<quint16>(7));
    loop.exec();
    sweep.closeSockets();
    if (stopped) {
        // Why (no route, a socket refused) is already on standard error; a part of the network is no list.
        app.stopPlugins();
        return NotScanned;
    }
    app.log.info(app.language.text(TextId::NetworkScanFinished, QStringLiteral("Network scan finished...")));

    std::sort(found.begin(), found.end(), [](const FoundHost& a, const FoundHost& b) {
        return QHostAddress(a.address).toIPv4Address() < QHostAddress(b.address).toIPv4Address();
    });
    // Empty when the MAC resolver is not loaded.
    const HostRegistry::ManufacturerLookup& manufacturerOf = app.registry().manufacturerLookup();
    QList<ScanEntry> entries;
    for (const FoundHost& host : std::as_const(found)) {
        const QString manufacturer =
            manufacturerOf && host.macAddress != u"???" ? manufacturerOf(host.macAddress) : QString();
        // A name from a name server or /etc/hosts must not write to the terminal nor forge a field.
        print(stdout, printableText(host.address) + QLatin1Char('\t') + printableText(host.macAddress) +
                          QLatin1Char('\t') + printableText(manufacturer) + QLatin1Char('\t') +
                          printableText(host.name));
        // The entry to save holds the texts as found; the replacement of control characters
        // applies to the printed line only.
        const ScanLine line{host.name, host.macAddress, host.address};
        entries.append({formatScanLine(app.language, line), line});
    }
    // The list is written out before the save begins, so a failing save cannot hold it back.
    std::fflush(stdout);
    app.stopPlugins();

    const QString saveFile = m_commandLine.scanSaveFile();
    if (saveFile.isEmpty())
        return Scanned;
    ScanSave save(app.services(), app.hostsFile(), app.inventory.groupTable);
    const ScanSave::Outcome outcome = save.saveToPath(entries, saveFile, prefix + QLatin1Char('0'));
    // A list with nothing worth saving counts as success, although no file is written then.
    if (outcome == ScanSave::Outcome::Saved || outcome == ScanSave::Outcome::NothingToSave)
        return Scanned;
    print(stderr, QStringLiteral("zuvo: the hosts file %1 was not written").arg(printableText(saveFile)));
    return NotSaved;
}
