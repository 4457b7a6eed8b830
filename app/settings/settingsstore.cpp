#include "settings/settingsstore.h"

#include "core/errorreport.h"
#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/replacedfile.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "core/zuvoerror.h"
#include "lang/language.h"
#include "lang/languagefiles.h"
#include "settings/appsettings.h"
#include "settings/settingsfield.h"
#include "settings/settingsnotifier.h"
#include "settings/settingstable.h"
#include "settings/typedsettings.h"
#include "settings/windowsettings.h"

#include <QLocale>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// The descriptions name what is wrong with a value in the user's words: they end up in the message.
ZuvoError typeMismatch()
{
    return ZuvoError(13, QStringLiteral("Quorvel"), QStringLiteral("not a number"));
}

ZuvoError overflowError()
{
    return ZuvoError(6, QStringLiteral("Quorvel"), QStringLiteral("out of range"));
}

// Numbers are read as the user's locale writes them, falling back to the C form.
double toNumber(const QString& text)
{
    bool ok = false;
    // The locale goes first because the two readings can differ: where a dot groups digits,
    // "1.500" is 1500 and not 1.5.
    double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    // NaN and infinity are refused too. A NaN would pass both range comparisons in toInteger(),
    // and casting it to an integer is undefined.
    if (!ok || !std::isfinite(value))
        throw typeMismatch();
    return value;
}

template <typename Int> Int toInteger(const QString& text)
{
    // Whole-number conversion rounds halves to even.
    const double value = std::nearbyint(toNumber(text));
    // Tested while the value is still a double, since casting one that does not fit is undefined.
    // For a 16-bit field, "32767.4" rounds to 32767 and passes, while "32768" throws.
    if (value < static_cast<double>(std::numeric_limits<Int>::min()) ||
        value > static_cast<double>(std::numeric_limits<Int>::max()))
        throw overflowError();
    return static_cast<Int>(value);
}

bool toBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    try {
        return toNumber(trimmed) != 0;
    } catch (const ZuvoError&) {
        throw ZuvoError(13, QStringLiteral("Quorvel"), QStringLiteral("neither True, False nor a number"));
    }
}

// Written in the system locale, which toNumber() tries first. Group separators are left out, so
// 1234.5 is stored without one, and 15 significant digits keep 0.1 from gaining a tail of binary
// noise.
QString numberText(double value)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The full path, for a store that is not inside the "Settings" group. Within the group, as in
// saveSettings(), the bare key is used.
QString settingsKey(const char* key)
{
    return QLatin1String("Settings/") + QLatin1String(key);
}

// A value the program cannot work with is replaced by its default, and said so.
qint32 withinRange(Services& services, const SettingsTable::Setting& setting, qint32 value)
{
    // Both bounds are allowed values. Unlike a failed conversion, a value outside them does not
    // stop the load; the key counts as read, so a later save may replace the stored value with the
    // default.
    if (value >= setting.lowest && value <= setting.highest)
        return value;
    const auto fallback = qint32(setting.defaultNumber);
    services.log.warning(QStringLiteral("The setting %1=%2 is outside %3 to %4; %5 is used.")
                             .arg(QLatin1String(setting.key))
                             .arg(value)
                             .arg(setting.lowest)
                             .arg(setting.highest)
                             .arg(fallback));
    return fallback;
}

// Reads one key of the "Settings" section into its field, as typed; a missing
// key takes the value of the same field in `fallback`.
void readSetting(Services& services, const TypedSettings& store, const SettingsTable::Setting& setting,
                 AppSettings& settings, const AppSettings& fallback)
{
    const QString key = settingsKey(setting.key);
    const bool isText = std::holds_alternative<QString AppSettings::*>(setting.field);
    const QVariant stored = isText ? store.text(key) : store.value(key);
    // An invalid QVariant means the key is missing. A key that is present but holds unusable text
    // goes on to the converters below, which may throw.
    if (!stored.isValid()) {
        SettingsTable::copyField(settings, fallback, setting.field);
        return;
    }
    const QString text = stored.toString();
    // Integers pass two checks: toInteger() throws if the number does not fit the field's type,
    // then withinRange() swaps a number outside the row's limits for the default. The first ends
    // the load, the second only logs a warning.
    SettingsTable::withField(settings, setting.field, [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            value = text;
        else if constexpr (std::is_same_v<T, bool>)
            value = toBoolean(text);
        else if constexpr (std::is_same_v<T, double>)
            value = toNumber(text);
        else
            value = T(withinRange(services, setting, toInteger<T>(text)));
    });
}

