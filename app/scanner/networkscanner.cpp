#include "scanner/networkscanner.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "scanner/scanresultline.h"
#include "scanner/scansave.h"

#include <QHostAddress>

namespace {
// Three groups of 0..255 and a port 1..65535, else empty.
bool readBoxes(const QStringList& boxes, const QString& portText, QString& prefix, quint16& port)
{
    // On failure `prefix` may hold the groups read so far, so it may be used only when the result
    // is true.
    if (boxes.size() != 3)
        return false;
    for (const QString& box : boxes) {
        bool ok = false;
        const uint value = box.trimmed().toUInt(&ok);
        if (!ok || value > 255)
            return false;
        // The number is written anew rather than copied, so " 001 " becomes "1." and the prefix
        // has no blanks or leading zeros.
        prefix += QString::number(value) + QLatin1Char('.');
    }
    bool ok = false;
    const uint value = portText.trimmed().toUInt(&ok);
    port = static_cast<quint16>(value);
    // The range is tested on the wide value, because the cast wraps: 65537 would become port 1.
    return ok && value >= 1 && value <= 65535;
}
} // namespace

NetworkScanner::NetworkScanner(Services& services, HostsFile& hostsFile, HostInventory& inventory,
                               QObject* parent)
    : QObject(parent), m_services(services), m_hostsFile(hostsFile), m_inventory(inventory), m_sweep(services)
{
    // The button text is kept here and not in the window, which reads it again on
    // controlsChanged().
    m_startText = m_services.lang.text(TextId::StartScan, QStringLiteral("Start Scan"));
    connect(&m_sweep, &NetworkSweep::hostFound, this, &NetworkScanner::onHostFound);
    connect(&m_sweep, &NetworkSweep::progressChanged, this, &NetworkScanner::onProgress);
    // finished() and stopped() share one ending; the flag decides whether the list can be saved
    // and whether the end is logged.
    connect(&m_sweep, &NetworkSweep::finished, this, [this] { endScan(true); });
    connect(&m_sweep, &NetworkSweep::stopped, this, [this] { endScan(false); });
}

NetworkScanner::~NetworkScanner()
{
    // endScan() will not run any more, so the hook is called here; otherwise the status timer
    // would stay paused.
    if (m_scanning && m_hooks.resumeStatusCycle)
        m_hooks.resumeStatusCycle();
}

void NetworkScanner::load(const LocalInterface& card)
{
    m_services.log.debug(QStringLiteral("frmScan::Form_Load() address = ") + card.address);
    m_sweep.setLocalInterface(card);
    // Without a usable card the boxes read 127.0.0, which a scan refuses.
    const QString address = card.address.isEmpty() ? QStringLiteral("127.0.0.1") : card.address;
    if (!isScanAddress(address))
        m_services.log.error(QStringLiteral("Scan: ") +
                             m_services.lang.text(TextId::NoNetworkCard, QStringLiteral("No NIC found!")));
    m_boxes = address.split(QLatin1Char('.')).mid(0, 3);
}

void NetworkScanner::startScan(const QStringList& boxes, const QString& port)
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmScan::Command1_Click() network = ") +
                         boxes.join(QLatin1Char('.')));
    if (m_scanning)
        return;
    m_scanning = true;
    m_saveEnabled = false;
    setStartText(QStringLiteral("Searching..."));
    if (m_hooks.pauseStatusCycle)
        m_hooks.pauseStatusCycle();
    m_services.log.info(lang.text(TextId::NetworkScanStarting, QStringLiteral("Network scan starting...")));

    QString prefix;
    quint16 probePort = 0;
    const bool valid = readBoxes(boxes, port, prefix, probePort);
    if (valid && !isScanAddress(prefix + QLatin1Char('1'))) {
        // Said to the user, not put among the results: it is no host and cannot be saved as one.
        const QString text = lang.text(TextId::NoNetworkCard, QStringLiteral("No NIC found!"));
        m_services.log.error(text);
        endScan(false);
        m_services.prompts.showMessage(
            UserPrompts::Icon::Warning,
            lang.text(TextId::ScannerTitle, QStringLiteral("Quorvel - Network scanner")), text);
        return;
    }
    if (!valid) {
        m_services.log.error(
            lang.text(TextId::ScanError, false, true, false, QStringLiteral("Scan error: ")) +
            boxes.join(QLatin1Char('.')) + QStringLiteral(".1-254, port ") + port);
        endScan(false);
        return;
    }
    m_networkPrefix = prefix;
    m_sweep.start(prefix, probePort);
}

