/*
 * Reads the program's settings from a per-user QSettings store and writes them back.
 * fLoadSettings() goes through the keys in a fixed order, converts their text to typed values and
 * passes window values on at once; the first failure ends it and is reported with the step
 * reached. Which keys were read, and whether the load finished, is remembered for fSaveSettings(),
 * which writes current values only for those keys and keeps the stored text of the rest. The load
 * therefore has to come before the save.
 */
#include "persist/settingsstore.h"

#include "core/errorreport.h"
#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "lang/languagefiles.h"
#include "persist/appsettings.h"
#include "persist/typedsettings.h"
#include "persist/windowsettings.h"

#include <QLocale>
#include <QSet>
#include <QSettings>

#include <cmath>
#include <limits>

namespace {

// Thrown by toNumber(); during a load it travels up to the catch in fLoadSettings() and ends the
// reading there.
ZuvoError typeMismatch()
{
    return ZuvoError(13, QStringLiteral("Quorvel"), QStringLiteral("Type mismatch"));
}

// Kept apart from typeMismatch(): here the text is a number, but one the target type cannot hold.
ZuvoError overflowError()
{
    return ZuvoError(6, QStringLiteral("Quorvel"), QStringLiteral("Overflow"));
}

// Numbers are read as the user's locale writes them, falling back to the C form.
double toNumber(const QString& text)
{
    bool ok = false;
    // Where the system locale writes a decimal comma, "1,5" is read here as 1.5; the C form is
    // tried only if this fails.
    double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    // QLocale also accepts "inf" and "nan". They are refused here because a NaN would pass both
    // comparisons in toInteger() and reach the cast.
    if (!ok || !std::isfinite(value))
        throw typeMismatch();
    return value;
}

// For qint16, "2.5" gives 2, "3.5" gives 4 and "40000" throws the overflow error.
template <typename Int> Int toInteger(const QString& text)
{
    // Whole-number conversion rounds halves to even.
    const double value = std::nearbyint(toNumber(text));
    // The test is made on the rounded value, so "32767.4" still fits qint16. The limits of the
    // 16-bit and 32-bit types used here are exact as doubles.
    if (value < static_cast<double>(std::numeric_limits<Int>::min()) ||
        value > static_cast<double>(std::numeric_limits<Int>::max()))
        throw overflowError();
    return static_cast<Int>(value);
}

// Accepts true and false in any letter case, and otherwise a number, where everything but zero is
// true: "-1" gives true, "0" gives false. Other text, including an empty one, throws the type
// mismatch from toNumber().
bool toBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return toNumber(trimmed) != 0;
}

// Writes in the system locale, the one toNumber() tries first, so that a saved value reads back.
// Group separators are left out, giving 1234.5 rather than 1,234.5, and 15 digits keep binary
// rounding noise out of the text.
QString numberText(double value)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// toBoolean() reads these back through its numeric branch.
QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Gives the full path, for stores that are not inside a group. fSaveSettings() writes inside the
// "Settings" group and uses the bare key there.
QString settingsKey(const char* key)
{
    return QLatin1String("Settings/") + QLatin1String(key);
}

// Reads one key of the "Settings" section, as typed; a missing key takes its
// default. Every key read is noted, so that a load that stops early knows
// which values it never saw.
class SectionReader
{
public:
    // Both arguments are kept by reference and have to outlive the reader. The set is the caller's
    // own, so what was noted is still there after an exception has destroyed the reader.
    SectionReader(const TypedSettings& store, QSet<QString>& read) : m_store(store), m_read(read) {}

    QString text(const char* key, const QString& fallback) const
    {
        const QVariant value = m_store.text(settingsKey(key));
        m_read.insert(QLatin1String(key));
        // A key that exists but is empty counts as present and gives an empty text, not the
        // default.
        return value.isValid() ? value.toString() : fallback;
    }
    bool boolean(const char* key, bool fallback) const
    {
        const QVariant value = m_store.value(settingsKey(key));
        const bool result = value.isValid() ? toBoolean(value.toString()) : fallback;
        // Noted only after the conversion has succeeded. A key whose text throws thus counts as
        // unread, and the next save puts the user's text back instead of a zero value.
        m_read.insert(QLatin1String(key));
        return result;
    }
    template <typename Int> Int integer(const char* key, Int fallback) const
    {
        const QVariant value = m_store.value(settingsKey(key));
        const Int result = value.isValid() ? toInteger<Int>(value.toString()) : fallback;
        // As in boolean(), a failed conversion leaves the key unnoted; a missing key is noted, so
        // its default is written at the next save.
        m_read.insert(QLatin1String(key));
        return result;
    }
    double number(const char* key, double fallback) const
    {
        const QVariant value = m_store.value(settingsKey(key));
        const double result = value.isValid() ? toNumber(value.toString()) : fallback;
        m_read.insert(QLatin1String(key));
        return result;
    }

private:
    const TypedSettings& m_store;
    QSet<QString>& m_read;
};

