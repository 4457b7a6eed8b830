/*
 * Builds a complete, shown main window on top of a real AppContext, with prompts recorded instead
 * of displayed and the hosts file redirected to a temporary folder. Settings, file path and log
 * sink are put in place before the window and its menus are wired, so the wiring already meets the
 * test's values. Tests then add hosts through the registry, select rows in the view, find actions
 * in the menus and read `saves` to see whether the hosts file was written.
 */
#pragma once

#include "core/listseam.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/dialogfixture.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/menuwiring.h"
#include "ui/programcontexts.h"
#include "ui/windowwiring.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

// The main window wired as zuvo wires it, menus included, over a hosts file in a temporary folder.
struct MenuWindowFixture
{
    // Order matters: images and window are built from app, so they follow it. Destruction runs
    // backwards, wiring first and the folder last.
    QTemporaryDir dir;
    AppContext app{[](LogWriter&) {
        return std::make_unique<RecordingPrompts>();
    }};
    HostImageList images{app.log};
    MainWindow window{{app.services(), app.inventory, app.settings, images}};
    int saves = 0;
    std::unique_ptr<MenuWiring> wiring;

    MenuWindowFixture()
    {
        app.settings = AppSettings::defaults();
        app.inventory.currentHostsFile = dir.filePath(QStringLiteral("hosts.xml"));
        // A save is noticed only by its log line, so this depends on the exact wording.
        app.log.addSink([this](const QString& text, qint16) {
            if (text.contains(QStringLiteral("Saved file: ")))
                ++saves;
        });
        wireMainWindow(app, window);
        wiring = std::make_unique<MenuWiring>(menuWiringContext(app), window, [] {});
        window.show();
    }

    void addHost(const QString& name, const QString& groups)
    {
        HostRecord host = DialogTest::host(name, QStringLiteral("127.0.0.1"));
        host.groups = groups;
        app.registry().addHost(host, false);
    }

    void selectRow(int row)
    {
        HostListView& view = window.hostListView();
        // Select adds to what is selected, so the old selection has to go first.
        view.clearSelection();
        const QModelIndex index = window.hostList().model().index(row, 0);
        view.selectionModel()->setCurrentIndex(index,
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QAction* action(QMenu* menu, const char* name) const
    {
        // Searches by object name, not by visible text; null when there is no match.
        return menu->findChild<QAction*>(QLatin1String(name));
    }

    QStringList menuTitles() const
    {
        QStringList titles;
        // Hidden menus are left out, and mnemonics are stripped: "&File" becomes "File".
        for (QAction* entry : window.menuBar()->actions())
            if (entry->isVisible())
                titles << entry->text().remove(QLatin1Char('&'));
        return titles;
    }
};
