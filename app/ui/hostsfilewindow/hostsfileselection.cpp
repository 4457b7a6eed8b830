/*
 * Creates, deletes and picks hosts files inside one folder, and remembers which file is the answer
 * of the window that uses it. Names coming from outside are checked with HostsFolder::nameProblem
 * before a path is built from them. Two results are kept apart: the standard file, which lives in
 * the settings and is saved through a callback, and the chosen file, which lives only in the
 * object until the caller reads it. Creation is a free function because it needs no such object.
 */
#include "ui/hostsfilewindow/hostsfileselection.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "fileformats/xmlhostsfile.h"
#include "lang/language.h"
#include "settings/appsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Tells whether two paths lead to one file. Canonical paths see through links and "..", but are
// empty for a missing file, so they are compared only when both exist; otherwise two missing files
// would look equal. The fallback compares cleaned absolute paths, so "hosts/../a.xml" equals
// "a.xml".
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo left(a);
    const QFileInfo right(b);
    if (left.exists() && right.exists())
        return left.canonicalFilePath() == right.canonicalFilePath();
    return QDir::cleanPath(left.absoluteFilePath()) == QDir::cleanPath(right.absoluteFilePath());
}

} // namespace

QString askAndCreateHostsFile(Services& services, const HostsFolder& folder, const QString& currentHostsFile)
{
    const Language& lang = services.lang;
    const QString title = lang.text(TextId::CreateEmptyFile, QStringLiteral("Create empty file"));
    const std::optional<QString> answer = services.prompts.askText(
        title,
        lang.text(TextId::NewFileNameQuestion,
                  QStringLiteral("Enter the name for the new file. (Without extension)")),
        QStringLiteral("NO_NAME"));
    // A missing answer and an empty one both end here, without a message.
    if (!answer || answer->isEmpty())
        return {};
    const QString problem = HostsFolder::nameProblem(*answer);
    if (!problem.isEmpty()) {
        services.prompts.showMessage(UserPrompts::Icon::Warning, title, problem);
        return {};
    }
    const QString name = HostsFolder::xmlFileName(*answer);
    const QString path = folder.filePath(name);
    // The check uses the final file name, after xmlFileName has worked on the answer, so it looks
    // at the very file that would be written.
    if (QFileInfo::exists(path)) {
        // An empty file in place of the one in use would be saved over at once: the hosts would be gone.
        if (sameFile(path, currentHostsFile)) {
            services.prompts.showMessage(
                UserPrompts::Icon::Warning, title,
                QStringLiteral("The file %1 is the hosts file in use. It is not replaced by an empty file.")
                    .arg(name));
            return {};
        }
        if (!services.prompts.askYesNo(
                title,
                QStringLiteral("The file %1 exists already. Do you want to replace it with an empty file?")
                    .arg(name),
                false))
            return {};
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a file being
    // replaced keeps its content if an earlier step fails.
    QSaveFile file(path);
    const QByteArray empty = XmlHostsFile::emptyDocument();
    // The order matters: the folder has to exist before open() can create a file in it, and a
    // short write stops before commit().
    if (!folder.ensureExists() || !file.open(QIODevice::WriteOnly) || file.write(empty) != empty.size() ||
        !file.commit()) {
        services.prompts.showMessage(
            UserPrompts::Icon::Critical, title,
            QStringLiteral("The file %1 could not be created: %2").arg(path, file.errorString()));
        return {};
    }
    services.log.info(QStringLiteral("Created the empty hosts file ") + path);
    return path;
}

HostsFileSelection::HostsFileSelection(Services& services, AppSettings& settings, HostsFolder folder,
                                       QString currentHostsFile, std::function<void()> saveSettings)
    : m_services(services), m_settings(settings), m_folder(std::move(folder)),
      m_currentHostsFile(std::move(currentHostsFile)), m_saveSettings(std::move(saveSettings))
{}

QStringList HostsFileSelection::files() const
{
    // Makes the folder on first use; the result is not checked here.
    m_folder.ensureExists();
    return m_folder.fileNames();
}

QString HostsFileSelection::standardFileText() const
{
    if (m_settings.standardHostsFile.isEmpty())
        return m_services.lang.text(TextId::NoneText, QStringLiteral("None"));
    return QFileInfo(m_settings.standardHostsFile).fileName();
}

QString HostsFileSelection::standardFilePath() const
{
    return m_settings.standardHostsFile;
}

QString HostsFileSelection::createFile()
{
    m_services.log.debug(QStringLiteral("frmHostsFile::Command2_Click()"));
    // QFileInfo of an empty path has an empty file name, so a creation that did not happen comes
    // back as an empty name.
    return QFileInfo(askAndCreateHostsFile(m_services, m_folder, m_currentHostsFile)).fileName();
}

bool HostsFileSelection::deleteFile(const QString& name)
{
    m_services.log.debug(QStringLiteral("frmHostsFile::Command3_Click() ") + name);
    // The name is checked again here, so one that is really a path cannot lead the removal out of
    // the folder.
    if (name.isEmpty() || !HostsFolder::nameProblem(name).isEmpty())
        return false;
    const Language& lang = m_services.lang;
    const QString title = lang.text(TextId::DeleteFileQuestion, QStringLiteral("Delete file?"));
    if (!m_services.prompts.askYesNo(
            title,
            lang.text(TextId::DeleteFileQuestionText, false, true, false,
                      QStringLiteral("Are you sure that you want to delete the file: ")) +
                name + QLatin1Char('?'),
            false))
        return false;
    QFile file(m_folder.filePath(name));
    if (!file.remove()) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, title,
            QStringLiteral("The file %1 could not be deleted: %2").arg(name, file.errorString()));
        return false;
    }
    m_services.log.info(QStringLiteral("Deleted the hosts file ") + file.fileName());
    return true;
}

void HostsFileSelection::useWizard()
{
    m_services.log.debug(QStringLiteral("frmHostsFile::Command4_Click()"));
    // Only the setting changes; a file chosen earlier remains the answer.
    m_settings.standardHostsFile.clear();
    if (m_saveSettings)
        m_saveSettings();
}

bool HostsFileSelection::useAsStandard(const QString& name)
{
    m_services.log.debug(QStringLiteral("frmHostsFile::Command1_Click() ") + name);
    if (name.isEmpty() || !HostsFolder::nameProblem(name).isEmpty())
        return false;
    // Sets the answer as well as the setting, so the window can later be accepted with another
    // file while the standard file stays this one.
    m_chosen = m_folder.filePath(name);
    m_settings.standardHostsFile = m_chosen;
    if (m_saveSettings)
        m_saveSettings();
    return true;
}

bool HostsFileSelection::accept(const QString& name)
{
    if (name.isEmpty() || !HostsFolder::nameProblem(name).isEmpty())
        return false;
    m_chosen = m_folder.filePath(name);
    return true;
}

void HostsFileSelection::cancel()
{
    // Undoes the answer only; a standard file already saved by useAsStandard stays in the
    // settings.
    m_chosen.clear();
}
