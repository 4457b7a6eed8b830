#include "pluginhost/pluginframework.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "pluginhost/api/iapplication.h"
#include "pluginhost/api/iplugin.h"
#include "pluginhost/api/iplugindialogs.h"
#include "pluginhost/ownerwritable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace {
// Call it only inside a catch block, where std::current_exception() has something to return. The
// text comes first, as in "Subscript out of range - 9".
QString describeCurrentError()
{
    const ErrorDetails error = describeError(std::current_exception());
    return error.description + QStringLiteral(" - ") + QString::number(error.number);
}
} // namespace

PluginFramework::PluginFramework(LogWriter& log, SecretStore& secrets, QStringList folders)
    : m_log(log), m_secrets(secrets), m_folders(std::move(folders))
{}

// If plug-ins are loaded, the program's object must still be alive here, because the stop reports
// to it.
PluginFramework::~PluginFramework()
{
    fStopFramework();
}

QStringList PluginFramework::standardFolders()
{
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/PlugIns"),
            QDir::cleanPath(program + QStringLiteral("/" ZUVO_INSTALL_PLUGIN_DIR))};
}

bool PluginFramework::fStartFramework(IApplication* application)
{
    m_log.debug(QStringLiteral("PluginFramework::fStartFramework()"));
    // Runs before m_application changes, so that the object that was told of the old plug-ins also
    // hears of their end.
    fStopFramework();
    m_application = application;
    for (const QString& folder : std::as_const(m_folders))
        loadFolder(folder);
    // A second pass, so that all plug-ins are loaded before the first is asked for its commands.
    // One that throws is logged and stays loaded.
    for (qint32 id = 0; id < qint32(m_plugins.size()); ++id) {
        QVariant ignored;
        try {
            m_plugins[id].plugin->fExecuteAction(PluginAction::RegisterCommands, QVariant(), ignored);
        } catch (...) {
            m_log.error(QStringLiteral("Plug-in %1 failed to register its commands: %2")
                            .arg(m_plugins[id].progId, describeCurrentError()));
        }
    }
    return true;
}

void PluginFramework::loadFolder(const QString& folder)
{
    const QDir dir(folder);
    // QDir takes an empty name for the current directory, so that case needs its own test.
    if (folder.isEmpty() || !dir.exists()) {
        m_log.debug(QStringLiteral("Plug-in folder not found: ") + folder);
        return;
    }
    // Whoever can write to a folder can swap the files in it, so the folder is judged as well as
    // each file.
    const QString unsafe = whyOthersCanChange(folder);
    if (!unsafe.isEmpty()) {
        m_log.warning(QStringLiteral("Plug-in folder skipped, %1: %2").arg(unsafe, folder));
        return;
    }
    // Every entry, links that lead nowhere and pipes too: none is passed over without a line.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Sorted by name, which settles the ids and which of two files with the same ProgID is tried
    // first: a.so before b.so.
    for (const QFileInfo& entry : entries)
        loadFile(entry);
}