// A value the program cannot work with is replaced by its default, and said so.
template <typename Int>
Int withinRange(Services& services, const char* key, Int value, Int lowest, Int highest, Int fallback)
{
    // Both limits belong to the range. A value outside it only costs a warning and does not end
    // the load, unlike text that cannot be converted: a port of 70000 is replaced, a port of "abc"
    // throws.
    if (value >= lowest && value <= highest)
        return value;
    services.log.warning(QStringLiteral("The setting %1=%2 is outside %3 to %4; %5 is used.")
                             .arg(QLatin1String(key))
                             .arg(value)
                             .arg(lowest)
                             .arg(highest)
                             .arg(fallback));
    return fallback;
}

} // namespace

SettingsStore::SettingsStore(Services& services, Targets targets) : m_services(services), m_targets(targets)
{}

SettingsStore::~SettingsStore() = default;

// Each call opens a separate QSettings object on the same store. Destroying it writes pending
// changes, which writeFirstStartDone() relies on.
std::unique_ptr<QSettings> SettingsStore::openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}

// Any exception inside the try block ends the reading: values taken so far stay in force, later
// ones keep the zero state set at the start. The order of the reads therefore decides what
// survives a bad key.
void SettingsStore::fLoadSettings()
{
    m_services.log.debug(QStringLiteral("modMain::fLoadSettings()"));
    const AppSettings defaults = AppSettings::defaults();
    AppSettings& s = m_targets.settings;
    WindowSettings& window = m_targets.window;
    // Keys after a failing one keep zero values, not their defaults.
    s = AppSettings{};
    // Cleared before the store is opened, so that a failed reload cannot be mistaken by
    // fSaveSettings() for the complete load that went before it.
    m_loadComplete = false;
    m_keysRead.clear();
    // Tells the error report which block of keys was being read, as in "LoadSettings@3".
    int step = 0;
    try {
        const std::unique_ptr<QSettings> store = openStore();
        const TypedSettings typed(*store);
        const SectionReader read(typed, m_keysRead);

        s.FirstStart = read.boolean("FirstStart", defaults.FirstStart);
        s.StandartHostsFile = read.text("StandartHostsFile", defaults.StandartHostsFile);
        s.CheckForUpdate = read.boolean("CheckForUpdate", defaults.CheckForUpdate);
        s.UpdateAddress = read.text("UpdateAddress", defaults.UpdateAddress);
        s.Ping_TimeOut = withinRange(m_services, "Ping_TimeOut",
                                     read.integer<qint32>("Ping_TimeOut", defaults.Ping_TimeOut), 1,
                                     std::numeric_limits<qint32>::max(), defaults.Ping_TimeOut);
        // Taken as stored, without a range test; ProgramOptions clamps it only for display.
        s.ZUVO_TimeOut = read.integer<qint32>("ZUVO_TimeOut", defaults.ZUVO_TimeOut);

        step = 1;
        s.ShowLog = read.boolean("ShowLog", defaults.ShowLog);
        // From here on the window holds this value: fSaveSettings() asks showLogChecked() and not
        // the setting.
        window.applyShowLog(s.ShowLog);
        s.RefreshTime = read.integer<qint32>("RefreshTime", defaults.RefreshTime);
        // A time the window refuses ends the load like a failed conversion. RefreshTime is already
        // noted as read by then, with the refused number in the settings.
        if (!window.applyRefreshTime(s.RefreshTime))
            throw ZuvoError(380, QStringLiteral("Quorvel"), QStringLiteral("Invalid property value"));
        s.WindowState = read.integer<qint16>("WindowState", defaults.WindowState);
        // A window is never restored minimised.
        window.applyWindowState(s.WindowState == 1 ? qint16(0) : s.WindowState);
        s.DoNotUnloadForms = read.boolean("DoNotUnloadForms", defaults.DoNotUnloadForms);

        step = 2;
        s.WindowPos_Height = read.number("WindowPos_Height", defaults.WindowPos_Height);
        s.WindowPos_Width = read.number("WindowPos_Width", defaults.WindowPos_Width);
        // The size has to be read before the position, whose defaults are computed from it.
        window.applyWindowSize(s.WindowPos_Width, s.WindowPos_Height);
        const QSizeF screen = window.screenSize();
        // Without a stored position the window is centred: a screen 1000 wide and a window 600
        // wide give a left edge of 500 - 300 = 200.
        s.WindowPos_Left = read.number("WindowPos_Left", screen.width() / 2 - s.WindowPos_Width / 2);
        s.WindowPos_Top = read.number("WindowPos_Top", screen.height() / 2 - s.WindowPos_Height / 2);
        window.applyWindowPosition(s.WindowPos_Left, s.WindowPos_Top);
        m_targets.inventory.SelectedHost = -1;
        s.MinimizeToTray = read.boolean("MinimizeToTray", defaults.MinimizeToTray);

        step = 3;
        s.ListType = read.integer<qint16>("ListType", defaults.ListType);
        // The position in this table is the index into Header, and fSaveSettings() uses the same
        // names in the same order. Changing one table alone would swap column widths.
        static const char* const headerKeys[] = {"Header1", "Header2", "Header3",
                                                 "Header4", "Header5", "Header6"};
        for (int i = 0; i < 6; ++i)
            s.Header[i] = read.number(headerKeys[i], defaults.Header[i]);
        window.applyColumnWidths(s.Header);
        s.UseGroupView = read.boolean("UseGroupView", defaults.UseGroupView);
        s.ShowConnectionType = read.boolean("ShowConnectionType", defaults.ShowConnectionType);
        s.ShowOnlineState = read.boolean("ShowOnlineState", defaults.ShowOnlineState);
        s.ShowActiveTimer = read.boolean("ShowActiveTimer", defaults.ShowActiveTimer);
        s.OneIconPerHost = read.boolean("OneIconPerHost", defaults.OneIconPerHost);
        s.AutoArrangeIcons = read.boolean("AutoArrangeIcons", defaults.AutoArrangeIcons);
        s.ShowTooltipsInListview = read.boolean("ShowTooltipsInListview", defaults.ShowTooltipsInListview);

        step = 4;
        s.UseMutiThreading = read.boolean("UseMutiThreading", defaults.UseMutiThreading);
        s.ThreadPriority = read.integer<qint16>("ThreadPriority", defaults.ThreadPriority);
        s.DisableInstanceCheck = read.boolean("DisableInstanceCheck", defaults.DisableInstanceCheck);
        s.DisableSplashscreen = read.boolean("DisableSplashscreen", defaults.DisableSplashscreen);

        step = 5;
        s.Language = read.text("Language", defaults.Language);
        // The setting keeps the text as stored; only the loader gets the resolved file. The log
        // line below needs the language to be loaded already, as it takes its words from it.
        m_targets.language.LoadLanguageFile(resolveLanguageFile(s.Language));
        const Language& lang = m_targets.language;
        m_services.log.info(lang.fGetText(54, false, true, true, QStringLiteral("Language ")) + s.Language +
                            lang.fGetText(2, true, false, false, QStringLiteral(" loaded.")));
        s.HelpFile = read.text("HelpFile", defaults.HelpFile);

        step = 6;
        s.EvtAfterWake = read.text("EvtAfterWake", defaults.EvtAfterWake);
        s.EvtBeforeWake = read.text("EvtBeforeWake", defaults.EvtBeforeWake);
        s.EvtStateChange = read.text("EvtStateChange", defaults.EvtStateChange);
        s.bEvtAfterWake = read.boolean("bEvtAfterWake", defaults.bEvtAfterWake);
        s.bEvtBeforeWake = read.boolean("bEvtBeforeWake", defaults.bEvtBeforeWake);
        s.bEvtStateChange = read.boolean("bEvtStateChange", defaults.bEvtStateChange);
        s.DisplayStateChangedNotification =
            read.boolean("DisplayStateChangedNotification", defaults.DisplayStateChangedNotification);

        step = 7;
        s.ShutdownPln = read.text("ShutdownPln", defaults.ShutdownPln);

        step = 8;
        s.ZuvoDestinationPort =
            withinRange(m_services, "ZuvoDestinationPort",
                        read.integer<qint32>("ZuvoDestinationPort", defaults.ZuvoDestinationPort), 1, 65535,
                        defaults.ZuvoDestinationPort);
        s.BindToAddress = read.text("BindToAddress", defaults.BindToAddress);

        ExternalToolTable& tools = m_targets.tools;
        // Emptied first, so that loading again does not add the same tools a second time.
        tools.fClearExternalTools(m_services);
        // Tools are numbered from 0, and the first missing number ends the list: with Tool0, Tool1
        // and Tool3 stored, two are read.
        for (int n = 0;; ++n) {
            const QVariant value = typed.text(QStringLiteral("Settings/Tools/Tool") + QString::number(n));
            if (!value.isValid())
                break;
            tools.fAddExternalTool(m_services, value.toString());
        }
        // Has to remain the last statement of the block, since it tells fSaveSettings() that every
        // key and the whole tool list were seen.
        m_loadComplete = true;
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("LoadSettings@") + QString::number(step),
                        std::current_exception());
    }
    m_services.log.debug(QStringLiteral("modMain::fLoadSettings() - Finished"));
}

