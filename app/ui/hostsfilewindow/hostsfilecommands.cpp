#include "ui/hostsfilewindow/hostsfilecommands.h"

#include "core/errorreport.h"
#include "core/hostinventory.h"
#include "core/listseam.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "fileformats/hostsfile.h"
#include "lang/language.h"
#include "ui/hostsfilewindow/hostsfileselection.h"

HostsFileCommands::HostsFileCommands(Services& services, HostsFile& hostsFile, HostsFolder folder)
    : m_services(services), m_hostsFile(hostsFile), m_folder(std::move(folder))
{}

void HostsFileCommands::rebuildLists()
{
    // The seam stays null until setListSeam is called; the commands still change the tables
    // without it.
    if (!m_lists)
        return;
    m_lists->refreshGroupList(false);
    m_lists->refreshHostList();
}

void HostsFileCommands::chooseNewHostsFile(const Chooser& choose)
{
    m_services.log.debug(QStringLiteral("modMain::GetNewHostsFile()"));
    HostInventory& inventory = m_hostsFile.inventory();
    try {
        // Kept as a copy because the inventory's name is emptied before the chooser runs, and a
        // cancelled choice has to put it back.
        const QString previous = inventory.currentHostsFile;
        // Saving comes before the chooser opens, so the current hosts are written even when the
        // user then cancels.
        if (!previous.isEmpty())
            m_hostsFile.saveHostsList(previous, inventory.hostTable, inventory.groupTable);
        inventory.currentHostsFile.clear();
        const QString chosen = choose ? choose() : QString();
        if (chosen.isEmpty())
            inventory.currentHostsFile = previous;
        else
            m_hostsFile.loadFile(chosen, false);
        rebuildLists();
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("GetNewHostFile()@0"), std::current_exception());
    }
}

bool HostsFileCommands::importHostsFile()
{
    m_services.log.debug(QStringLiteral("modMain::fImportHostsFile()"));
    try {
        const Language& lang = m_services.lang;
        const QString chosen = m_services.prompts.chooseOpenFile(
            lang.text(TextId::ImportFileTitle, QStringLiteral("Import file...")), m_folder.path(),
            {lang.text(TextId::XmlFiles, QStringLiteral("XML Files")) + QStringLiteral(" (*.xml)"),
             lang.text(TextId::MpFiles, QStringLiteral("MP Files")) + QStringLiteral(" (*.mp)")});
        if (chosen.size() < 3)
            return false;
        HostInventory& inventory = m_hostsFile.inventory();
        // A file read only in part has added the hosts before its fault; they are saved too.
        const bool read = m_hostsFile.loadFile(chosen, true);
        if (!inventory.currentHostsFile.isEmpty())
            m_hostsFile.saveHostsList(inventory.currentHostsFile, inventory.hostTable, inventory.groupTable);
        rebuildLists();
        return read;
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_services.log.error(QStringLiteral("modMain::fImportHostsFile() - Exiting with error ") +
                             QString::number(error.number));
        return false;
    }
}

bool HostsFileCommands::newHostsFile()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuFileNew_Click()"));
    try {
        const QString path =
            askAndCreateHostsFile(m_services, m_folder, m_hostsFile.inventory().currentHostsFile);
        // An empty path covers cancelled, refused and failed creation alike; the current file and
        // its tables stay as they were.
        if (path.isEmpty())
            return false;
        const bool loaded = m_hostsFile.loadFile(path, false);
        rebuildLists();
        return loaded;
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("mnuFileNew.Click()@0"), std::current_exception());
        return false;
    }
}
