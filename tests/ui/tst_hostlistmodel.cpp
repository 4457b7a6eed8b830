#include "core/hostregistry.h"
#include "settings/appsettings.h"
#include "status/statusdisplay.h"
#include "support/testservices.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/sorttags.h"
#include "ui/iconfixture.h"
#include "ui/icons/hostimagelist.h"
#include "ui/textlist.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {
// Hosts in a table, the list model over them and the pictures it draws with.
struct ModelFixture
{
    // Members are built from top to bottom and destroyed in reverse. The model is given the
    // services, the inventory, the settings and the pictures, so all four have to stand above it,
    // and the tester that watches it has to stand below.
    TestServices t;
    HostInventory inventory;
    AppSettings settings = AppSettings::defaults();
    IconFixture folder;
    HostImageList images{t.log};
    HostListModel model{t.services, inventory, settings, images};
    // In this mode a breach of the item model rules is reported as a failure of the test that is
    // running.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    GroupTable noGroups{GroupRecord{}};

    // Green is the online picture and red the offline one, so a test can read a host's state from
    // one pixel. The files have to be written before they are loaded.
    ModelFixture()
    {
        folder.writeOverlays();
        folder.writeIcon(QStringLiteral("pc_on.ico"), Qt::green);
        folder.writeIcon(QStringLiteral("pc_off.ico"), Qt::red);
        images.loadOverlays(folder.path());
        images.loadIcons(folder.path());
    }

    void add(const QString& name, const QString& ip, const QString& mac, qint32 state = StateOffline)
    {
        HostRecord host;
        host.hostName = name;
        host.ipAddress = ip;
        host.macAddress = mac;
        host.state = state;
        // Equal to the state, so that the host does not look as if it had just changed.
        host.previousState = state;
        host.iconFile = QStringLiteral("pc_on.ico");
        HostTable& table = inventory.hostTable;
        // A new table holds one blank record. The first host takes that slot 0, and later ones are
        // appended: the second finds size 1 and gets slot 1, the third slot 2.
        const qsizetype slot = table.at(0).isBlank() ? 0 : table.size();
        if (slot >= table.size())
            table.resize(slot + 1);
        table.store(slot, host);
        inventory.hostCount = qint32(table.size());
    }

    void rebuild()
    {
        // The filter hides none of the hosts added here. oneIconPerHost is read on each call, so a
        // test has to set it before rebuilding.
        model.setRows(buildHostRows(inventory.hostTable, inventory.groupTable, GroupFilter{true, {}},
                                    settings.oneIconPerHost));
    }

    // Gives the texts from top to bottom as the model orders them, which is how the tests see a
    // sort.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.index(row, column).data().toString());
        return texts;
    }
};
} // namespace