// Writes most values from the settings, but log state, window state, geometry and column widths
// from the window itself, which the user may have changed since the load. Errors are reported here
// and not passed on.
void SettingsStore::fSaveSettings()
{
    m_services.log.debug(QStringLiteral("modMain::fSaveSettings()"));
    const AppSettings& s = m_targets.settings;
    const WindowSettings& window = m_targets.window;
    QString step;
    try {
        const std::unique_ptr<QSettings> store = openStore();
        // Read through a store of its own: the one written to works inside the group.
        const std::unique_ptr<QSettings> stored = openStore();
        const TypedSettings typed(*stored);
        store->beginGroup(QStringLiteral("Settings"));
        // After a load that stopped early, the keys it never read keep the user's values
        // (as typed: Qt would rewrite a hand-typed line it cannot read whole).
        const auto put = [&](const char* key, const QString& value) {
            const QString name = QLatin1String(key);
            // If ThreadPriority holds "high", for instance, the load stops there.
            // UseMutiThreading, read just before it, is then written from the settings, while
            // ThreadPriority and the keys after it are put back as found.
            if (m_loadComplete || m_keysRead.contains(name)) {
                store->setValue(name, value);
                return;
            }
            // The path is complete here because this second store has no group open. A key that is
            // missing stays missing.
            const QVariant kept = typed.text(settingsKey(key));
            if (kept.isValid())
                store->setValue(name, kept.toString());
        };

        put("StandartHostsFile", s.StandartHostsFile);
        step = QStringLiteral("1");
        put("ZUVO_TimeOut", QString::number(s.ZUVO_TimeOut));
        put("Ping_TimeOut", QString::number(s.Ping_TimeOut));
        put("RefreshTime", QString::number(s.RefreshTime));
        put("ShowLog", boolText(window.showLogChecked()));
        put("UseMutiThreading", boolText(s.UseMutiThreading));
        put("ThreadPriority", QString::number(s.ThreadPriority));
        put("DisableInstanceCheck", boolText(s.DisableInstanceCheck));
        put("DisableSplashscreen", boolText(s.DisableSplashscreen));
        step = QStringLiteral("2");
        put("CheckForUpdate", boolText(s.CheckForUpdate));

        step = QStringLiteral("3");
        // A minimised or maximised window keeps the last normal position and size.
        if (window.windowState() == 0) {
            // When this block is skipped, no setValue() is made for these four keys and the store
            // keeps what it has.
            const QRectF geometry = window.windowGeometry();
            put("WindowPos_Left", numberText(geometry.left()));
            put("WindowPos_Top", numberText(geometry.top()));
            put("WindowPos_Height", numberText(geometry.height()));
            put("WindowPos_Width", numberText(geometry.width()));
        }
        // Written in every state, unlike the geometry. A 1 stored here is applied as 0 by the next
        // load.
        put("WindowState", QString::number(window.windowState()));
        put("MinimizeToTray", boolText(s.MinimizeToTray));

        step = QStringLiteral("4");
        put("ListType", QString::number(s.ListType));
        const std::array<double, 6> widths = window.columnWidths();
        static const char* const headerKeys[] = {"Header1", "Header2", "Header3",
                                                 "Header4", "Header5", "Header6"};
        for (int i = 0; i < 6; ++i)
            put(headerKeys[i], numberText(widths[i]));
        put("UseGroupView", boolText(s.UseGroupView));
        put("ShowConnectionType", boolText(s.ShowConnectionType));
        put("ShowOnlineState", boolText(s.ShowOnlineState));
        put("ShowActiveTimer", boolText(s.ShowActiveTimer));
        put("OneIconPerHost", boolText(s.OneIconPerHost));
        put("AutoArrangeIcons", boolText(s.AutoArrangeIcons));
        put("ShowTooltipsInListview", boolText(s.ShowTooltipsInListview));

        step = QStringLiteral("5");
        put("Language", s.Language);

        step = QStringLiteral("6");
        put("EvtAfterWake", s.EvtAfterWake);
        put("EvtBeforeWake", s.EvtBeforeWake);
        put("EvtStateChange", s.EvtStateChange);
        put("bEvtAfterWake", boolText(s.bEvtAfterWake));
        put("bEvtBeforeWake", boolText(s.bEvtBeforeWake));
        put("bEvtStateChange", boolText(s.bEvtStateChange));
        put("DisplayStateChangedNotification", boolText(s.DisplayStateChangedNotification));

        step = QStringLiteral("7");
        put("ShutdownPln", s.ShutdownPln);
        put("ZuvoDestinationPort", QString::number(s.ZuvoDestinationPort));
        put("BindToAddress", s.BindToAddress);

        // The tools are the last thing a load reads, so after an incomplete one the table in
        // memory may be empty or partial and must not replace the stored list.
        if (m_loadComplete) {
            // The tool list is rewritten whole so no stale keys remain.
            store->remove(QStringLiteral("Tools"));
            const QList<ExternalTool>& tools = m_targets.tools.entries();
            for (qsizetype i = 0; i < tools.size(); ++i) {
                // The same "name|command" form that fLoadSettings() passes to fAddExternalTool().
                const QString value = tools.at(i).ToolName + QLatin1Char('|') + tools.at(i).ToolCommand;
                if (value != QLatin1String("|"))
                    store->setValue(QStringLiteral("Tools/Tool") + QString::number(i), value);
            }
        } else {
            // Tools never read keep what the file holds, as typed.
            for (int n = 0;; ++n) {
                // Relative to the open group for writing; the read through the other store needs
                // the "Settings/" prefix added.
                const QString key = QStringLiteral("Tools/Tool") + QString::number(n);
                const QVariant kept = typed.text(QStringLiteral("Settings/") + key);
                if (!kept.isValid())
                    break;
                store->setValue(key, kept.toString());
            }
        }
        store->endGroup();
        // Forces the write now, so that status() reflects its result. Left to the destructor, a
        // failure would go unnoticed.
        store->sync();
        // Thrown into this function's own catch, so a failed write is reported in the same way as
        // any other error, with step 7.
        if (store->status() != QSettings::NoError)
            throw ZuvoError(75, QStringLiteral("Quorvel"),
                            QStringLiteral("Path/File access error: ") + store->fileName());
    } catch (...) {
        ShowErrorReport(m_services, QStringLiteral("SaveSettings()@") + step, std::current_exception());
    }
    m_services.log.debug(QStringLiteral("modMain::fSaveSettings() - Finished"));
}

// fSaveSettings() does not write FirstStart, so the flag is switched off here. The destructor of
// the store writes the change.
void SettingsStore::writeFirstStartDone()
{
    const std::unique_ptr<QSettings> store = openStore();
    store->setValue(QStringLiteral("Settings/FirstStart"), QStringLiteral("0"));
}

// Reads this one key directly, without needing fLoadSettings() to have run and without changing
// any loaded value.
bool SettingsStore::readDisableSplashscreen()
{
    const std::unique_ptr<QSettings> store = openStore();
    try {
        return toBoolean(
            store->value(QStringLiteral("Settings/DisableSplashscreen"), QStringLiteral("0")).toString());
    } catch (...) {
        // Text that toBoolean() cannot read counts as false, the same result as for a missing key.
        return false;
    }
}
