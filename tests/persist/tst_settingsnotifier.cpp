/*
 * Checks that a notifier built on an AppSettings reports, by key, which fields differ from the
 * state it last announced. Texts of the form "Key=value" are written into the settings through the
 * settings table, and the result of announceChanges() is compared with the expected keys and with
 * the changed signal. The notifier is built before the edits, so the settings as they were at that
 * moment are its first point of comparison.
 */
#include "settings/appsettings.h"
#include "settings/settingsfield.h"
#include "settings/settingsnotifier.h"
#include "settings/settingstable.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Sets the field of `key` from its text ("false", "2000", "127.0.0.1").
void setByKey(AppSettings& settings, const QString& key, const QString& value)
{
    const auto row =
        std::find_if(SettingsTable::Settings.begin(), SettingsTable::Settings.end(),
                     [&key](const SettingsTable::Setting& s) { return key == QLatin1String(s.key); });
    // A failed QVERIFY2 returns from this helper only. That keeps the end iterator from being
    // dereferenced below, while the calling test runs on, already marked as failed.
    QVERIFY2(row != SettingsTable::Settings.end(), qPrintable(key));
    SettingsTable::withField(settings, row->field, [&value](auto& field) {
        // QVariant converts the text to the field's own type, so "false" becomes a bool and "2000"
        // a number.
        field = QVariant(value).value<std::decay_t<decltype(field)>>();
    });
}
} // namespace

class TestSettingsNotifier : public QObject
{
    Q_OBJECT

private slots:
    void announcesTheKeysThatChanged_data()
    {
        QTest::addColumn<QStringList>("changes"); // "Key=value", in this order
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("nothing") << QStringList{} << QStringList{};
        QTest::newRow("a switch") << QStringList{u"MinimizeToTray=false"_s}
                                  << QStringList{u"MinimizeToTray"_s};
        QTest::newRow("a column width") << QStringList{u"Header3=2000"_s} << QStringList{u"Header3"_s};
        QTest::newRow("a window size")
            << QStringList{u"WindowPos_Width=9000.5"_s} << QStringList{u"WindowPos_Width"_s};
        QTest::newRow("a text") << QStringList{u"EvtStateChange=notify-send"_s}
                                << QStringList{u"EvtStateChange"_s};
        // The edits come in the opposite order to the announcement, so a list kept in order of
        // editing would fail here.
        QTest::newRow("two, in table order")
            << QStringList{u"BindToAddress=127.0.0.1"_s, u"RefreshTime=2000"_s}
            << QStringList{u"RefreshTime"_s, u"BindToAddress"_s};
        // 5000 is the default, so only the net difference counts, not the number of writes.
        QTest::newRow("changed and changed back")
            << QStringList{u"RefreshTime=2000"_s, u"RefreshTime=5000"_s} << QStringList{};
        QTest::newRow("same value written again") << QStringList{u"Language=English.lng"_s} << QStringList{};
    }

    void announcesTheKeysThatChanged()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, announced);
        AppSettings settings = AppSettings::defaults();
        SettingsNotifier notifier(settings);
        QSignalSpy changed(&notifier, &SettingsNotifier::changed);
        for (const QString& change : changes)
            setByKey(settings, change.section(u'=', 0, 0), change.section(u'=', 1));

        QCOMPARE(notifier.announceChanges(), announced);
        // One call emits one signal with the whole list, however many keys changed, and none for
        // an empty list.
        QCOMPARE(changed.count(), announced.isEmpty() ? 0 : 1);
        if (!announced.isEmpty())
            QCOMPARE(changed.at(0).at(0).toStringList(), announced);
        // Announced once: a second call has nothing to tell.
        QVERIFY(notifier.announceChanges().isEmpty());
        QCOMPARE(changed.count(), announced.isEmpty() ? 0 : 1);
    }

    // A change after an announcement is measured from that announcement, not from the start.
    void measuresFromTheLastAnnouncement()
    {
        AppSettings settings = AppSettings::defaults();
        SettingsNotifier notifier(settings);
        settings.pingTimeout = 250;
        QCOMPARE(notifier.announceChanges(), QStringList{u"Ping_TimeOut"_s});
        settings.pingTimeout = 100; // back to the default, which is a change now
        settings.showLog = true;
        QCOMPARE(notifier.announceChanges(), (QStringList{u"Ping_TimeOut"_s, u"ShowLog"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsNotifier)
#include "tst_settingsnotifier.moc"