void PluginFramework::loadFile(const QFileInfo& entry)
{
    const QString filePath = entry.absoluteFilePath();
    if (!QLibrary::isLibrary(filePath)) {
        m_log.debug(QStringLiteral("Plug-in skipped, not a library: ") + filePath);
        return;
    }
    // Read only regular files: the loader would wait for ever on a pipe.
    if (!entry.isFile()) {
        const QString what = entry.isSymLink() && !entry.exists()
                                 ? QStringLiteral("a link that leads nowhere (or in a loop)")
                             : entry.isDir() ? QStringLiteral("a folder")
                                             : QStringLiteral("not a regular file");
        m_log.info(QStringLiteral("Plug-in skipped, %1: %2").arg(what, filePath));
        return;
    }
    const QString unsafe = whyOthersCanChange(filePath);
    if (!unsafe.isEmpty()) {
        m_log.warning(QStringLiteral("Plug-in skipped, %1: %2").arg(unsafe, filePath));
        return;
    }
    auto loader = std::make_unique<QPluginLoader>(filePath);
    const QJsonObject metaData = loader->metaData();
    if (metaData.value(QStringLiteral("IID")).toString() == QLatin1String(IPluginDialogs_iid)) {
        loadDialogs(std::move(loader), metaData.value(QStringLiteral("MetaData")).toObject());
        return;
    }
    if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(IPlugin_iid)) {
        m_log.info(QStringLiteral("Plug-in skipped, not a Quorvel plug-in: ") + filePath);
        return;
    }
    const QJsonObject own = metaData.value(QStringLiteral("MetaData")).toObject();
    const QString progId = own.value(QLatin1String(PluginMetaData::ProgId)).toString();
    if (progId.isEmpty()) {
        m_log.info(QStringLiteral("Plug-in skipped, no ProgID in its metadata: ") + filePath);
        return;
    }
    if (fFindPlugin(progId) >= 0) {
        m_log.info(QStringLiteral("Plug-in skipped, %1 is loaded already: %2").arg(progId, filePath));
        return;
    }
    IPlugin* plugin = qobject_cast<IPlugin*>(loader->instance());
    if (!plugin) {
        m_log.info(QStringLiteral("Plug-in skipped, %1: %2").arg(filePath, loader->errorString()));
        loader->unload();
        return;
    }
    const qint32 id = qint32(m_plugins.size());
    LoadedPlugin loaded;
    loaded.progId = progId;
    loaded.description = own.value(QLatin1String(PluginMetaData::Description)).toString();
    loaded.filePath = filePath;
    loaded.plugin = plugin;
    loaded.loader = std::move(loader);
    m_plugins.push_back(std::move(loaded));
    bool initialized = false;
    try {
        initialized = plugin->fInitialize(this, id);
    } catch (...) {
        m_log.error(QStringLiteral("Plug-in %1 failed to start: %2").arg(progId, describeCurrentError()));
    }
    if (!initialized) {
        m_log.info(QStringLiteral("Plug-in skipped, %1 did not start: %2").arg(progId, filePath));
        m_plugins.back().loader->unload();
        m_plugins.pop_back();
        return;
    }
    m_log.debug(QStringLiteral("Plug-in loaded: %1 (%2) from %3").arg(progId).arg(id).arg(filePath));
    if (m_application)
        m_application->fPluginLoaded(progId, id);
}

void PluginFramework::loadDialogs(std::unique_ptr<QPluginLoader> loader, const QJsonObject& own)
{
    const QString filePath = loader->fileName();
    // Never even loaded where no window can be shown: it links the widget libraries, which a
    // server need not have.
    if (!fCanShowWindows()) {
        m_log.debug(QStringLiteral("Plug-in dialogs skipped, no window can be shown: ") + filePath);
        return;
    }
    const QString progId = own.value(QLatin1String(PluginMetaData::DialogsFor)).toString();
    if (progId.isEmpty()) {
        m_log.info(QStringLiteral("Plug-in dialogs skipped, no ProgID they belong to: ") + filePath);
        return;
    }
    for (const LoadedDialogs& loaded : m_dialogs) {
        if (loaded.forProgId.compare(progId, Qt::CaseInsensitive) == 0) {
            m_log.info(QStringLiteral("Plug-in dialogs skipped, those of %1 are loaded already: %2")
                           .arg(progId, filePath));
            return;
        }
    }
    auto* dialogs = qobject_cast<IPluginDialogs*>(loader->instance());
    if (!dialogs) {
        m_log.info(QStringLiteral("Plug-in dialogs skipped, %1: %2").arg(filePath, loader->errorString()));
        loader->unload();
        return;
    }
    m_log.debug(QStringLiteral("Plug-in dialogs loaded for %1 from %2").arg(progId, filePath));
    m_dialogs.push_back({progId, std::move(loader), dialogs});
}