// The text a field is stored as.
QString settingText(const AppSettings& settings, const SettingsTable::Setting& setting)
{
    // The counterpart of readSetting(): booleans and doubles are written in forms that toBoolean()
    // and toNumber() read back. changedSinceLoad() also compares settings through this text.
    return SettingsTable::withField(settings, setting.field, [](const auto& value) -> QString {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            return value;
        else if constexpr (std::is_same_v<T, bool>)
            return boolText(value);
        else if constexpr (std::is_same_v<T, double>)
            return numberText(value);
        else
            return QString::number(value);
    });
}

} // namespace

SettingsStore::SettingsStore(Services& services, Targets targets) : m_services(services), m_targets(targets)
{}

SettingsStore::~SettingsStore()
{
    if (m_standIn)
        pointStoreAt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString SettingsStore::storeFileName()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Where Qt keeps the native store of a user: an INI file under the config folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessvan/Quorvel.conf");
#else
    return {}; // the registry or a property list: no file of the user's to check
#endif
}

void SettingsStore::pointStoreAt(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

bool SettingsStore::storeUsable()
{
    if (!m_refusal.isEmpty())
        return false;
    const QString fileName = storeFileName();
    m_refusal = fileName.isEmpty() ? QString() : ReplacedFile::whyNotRegular(fileName);
    if (m_refusal.isEmpty())
        return true;
    // Qt reads the store whenever one is opened: a FIFO would block every reader (the plug-ins'
    // too) and a save would put a file where the device was. For this run the whole program,
    // the plug-ins included, works on an empty store of its own, which nobody keeps.
    m_standIn = std::make_unique<QTemporaryDir>();
    pointStoreAt(m_standIn->path());
    const QString text = QStringLiteral("The settings file cannot be used: %1. The program runs with the "
                                        "default settings and saves none of them.")
                             .arg(m_refusal);
    m_services.log.warning(text);
    m_services.prompts.showMessage(UserPrompts::Icon::Warning, QStringLiteral("Quorvel"), text);
    return false;
}

std::unique_ptr<QSettings> SettingsStore::openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}

void SettingsStore::loadSettings()
{
    m_services.log.debug(QStringLiteral("modMain::fLoadSettings()"));
    AppSettings fallback = AppSettings::defaults();
    AppSettings& s = m_targets.settings;
    WindowSettings& window = m_targets.window;
    // Keys after an unexpected failure keep zero values.
    s = AppSettings{};
    m_loadComplete = false;
    m_keysRead.clear();
    m_badKeys.clear();
    QStringList badValues;
    int step = 0;
    try {
        storeUsable(); // else the store is an empty one: the defaults
        const std::unique_ptr<QSettings> store = openStore();
        const TypedSettings typed(*store);

        for (const SettingsTable::Setting& setting : SettingsTable::Settings) {
            step = setting.loadStep;
            if (setting.fallback == SettingsTable::Fallback::CentredOnScreen) {
                // Centred on the screen, with the size just applied.
                const QSizeF screen = window.screenSize();
                fallback.windowLeft = screen.width() / 2 - s.windowWidth / 2;
                fallback.windowTop = screen.height() / 2 - s.windowHeight / 2;
            }
            try {
                readSetting(m_services, typed, setting, s, fallback);
                applyLoaded(setting.then);
                m_keysRead.insert(QLatin1String(setting.key));
            } catch (...) {
                // One bad value costs that key alone: it takes its default, the keys after it load.
                const QString why = describeError(std::current_exception()).description;
                const QString value = typed.text(settingsKey(setting.key)).toString();
                SettingsTable::copyField(s, fallback, setting.field);
                applyLoaded(setting.then);
                m_badKeys.insert(QLatin1String(setting.key));
                badValues.append(
                    QStringLiteral("%1=%2 (%3; %4 is used)")
                        .arg(QLatin1String(setting.key), value.left(80), why, settingText(s, setting)));
            }
        }

        ExternalToolTable& tools = m_targets.tools;
        tools.clearExternalTools(m_services);
        for (int n = 0;; ++n) {
            const QVariant value = typed.text(QStringLiteral("Settings/Tools/Tool") + QString::number(n));
            if (!value.isValid())
                break;
            tools.addExternalTool(m_services, value.toString());
        }
        m_loadComplete = true;
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("LoadSettings@") + QString::number(step),
                        std::current_exception());
    }
    if (!badValues.isEmpty()) {
        // The file keeps what the user typed until the options set these keys: it can be mended by hand.
        const QString text = QStringLiteral("The settings file %1 holds values that cannot be used; their "
                                            "defaults are used for this run:\n")
                                 .arg(storeFileName()) +
                             badValues.join(QLatin1Char('\n'));
        m_services.log.warning(text);
        m_services.prompts.showMessage(UserPrompts::Icon::Warning, QStringLiteral("Quorvel"), text);
    }
    m_loaded = std::make_unique<AppSettings>(s);
    m_toolsLoaded = m_targets.tools.entries();
    if (m_targets.notifier)
        m_targets.notifier->announceChanges();
    m_services.log.debug(QStringLiteral("modMain::fLoadSettings() - Finished"));
}

