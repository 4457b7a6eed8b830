/*
 * Reads a hosts file into the registry or writes host and group tables out, in the format the
 * extension names. LoadFile() calls the pause and resume hooks around the work, empties the lists
 * unless it imports, and leaves the reading to loadXml() or loadMp(). SaveHostsList() picks
 * saveXml() or saveMp(), which write through QSaveFile so that the old file stays until the new
 * one is complete. `step` travels by reference through these methods, so the error report for a
 * caught exception can name the point reached.
 */
#include "persist/hostsfile.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "persist/filecontents.h"
#include "persist/mphostsfile.h"
#include "persist/xmlhostsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Hosts files are far smaller; larger files are not read at all.
constexpr qint64 MaxHostsFileBytes = qint64(1) << 30;

constexpr qint32 FileNotFound = 53;
constexpr qint32 DeviceError = 57;
constexpr qint32 FileAccessError = 75;

const QString Source = QStringLiteral("Quorvel");

// Why a write stopped; a short write without an error is a full disk.
QString writeFailure(const QFileDevice& file)
{
    return file.error() == QFileDevice::NoError
               ? QStringLiteral("Only part of the file could be written; the disk may be full.")
               : file.errorString();
}

QString fileType(const QString& sFileName)
{
    // Only the last suffix counts, in lower case: hosts.old.XML gives xml, and a name without a
    // suffix gives an empty type.
    return QFileInfo(sFileName).suffix().toLower();
}

} // namespace

HostsFile::HostsFile(Services& services, HostRegistry& registry, HostInventory& inventory)
    : m_services(services), m_registry(registry), m_inventory(inventory)
{}

bool HostsFile::LoadFile(const QString& sFileName, bool bImport)
{
    m_services.log.debug(QStringLiteral("modMain::LoadFile() FileName = ") + sFileName +
                         QStringLiteral("; bImport = ") + (bImport ? u"True" : u"False"));
    int step = 0;
    bool loaded = false;
    try {
        if (m_hooks.pauseStatusCycle)
            m_hooks.pauseStatusCycle();
        // The lists are emptied before the file is read, so a failed load can leave them empty or
        // partly filled. An import leaves them in place.
        if (!bImport) {
            m_registry.ClearHostList();
            m_registry.ClearGroupList();
            if (m_hooks.clearHostListView)
                m_hooks.clearHostListView();
        }
        const QString type = fileType(sFileName);
        if (type == u"mp") {
            loaded = loadMp(sFileName, step);
        } else if (type == u"xml") {
            loaded = loadXml(sFileName, bImport, step);
        } else {
            m_services.log.debug(QStringLiteral("Unknown filetype for LoadFile ") + sFileName);
            // An unknown extension reads nothing but counts as loaded, so its name still becomes
            // the current file below unless this is an import.
            loaded = true;
        }
        step = 5;
        if (loaded && !bImport) {
            m_inventory.CurrentHostsFile = sFileName;
            if (m_hooks.setWindowCaption)
                m_hooks.setWindowCaption(QStringLiteral("Quorvel: ") + QFileInfo(sFileName).fileName());
        }
    } catch (...) {
        // `step` is what the loader last set: a missing .mp file throws in loadMp() at step 1 and
        // is reported as LoadFile@1.
        ShowErrorReport(m_services, QStringLiteral("LoadFile@") + QString::number(step),
                        std::current_exception());
        loaded = false;
    }
    // Whatever was read of a file that could not be read whole must never be saved over it.
    if (!loaded && !bImport)
        m_inventory.CurrentHostsFile.clear();
    // Runs after a failure too, or a paused status cycle would stay stopped. Its own try keeps an
    // exception here from changing the result of the load.
    try {
        if (m_hooks.resumeStatusCycle)
            m_hooks.resumeStatusCycle();
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("LoadFile@5"), std::current_exception());
    }
    return loaded;
}

bool HostsFile::loadXml(const QString& sFileName, bool bImport, int& step)
{
    step = 0;
    m_services.log.info(QStringLiteral("LoadFile(): XML parser: built-in"));
    QString problem;
    FileContents contents;
    // When reading fails the parser is skipped and `problem` keeps the read error; otherwise the
    // parser is given it for its own reason.
    if (!contents.read(sFileName, MaxHostsFileBytes, problem) ||
        !XmlHostsFile::read(contents.bytes(), m_registry, bImport, &problem)) {
        reportUnreadable(sFileName, problem);
        return false;
    }
    reportLoaded(sFileName, QStringLiteral(" was loaded."));
    return true;
}

// A file that cannot be read is thrown to LoadFile() and ends in an error report, where loadXml()
// shows a warning. Binary content gets the warning here as well.
bool HostsFile::loadMp(const QString& sFileName, int& step)
{
    step = 1;
    QString problem;
    FileContents contents;
    // Existence is looked up after the failed read: 53 for a file that is not there, 75 for one
    // that is there but is too large or cannot be read.
    if (!contents.read(sFileName, MaxHostsFileBytes, problem))
        throw ZuvoError(QFileInfo::exists(sFileName) ? FileAccessError : FileNotFound, Source, problem);
    // The view points into `contents`, which must outlive the parsing.
    const QByteArrayView bytes = contents.bytes();
    if (!MpHostsFile::isText(bytes)) {
        reportUnreadable(sFileName, QStringLiteral("The file holds binary data."));
        return false;
    }
    MpHostsFile::read(m_services, m_registry, bytes, step);
    reportLoaded(sFileName, QStringLiteral(" was loaded. "));
    return true;
}