IPluginDialogs* PluginFramework::fPluginDialogs(qint32 pluginId)
{
    if (!validPlugin(pluginId) || !fCanShowWindows())
        return nullptr;
    for (const LoadedDialogs& loaded : m_dialogs) {
        if (loaded.forProgId.compare(m_plugins[pluginId].progId, Qt::CaseInsensitive) == 0)
            return loaded.dialogs;
    }
    return nullptr;
}

void PluginFramework::fStopFramework()
{
    // The dialogs first: they belong to plug-ins.
    for (LoadedDialogs& loaded : m_dialogs)
        loaded.loader->unload();
    m_dialogs.clear();
    if (m_plugins.empty())
        return;
    m_log.debug(QStringLiteral("PluginFramework::fStopFramework()"));
    for (qint32 id = qint32(m_plugins.size()) - 1; id >= 0; --id) {
        for (qint32 c = qint32(m_commands.size()) - 1; c >= 0; --c) {
            if (m_commands.at(c).plnId == id && m_application)
                m_application->fCommandRemoved(m_commands.at(c).name, c, id);
        }
        if (m_application)
            m_application->fPluginUnloaded(m_plugins[id].progId, id);
        m_plugins[id].loader->unload();
    }
    m_plugins.clear();
    m_commands.clear();
    m_messages.clear();
}

bool PluginFramework::validPlugin(qint32 pluginId) const
{
    return pluginId >= 0 && pluginId < qint32(m_plugins.size());
}

bool PluginFramework::fOpenPluginConfiguration(qint32 pluginId)
{
    if (!validPlugin(pluginId))
        return false;
    const QString& progId = m_plugins[pluginId].progId;
    if (!fCanShowWindows()) {
        m_log.info(QStringLiteral("The configuration of %1 needs a window; none can be shown, so it is "
                                  "cancelled.")
                       .arg(progId));
        return false;
    }
    try {
        return m_plugins[pluginId].plugin->fDoPluginConfiguration();
    } catch (...) {
        m_log.error(QStringLiteral("The configuration of %1 failed: %2").arg(progId, describeCurrentError()));
        return false;
    }
}

bool PluginFramework::fRunCommand(qint32 commandId, const QVariant& parameters, QVariant& reply)
{
    if (commandId < 0 || commandId >= m_commands.size())
        return false;
    const Command& command = m_commands.at(commandId);
    IPlugin* plugin = m_plugins[command.plnId].plugin;
    // The id travels with the argument: command 2 with argument x arrives as the list {2, x}, the
    // form commandArgument() expects. The plug-in's own result is dropped, so true says only that
    // the command was passed on.
    plugin->fExecuteAction(PluginAction::RunCommand, QVariantList{commandId, parameters}, reply);
    return true;
}

bool PluginFramework::fStartCommand(qint32 commandId, const QVariant& argument, const QVariantMap& details,
                                    ICommandReply* reply, bool toItsEnd)
{
    if (commandId < 0 || commandId >= m_commands.size() || !reply)
        return false;
    IPlugin* plugin = m_plugins[m_commands.at(commandId).plnId].plugin;
    QVariant started;
    plugin->fExecuteAction(
        PluginAction::StartCommand,
        QVariantList{commandId, argument, details, QVariant::fromValue(quintptr(reply)), toItsEnd}, started);
    if (started.toBool())
        return true;
    // A plug-in that knows only RunCommand answers before it returns.
    QVariant answer{QString()};
    plugin->fExecuteAction(PluginAction::RunCommand, QVariantList{commandId, argument}, answer);
    reply->finished(answer);
    return true;
}

qint32 PluginFramework::fCountPlugins()
{
    return qint32(m_plugins.size());
}

qint32 PluginFramework::fFindPlugin(const QString& progId)
{
    for (qint32 id = 0; id < qint32(m_plugins.size()); ++id) {
        if (m_plugins[id].progId.compare(progId, Qt::CaseInsensitive) == 0)
            return id;
    }
    return -1;
}

qint32 PluginFramework::fFindCommand(const QString& commandName)
{
    for (qint32 id = 0; id < m_commands.size(); ++id) {
        if (m_commands.at(id).name.compare(commandName, Qt::CaseInsensitive) == 0)
            return id;
    }
    return -1;
}

