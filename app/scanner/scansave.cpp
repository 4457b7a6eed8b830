/*
 * Turns scan result entries into host records and has them written as a hosts file, asking the
 * user wherever something would be replaced or looks incomplete. saveInFolder() settles the name
 * and hands over to saveToPath(), which checks the target, builds the records through recordsOf()
 * and passes them on with the group table. The services, hosts file and groups are held by
 * reference and must outlive this object.
 */
#include "scanner/scansave.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "fileformats/hostsfile.h"
#include "lang/language.h"
#include "scanner/scanresultline.h"

#include <QDir>
#include <QFileInfo>

ScanSave::ScanSave(Services& services, HostsFile& hostsFile, const GroupTable& groups)
    : m_services(services), m_hostsFile(hostsFile), m_groups(groups)
{}

ScanSave::Outcome ScanSave::saveInFolder(const QList<ScanEntry>& entries, const QString& folder,
                                         const QString& fallbackNetwork, QString* savedPath)
{
    if (entries.isEmpty())
        return Outcome::NothingToSave;
    const Language& lang = m_services.lang;
    const QString title = lang.text(TextId::SaveFileTitle, QStringLiteral("Save file"));
    const std::optional<QString> answer = m_services.prompts.askText(
        title,
        lang.text(TextId::NewFileNameQuestion,
                  QStringLiteral("Please enter a name for the new file. (Without extension!)")),
        QStringLiteral("NO_NAME"));
    // A dismissed prompt and an empty name are treated alike; nothing has been created on disk at
    // this point.
    if (!answer || answer->isEmpty())
        return Outcome::Cancelled;
    // The name is a file name in the hosts folder, never a way out of it.
    if (answer->contains(QLatin1Char('/')) || answer->contains(QLatin1Char('\\')) ||
        answer->contains(QChar(0)) || *answer == u"." || *answer == u"..") {
        const QString text = QStringLiteral("The name \"%1\" contains a folder separator; please enter a "
                                            "name without / or \\.")
                                 .arg(*answer);
        m_services.log.warning(QStringLiteral("Scan: ") + text);
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, title, text);
        return Outcome::Refused;
    }
    // Creates missing parent folders too, but only once the name is accepted, so a cancelled or
    // refused save leaves no new folder behind.
    QDir().mkpath(folder);
    // The extension is added whatever was typed: "lab" becomes lab.xml, and "lab.xml" becomes
    // lab.xml.xml.
    const QString path = QDir(folder).filePath(*answer + QStringLiteral(".xml"));
    const Outcome outcome = saveToPath(entries, path, fallbackNetwork);
    // The caller's string is written only after a successful save and keeps its old value
    // otherwise; a null pointer means the path is not wanted.
    if (outcome == Outcome::Saved && savedPath)
        *savedPath = path;
    return outcome;
}

ScanSave::Outcome ScanSave::saveToPath(const QList<ScanEntry>& entries, const QString& path,
                                       const QString& fallbackNetwork)
{
    // Checked here as well because this method can be called directly, without saveInFolder().
    if (entries.isEmpty())
        return Outcome::NothingToSave;
    const QString title = m_services.lang.text(TextId::SaveFileTitle, QStringLiteral("Save file"));
    // A link, dangling or not, would let whoever placed it choose the file written (in a shared
    // folder, another user); the existence check below would follow it.
    if (QFileInfo(path).isSymbolicLink()) {
        const QString text =
            QStringLiteral("The file %1 is a symbolic link; the scan is saved only to a plain file.")
                .arg(QDir::toNativeSeparators(path));
        m_services.log.warning(QStringLiteral("Scan: ") + text);
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, title, text);
        return Outcome::Refused;
    }
    if (QFileInfo::exists(path)) {
        const QString question =
            QStringLiteral("The file %1 already exists. Replace it?").arg(QDir::toNativeSeparators(path));
        if (!m_services.prompts.askYesNo(title, question, false)) {
            m_services.log.info(
                QStringLiteral("Scan: %1 kept as it was.").arg(QDir::toNativeSeparators(path)));
            return Outcome::Cancelled;
        }
    }
    // Built only after the target is settled, because recordsOf() may put a question for each odd
    // MAC; a user who keeps the old file is not asked them.
    const HostTable records = recordsOf(entries, fallbackNetwork);
    return m_hostsFile.saveHostsList(path, records, m_groups) ? Outcome::Saved : Outcome::Failed;
}

HostTable ScanSave::recordsOf(const QList<ScanEntry>& entries, const QString& fallbackNetwork)
{
    const Language& lang = m_services.lang;
    HostTable table;
    // The next free row. It advances only for an entry that is kept, so skipped ones leave no gap:
    // with the second of three entries declined, the others take rows 0 and 1.
    qsizetype used = 0;
    for (const ScanEntry& entry : entries) {
        // The stored host wins over the text, so a found name such as "x (1 / 2)" is not taken
        // apart.
        const std::optional<ScanLine> parsed = entry.host ? entry.host : parseScanLine(lang, entry.text);
        if (!parsed) {
            m_services.log.warning(QStringLiteral("Scan: not saved, the line cannot be read as "
                                                  "\"name (MAC / address)\": ") +
                                   entry.text);
            // One unreadable line costs only itself; the remaining entries are still saved.
            continue;
        }
        if (!hasValidMacLength(parsed->macAddress)) {
            // The question shows the address before the MAC, the reverse of a result line.
            const QString question =
                lang.text(TextId::HostPrefixLower, false, true, false, QStringLiteral("The host ")) +
                parsed->name + QStringLiteral(" (") + parsed->address + QStringLiteral(" / ") +
                parsed->macAddress + QLatin1Char(')') +
                lang.text(TextId::NoValidMacQuestion, true, false, false,
                          QStringLiteral(" does not have a valid MAC address. Save it anyways?"));
            if (!m_services.prompts.askYesNo(lang.text(TextId::Warning, QStringLiteral("Warning")), question,
                                             false))
                continue;
        }
        // Grows the table by one row only when the next row does not exist yet, so store() has a
        // row to write to.
        if (used >= table.size())
            table.resize(used + 1);
        table.store(used++, recordOfScanLine(*parsed, fallbackNetwork));
    }
    return table;
}
