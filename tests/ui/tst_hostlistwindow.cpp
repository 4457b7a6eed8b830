#include "core/listseam.h"
#include "settings/settingsstore.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hosticonview.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostlist/hostsearchbar.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/textlist.h"
#include "ui/windowwiring.h"
#include "wake/packetreceiver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {
// The main window on real widgets, wired to a program context as zuvo does it.
struct WindowFixture
{
    // The factory hands the context prompts that are recorded, so no message box can stop a test
    // to wait for an answer.
    AppContext app{[](LogWriter&) {
        return std::make_unique<RecordingPrompts>();
    }};
    // The order of these members matters: the images need the context's log, and the window needs
    // both the context and the images. They are destroyed in reverse, so the window goes first.
    HostImageList images{app.log};
    MainWindow window{{app.services(), app.inventory, app.settings, images}};

    WindowFixture()
    {
        // The defaults go in before the window is wired and shown; a test changes single settings
        // afterwards.
        app.settings = AppSettings::defaults();
        wireMainWindow(app, window);
        window.show();
    }

    // A host whose packets go to the loopback address.
    void addHost(const QString& name, const QString& mac, const QString& groups = {})
    {
        HostRecord host;
        host.hostName = name;
        host.macAddress = mac;
        host.ipAddress = QStringLiteral("127.0.0.1");
        host.subnetAddress = QStringLiteral("127.0.0.1");
        host.subnetMask = QStringLiteral("255.255.255.255");
        host.groups = groups;
        app.registry().addHost(host, false);
    }

    void addGroup(const QString& name, bool timer = false)
    {
        GroupTable& groups = app.inventory.groupTable;
        // Inserts in front of the table's last record, so that one stays last and added groups
        // keep the order of the calls. The table must already hold a record: with a size of 0 the
        // position would be -1.
        groups.insert(groups.size() - 1, GroupRecord{name, {}, timer, {}});
    }

    HostListView& view() { return window.hostListView(); }
    HostListModel& model() { return window.hostList().model(); }

    void setState(qint32 host, qint32 state)
    {
        HostRecord record = app.inventory.hostTable.at(host);
        record.state = state;
        app.inventory.hostTable.store(host, record);
    }

    QStringList names()
    {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts.append(model().index(row, 0).data().toString());
        return texts;
    }

    // The header's column chooser, as a right click opens it.
    QMenu* columnMenu()
    {
        QHeaderView* header = view().detailsView()->header();
        emit header->customContextMenuRequested(QPoint(10, 5));
        return window.findChild<QMenu*>(u"columnMenu"_s);
    }