void SettingsStore::applyLoaded(SettingsTable::Then then)
{
    using enum SettingsTable::Then;
    const AppSettings& s = m_targets.settings;
    WindowSettings& window = m_targets.window;
    switch (then) {
    case Nothing:
        break;
    case ApplyShowLog:
        window.applyShowLog(s.showLog);
        break;
    case ApplyRefreshTime:
        if (!window.applyRefreshTime(s.refreshTime))
            throw ZuvoError(380, QStringLiteral("Quorvel"),
                            QStringLiteral("the status timer does not take it"));
        break;
    case ApplyWindowState:
        // A window is never restored minimised.
        window.applyWindowState(s.windowState == 1 ? qint16(0) : s.windowState);
        break;
    case ApplyWindowSize:
        window.applyWindowSize(s.windowWidth, s.windowHeight);
        break;
    case ApplyWindowPosition:
        window.applyWindowPosition(s.windowLeft, s.windowTop);
        m_targets.inventory.selectedHost = -1;
        break;
    case ApplyColumnWidths:
        window.applyColumnWidths(s.header);
        break;
    case LoadLanguage: {
        m_targets.language.loadLanguageFile(resolveLanguageFile(s.language));
        const Language& lang = m_targets.language;
        m_services.log.info(
            lang.text(TextId::LanguagePrefix, false, true, true, QStringLiteral("Language ")) + s.language +
            lang.text(TextId::Loaded, true, false, false, QStringLiteral(" loaded.")));
        break;
    }
    }
}

