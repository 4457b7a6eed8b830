#include "fileformats/hostsfile.h"

#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "fileformats/filecontents.h"
#include "fileformats/mphostsfile.h"
#include "fileformats/savedfile.h"
#include "fileformats/xmlhostsfile.h"
#include "lang/language.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Hosts files are far smaller; larger files are neither read nor written (about 660,000 hosts).
constexpr qint64 MaxHostsFileBytes = qint64(1) << 30;

constexpr qint32 FileNotFound = 53;
constexpr qint32 DeviceError = 57;
constexpr qint32 FileAccessError = 75;

const QString Source = QStringLiteral("Quorvel");

// Takes the part after the last dot in lower case: "Office.Hosts.XML" gives "xml", and a name
// without a dot gives an empty text, which matches no format.
QString fileType(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

} // namespace

HostsFile::HostsFile(Services& services, HostRegistry& registry, HostInventory& inventory)
    : m_services(services), m_registry(registry), m_inventory(inventory), m_sizeLimit(MaxHostsFileBytes)
{}

bool HostsFile::loadFile(const QString& fileName, bool import)
{
    m_services.log.debug(QStringLiteral("modMain::LoadFile() FileName = ") + fileName +
                         QStringLiteral("; bImport = ") + (import ? u"True" : u"False"));
    int step = 0;
    bool loaded = false;
    try {
        if (m_hooks.pauseStatusCycle)
            m_hooks.pauseStatusCycle();
        if (!import) {
            m_frame = {};
            m_registry.clearHostList();
            m_registry.clearGroupList();
            if (m_hooks.clearHostListView)
                m_hooks.clearHostListView();
        }
        const QString type = fileType(fileName);
        const qint64 replacedBefore = m_registry.replacedHosts();
        // Keeps the file's later host for a MAC address, as always, but never silently.
        const auto reportReplaced = qScopeGuard([&] {
            const qint64 replaced = m_registry.replacedHosts() - replacedBefore;
            if (replaced == 1)
                m_services.log.warning(
                    QStringLiteral("%1: 1 host was replaced by a later host with the same MAC address.")
                        .arg(fileName));
            else if (replaced > 1)
                m_services.log.warning(QStringLiteral("%1: %2 hosts were replaced by a later host with the "
                                                      "same MAC address.")
                                           .arg(fileName)
                                           .arg(replaced));
        });
        if (type == u"mp") {
            loaded = loadMp(fileName, step);
        } else if (type == u"xml") {
            loaded = loadXml(fileName, import, step);
        } else {
            // Nothing is read from it, so nothing may be saved over it either.
            m_services.log.debug(QStringLiteral("Unknown filetype for LoadFile ") + fileName);
            reportUnreadable(fileName, QStringLiteral("Unknown file type: hosts files end in .xml or .mp."));
        }
        step = 5;
        if (loaded && !import) {
            m_inventory.currentHostsFile = fileName;
            if (m_hooks.setWindowCaption)
                m_hooks.setWindowCaption(QStringLiteral("Quorvel: ") + QFileInfo(fileName).fileName());
        }
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("LoadFile@") + QString::number(step),
                        std::current_exception());
        loaded = false;
    }
    // Whatever was read of a file that could not be read whole must never be saved over it.
    if (!loaded && !import) {
        m_inventory.currentHostsFile.clear();
        m_frame = {};
    }
    try {
        if (m_hooks.resumeStatusCycle)
            m_hooks.resumeStatusCycle();
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("LoadFile@5"), std::current_exception());
    }
    return loaded;
}

bool HostsFile::loadXml(const QString& fileName, bool import, int& step)
{
    step = 0;
    m_services.log.info(QStringLiteral("LoadFile(): XML parser: built-in"));
    QString problem;
    FileContents contents;
    if (!contents.read(fileName, m_sizeLimit, problem) ||
        !XmlHostsFile::read(contents.bytes(), m_registry, import, &problem, import ? nullptr : &m_frame)) {
        reportUnreadable(fileName, problem);
        return false;
    }
    reportLoaded(fileName, QStringLiteral(" was loaded."));
    return true;
}

bool HostsFile::loadMp(const QString& fileName, int& step)
{
    step = 1;
    QString problem;
    FileContents contents;
    if (!contents.read(fileName, m_sizeLimit, problem))
        throw ZuvoError(QFileInfo::exists(fileName) ? FileAccessError : FileNotFound, Source,
                        fileName + QStringLiteral(": ") + problem);
    const QByteArrayView bytes = contents.bytes();
    if (!MpHostsFile::isText(bytes)) {
        reportUnreadable(fileName, QStringLiteral("The file holds binary data."));
        return false;
    }
    if (const qsizetype line = MpHostsFile::firstOverlongLine(bytes)) {
        reportUnreadable(
            fileName,
            QStringLiteral("Line %1 is longer than %2 bytes.").arg(line).arg(MpHostsFile::MaxLineBytes));
        return false;
    }
    MpHostsFile::read(m_services, m_registry, bytes, step, fileName);
    reportLoaded(fileName, QStringLiteral(" was loaded. "));
    return true;
}