    // Replaces the selection with the given rows. They are added one at a time, so {0, 1, 2}
    // passes through selections of one and two hosts before it reaches three, and the window
    // follows each step. Whole rows are selected so that the details view, with its several
    // columns, agrees with the icon view.
    void selectRows(const QList<int>& rows)
    {
        view().clearSelection();
        for (const int row : rows)
            view().selectionModel()->select(model().index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
} // namespace

// The host and group lists of the main window as a user meets them.
class TestHostListWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    void statusPanelForTheSelection()
    {
        WindowFixture f;
        f.addHost(QStringLiteral("pc1"), QStringLiteral("00:00:00:00:00:01"));
        f.addHost(QStringLiteral("pc2"), QStringLiteral("00:00:00:00:00:02"));
        f.addHost(QStringLiteral("pc3"), QStringLiteral("00:00:00:00:00:03"));
        f.window.listSeam().refreshHostList();
        // The record is changed as a copy and stored back under the same index; index 1 is pc2,
        // the second host added.
        HostRecord first = f.app.inventory.hostTable.at(1);
        first.statusText = QStringLiteral("pc2 is offline.");
        f.app.inventory.hostTable.store(1, first);

        f.selectRows({1});
        // For a single host the panel joins the status line of the record with its IP and MAC
        // address.
        QCOMPARE(f.window.statusPanelText(1),
                 QStringLiteral("pc2 is offline. IP: 127.0.0.1 - MAC: 00:00:00:00:00:02"));
        QCOMPARE(f.app.inventory.selectedHost, 1);
        f.selectRows({0, 1, 2});
        QCOMPARE(f.window.statusPanelText(1), QStringLiteral("3 hosts selected"));
        // With several hosts selected this holds 0, the first of them, while -1 is kept for no
        // host at all.
        QCOMPARE(f.app.inventory.selectedHost, 0);
        // The status pass speaks of one host; it does not replace the count of three.
        f.app.status().refreshStatus(true);
        QCOMPARE(f.window.statusPanelText(1), QStringLiteral("3 hosts selected"));
        // Neither an empty selection nor a rebuild leaves a host that is no longer selected.
        f.view().clearSelection();
        QCOMPARE(f.app.inventory.selectedHost, -1);
        QCOMPARE(f.window.statusPanelText(1), QString());
        f.selectRows({2});
        // The rebuild resets the model, which clears the selection without any click by the user.
        // The inventory and the panel have to follow that as well.
        f.window.listSeam().refreshHostList();
        QCOMPARE(f.app.inventory.selectedHost, -1);
        QCOMPARE(f.window.statusPanelText(1), QString());
    }

    void capitalWWakesTheSelection()
    {
        WindowFixture f;
        PacketReceiver receiver;
        // Set before the first wake, so the packets arrive at the receiver's own port.
        f.app.settings.zuvoDestinationPort = receiver.port();
        f.addHost(QStringLiteral("pc1"), QStringLiteral("00:00:00:00:00:01"));
        f.addHost(QStringLiteral("pc2"), QStringLiteral("00:00:00:00:00:02"));
        f.addHost(QStringLiteral("pc3"), QStringLiteral("00:00:00:00:00:03"));
        f.window.listSeam().refreshHostList();
        // pc2 stays unselected and serves as the counter-check: it must get no packet and keep its
        // state.
        f.selectRows({0, 2});
        QWidget* list = f.view().currentView();

        QTest::keyClicks(list, QStringLiteral("w"));
        // Gives a wrongly started wake the chance to run its queued work before the counts are
        // read.
        QCoreApplication::processEvents();
        // A wake sends its first packet at once and queues the second: neither happened.
        QCOMPARE(f.app.wake().pendingPackets(), 0);
        QCOMPARE(receiver.collect().size(), 0);

        QTest::keyClicks(list, QStringLiteral("W"));
        // Two hosts with two packets each make four. The wait ends as soon as four are in; the two
        // checks after it make sure that none is left to send and no fifth has arrived.
        QVERIFY(receiver.waitFor(4));               // two packets per host
        QCOMPARE(f.app.wake().pendingPackets(), 0); // nothing more to come
        QCOMPARE(receiver.collect().size(), 4);
        // Two packets for pc1 and two for pc3 use up the total of four, so none can have gone to
        // pc2.
        QCOMPARE(receiver.forMac(QByteArray::fromHex("000000000001")).size(), 2);
        QCOMPARE(receiver.forMac(QByteArray::fromHex("000000000003")).size(), 2);
        // The woken hosts' items show their new state at once.
        QCOMPARE(f.model().index(0, HostListModel::StateColumn).data().toString(),
                 QStringLiteral("Starting"));
        QCOMPARE(f.model().index(1, HostListModel::StateColumn).data().toString(), QStringLiteral("Offline"));
    }

    void enterAndDoubleClickOpenProperties()
    {
        WindowFixture f;
        // The spy counts on from its creation, so the sizes 0, 1 and 2 below mean one new request
        // per action.
        QSignalSpy open(&f.window, &MainWindow::openPropertiesRequested);
        f.window.listSeam().refreshHostList();
        // The signal is emitted by hand, because an empty list has no item to click. The invalid
        // index must be turned away before anything looks up a host with it.
        emit f.view().iconView()->doubleClicked(QModelIndex());
        QCOMPARE(open.size(), 0); // an empty list opens nothing
        f.addHost(QStringLiteral("pc1"), QStringLiteral("00:00:00:00:00:01"));
        f.window.listSeam().refreshHostList();
        emit f.view().iconView()->doubleClicked(f.model().index(0, 0));
        QCOMPARE(open.size(), 1);
        QTest::keyClick(f.view().currentView(), Qt::Key_Return);
        QCOMPARE(open.size(), 2);
    }

    // Details has a tree view of its own, while the other types share one icon view that only
    // changes its mode and icon size. Both work on the same model and selection, so a row selected
    // through one is selected in the other.
    void fourViewsShareOneSelection()
    {
        WindowFixture f;
        for (int i = 1; i <= 4; ++i)
            f.addHost(QStringLiteral("pc%1").arg(i), QStringLiteral("00:00:00:00:00:0%1").arg(i));
        f.window.hostList().setListType(HostListView::Details);
        QCOMPARE(f.view().currentView(), static_cast<QAbstractItemView*>(f.view().detailsView()));
        f.selectRows({1, 3});
        f.window.hostList().setListType(HostListView::List);
        QCOMPARE(f.view().currentView(), static_cast<QAbstractItemView*>(f.view().iconView()));
        QCOMPARE(f.view().iconView()->viewMode(), QListView::ListMode);
        f.window.hostList().setListType(HostListView::LargeIcons);
        QCOMPARE(f.view().iconView()->viewMode(), QListView::IconMode);
        QCOMPARE(f.view().iconView()->iconSize(), QSize(32, 32));
        // A change of view rebuilds the list, which drops the selection; the views never disagree.
        f.selectRows({1, 3});
        f.view().iconView()->selectionModel()->isSelected(f.model().index(3, 0));
        QVERIFY(f.view().detailsView()->selectionModel()->isSelected(f.model().index(3, 0)));
        // setListType() also writes the type to the settings, so the view last chosen is the one
        // they hold.
        QCOMPARE(f.app.settings.listType, qint16(HostListView::LargeIcons));
    }

    void headerClicksSortTheDetails()
    {
        WindowFixture f;
        f.addHost(QStringLiteral("b"), QStringLiteral("00:00:00:00:00:01"));
        f.addHost(QStringLiteral("a"), QStringLiteral("00:00:00:00:00:02"));
        f.addHost(QStringLiteral("c"), QStringLiteral("00:00:00:00:00:03"));
        f.window.hostList().setListType(HostListView::Details);
        // Reads the names from the model in row order, so it shows the sorting itself and not what
        // a view has painted.
        const auto names = [&f] {
            QStringList texts;
            for (int row = 0; row < f.model().rowCount(); ++row)
                texts.append(f.model().index(row, 0).data().toString());
            return texts;
        };
        // The hosts were added as b, a, c, so the list already sorts by name without a click. The
        // first click on column 0 therefore reverses the order to c, b, a, and the second brings
        // back a, b, c.
        QCOMPARE(names(), strings({"a", "b", "c"}));
        f.window.hostList().columnClicked(0);
        QCOMPARE(names(), strings({"c", "b", "a"}));
        f.window.hostList().columnClicked(0);
        QCOMPARE(names(), strings({"a", "b", "c"}));
    }

    // The state filter and the search box narrow the list together, and a rebuild for another reason
    // (a group chosen, a host added) keeps what they let through.
    void searchAndStateFilterNarrowTheList()
    {
        WindowFixture f;
        f.addHost(u"pc1"_s, u"00:00:00:00:00:01"_s);
        f.addHost(u"pc2"_s, u"00:00:00:00:00:02"_s);
        f.addHost(u"nas"_s, u"00:00:00:00:00:03"_s);
        f.setState(1, StateOnline);
        f.setState(2, StateOnline);
        f.window.listSeam().refreshHostList();
        QComboBox* states = f.window.searchBar().stateBox();
        QCOMPARE(states->count(), 4);
        states->setCurrentIndex(1); // online
        QCOMPARE(f.names(), strings({"nas", "pc2"}));
        QTest::keyClicks(f.window.searchBar().searchBox(), u"pc"_s);
        QCOMPARE(f.names(), strings({"pc2"}));
        f.addHost(u"pc3"_s, u"00:00:00:00:00:04"_s);
        f.setState(3, StateOnline);
        f.window.listSeam().refreshHostList();
        QCOMPARE(f.names(), strings({"pc2", "pc3"}));
        states->setCurrentIndex(0); // all
        QCOMPARE(f.names(), strings({"pc1", "pc2", "pc3"}));
        f.window.searchBar().searchBox()->clear();
        QCOMPARE(f.model().rowCount(), 4);
    }

    // The header's menu shows and hides columns, never the name; the choice goes into the settings.
    void columnChooserOnTheHeader()
    {
        WindowFixture f;
        f.addHost(u"pc1"_s, u"00:00:00:00:00:01"_s);
        f.window.hostList().setListType(HostListView::Details);
        QMenu* menu = f.columnMenu();
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        QCOMPARE(entries.size(), int(HostListModel::ColumnCount));
        QCOMPARE(entries.at(0)->text(), f.model().headerData(0, Qt::Horizontal).toString());
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY(!entries.at(0)->isEnabled());
        entries.at(HostListModel::MacColumn)->trigger();
        QTreeView* details = f.view().detailsView();
        QVERIFY(details->isColumnHidden(HostListModel::MacColumn));
        QCOMPARE(f.app.settings.hostListHiddenColumns, u"2"_s);
        menu->close();

        menu = f.columnMenu();
        QVERIFY(!menu->actions().at(HostListModel::MacColumn)->isChecked());
        menu->actions().at(HostListModel::CommentColumn)->trigger();
        menu->actions().at(HostListModel::MacColumn)->trigger();
        QCOMPARE(f.app.settings.hostListHiddenColumns, u"5"_s);
        QVERIFY(!details->isColumnHidden(HostListModel::MacColumn));
        // A rebuild keeps the choice.
        f.window.listSeam().refreshHostList();
        QVERIFY(details->isColumnHidden(HostListModel::CommentColumn));
    }

    // A hidden column keeps its width in the settings (a hidden section measures 0), so that it comes
    // back as wide as it was, also in the next run.
    void hiddenColumnKeepsItsWidth()
    {
        WindowFixture f;
        f.addHost(u"pc1"_s, u"00:00:00:00:00:01"_s);
        f.window.hostList().setListType(HostListView::Details);
        QTreeView* details = f.view().detailsView();
        details->setColumnWidth(HostListModel::ConnectionColumn, 123);
        f.columnMenu()->actions().at(HostListModel::ConnectionColumn)->trigger();
        QVERIFY(details->isColumnHidden(HostListModel::ConnectionColumn));
        QCOMPARE(f.window.columnWidths()[HostListModel::ConnectionColumn], 123 * TwipsPerPixel);

        WindowFixture next;
        next.app.settings.hostListHiddenColumns = u"4"_s;
        std::array<double, 6> widths = AppSettings::defaults().header;
        widths[HostListModel::ConnectionColumn] = 123 * TwipsPerPixel;
        next.window.applyColumnWidths(widths);
        next.window.hostList().setListType(HostListView::Details);
        QCOMPARE(next.window.columnWidths()[HostListModel::ConnectionColumn], 123 * TwipsPerPixel);
        next.columnMenu()->actions().at(HostListModel::ConnectionColumn)->trigger();
        QCOMPARE(next.view().detailsView()->columnWidth(HostListModel::ConnectionColumn), 123);
    }

    // The sort of the list and the hidden columns come back with the next start; the restored sort
    // turns on the next click of its column, as if it had been clicked in this run.
    void sortAndColumnsAreKeptAcrossStarts()
    {
        {
            WindowFixture f;
            SettingsStore store(f.app.services(),
                                {f.app.settings, f.window, f.app.tools, f.app.inventory, f.app.language});
            f.addHost(u"b"_s, u"00:00:00:00:00:01"_s);
            f.addHost(u"a"_s, u"00:00:00:00:00:02"_s);
            f.addHost(u"c"_s, u"00:00:00:00:00:03"_s);
            f.window.hostList().setListType(HostListView::Details);
            f.window.hostList().columnClicked(HostListModel::MacColumn); // descending
            QCOMPARE(f.names(), strings({"c", "a", "b"}));
            f.columnMenu()->actions().at(HostListModel::IpColumn)->trigger();
            store.saveSettings();
        }
        WindowFixture f;
        SettingsStore store(f.app.services(),
                            {f.app.settings, f.window, f.app.tools, f.app.inventory, f.app.language});
        store.loadSettings();
        f.addHost(u"b"_s, u"00:00:00:00:00:01"_s);
        f.addHost(u"a"_s, u"00:00:00:00:00:02"_s);
        f.addHost(u"c"_s, u"00:00:00:00:00:03"_s);
        f.window.listSeam().refreshHostList();
        QCOMPARE(f.names(), strings({"c", "a", "b"}));
        QHeaderView* header = f.view().detailsView()->header();
        QCOMPARE(header->sortIndicatorSection(), int(HostListModel::MacColumn));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(f.view().detailsView()->isColumnHidden(HostListModel::IpColumn));
        f.window.hostList().columnClicked(HostListModel::MacColumn);
        QCOMPARE(f.names(), strings({"b", "a", "c"}));
    }

    void groupListRowsAndRestoredSelection()
    {
        WindowFixture f;
        f.addGroup(QStringLiteral("Office"));
        // The ampersand and the tags must come back unchanged: the name is plain text, neither a
        // keyboard shortcut nor markup.
        f.addGroup(QStringLiteral("R&D <i>lab</i>"), true);
        f.addGroup(QStringLiteral("Lab"));
        // Written in lower case on purpose: the host still has to be found under the group
        // "Office" when that is selected further down.
        f.addHost(QStringLiteral("pc1"), QStringLiteral("00:00:00:00:00:01"), QStringLiteral("office"));
        f.addHost(QStringLiteral("pc2"), QStringLiteral("00:00:00:00:00:02"), QStringLiteral("Lab"));
        GroupListWidget& groups = f.window.groupList();

        // With false the old selection is not restored and the list falls back to "All"; with
        // true, as used below, the selected entries are selected again.
        f.window.listSeam().refreshGroupList(false);
        QCOMPARE(groups.entries(), strings({"All", "Office", "R&D <i>lab</i>", "Lab"}));
        QVERIFY(groups.item(0)->font().bold());
        QVERIFY(!groups.item(1)->font().bold());
        QCOMPARE(groups.selectedEntries(), strings({"All"}));
        QCOMPARE(f.model().rowCount(), 2);
        // Icons that share their picture have the same cache key, so different keys show that the
        // group with a timer got another icon than Office.
        QVERIFY(groups.item(2)->icon().cacheKey() != groups.item(1)->icon().cacheKey()); // timer icon

        // Row 0 is "All", so row 3 is Lab. Selecting it rebuilds the host list with the members of
        // that group, here pc2 alone.
        groups.selectRows({3});
        QCOMPARE(f.model().rowCount(), 1);
        QCOMPARE(f.model().index(0, 0).data().toString(), QStringLiteral("pc2"));

        // One rebuild of the host list, not one per restored entry.
        QSignalSpy rebuilds(&f.model(), &QAbstractItemModel::modelReset);
        f.window.listSeam().refreshGroupList(true);
        QCOMPARE(groups.selectedEntries(), strings({"Lab"}));
        QCOMPARE(rebuilds.size(), 1);
        QCOMPARE(f.model().rowCount(), 1);

        // The selected entries are what a save stores as ActiveGroups.
        groups.selectRows({1, 3});
        // Office and Lab together show the hosts of both groups, pc1 and pc2.
        QCOMPARE(f.model().rowCount(), 2);
        // groupEntries() gives the whole list, "All" and three groups, whatever is selected.
        QCOMPARE(f.window.listSeam().groupEntries().size(), 4);
    }

    // A save stores the group list's selection; a load empties the list, then selects those groups again.
    void hostsFileKeepsTheGroupSelection()
    {
        WindowFixture f;
        f.addGroup(QStringLiteral("Office"), true);
        f.addGroup(QStringLiteral("Lab"));
        f.addHost(QStringLiteral("pc1"), QStringLiteral("00:00:00:00:00:01"), QStringLiteral("Office"));
        f.addHost(QStringLiteral("pc2"), QStringLiteral("00:00:00:00:00:02"), QStringLiteral("Lab"));
        f.window.listSeam().refreshGroupList(false);
        // Row 2 is Lab, after "All" and Office. This has to come before the save, which reads the
        // selection from the window and not from its arguments.
        f.window.groupList().selectRows({2});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hosts.xml"));
        QVERIFY(f.app.hostsFile().saveHostsList(path, f.app.inventory.hostTable, f.app.inventory.groupTable));

        // Back to "All" with both hosts shown, so that Lab can only be selected later because the
        // file says so.
        f.window.listSeam().refreshGroupList(false);
        QCOMPARE(f.model().rowCount(), 2);
        QSignalSpy reset(&f.model(), &QAbstractItemModel::modelReset);
        QVERIFY(f.app.hostsFile().loadFile(path, false));
        QVERIFY(!reset.isEmpty());
        // A step of its own that has to follow the load, since it selects the groups the file
        // named and needs their entries in the list.
        f.app.registry().reselectLastActiveGroups();
        QCOMPARE(f.window.groupList().selectedEntries(), strings({"Lab"}));
        QCOMPARE(f.model().rowCount(), 1);
        QCOMPARE(f.model().index(0, 0).data().toString(), QStringLiteral("pc2"));

        // Switching a group's timer off redraws the group list and keeps its selection.
        const qint64 timerIcon = f.window.groupList().item(1)->icon().cacheKey();
        f.app.timerCommands().disableTimersOfSelectedGroups({QStringLiteral("Office")});
        QVERIFY(f.window.groupList().item(1)->icon().cacheKey() != timerIcon);
        QCOMPARE(f.window.groupList().selectedEntries(), strings({"Lab"}));
    }

    void draggedPositionsAreKept()
    {
        WindowFixture f;
        f.app.settings.autoArrangeIcons = false;
        f.app.settings.listType = HostListView::LargeIcons;
        for (int i = 1; i <= 3; ++i)
            f.addHost(QStringLiteral("pc%1").arg(i), QStringLiteral("00:00:00:00:00:0%1").arg(i));
        HostRecord moved = f.app.inventory.hostTable.at(2);
        // Positions are stored in units of a fifteenth of a pixel: 300 pixels become 4500, and
        // dividing by 15 gives 300 again. The field is a qint16, so it ends at 32767, about 2184
        // pixels.
        moved.gridPositionX = 300 * 15;
        moved.gridPositionY = 200 * 15;
        f.app.inventory.hostTable.store(2, moved);
        f.window.listSeam().refreshHostList();
        QCOMPARE(f.view().rowPosition(2), QPoint(300, 200));
        // Hosts never placed keep their own places in the flow rather than all sitting at (0, 0).
        QVERIFY(f.view().rowPosition(0) != f.view().rowPosition(1));

        f.window.hostList().arrangeIcons();
        const HostRecord arranged = f.app.inventory.hostTable.at(2);
        // Arranging moves the icons and writes their new places back to the table, so view and
        // record must agree after the division by 15.
        QCOMPARE(QPoint(arranged.gridPositionX / 15, arranged.gridPositionY / 15), f.view().rowPosition(2));
        // One coordinate may stay as it was by chance; the icon has moved if either differs.
        QVERIFY(arranged.gridPositionX != 300 * 15 || arranged.gridPositionY != 200 * 15);

        // With automatic arrangement on, arranging once does nothing.
        f.app.settings.autoArrangeIcons = true;
        HostRecord again = f.app.inventory.hostTable.at(2);
        // A mark that arranging would wipe out: stored places are multiples of 15, and 1 is not.
        again.gridPositionX = 1;
        f.app.inventory.hostTable.store(2, again);
        f.window.hostList().arrangeIcons();
        QCOMPARE(f.app.inventory.hostTable.at(2).gridPositionX, qint16(1));
    }

    // With the built-in widths the details view shows names, IP and MAC addresses whole; a width the user
    // chose stays as it is.
    void detailsColumnsShowNamesAndAddressesWhole()
    {
        WindowFixture f;
        f.addHost(QStringLiteral("accounting-workstation-17"), QStringLiteral("DE:AD:BE:EF:0A:0B"));
        std::array<double, 6> widths = AppSettings::defaults().header;
        widths[1] = 900; // the IP column: chosen by hand
        f.window.applyColumnWidths(widths);
        f.window.hostList().setListType(HostListView::Details);
        f.window.hostList().refreshHostList();
        QTreeView* details = f.view().detailsView();
        const QFontMetrics metrics(details->font());
        QVERIFY2(details->columnWidth(0) > 16 + metrics.horizontalAdvance(u"accounting-workstation-17"_s),
                 qPrintable(QString::number(details->columnWidth(0))));
        QVERIFY2(details->columnWidth(2) > metrics.horizontalAdvance(u"DE:AD:BE:EF:0A:0B"_s),
                 qPrintable(QString::number(details->columnWidth(2))));
        QCOMPARE(details->columnWidth(1), 60);

        // Sized by hand, a column no longer follows its contents.
        details->setColumnWidth(0, 50);
        f.addHost(QStringLiteral("another-long-host-name"), QStringLiteral("DE:AD:BE:EF:0A:0C"));
        f.window.hostList().refreshHostList();
        QCOMPARE(details->columnWidth(0), 50);
    }

    // Details is left out because the test measures the icon view, which shows just these three
    // types.
    void longNamesStayInTheirPlace_data()
    {
        QTest::addColumn<int>("listType");
        QTest::newRow("large icons") << int(HostListView::LargeIcons);
        QTest::newRow("small icons") << int(HostListView::SmallIcons);
        QTest::newRow("list") << int(HostListView::List);
    }

    // A name longer than an item's place is cut short there (elided) instead of running over the next item.
    void longNamesStayInTheirPlace()
    {
        QFETCH(int, listType);
        WindowFixture f;
        f.addHost(QStringLiteral("a-host-whose-name-is-far-too-long-for-any-place"),
                  QStringLiteral("00:00:00:00:00:01"));
        f.addHost(QStringLiteral("b"), QStringLiteral("00:00:00:00:00:02"));
        f.addHost(QStringLiteral("c"), QStringLiteral("00:00:00:00:00:03"));
        f.window.hostList().setListType(listType);
        f.window.listSeam().refreshHostList();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        HostIconView* view = f.view().iconView();
        // The last row is waited for, since its rectangle stays empty until the view has laid out
        // its items.
        QTRY_VERIFY(!view->visualRect(f.model().index(2, 0)).isEmpty());
        const QSize grid = view->gridSize();
        QList<QRect> rects;
        for (int row = 0; row < 3; ++row)
            rects << view->visualRect(f.model().index(row, 0));
        // Checks each width against the grid and each pair of rows once: (0, 1), (0, 2) and (1,
        // 2). The message names the rows, as the rectangles alone would not tell which item ran
        // over.
        for (int row = 0; row < 3; ++row) {
            QVERIFY2(rects.at(row).width() <= grid.width(), qPrintable(QStringLiteral("row %1").arg(row)));
            for (int other = row + 1; other < 3; ++other)
                QVERIFY2(!rects.at(row).intersects(rects.at(other)),
                         qPrintable(QStringLiteral("rows %1 and %2").arg(row).arg(other)));
        }
    }
};

QTEST_MAIN(TestHostListWindow)
#include "tst_hostlistwindow.moc"
