/*
 * Carries the program options between the stored settings and the form a dialog edits.
 * formOfSettings() builds the form from AppSettings and the external tool table, bringing numbers
 * into the ranges the controls can show. commit() takes the edited form back in three phases: it
 * checks the input, writes settings and tool table, then calls the hooks that apply and save them.
 * A failed check ends it before the first write.
 */
#include "persist/programoptions.h"

#include "core/externaltools.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "persist/appsettings.h"

#include <algorithm>
#include <cmath>

ProgramOptions::ProgramOptions(Services& services, AppSettings& settings, ExternalToolTable& tools)
    : m_services(services), m_settings(settings), m_tools(tools)
{}

int ProgramOptions::sliderValue(const Range& range, qint64 stored)
{
    // The clamp works on 64 bits and the cast comes last, so a stored number too large for int
    // still ends at the nearest limit instead of wrapping.
    return int(std::clamp<qint64>(stored, range.minimum, range.maximum));
}

int ProgramOptions::refreshIntervalFromTime(qint64 milliseconds)
{
    // For example, 2500 ms gives 2 and 3500 ms gives 4, before the range is applied.
    const double seconds = std::nearbyint(double(milliseconds) / 1000.0); // default rounding: half to even
    // Clamped while still a double, because converting a double that int cannot hold is undefined.
    return int(std::clamp<double>(seconds, RefreshIntervalRange.minimum, RefreshIntervalRange.maximum));
}

