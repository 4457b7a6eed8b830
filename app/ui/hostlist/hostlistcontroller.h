#pragma once

#include "ui/hostlist/hostrows.h"
#include "ui/hostlist/sorttags.h"

#include <QObject>

#include <functional>

class HostImageList;
class HostListModel;
class HostListView;
struct AppSettings;
struct HostInventory;
struct Services;

// The host list's rules: rebuilding it from the tables (RefreshHostList),
// the view modes, the search, sorting by header clicks and the columns shown
// (both kept in the settings), the status-bar line of the selection, the
// stored icon positions and the keys that wake or open a host.
class HostListController : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // What the group list lets through.
        std::function<GroupFilter()> groupFilter;
        // Stops the status timer for the rebuild; true when it was running.
        std::function<bool()> pauseStatusTimer;
        std::function<void(bool wasRunning)> restoreStatusTimer;
        // One display pass without change reports, once start-up has completed.
        std::function<void()> refreshStatusQuietly;
    };

    HostListController(Services& services, HostInventory& inventory, AppSettings& settings,
                       const HostImageList& images, HostListView& view, QObject* parent = nullptr);
    ~HostListController() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    void refreshHostList();
    // Removes every item (a hosts file is being loaded).
    void clearItems();
    void clearSelection();
    // Host indexes of the selected items (their keys), in list order.
    QList<qint32> selectedHostIndexes() const;
    // The host's item takes the icon and state text of the host's current state.
    void showHostState(qint32 host);

    // What the search box and the state filter let through; the list is rebuilt at once.
    void setSearch(const HostSearch& search);
    const HostSearch& search() const { return m_search; }

    // A click on a column header of the details view.
    void columnClicked(int column);
    // The View menu's commands.
    void setListType(int listType);
    void toggleAutoArrange();
    void toggleOneIconPerHost();
    void arrangeIcons();
    void setColumnCaptions(const QStringList& captions);

    HostListModel& model() { return *m_model; }
    const SortTags& sortTags() const { return m_tags; }

signals:
    // Panel 1 of the status bar; empty when nothing is selected.
    void statusLineChanged(const QString& line);
    void wakeRequested(const QList<qint32>& hosts);
    void openPropertiesRequested();
    void editMenuRequested(const QPoint& globalPos);
    // ListType changed: the settings are saved.
    void listTypeChanged();

private:
    void onSelectionChanged();
    void storePositions(const QList<int>& rows);
    void applyPositions();
    // The sort and the hidden columns as the settings keep them (they may have been loaded since).
    void applyStoredColumns();

    Services& m_services;
    HostInventory& m_inventory;
    AppSettings& m_settings;
    HostListView& m_view;
    HostListModel* m_model;
    SortTags m_tags;
    HostSearch m_search;
    Hooks m_hooks;
};