// The reason goes to the log alone; the message shown to the user names just the file.
void HostsFile::reportUnreadable(const QString& fileName, const QString& reason)
{
    m_services.log.warning(QStringLiteral("LoadFile(): ") + fileName + QStringLiteral(": ") + reason);
    const Language& lang = m_services.lang;
    m_services.prompts.showMessage(
        UserPrompts::Icon::Warning, lang.text(TextId::ErrorTitle, QStringLiteral("Error")),
        fillPlaceholders(lang.text(TextId::CannotOpenFile, QStringLiteral("Could not open the file %1!")),
                         QVariantList{fileName}));
}

void HostsFile::reportLoaded(const QString& fileName, const QString& wasLoaded)
{
    const Language& lang = m_services.lang;
    m_services.log.info(lang.text(TextId::FilePrefix, false, true, true, QStringLiteral("File ")) + fileName +
                        lang.text(TextId::WasLoaded, true, false, false, wasLoaded) + QStringLiteral(" (") +
                        QString::number(m_inventory.hostCount) +
                        lang.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) +
                        QStringLiteral(")"));
}

// An unknown extension returns false with nothing but a debug line, so a caller that wants to tell
// the user has to do it itself.
bool HostsFile::saveHostsList(const QString& fileName, const HostTable& hosts, const GroupTable& groups)
{
    m_services.log.debug(QStringLiteral("modMain::SaveHostsList() FileName = ") + fileName);
    int step = 2;
    try {
        const QString type = fileType(fileName);
        if (type == u"xml")
            return saveXml(fileName, hosts, groups, step);
        if (type == u"mp")
            return saveMp(fileName, hosts, step);
        m_services.log.debug(QStringLiteral("Unknown filetype for SaveHostsList: ") + fileName);
        return false;
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("SaveHostsList@") + QString::number(step),
                        std::current_exception());
        return false;
    }
}

bool HostsFile::saveXml(const QString& fileName, const HostTable& hosts, const GroupTable& groups, int& step)
{
    step = 3;
    m_services.log.info(QStringLiteral("SaveHostList(): XML parser: built-in"));
    step = 5;
    SavedFile file(fileName, m_sizeLimit);
    QString reason;
    bool saved = file.open(reason);
    // Another list (the scanner's) has no part in the loaded file's frame.
    const XmlHostsFile::Frame* frame = &hosts == &m_inventory.hostTable ? &m_frame : nullptr;
    if (saved && !XmlHostsFile::write(file.device(), hosts, groups, activeGroupsText(), frame)) {
        file.cancel(reason);
        saved = false;
    }
    step = 8;
    saved = saved && file.commit(reason);
    if (!saved) {
        // The user sees the program's name and what failed, never a name from the code.
        m_services.prompts.showMessage(UserPrompts::Icon::Critical, QStringLiteral("Quorvel"),
                                       QStringLiteral("The hosts file could not be saved.\nError ") +
                                           QString::number(file.errorNumber()) + QStringLiteral(" - ") +
                                           fileName + QStringLiteral(": ") + reason);
        return false;
    }
    reportSaved(fileName);
    return true;
}

// Unlike saveXml, this throws its failures, and saveHostsList turns them into an error report and
// false. Group data is not passed in, so the group table plays no part in an MP file.
bool HostsFile::saveMp(const QString& fileName, const HostTable& hosts, int& step)
{
    step = 1;
    SavedFile file(fileName, m_sizeLimit);
    QString reason;
    if (!file.open(reason))
        throw ZuvoError(FileAccessError, Source, fileName + QStringLiteral(": ") + reason);
    step = 2;
    const QByteArray bytes = MpHostsFile::write(m_services, hosts);
    step = 4;
    // A short count means failure just as -1 does. The file is cancelled before the throw because
    // cancel supplies the reason for the message.
    if (file.device().write(bytes) != bytes.size()) {
        file.cancel(reason);
        throw ZuvoError(DeviceError, Source, fileName + QStringLiteral(": ") + reason);
    }
    if (!file.commit(reason))
        throw ZuvoError(DeviceError, Source, fileName + QStringLiteral(": ") + reason);
    reportSaved(fileName);
    return true;
}

void HostsFile::reportSaved(const QString& fileName)
{
    // Built in: the language files give these ids the texts of the file filter.
    m_services.log.info(QStringLiteral("Saved file: ") + fileName + QLatin1Char('.'));
}

// With the hook set, the result comes from the current selection, and an empty selection gives an
// empty text. Without it the inventory's text is passed on unchanged.
QString HostsFile::activeGroupsText() const
{
    if (!m_hooks.selectedGroupEntries)
        return m_inventory.activeGroups;
    const QString all = m_services.lang.text(TextId::AllGroups, QStringLiteral("All"));
    // Each name goes in front: the text lists the selection from last to first.
    QString text;
    for (const QString& entry : m_hooks.selectedGroupEntries()) {
        // The entry for all groups is recognised by its text in the current language and is left
        // out of the list.
        if (entry == all)
            continue;
        // Selected entries A, B, C become "C,B,A".
        text = text.isEmpty() ? entry : entry + QLatin1Char(',') + text;
    }
    return text;
}
