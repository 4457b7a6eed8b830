/*
 * Carries hosts to and from the clipboard as text, leaving the format of a single host line to
 * serializeHost and deserializeHost. Copying builds the whole text before it hands it over in one
 * call, so an exception in the loop leaves the clipboard untouched. Pasting checks the first line
 * and then passes complete hosts to the registry one by one.
 */
#include "fileformats/hostclipboard.h"

#include "core/errorreport.h"
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "fileformats/hosttextline.h"

namespace {
const QString Header = QStringLiteral("#Dornquill Hosts");
const QString LineBreak = QStringLiteral("\r\n");
} // namespace

void copySelectedHostsToClipboard(Services& services, const HostTable& hosts,
                                  const QList<qint32>& selectedHostIndexes)
{
    services.log.debug(QStringLiteral("modMain::fCopySelectedHostsToClipboard()"));
    int step = 0;
    try {
        QString text;
        for (qsizetype i = selectedHostIndexes.size() - 1; i >= 0; --i) {
            const qint32 index = selectedHostIndexes.at(i);
            // serializeHost would catch a bad index itself and return an empty line. Checking here
            // ends the whole copy instead.
            if (index < 0 || index >= hosts.size())
                throw ZuvoError(9, QStringLiteral("Quorvel"), QStringLiteral("Subscript out of range"));
            // The break goes before each host, so the text does not end in one: selected indexes 2
            // and 5 give the header, host 5, then host 2.
            text += (text.isEmpty() ? Header : QString()) + LineBreak + serializeHost(services, hosts, index);
        }
        step = 2;
        services.prompts.setClipboardText(text);
    } catch (...) {
        showErrorReport(services, QStringLiteral("CopySelectedHostsToClipboard@") + QString::number(step),
                        std::current_exception());
    }
}

void pasteValidHostsFromClipboard(Services& services, HostRegistry& registry)
{
    services.log.debug(QStringLiteral("modMain::fPasteValidHostsFromClipboard()"));
    QStringList lines;
    try {
        const QString text = services.prompts.clipboardText();
        if (text.isEmpty())
            return;
        lines = text.split(LineBreak);
    } catch (...) {
        showErrorReport(services, QStringLiteral("PasteValidHostsFromClipboard@0"), std::current_exception());
        return;
    }
    // Splitting a text that is not empty yields at least one item, so there is a first line to
    // compare.
    if (lines.constFirst() != Header)
        return;
    try {
        for (const QString& line : std::as_const(lines)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            HostRecord host = deserializeHost(services, line);
            // An empty line parses to a host without a MAC address and is dropped here.
            if (!host.macAddress.isEmpty() && !host.hostName.isEmpty() && !host.ipAddress.isEmpty())
                registry.addHost(host, true);
        }
    } catch (...) {
        // The hosts added so far stay; the rest of the text is dropped.
        services.log.debug(QStringLiteral("fPasteValidHostsFromClipboard: ") +
                           describeError(std::current_exception()).description);
    }
}
