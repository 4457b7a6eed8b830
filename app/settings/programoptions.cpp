/*
 * Translates between AppSettings and the values the dialog's controls can hold, and decides
 * whether an OK is accepted. formOfSettings() clamps stored values to what the controls can show;
 * commit() takes the edited form back and calls formOfSettings() again to tell a moved slider from
 * an untouched one. After its checks, commit() writes the settings, rebuilds the tool table and
 * then runs the action hooks, so the hooks work on finished data. An action hook that is not set
 * is skipped, and the rest of the commit still runs.
 */
#include "settings/programoptions.h"

#include "core/externaltools.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "settings/appsettings.h"

#include <algorithm>
#include <cmath>

// Keeps references to the three objects, so they must outlive this one. The hooks start out unset.
ProgramOptions::ProgramOptions(Services& services, AppSettings& settings, ExternalToolTable& tools)
    : m_services(services), m_settings(settings), m_tools(tools)
{}

int ProgramOptions::sliderValue(const Range& range, qint64 stored)
{
    // Clamps as qint64 before narrowing to int, so a huge stored number ends at the range's end
    // instead of wrapping. With PingTimeoutRange, 5000 gives 2000 and 0 gives 10.
    return int(std::clamp<qint64>(stored, range.minimum, range.maximum));
}

int ProgramOptions::refreshIntervalFromTime(qint64 milliseconds)
{
    const double seconds = std::nearbyint(double(milliseconds) / 1000.0); // default rounding: half to even
    // Clamped while still a double, so the cast to int cannot overflow. 3500 ms is 3.5 s and
    // rounds to 4; 90000 ms is 90 s and ends at 30.
    return int(std::clamp<double>(seconds, RefreshIntervalRange.minimum, RefreshIntervalRange.maximum));
}