// The host list's item model: rows, sorting, icons and following the host table.
class TestHostListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowTheHostsFields()
    {
        ModelFixture f;
        f.add(QStringLiteral("pc1"), QStringLiteral("10.0.0.1"), QStringLiteral("00:11:22:33:44:55"),
              StateOnline);
        f.rebuild();
        QCOMPARE(f.model.rowCount(), 1);
        QCOMPARE(f.model.columnCount(), 7);
        QCOMPARE(f.model.index(0, HostListModel::IpColumn).data().toString(), QStringLiteral("10.0.0.1"));
        QCOMPARE(f.model.index(0, HostListModel::MacColumn).data().toString(),
                 QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(f.model.index(0, HostListModel::StateColumn).data().toString(), QStringLiteral("Online"));
        QCOMPARE(f.model.index(0, HostListModel::ConnectionColumn).data().toString(), QStringLiteral("Lan"));
        QCOMPARE(f.model.index(0, 0).data(HostListModel::ItemKeyRole).toString(), QStringLiteral("HOST0"));
        QVERIFY(!f.model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ip Address"));
    }

    // Last seen from the history: nothing without one; now, never or the time; sorted with never
    // first and now last; the tooltip says it too.
    void lastSeenColumnSortsByTime()
    {
        ModelFixture f;
        f.add(QStringLiteral("up"), QStringLiteral("10.0.0.1"), QStringLiteral("00:11:22:33:44:01"),
              StateOnline);
        f.add(QStringLiteral("later"), QStringLiteral("10.0.0.2"), QStringLiteral("00:11:22:33:44:02"),
              StateOffline);
        f.add(QStringLiteral("never"), QStringLiteral("10.0.0.3"), QStringLiteral("00:11:22:33:44:03"),
              StateOffline);
        f.add(QStringLiteral("earlier"), QStringLiteral("10.0.0.4"), QStringLiteral("00:11:22:33:44:04"),
              StateOffline);
        f.rebuild();
        QCOMPARE(f.model.index(0, HostListModel::LastSeenColumn).data().toString(), QString());
        const qint64 base = QDateTime(QDate(2027, 1, 4), QTime(9, 30)).toMSecsSinceEpoch();
        f.model.setLastSeen([base](const QString& host) -> std::optional<HostListModel::Seen> {
            if (host == u"up")
                return HostListModel::Seen{true, std::nullopt};
            if (host == u"never")
                return HostListModel::Seen{};
            // Later in the day but earlier as text in many locales ("1/4/27, 9:30 AM" > "1/4/27, 10:30 AM").
            return HostListModel::Seen{false, host == u"later" ? base + 3600 * 1000 : base};
        });
        f.model.sort(HostListModel::LastSeenColumn, Qt::AscendingOrder);
        QStringList order;
        for (int row = 0; row < f.model.rowCount(); ++row)
            order.append(f.model.index(row, HostListModel::NameColumn).data().toString());
        QCOMPARE(order, (QStringList{QStringLiteral("never"), QStringLiteral("earlier"),
                                     QStringLiteral("later"), QStringLiteral("up")}));
        QCOMPARE(f.model.index(0, HostListModel::LastSeenColumn).data().toString(), QStringLiteral("never"));
        QCOMPARE(f.model.index(3, HostListModel::LastSeenColumn).data().toString(), QStringLiteral("now"));
        QCOMPARE(f.model.index(1, HostListModel::LastSeenColumn).data().toString(),
                 QLocale().toString(QDateTime::fromMSecsSinceEpoch(base), QLocale::ShortFormat));
        QVERIFY(f.model.index(0, 0).data(Qt::ToolTipRole).toString().contains(u"Last seen: never"));
        QCOMPARE(f.model.headerData(HostListModel::LastSeenColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Last seen"));
    }

    // A click turns an "up" column to descending and any other to ascending. Column 0 therefore
    // goes down, up, down; the click on column 1 then empties its tag, and its next click starts
    // again with ascending.
    void headerClicksCycle()
    {
        SortTags tags(6);
        QCOMPARE(tags.click(0), Qt::DescendingOrder); // all start "up"
        QCOMPARE(tags.tag(0), QStringLiteral("down"));
        QCOMPARE(tags.click(0), Qt::AscendingOrder);
        QCOMPARE(tags.click(0), Qt::DescendingOrder);
        // Every click empties the other columns' tags, so another column starts ascending.
        QCOMPARE(tags.click(1), Qt::AscendingOrder);
        QCOMPARE(tags.tag(0), QString());
        // The name column's tag was emptied: its next click sorts ascending.
        QCOMPARE(tags.click(0), Qt::AscendingOrder);
    }

    void sortsEveryColumnAsText()
    {
        ModelFixture f;
        f.add(QStringLiteral("beta"), QStringLiteral("9.0.0.1"), QStringLiteral("00:00:00:00:00:02"));
        f.add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.2"), QStringLiteral("00:00:00:00:00:01"));
        f.add(QStringLiteral("gamma"), QStringLiteral("10.0.0.10"), QStringLiteral("00:00:00:00:00:03"));
        f.rebuild();
        QCOMPARE(f.column(0), strings({"Alpha", "beta", "gamma"})); // first column ascending at first
        f.model.sort(HostListModel::IpColumn, Qt::AscendingOrder);
        // Addresses are compared as text: in the last part "10" comes before "2" because 1 is less
        // than 2, and the address that starts with 9 comes after both that start with 1.
        QCOMPARE(f.column(1), strings({"10.0.0.10", "10.0.0.2", "9.0.0.1"}));
        f.model.sort(HostListModel::NameColumn, Qt::DescendingOrder);
        QCOMPARE(f.column(0), strings({"gamma", "beta", "Alpha"}));
        // A rebuild keeps the order while sorting is on, and follows the table when it is off.
        f.rebuild();
        QCOMPARE(f.column(0), strings({"gamma", "beta", "Alpha"}));
        f.model.setSortingEnabled(false);
        f.rebuild();
        // This is the order in which the hosts were added to the table.
        QCOMPARE(f.column(0), strings({"beta", "Alpha", "gamma"}));
    }

    // A state change of a host that shares another host's item redraws that item.
    void mergedItemFollowsEveryHost()
    {
        ModelFixture f;
        // Set before the rebuild, which then puts the two hosts named "pc" into one item.
        f.settings.oneIconPerHost = true;
        f.add(QStringLiteral("pc"), QStringLiteral("10.0.0.1"), QStringLiteral("00:00:00:00:00:01"));
        f.add(QStringLiteral("pc"), QStringLiteral("10.0.0.2"), QStringLiteral("00:00:00:00:00:02"));
        f.rebuild();
        QCOMPARE(f.model.rowCount(), 1);
        const QModelIndex item = f.model.index(0, 0);
        QVERIFY(item.data(Qt::ToolTipRole).toString().contains(QStringLiteral("pc (Multiple connections)")));
        QCOMPARE(item.data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage().pixel(16, 16),
                 QColor(Qt::red).rgb());

        StatusDisplay display(f.t.services, f.inventory, f.settings);
        QObject::connect(&display, &StatusDisplay::hostIconChanged, &f.model,
                         &HostListModel::refreshHostIcon);
        QObject::connect(&display, &StatusDisplay::hostStateTextChanged, &f.model,
                         &HostListModel::setStateText);
        QObject::connect(&display, &StatusDisplay::statusRefreshed, &f.model, &HostListModel::flushChanges);
        display.refreshStatus(true); // settles the NeedsRedraw of the rebuild
        // Created after the first refresh, so that it records only what the second one causes.
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // The change is made on a copy and stored back, because storing is how the table's
        // observer learns of it.
        HostRecord second = f.inventory.hostTable.at(1);
        second.state = StateOnline;
        f.inventory.hostTable.store(1, second);
        display.refreshStatus(true);
        QVERIFY(!changed.isEmpty());
        // Green although the owner, host 0, is still offline: one online host is enough for the
        // shared picture.
        QCOMPARE(item.data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage().pixel(16, 16),
                 QColor(Qt::green).rgb());
        QVERIFY(item.data(Qt::ToolTipRole).toString().contains(QStringLiteral("00:00:00:00:00:02 Online")));
        // The item's own state column stays its owner's.
        QCOMPARE(f.model.index(0, HostListModel::StateColumn).data().toString(), QStringLiteral("Offline"));
    }

    // The tooltip is rich text, so &, < and > in a name have to be escaped there. The cell shows
    // plain text and keeps the name as it was typed.
    void namesAreNeverMarkup()
    {
        ModelFixture f;
        f.add(QStringLiteral("<b>lab</b> & co"), QStringLiteral("10.0.0.1"),
              QStringLiteral("00:00:00:00:00:01"));
        f.rebuild();
        const QString tip = f.model.index(0, 0).data(Qt::ToolTipRole).toString();
        QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;lab&lt;/b&gt; &amp; co")));
        QVERIFY(!tip.contains(QStringLiteral("<b>lab")));
        QVERIFY(Qt::mightBeRichText(tip)); // so the escaped name is shown as its own text
        QCOMPARE(f.model.index(0, 0).data().toString(), QStringLiteral("<b>lab</b> & co"));
        // Takes effect on the next request, without a rebuild.
        f.model.setShowTooltips(false);
        QVERIFY(f.model.index(0, 0).data(Qt::ToolTipRole).isNull());
    }

    // Removes a host, changes a record, assigns a whole table and clears the list, and looks at
    // the model after each.
    void followsRemovalsAndResets()
    {
        ModelFixture f;
        HostRegistry registry(f.inventory, f.t.services);
        f.add(QStringLiteral("a"), QStringLiteral("10.0.0.1"), QStringLiteral("00:00:00:00:00:01"));
        f.add(QStringLiteral("b"), QStringLiteral("10.0.0.2"), QStringLiteral("00:00:00:00:00:02"));
        f.add(QStringLiteral("c"), QStringLiteral("10.0.0.3"), QStringLiteral("00:00:00:00:00:03"));
        f.rebuild();
        QVERIFY(registry.removeHost(1));
        // There is no rebuild in between: the row went because the table told the model of the
        // removal.
        QCOMPARE(f.column(0), strings({"a", "c"}));
        // Keys follow the shifted table.
        QCOMPARE(f.model.index(1, 0).data(HostListModel::ItemKeyRole).toString(), QStringLiteral("HOST1"));
        // Host "c" moved from index 2 to 1, so both its key and the lookup by index have to give
        // the new place.
        QCOMPARE(f.model.rowOfHost(1), 1);

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        HostRecord renamed = f.inventory.hostTable.at(1);
        renamed.comment = QStringLiteral("rack 4");
        f.inventory.hostTable.store(1, renamed);
        // Runs the event loop until the signal is there, so the model may send it after store has
        // returned. Exactly one is expected for one changed record.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(f.model.index(1, HostListModel::CommentColumn).data().toString(), QStringLiteral("rack 4"));

        // A copy never takes the observer along; assigning one back (a failed load) resets the list.
        HostTable copy = f.inventory.hostTable;
        QCOMPARE(copy.observer(), nullptr);
        f.rebuild();
        QCOMPARE(f.model.rowCount(), 2);
        // Assigning replaces the records but leaves the observer of the target table in place. The
        // model drops its rows, as their indices belong to the old contents, and stays empty until
        // the next rebuild.
        f.inventory.hostTable = copy;
        QCOMPARE(f.model.rowCount(), 0);
        QCOMPARE(f.inventory.hostTable.observer(), &f.model);

        // Fills the rows again, so that the 0 below comes from clearing the list and not from the
        // assignment before.
        f.rebuild();
        registry.clearHostList();
        QCOMPARE(f.model.rowCount(), 0);
    }
};

// Icons, pixmaps and tooltips are used, so a full application is created for the tests.
QTEST_MAIN(TestHostListModel)
#include "tst_hostlistmodel.moc"