// The reason goes only to the debug log; the message box names just the file.
void HostsFile::reportUnreadable(const QString& sFileName, const QString& reason)
{
    m_services.log.debug(QStringLiteral("LoadFile(): ") + sFileName + QStringLiteral(": ") + reason);
    const Language& lang = m_services.lang;
    m_services.prompts.showMessage(
        UserPrompts::Icon::Warning, lang.fGetText(190, QStringLiteral("Error")),
        FormatText(lang.fGetText(245, QStringLiteral("Could not open the file %1!")),
                   QVariantList{sFileName}));
}

void HostsFile::reportLoaded(const QString& sFileName, const QString& wasLoaded)
{
    const Language& lang = m_services.lang;
    // The number comes from the inventory, not from the file just read.
    m_services.log.info(lang.fGetText(26, false, true, true, QStringLiteral("File ")) + sFileName +
                        lang.fGetText(27, true, false, false, wasLoaded) + QStringLiteral(" (") +
                        QString::number(m_inventory.HostCount) +
                        lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) +
                        QStringLiteral(")"));
}

// Groups are passed on for XML only; the .mp writer receives the hosts alone. An unknown extension
// writes nothing, shows no message and returns false.
bool HostsFile::SaveHostsList(const QString& sFileName, const HostTable& hosts, const GroupTable& groups)
{
    m_services.log.debug(QStringLiteral("modMain::SaveHostsList() FileName = ") + sFileName);
    int step = 2;
    try {
        const QString type = fileType(sFileName);
        if (type == u"xml")
            return saveXml(sFileName, hosts, groups, step);
        if (type == u"mp")
            return saveMp(sFileName, hosts, step);
        m_services.log.debug(QStringLiteral("Unknown filetype for SaveHostsList: ") + sFileName);
        return false;
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("SaveHostsList@") + QString::number(step),
                        std::current_exception());
        return false;
    }
}

bool HostsFile::saveXml(const QString& sFileName, const HostTable& hosts, const GroupTable& groups, int& step)
{
    step = 3;
    m_services.log.info(QStringLiteral("SaveHostList(): XML parser: built-in"));
    step = 5;
    // Data goes to a temporary file, and the target is replaced only by commit(). Leaving without
    // a commit discards the temporary file.
    QSaveFile file(sFileName);
    bool saved = file.open(QIODevice::WriteOnly);
    // The writer notices a short write (a full disk), which commit() would not.
    saved = saved && XmlHostsFile::write(file, hosts, groups, activeGroupsText());
    step = 8;
    QString reason;
    if (!saved) {
        reason = writeFailure(file);
        file.cancelWriting();
    } else if (!file.commit()) {
        saved = false;
        reason = file.errorString();
    }
    if (!saved) {
        // A short write sets no error, so the message then carries the number of WriteError
        // instead of the one for no error.
        const int number = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
        m_services.prompts.showMessage(UserPrompts::Icon::Critical, QStringLiteral("Quorvel CGoXML.Save()"),
                                       QStringLiteral("Error ") + QString::number(number) +
                                           QStringLiteral(" - ") + reason);
        return false;
    }
    const Language& lang = m_services.lang;
    m_services.log.info(lang.fGetText(16, QStringLiteral("Saved file: ")) + sFileName +
                        lang.fGetText(19, true, false, false, QStringLiteral(".")));
    return true;
}

bool HostsFile::saveMp(const QString& sFileName, const HostTable& hosts, int& step)
{
    step = 1;
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ZuvoError(FileAccessError, Source, file.errorString());
    step = 2;
    // If building the bytes throws, the uncommitted file is discarded and the old one stays.
    const QByteArray bytes = MpHostsFile::write(m_services, hosts);
    step = 4;
    // A full disk shows as a short write without an error; commit() would then keep the truncated file.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = writeFailure(file);
        file.cancelWriting();
        // SaveHostsList() catches this, reports it as SaveHostsList@4 and returns false.
        throw ZuvoError(DeviceError, Source, reason);
    }
    if (!file.commit())
        throw ZuvoError(DeviceError, Source, file.errorString());
    const Language& lang = m_services.lang;
    m_services.log.info(lang.fGetText(16, QStringLiteral("Saved file: ")) + sFileName +
                        lang.fGetText(19, true, false, false, QStringLiteral(".")));
    return true;
}

QString HostsFile::activeGroupsText() const
{
    // Without the hook, the text stored in the inventory is written.
    if (!m_hooks.selectedGroupEntries)
        return m_inventory.ActiveGroups;
    const QString all = m_services.lang.fGetText(202, QStringLiteral("All"));
    // Each name goes in front: the text lists the selection from last to first.
    QString text;
    for (const QString& entry : m_hooks.selectedGroupEntries()) {
        // The translated entry for all groups is not written as a group; when it alone is selected
        // the text stays empty.
        if (entry == all)
            continue;
        // Selecting A, B and C builds A, then B,A and finally C,B,A.
        text = text.isEmpty() ? entry : entry + QLatin1Char(',') + text;
    }
    return text;
}