int ProgramOptions::portFromText(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // 0 can stand for "invalid" because it is not an accepted port itself. " 9 " gives 9, while
    // "70000", "9a" and an empty box give 0.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

bool ProgramOptions::isToolEntry(const QString& text)
{
    // Empty parts count in the split: "Name|" has two parts and passes, "a|b|c" has three and does
    // not.
    return text != QStringLiteral("Name|Command") && text.split(QLatin1Char('|')).size() == 2;
}

QString ProgramOptions::noneText() const
{
    // commit() compares the form's plug-in text with this one to recognise "no plug-in", so the
    // list must show exactly this text for that entry.
    return m_services.lang.text(TextId::NoPlugin, QStringLiteral("(None)"));
}

ProgramOptionsForm ProgramOptions::initialForm() const
{
    ProgramOptionsForm form;
    // The literal is used here rather than noneText(), so this form does not depend on a language
    // text.
    form.shutdownPlugin = QStringLiteral("(None)");
    return form;
}

ProgramOptionsForm ProgramOptions::formOfSettings() const
{
    const AppSettings& s = m_settings;
    ProgramOptionsForm form;
    form.pingTimeout = sliderValue(PingTimeoutRange, s.pingTimeout);
    form.zuvoTimeout = sliderValue(ZuvoTimeoutRange, s.zuvoTimeout);
    form.refreshInterval = refreshIntervalFromTime(s.refreshTime);
    form.useMultiThreading = s.useMultiThreading;
    // The index is clamped to the five entries of the list: a stored 7 shows as entry 4, and
    // commit() leaves the 7 alone unless the user picks another entry.
    form.threadPriorityIndex = qBound(0, int(s.threadPriority), 4);
    form.checkForUpdate = s.checkForUpdate;
    form.disableInstanceCheck = s.disableInstanceCheck;
    form.languageFile = s.language;
    form.disableSplashScreen = s.disableSplashScreen;
    form.showTooltipsInListView = s.showTooltipsInListView;
    form.showOnlineState = s.showOnlineState;
    form.showActiveTimer = s.showActiveTimer;
    form.showConnectionType = s.showConnectionType;
    form.displayStateChangedNotification = s.displayStateChangedNotification;
    form.minimizeToTray = s.minimizeToTray;
    form.runEventOnStateChange = s.runEventOnStateChange;
    form.eventOnStateChange = s.eventOnStateChange;
    form.runEventBeforeWake = s.runEventBeforeWake;
    form.eventBeforeWake = s.eventBeforeWake;
    form.runEventAfterWake = s.runEventAfterWake;
    form.eventAfterWake = s.eventAfterWake;
    form.bindAddress = s.bindToAddress;
    form.portText = QString::number(s.zuvoDestinationPort);
    form.wakeExtraDestinations = s.wakeExtraDestinations;
    form.followHostsByMac = s.followHostsByMac;
    // An empty setting means no plug-in, but the list needs a visible text for it; commit() turns
    // that text back into an empty string. shutdownPageEnabled is not set here and stays false
    // until the caller sets it.
    form.shutdownPlugin = s.shutdownPlugin.isEmpty() ? noneText() : s.shutdownPlugin;
    for (const ExternalTool& tool : m_tools.entries()) {
        const QString entry = tool.toolName + QLatin1Char('|') + tool.toolCommand;
        // A free slot of the tool table has neither name nor command, joins to a bare "|" and is
        // left out of the list.
        if (entry != QStringLiteral("|"))
            form.tools.append(entry);
    }
    return form;
}

// Returns false at the first check that fails, after one message, so the dialog can stay open with
// the user's input. On true, the settings and tools are written and the hooks that are set have
// run.
bool ProgramOptions::commit(const ProgramOptionsForm& form)
{
    m_services.log.debug(QStringLiteral("frmProgramOptions::cmdOk_Click()"));
    const Language& lang = m_services.lang;
    const QString errorTitle = lang.text(TextId::ErrorTitle, QStringLiteral("Error"));

    // Everything is checked before the first setting changes, so that a refused OK leaves
    // nothing half-written for the exit to save.
    const int port = portFromText(form.portText);
    if (port == 0) {
        m_services.prompts.showMessage(UserPrompts::Icon::Critical, errorTitle,
                                       QStringLiteral("The port must be a whole number from 1 to 65535."));
        return false;
    }
    const QString none = noneText();
    const bool pluginChecked = form.shutdownPageEnabled;
    // Back from the list text to the stored form, where no plug-in is an empty string.
    const QString plugin = form.shutdownPlugin == none ? QString() : form.shutdownPlugin;
    // Checked only while the shutdown page is enabled, as only then is the plug-in written below.
    // With no pluginId hook set, a named plug-in cannot be confirmed and is refused; an id of 0 is
    // valid.
    if (pluginChecked && !plugin.isEmpty() && !(m_hooks.pluginId && m_hooks.pluginId(plugin) >= 0)) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, errorTitle,
            lang.text(TextId::InvalidShutdownPlugin, QStringLiteral("The shutdown plugin is invalid!")));
        return false;
    }
    // Only a changed address is checked: a stored one may belong to a network that is down for now.
    if (form.bindAddress != m_settings.bindToAddress && m_hooks.canSendFrom &&
        !m_hooks.canSendFrom(form.bindAddress)) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, errorTitle,
            QStringLiteral(
                "\"%1\" is not an IP address of this computer, so wake packets cannot be sent from "
                "it. Enter one of its IPv4 addresses, or leave the box empty to let the system "
                "choose.")
                .arg(form.bindAddress));
        return false;
    }

    AppSettings& s = m_settings;
    // A slider the user left as it was shown keeps its setting: the nearest value it shows for a
    // stored value outside its range, or for the zero of a key a stopped settings load never
    // read, is no choice of the user's and must not replace the stored value at the exit.
    const ProgramOptionsForm shown = formOfSettings();
    // `shown` must be built before the first write, or the comparisons would run against new
    // values. Example: a stored pingTimeout of 5000 shows as 2000; if the form still says 2000,
    // the 5000 stays, and if it says 1990, 1990 is stored. Likewise a refreshTime of 2500 shows as
    // 2 s and is not cut to 2000 by an OK that left it alone.
    if (form.zuvoTimeout != shown.zuvoTimeout)
        s.zuvoTimeout = sliderValue(ZuvoTimeoutRange, form.zuvoTimeout);
    if (form.pingTimeout != shown.pingTimeout)
        s.pingTimeout = sliderValue(PingTimeoutRange, form.pingTimeout);
    if (form.refreshInterval != shown.refreshInterval)
        s.refreshTime = refreshTimeFromInterval(sliderValue(RefreshIntervalRange, form.refreshInterval));
    // An empty selection keeps the current language, which applyLanguage then receives below.
    if (!form.languageFile.isEmpty())
        s.language = form.languageFile;
    s.useMultiThreading = form.useMultiThreading;
    if (form.threadPriorityIndex != shown.threadPriorityIndex)
        s.threadPriority = static_cast<qint16>(qBound(0, form.threadPriorityIndex, 4));
    s.checkForUpdate = form.checkForUpdate;
    s.disableInstanceCheck = form.disableInstanceCheck;
    s.disableSplashScreen = form.disableSplashScreen;
    s.showTooltipsInListView = form.showTooltipsInListView;
    s.showOnlineState = form.showOnlineState;
    s.showActiveTimer = form.showActiveTimer;
    s.showConnectionType = form.showConnectionType;
    s.displayStateChangedNotification = form.displayStateChangedNotification;
    s.minimizeToTray = form.minimizeToTray;
    s.runEventOnStateChange = form.runEventOnStateChange;
    s.eventOnStateChange = form.eventOnStateChange;
    s.runEventBeforeWake = form.runEventBeforeWake;
    s.eventBeforeWake = form.eventBeforeWake;
    s.runEventAfterWake = form.runEventAfterWake;
    s.eventAfterWake = form.eventAfterWake;
    // `plugin` may be empty here, which clears the setting: choosing the "none" entry is a valid
    // choice.
    if (pluginChecked)
        s.shutdownPlugin = plugin;
    // The message depends on the old address, so the comparison has to come before the assignment.
    if (form.bindAddress != s.bindToAddress) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
            lang.text(
                TextId::AddressChangeNeedsRestart,
                QStringLiteral("Changes to the IP Address come active after restarting the ZUVO Tool.")));
        s.bindToAddress = form.bindAddress;
    }
    s.zuvoDestinationPort = port;
    s.wakeExtraDestinations = form.wakeExtraDestinations;
    s.followHostsByMac = form.followHostsByMac;
    // The table is emptied and refilled from the form, so entries removed in the dialog disappear
    // as well. This comes before the hooks, so that a save started there finds the new tools.
    m_tools.clearExternalTools(m_services);
    for (const QString& entry : form.tools)
        m_tools.addExternalTool(m_services, entry);

    // The order matters: the changes are announced once the settings are complete, and the group
    // list is refreshed last, after the language has been applied.
    if (m_hooks.announceChanges)
        m_hooks.announceChanges();
    if (m_hooks.applyLanguage)
        m_hooks.applyLanguage(s.language);
    if (m_hooks.saveSettings)
        m_hooks.saveSettings();
    if (m_hooks.refreshGroupList)
        m_hooks.refreshGroupList();
    return true;
}