void SettingsStore::saveSettings()
{
    m_services.log.debug(QStringLiteral("modMain::fSaveSettings()"));
    // Every command that changes a setting saves it: a change not announced yet is announced here.
    if (m_targets.notifier)
        m_targets.notifier->announceChanges();
    const WindowSettings& window = m_targets.window;
    QString step;
    try {
        if (!storeUsable()) {
            m_services.log.warning(QStringLiteral("The settings were not saved: ") + m_refusal);
            return;
        }
        // Qt writes a new file beside the old one and renames it; in place it would not write.
        const QString unwritable = ReplacedFile::whyFolderUnwritable(storeFileName());
        if (!unwritable.isEmpty())
            throw ZuvoError(75, QStringLiteral("Quorvel"),
                            storeFileName() + QStringLiteral(": ") + unwritable);
        const std::unique_ptr<QSettings> store = openStore();
        // Read through a store of its own: the one written to works inside the group.
        const std::unique_ptr<QSettings> stored = openStore();
        const TypedSettings typed(*stored);
        store->beginGroup(QStringLiteral("Settings"));
        // After a load that stopped early, the keys it never read keep the user's values
        // (as typed: Qt would rewrite a hand-typed line it cannot read whole), unless the
        // user has set them since.
        const auto put = [&](const SettingsTable::Setting& setting, const QString& value) {
            const QString name = QLatin1String(setting.key);
            if ((m_loadComplete && !m_badKeys.contains(name)) || m_keysRead.contains(name) ||
                changedSinceLoad(setting)) {
                store->setValue(name, value);
                return;
            }
            const QVariant kept = typed.text(settingsKey(setting.key));
            if (kept.isValid())
                store->setValue(name, kept.toString());
        };

        // What the window shows is what is saved.
        AppSettings saved = m_targets.settings;
        saved.showLog = window.showLogChecked();
        const QRectF geometry = window.windowGeometry();
        saved.windowLeft = geometry.left();
        saved.windowTop = geometry.top();
        saved.windowHeight = geometry.height();
        saved.windowWidth = geometry.width();
        saved.windowState = window.windowState();
        saved.header = window.columnWidths();
        for (const SettingsTable::Setting& setting : SettingsTable::Settings) {
            if (setting.saved == SettingsTable::Saved::Never ||
                (setting.saved == SettingsTable::Saved::WhileWindowNormal && window.windowState() != 0))
                continue;
            step = QLatin1String(setting.saveStep);
            put(setting, settingText(saved, setting));
        }

        if (m_loadComplete || toolsChangedSinceLoad()) {
            // The tool list is rewritten whole so no stale keys remain.
            store->remove(QStringLiteral("Tools"));
            const QList<ExternalTool>& tools = m_targets.tools.entries();
            for (qsizetype i = 0; i < tools.size(); ++i) {
                const QString value = tools.at(i).toolName + QLatin1Char('|') + tools.at(i).toolCommand;
                if (value != QLatin1String("|"))
                    store->setValue(QStringLiteral("Tools/Tool") + QString::number(i), value);
            }
        } else {
            // Tools never read keep what the file holds, as typed.
            for (int n = 0;; ++n) {
                const QString key = QStringLiteral("Tools/Tool") + QString::number(n);
                const QVariant kept = typed.text(QStringLiteral("Settings/") + key);
                if (!kept.isValid())
                    break;
                store->setValue(key, kept.toString());
            }
        }
        store->endGroup();
        store->sync();
        if (store->status() != QSettings::NoError)
            throw ZuvoError(75, QStringLiteral("Quorvel"),
                            QStringLiteral("Path/File access error: ") + store->fileName());
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("SaveSettings()@") + step, std::current_exception());
    }
    m_services.log.debug(QStringLiteral("modMain::fSaveSettings() - Finished"));
}

bool SettingsStore::changedSinceLoad(const SettingsTable::Setting& setting) const
{
    // Compares the texts that would be stored, so a difference too small to show in 15 digits is
    // no change. False when nothing has been loaded yet.
    return m_loaded && settingText(m_targets.settings, setting) != settingText(*m_loaded, setting);
}

namespace {
// The tools as saved: free entries are not.
QStringList toolLines(const QList<ExternalTool>& tools)
{
    QStringList lines;
    for (const ExternalTool& tool : tools) {
        const QString line = tool.toolName + QLatin1Char('|') + tool.toolCommand;
        if (line != QLatin1String("|"))
            lines.append(line);
    }
    return lines;
}
} // namespace

bool SettingsStore::toolsChangedSinceLoad() const
{
    // The lists are compared in order, so swapping two tools counts as a change, while a free slot
    // more or less does not.
    return toolLines(m_targets.tools.entries()) != toolLines(m_toolsLoaded);
}

void SettingsStore::writeFirstStartDone()
{
    if (!storeUsable())
        return;
    const std::unique_ptr<QSettings> store = openStore();
    store->setValue(QStringLiteral("Settings/FirstStart"), QStringLiteral("0"));
}

bool SettingsStore::readDisableSplashscreen()
{
    if (!storeUsable())
        return false;
    const std::unique_ptr<QSettings> store = openStore();
    try {
        return toBoolean(
            store->value(QStringLiteral("Settings/DisableSplashscreen"), QStringLiteral("0")).toString());
    } catch (...) {
        return false;
    }
}
