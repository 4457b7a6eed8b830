/*
 * Edits one week of wake times apart from the tables and writes it to many targets at the end. A
 * load picks the source entry, copies its schedule into m_days and remembers the selected hosts or
 * groups. Presets and check marks choose days, applyToCheckedDays changes them, and
 * updateConclusion describes the result in words. The tables change only in commit(), which relies
 * on the mode and the indexes set by the load before it.
 */
#include "wake/waketimereditor.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"

namespace {
// First group whose name equals the entry; "All" and other non-groups give -1.
qint32 groupIndexOf(const GroupTable& groups, const QString& entry)
{
    // The group table has a spare slot with an empty name, which an empty entry would otherwise
    // find.
    if (entry.isEmpty())
        return -1;
    for (qint32 i = 0; i < groups.size(); ++i) {
        if (groups.at(i).groupName == entry)
            return i;
    }
    return -1;
}

bool isHostIndex(const HostInventory& inventory, qint32 index)
{
    return index >= 0 && index < inventory.hostCount && index <= inventory.hostTable.upperBound();
}

// Pads with a zero, so 7 becomes "07".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

WakeTimerEditor::WakeTimerEditor(Services& services, HostInventory& inventory)
    : m_services(services), m_inventory(inventory)
{}

QStringList WakeTimerEditor::builtInDayLines()
{
    return {QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wendsday"),
            QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Satureday"),
            QStringLiteral("Sunday")};
}

// The current host supplies the schedule and the selection receives it, so both are needed. The
// current host need not be among the selected ones, and a selection with some invalid indexes
// still passes as long as one is valid.
bool WakeTimerEditor::canEditHosts(const HostInventory& inventory, const QList<qint32>& selectedHosts,
                                   qint32 currentHost)
{
    if (!isHostIndex(inventory, currentHost))
        return false;
    for (const qint32 index : selectedHosts) {
        if (isHostIndex(inventory, index))
            return true;
    }
    return false;
}

void WakeTimerEditor::load(const WakeSchedule& schedule)
{
    // The schedule counts its days from 1 and the working copy from 0: Monday moves from slot 1 to
    // index 0, Sunday from slot 7 to index 6. commit() shifts them back.
    for (int i = 0; i < 7; ++i)
        m_days.at(i) = schedule.at(i + 1);
    // Check marks belong to one editing session; left over from the last one, they would let Apply
    // change days nobody picked.
    m_checked.fill(false);
}

bool WakeTimerEditor::loadCurrentSettingsForHosts(const QList<qint32>& selectedHosts, qint32 currentHost)
{
    // Checked before anything is assigned, so a refused load leaves the previous working copy
    // whole.
    if (!canEditHosts(m_inventory, selectedHosts, currentHost))
        return false;
    m_mode = Hosts;
    m_itemIndex = currentHost;
    m_selectedHosts.clear();
    // Invalid indexes are dropped here because commit() uses the list without checking it again.
    for (const qint32 index : selectedHosts) {
        if (isHostIndex(m_inventory, index))
            m_selectedHosts.append(index);
    }
    m_selectedGroups.clear();
    load(m_inventory.hostTable.at(currentHost).timer);
    return true;
}

bool WakeTimerEditor::loadCurrentSettingsForGroups(const QStringList& selectedEntries)
{
    m_selectedGroups.clear();
    for (const QString& entry : selectedEntries) {
        const qint32 index = groupIndexOf(m_inventory.groupTable, entry);
        if (index >= 0)
            m_selectedGroups.append(index);
    }
    if (m_selectedGroups.isEmpty())
        return false;
    m_mode = Groups;
    // The first entry that names a group supplies the schedule, in the order of the selection and
    // not of the group table.
    m_itemIndex = m_selectedGroups.first();
    m_selectedHosts.clear();
    load(m_inventory.groupTable.at(m_itemIndex).timer);
    return true;
}

// A preset replaces the check marks instead of adding to them: Weekend after Workdays leaves only
// Saturday and Sunday checked.
void WakeTimerEditor::applyPreset(DayPreset preset)
{
    for (int i = 0; i < 7; ++i) {
        switch (preset) {
        case DayPreset::Workdays:
            m_checked.at(i) = i < 5;
            break;
        case DayPreset::Weekend:
            m_checked.at(i) = i >= 5;
            break;
        case DayPreset::All:
            m_checked.at(i) = true;
            break;
        case DayPreset::None:
            m_checked.at(i) = false;
            break;
        }
    }
}

void WakeTimerEditor::applyToCheckedDays(bool active, int hour, int minute, int second)
{
    for (int i = 0; i < 7; ++i) {
        if (!m_checked.at(i))
            continue;
        WakeDay& day = m_days.at(i);
        day.wakeEnabled = active;
        // Out-of-range input is pulled to the nearest limit, so hour 24 becomes 23 and -1 becomes
        // 0. A value beyond the limits would never equal a clock time, and the timer would not
        // fire.
        day.wakeHour = static_cast<qint16>(qBound(0, hour, 23));
        day.wakeMinute = static_cast<qint16>(qBound(0, minute, 59));
        day.wakeSecond = static_cast<qint16>(qBound(0, second, 59));
    }
}

// Reads the flag in the table, not the working copy, so the answer stays the same while days are
// edited. Before the first load the index is -1 and the answer is false.
bool WakeTimerEditor::targetTimerActive() const
{
    if (m_itemIndex < 0)
        return false;
    if (m_mode == Hosts)
        return m_itemIndex <= m_inventory.hostTable.upperBound() &&
               m_inventory.hostTable.at(m_itemIndex).wakeOnAlarm;
    return m_itemIndex < m_inventory.groupTable.size() && m_inventory.groupTable.at(m_itemIndex).wakeOnAlarm;
}

// Joins the enabled days into one sentence. With the built-in texts, a host pc1 enabled on Monday
// and Friday at 07:30:00 gives "The Host pc1 is started on Monday at 07:30:00 and on Friday at
// 07:30:00."
QString WakeTimerEditor::updateConclusion() const
{
    const Language& lang = m_services.lang;
    QList<int> enabled;
    for (int i = 0; i < 7; ++i) {
        if (m_days.at(i).wakeEnabled)
            enabled.append(i);
    }
    QString sentence;
    if (enabled.isEmpty()) {
        sentence = lang.text(TextId::TimerNotActivated, QStringLiteral("The timer is not activated."));
    } else {
        // The group branch needs no check for -1: Groups mode is set only together with the index
        // of a group just found, while Hosts is also the mode before any load.
        if (m_mode == Hosts)
            sentence = lang.text(TextId::HostPrefix, false, true, false, QStringLiteral("The Host ")) +
                       (m_itemIndex >= 0 ? m_inventory.hostTable.at(m_itemIndex).hostName : QString());
        else
            sentence = lang.text(TextId::GroupPrefix, false, true, false, QStringLiteral("The Group ")) +
                       m_inventory.groupTable.at(m_itemIndex).groupName;
        sentence += lang.text(TextId::IsStarted, true, true, false, QStringLiteral(" is started "));
        for (qsizetype n = 0; n < enabled.size(); ++n) {
            // A comma between days, "and" before the last one. With two days only "and" appears.
            if (n > 0)
                sentence += n == enabled.size() - 1
                                ? lang.text(TextId::And, true, true, false, QStringLiteral(" and "))
                                : QStringLiteral(", ");
            // Each day brings its own time, since the days may differ. value() gives an empty name
            // instead of failing when the day list is too short.
            const WakeDay& day = m_days.at(enabled.at(n));
            sentence += lang.text(TextId::On, false, true, false, QStringLiteral(" on ")) +
                        m_dayLines.value(enabled.at(n)) +
                        lang.text(TextId::At, true, true, false, QStringLiteral(" at ")) +
                        twoDigits(day.wakeHour) + QLatin1Char(':') + twoDigits(day.wakeMinute) +
                        QLatin1Char(':') + twoDigits(day.wakeSecond);
        }
        sentence += lang.text(TextId::SentenceEnd, true, true, false, QStringLiteral("."));
        // The pieces each bring their own blanks; where two meet, one is enough.
        while (sentence.contains(QStringLiteral("  ")))
            sentence.replace(QStringLiteral("  "), QStringLiteral(" "));
        sentence = sentence.trimmed();
        if (sentence.endsWith(QStringLiteral(" .")))
            sentence.remove(sentence.size() - 2, 1);
    }
    if (!targetTimerActive())
        sentence += QStringLiteral("\n") +
                    lang.text(TextId::TimerSwitchedOff,
                              QStringLiteral("The timer is switched off at the moment; OK switches it on."));
    return sentence;
}

// Writes all seven days to every target, not just the checked ones, so the targets' own schedules
// are replaced entirely. The indexes come from the load and are not checked again: between load
// and commit the tables must neither shrink nor change their order.
void WakeTimerEditor::commit()
{
    const Language& lang = m_services.lang;
    const QString activated =
        lang.text(TextId::ActivatedTimerFor, false, true, false, QStringLiteral("Activated timer for: "));
    bool anyEnabled = false;
    for (const WakeDay& day : m_days)
        anyEnabled = anyEnabled || day.wakeEnabled;
    if (m_mode == Hosts) {
        for (const qint32 index : std::as_const(m_selectedHosts)) {
            HostRecord& host = m_inventory.hostTable[index];
            for (int i = 0; i < 7; ++i)
                host.timer.at(i + 1) = m_days.at(i);
            // Without an enabled day the host's timer stays as it was.
            if (anyEnabled) {
                host.wakeOnAlarm = true;
                host.needsRedraw = true;
            }
            m_services.log.info(activated + host.hostName);
        }
    } else {
        for (const qint32 index : std::as_const(m_selectedGroups)) {
            GroupRecord& group = m_inventory.groupTable[index];
            for (int i = 0; i < 7; ++i)
                group.timer.at(i + 1) = m_days.at(i);
            // Set even when no day is enabled. Such a group is still not woken, because
            // WakeTimer::isDue also requires the day's own wakeEnabled.
            group.wakeOnAlarm = true;
            m_services.log.info(activated + group.groupName);
        }
    }
    if (m_hooks.saveHostsFile)
        m_hooks.saveHostsFile(m_inventory.currentHostsFile);
    // After saving, the display is refreshed without state-change reports.
    if (m_hooks.refreshStatus)
        m_hooks.refreshStatus(true);
}