int ProgramOptions::portFromText(const QString& text)
{
    // Returns 0 for anything that is not a usable port, which works as a marker because 0 itself
    // is outside the range: " 9 " gives 9, while "70000", "9a" and an empty text give 0.
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

bool ProgramOptions::isToolEntry(const QString& text)
{
    // Exactly one bar is required: "Ping|ping.exe" splits into two parts and passes, "a|b|c" gives
    // three and fails. Empty parts count too, so "|" passes here.
    return text != QStringLiteral("Name|Command") && text.split(QLatin1Char('|')).size() == 2;
}

// The same text marks "no plugin" in both directions: formOfSettings() shows it for an empty
// setting and commit() turns it back into an empty one. Both must therefore obtain it here.
QString ProgramOptions::noneText() const
{
    return m_services.lang.fGetText(280, QStringLiteral("(None)"));
}

ProgramOptionsForm ProgramOptions::initialForm() const
{
    ProgramOptionsForm form;
    form.shutdownPlugin = QStringLiteral("(None)");
    return form;
}

ProgramOptionsForm ProgramOptions::formOfSettings() const
{
    const AppSettings& s = m_settings;
    ProgramOptionsForm form;
    form.pingTimeout = sliderValue(PingTimeoutRange, s.Ping_TimeOut);
    form.zuvoTimeout = sliderValue(ZuvoTimeoutRange, s.ZUVO_TimeOut);
    form.refreshInterval = refreshIntervalFromTime(s.RefreshTime);
    form.UseMutiThreading = s.UseMutiThreading;
    // A stored priority outside 0 to 4 is shown as the nearest end; commit() compares against this
    // shown index to tell whether the user changed it.
    form.threadPriorityIndex = qBound(0, int(s.ThreadPriority), 4);
    form.CheckForUpdate = s.CheckForUpdate;
    form.DisableInstanceCheck = s.DisableInstanceCheck;
    form.languageFile = s.Language;
    form.DisableSplashscreen = s.DisableSplashscreen;
    form.ShowTooltipsInListview = s.ShowTooltipsInListview;
    form.ShowOnlineState = s.ShowOnlineState;
    form.ShowActiveTimer = s.ShowActiveTimer;
    form.ShowConnectionType = s.ShowConnectionType;
    form.DisplayStateChangedNotification = s.DisplayStateChangedNotification;
    form.MinimizeToTray = s.MinimizeToTray;
    form.bEvtStateChange = s.bEvtStateChange;
    form.EvtStateChange = s.EvtStateChange;
    form.bEvtBeforeWake = s.bEvtBeforeWake;
    form.EvtBeforeWake = s.EvtBeforeWake;
    form.bEvtAfterWake = s.bEvtAfterWake;
    form.EvtAfterWake = s.EvtAfterWake;
    form.bindAddress = s.BindToAddress;
    // The port travels as text, so that commit() can judge exactly what was typed through
    // portFromText().
    form.portText = QString::number(s.ZuvoDestinationPort);
    form.shutdownPlugin = s.ShutdownPln.isEmpty() ? noneText() : s.ShutdownPln;
    for (const ExternalTool& tool : m_tools.entries()) {
        // Name and command are joined into the one-line form that commit() later hands to
        // fAddExternalTool(). An entry with both parts empty would be a bare bar and is left out
        // of the list.
        const QString entry = tool.ToolName + QLatin1Char('|') + tool.ToolCommand;
        if (entry != QStringLiteral("|"))
            form.tools.append(entry);
    }
    return form;
}

// Returns false, with a message shown and no setting touched, when a check fails; returns true
// once everything is stored and the hooks have run.
bool ProgramOptions::commit(const ProgramOptionsForm& form)
{
    m_services.log.debug(QStringLiteral("frmProgramOptions::cmdOk_Click()"));
    const Language& lang = m_services.lang;
    const QString errorTitle = lang.fGetText(190, QStringLiteral("Error"));

    // Everything is checked before the first setting changes, so that a refused OK leaves
    // nothing half-written for the exit to save.
    const int port = portFromText(form.portText);
    if (port == 0) {
        m_services.prompts.showMessage(UserPrompts::Icon::Critical, errorTitle,
                                       QStringLiteral("The port must be a whole number from 1 to 65535."));
        return false;
    }
    const QString none = noneText();
    // With the shutdown page disabled the plugin is neither checked nor stored, so ShutdownPln
    // keeps its value.
    const bool pluginChecked = form.shutdownPageEnabled;
    const QString plugin = form.shutdownPlugin == none ? QString() : form.shutdownPlugin;
    // An empty name means no plugin and passes. Any other name needs the pluginId hook and a
    // result of 0 or more, so without that hook it is refused.
    if (pluginChecked && !plugin.isEmpty() && !(m_hooks.pluginId && m_hooks.pluginId(plugin) >= 0)) {
        m_services.prompts.showMessage(UserPrompts::Icon::Critical, errorTitle,
                                       lang.fGetText(281, QStringLiteral("The shutdown plugin is invalid!")));
        return false;
    }
    // Only a changed address is checked: a stored one may belong to a network that is down for now.
    if (form.bindAddress != m_settings.BindToAddress && m_hooks.canSendFrom &&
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
    if (form.zuvoTimeout != shown.zuvoTimeout)
        s.ZUVO_TimeOut = sliderValue(ZuvoTimeoutRange, form.zuvoTimeout);
    if (form.pingTimeout != shown.pingTimeout)
        s.Ping_TimeOut = sliderValue(PingTimeoutRange, form.pingTimeout);
    if (form.refreshInterval != shown.refreshInterval)
        s.RefreshTime = refreshTimeFromInterval(sliderValue(RefreshIntervalRange, form.refreshInterval));
    // An empty language file means no choice was made, so the current language stays.
    if (!form.languageFile.isEmpty())
        s.Language = form.languageFile;
    s.UseMutiThreading = form.UseMutiThreading;
    if (form.threadPriorityIndex != shown.threadPriorityIndex)
        s.ThreadPriority = static_cast<qint16>(qBound(0, form.threadPriorityIndex, 4));
    s.CheckForUpdate = form.CheckForUpdate;
    s.DisableInstanceCheck = form.DisableInstanceCheck;
    s.DisableSplashscreen = form.DisableSplashscreen;
    s.ShowTooltipsInListview = form.ShowTooltipsInListview;
    s.ShowOnlineState = form.ShowOnlineState;
    s.ShowActiveTimer = form.ShowActiveTimer;
    s.ShowConnectionType = form.ShowConnectionType;
    s.DisplayStateChangedNotification = form.DisplayStateChangedNotification;
    s.MinimizeToTray = form.MinimizeToTray;
    s.bEvtStateChange = form.bEvtStateChange;
    s.EvtStateChange = form.EvtStateChange;
    s.bEvtBeforeWake = form.bEvtBeforeWake;
    s.EvtBeforeWake = form.EvtBeforeWake;
    s.bEvtAfterWake = form.bEvtAfterWake;
    s.EvtAfterWake = form.EvtAfterWake;
    if (pluginChecked)
        s.ShutdownPln = plugin;
    // The comparison has to come before the assignment, or the restart notice would never appear.
    if (form.bindAddress != s.BindToAddress) {
        m_services.prompts.showMessage(
            UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
            lang.fGetText(290, QStringLiteral(
                                   "Changes to the IP Address come active after restarting the ZUVO Tool.")));
        s.BindToAddress = form.bindAddress;
    }
    s.ZuvoDestinationPort = port;
    // The table is rebuilt from the form as a whole, so removed, edited and reordered entries need
    // no matching against the old ones.
    m_tools.fClearExternalTools(m_services);
    for (const QString& entry : form.tools)
        m_tools.fAddExternalTool(m_services, entry);

    // Hooks run last because they use the values just stored. Each is optional and skipped when
    // unset.
    if (m_hooks.applyRefreshTime)
        m_hooks.applyRefreshTime(s.RefreshTime);
    if (m_hooks.applyLanguage)
        m_hooks.applyLanguage(s.Language);
    if (m_hooks.saveSettings)
        m_hooks.saveSettings();
    if (m_hooks.refreshGroupList)
        m_hooks.refreshGroupList();
    return true;
}