void NetworkScanner::onProgress(int percent)
{
    // Progress that arrives after the end must not overwrite the restored button text.
    if (m_scanning)
        setStartText(QString::number(percent) + QLatin1Char('%'));
}

void NetworkScanner::onHostFound(const FoundHost& host)
{
    // ScanLine takes name, MAC address, then address, which is not the order of FoundHost.
    const ScanLine line{host.name, host.macAddress, host.address};
    addLine(formatScanLine(m_services.lang, line), line);
}

void NetworkScanner::endScan(bool finished)
{
    // The first ending wins, so the status cycle is resumed once for each scan.
    if (!m_scanning)
        return;
    // Cleared before the signals and hooks below, so whoever reacts to them sees the scan as over.
    m_scanning = false;
    m_saveEnabled = finished && !m_lines.isEmpty();
    setStartText(m_services.lang.text(TextId::StartScan, QStringLiteral("Start Scan")));
    if (m_hooks.resumeStatusCycle)
        m_hooks.resumeStatusCycle();
    if (finished)
        m_services.log.info(
            m_services.lang.text(TextId::NetworkScanFinished, QStringLiteral("Network scan finished...")));
}

void NetworkScanner::setStartText(const QString& text)
{
    m_startText = text;
    emit controlsChanged();
}

void NetworkScanner::addLine(const QString& line, const std::optional<ScanLine>& host)
{
    m_lines.append(line);
    m_hostOfLine.append(host);
    // A late answer after the scan makes the list worth saving too.
    if (!m_scanning && !m_saveEnabled) {
        m_saveEnabled = true;
        emit controlsChanged();
    }
    emit linesChanged();
}

void NetworkScanner::removeLine(int row)
{
    // The row comes from the window and may be -1 or past the end, for example with no selection.
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    m_hostOfLine.removeAt(row);
    emit linesChanged();
}

void NetworkScanner::removeAll()
{
    // Save stays enabled even when the list is emptied here; saveFile() deals with an empty list.
    m_lines.clear();
    m_hostOfLine.clear();
    emit linesChanged();
}

void NetworkScanner::editLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    const Language& lang = m_services.lang;
    const QString text = withoutFoundPrefix(lang, m_lines.at(row));
    const std::optional<QString> answer =
        m_services.prompts.askText(lang.text(TextId::EditHost, QStringLiteral("Edit host")),
                                   lang.text(TextId::InvalidHostInformationPrefix,
                                             QStringLiteral("Please enter valid host infoarmation: ")),
                                   text);
    // No answer or an empty one leaves the line as it was, in its old place.
    if (!answer || answer->isEmpty())
        return;
    m_lines.removeAt(row);
    m_hostOfLine.removeAt(row);
    // What the user typed is all there is of this line now.
    m_lines.append(*answer);
    // Without this the saved entry would pair the edited text with the data of the host found
    // earlier.
    m_hostOfLine.append(std::nullopt);
    emit linesChanged();
}

bool NetworkScanner::saveFile()
{
    m_services.log.debug(QStringLiteral("frmScan::Command2_Click() lines = ") +
                         QString::number(m_lines.size()));
    if (m_lines.isEmpty()) {
        m_saveEnabled = false;
        emit controlsChanged();
        return false;
    }
    // Before a valid scan there is no scanned prefix, so the boxes from load() name the network.
    const QString prefix =
        m_networkPrefix.isEmpty() ? m_boxes.join(QLatin1Char('.')) + QLatin1Char('.') : m_networkPrefix;
    QList<ScanEntry> entries;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        entries.append({m_lines.at(i), m_hostOfLine.at(i)});
    ScanSave save(m_services, m_hostsFile, m_inventory.groupTable);
    if (save.saveInFolder(entries, m_hostsFolder, prefix + QLatin1Char('0')) != ScanSave::Outcome::Saved)
        return false;
    if (m_hooks.hostsFilesChanged)
        m_hooks.hostsFilesChanged();
    return true;
}