QString PluginFramework::fFrameworkInfo(bool extended)
{
    QString text = QStringLiteral("Quorvel plug-in framework ") + QStringLiteral(ZUVO_VERSION);
    if (extended) {
        text += QStringLiteral(" (%1 plug-ins, %2 commands; folders: %3)")
                    .arg(m_plugins.size())
                    .arg(m_commands.size())
                    .arg(m_folders.join(QStringLiteral(", ")));
    }
    return text;
}

QString PluginFramework::fPluginInfo(qint32 pluginId, bool extended)
{
    if (!validPlugin(pluginId))
        return {};
    const LoadedPlugin& loaded = m_plugins[pluginId];
    if (!extended)
        return loaded.progId;
    // Only the long form calls into the plug-in, for its version.
    return loaded.progId + QStringLiteral(" - ") + loaded.description + QStringLiteral(" - ") +
           loaded.plugin->fQuerryVersion(true) + QStringLiteral(" (") +
           QDir::toNativeSeparators(loaded.filePath) + QLatin1Char(')');
}

qint32 PluginFramework::fRegisterMessage(const QString& messageName)
{
    if (messageName.isEmpty())
        return -1;
    // A known name, in any letter case, gives the id it already has, which lets several plug-ins
    // share a message.
    for (qint32 id = 0; id < m_messages.size(); ++id) {
        if (m_messages.at(id).compare(messageName, Qt::CaseInsensitive) == 0)
            return id;
    }
    m_messages.append(messageName);
    return qint32(m_messages.size()) - 1;
}

void PluginFramework::fSendMessage(qint32 messageId, const QVariant& parameter)
{
    if (messageId < 0 || messageId >= m_messages.size())
        return;
    // Goes to the plug-ins in load order, the sender included, and their answers are dropped.
    for (LoadedPlugin& loaded : m_plugins) {
        QVariant ignored;
        loaded.plugin->fExecuteAction(PluginAction::Message, QVariantList{messageId, parameter}, ignored);
    }
}

QString PluginFramework::fPluginDirectory(qint32 pluginId)
{
    if (!validPlugin(pluginId))
        return {};
    // absolutePath() has no separator at its end: "/opt/plug/a.so" gives "/opt/plug", returned as
    // "/opt/plug/".
    return QFileInfo(m_plugins[pluginId].filePath).absolutePath() + QLatin1Char('/');
}

qint32 PluginFramework::fRegisterCommand(qint32 pluginId, const QString& commandName)
{
    if (!validPlugin(pluginId) || commandName.isEmpty())
        return -1;
    // The first plug-in to ask keeps the name. Asking again for its own command returns the old id
    // without a second fCommandAdded.
    const qint32 existing = fFindCommand(commandName);
    if (existing >= 0) {
        if (m_commands.at(existing).plnId == pluginId)
            return existing;
        m_log.warning(QStringLiteral("Plug-in %1 cannot register the command %2: %3 has it already.")
                          .arg(m_plugins[pluginId].progId, commandName,
                               m_plugins[m_commands.at(existing).plnId].progId));
        return -1;
    }
    // Appended before the program is told, so that fFindCommand already finds the command during
    // fCommandAdded.
    m_commands.append({commandName, pluginId});
    const qint32 id = qint32(m_commands.size()) - 1;
    m_log.debug(QStringLiteral("Plug-in command registered: %1 (%2)").arg(commandName).arg(id));
    if (m_application)
        m_application->fCommandAdded(commandName, id, pluginId);
    return id;
}

void PluginFramework::fWriteLog(qint32 pluginId, const QString& text, qint16 level)
{
    Q_UNUSED(pluginId);
    // The plug-in's id is not written, so the text itself has to say who is speaking.
    m_log.writeLog(text, false, level);
}

bool PluginFramework::fCanShowWindows()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Tested by class name, which needs no widgets header here; a plain QCoreApplication, or none
    // yet, gives false.
    return application && application->inherits("QApplication");
}
