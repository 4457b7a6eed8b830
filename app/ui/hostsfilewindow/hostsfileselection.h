#pragma once

#include "ui/hostsfilewindow/hostsfolder.h"

#include <QString>
#include <QStringList>

#include <functional>

struct AppSettings;
struct Services;

// Asks for a name (the "Create empty file" input box) and creates an empty XML
// hosts file of that name in the folder. A name that is a path is refused; an
// existing file is replaced only when the user agrees (default No), and never
// when it is `currentHostsFile`, the file in use. The full path of the new
// file; empty when nothing was created (cancelled, refused or failed, each said).
QString askAndCreateHostsFile(Services& services, const HostsFolder& folder, const QString& currentHostsFile);

// The rules of the hosts-file window (frmHostsFile): the list of the hosts
// folder, create, delete, the standard file and the answer the window gives.
class HostsFileSelection
{
public:
    HostsFileSelection(Services& services, AppSettings& settings, HostsFolder folder,
                       QString currentHostsFile, std::function<void()> saveSettings);

    const HostsFolder& folder() const { return m_folder; }
    // The hosts files of the folder (created when missing), by name.
    QStringList files() const;
    // The standard file's name, or translated text 49 ("None") when there is none.
    QString standardFileText() const;
    QString standardFilePath() const;

    // Create File: the new file's name, empty when none was created.
    QString createFile();
    // Delete File, after asking; false when nothing was deleted.
    bool deleteFile(const QString& name);
    // Use wizard: no standard file, so the window shows at the next start.
    void useWizard();
    // "Do not show this wizard again, and use the selected file": the file becomes the
    // standard file and the answer; the window stays open. False without a name.
    bool useAsStandard(const QString& name);
    // OK or a double click: the file becomes the answer. False without a name.
    bool accept(const QString& name);
    // Cancel: no file, whatever was chosen before.
    void cancel();

    // Full path of the chosen file; empty when none was chosen or the window was cancelled.
    QString chosenFile() const { return m_chosen; }

private:
    Services& m_services;
    AppSettings& m_settings;
    HostsFolder m_folder;
    QString m_currentHostsFile;
    std::function<void()> m_saveSettings;
    QString m_chosen;
};
