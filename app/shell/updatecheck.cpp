/*
 * Decides whether a newer release is on offer and tells the user. check() picks the address and
 * starts the fetch; the fetch's finished signal leads to evaluate(), which ends in an offer, a
 * "latest version" answer or checkFailed(). The mode given to check() is kept in a member because
 * the answer arrives later, from the event loop. A check that was started emits finished() once,
 * whichever way it ends.
 */
#include "shell/updatecheck.h"

#include "core/logwriter.h"
#include "core/printable.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "settings/appsettings.h"
#include "shell/urlopener.h"

namespace {
const QString DefaultTitle = QStringLiteral("Quorvel");
}

UpdateCheck::UpdateCheck(Services& services, const AppSettings& settings, QObject* parent)
    : QObject(parent), m_services(services), m_settings(settings)
{
    connect(&m_fetch, &VersionFileFetch::finished, this, &UpdateCheck::evaluate);
}

QUrl UpdateCheck::address() const
{
    // An empty setting means the built-in address without any remark; a setting that is filled but
    // unusable, such as one starting with "http:", falls back to it with a warning in the log.
    if (!m_settings.updateAddress.isEmpty()) {
        const QUrl configured(m_settings.updateAddress);
        if (configured.isValid() && configured.scheme() == QLatin1String("https") &&
            !configured.host().isEmpty())
            return configured;
        m_services.log.warning(QStringLiteral("UpdateAddress %1 is not an https address; using %2")
                                   .arg(m_settings.updateAddress, QLatin1String(builtInAddress)));
    }
    return QUrl(QLatin1String(builtInAddress));
}

void UpdateCheck::check(bool interactive)
{
    m_services.log.debug(QStringLiteral("frmWake::CheckForUpdate() interactive = %1").arg(interactive));
    // A dropped call emits no finished() of its own and leaves m_interactive as the running check
    // set it: a menu click during the quiet check does not make that check talkative.
    if (m_fetch.isRunning())
        return;
    m_interactive = interactive;
    m_services.log.info(
        m_services.lang.text(TextId::SearchingForUpdate, QStringLiteral("Searching for update...")));
    // Here the failure is reported before check() returns, so finished() can be emitted while the
    // caller is still inside the call.
    if (!m_fetch.fetch(address()))
        checkFailed(QStringLiteral("the update address cannot be fetched"));
}

// Each test that fails ends the check through checkFailed(), which emits finished(); the path that
// passes them all emits it at the bottom. A new early return has to go through checkFailed() too,
// or whoever waits for finished() is left waiting.
void UpdateCheck::evaluate(bool ok, const QByteArray& bytes, const QString& error)
{
    if (!ok) {
        checkFailed(error);
        return;
    }
    const VersionFile file = parseVersionFile(bytes);
    // Both fields are required even when the version turns out not to be newer.
    if (file.download.isEmpty() || file.currentVersion.isEmpty()) {
        checkFailed(QStringLiteral("the version file names no version or no download address"));
        return;
    }
    const std::optional<ReleaseVersion> version = parseReleaseVersion(file.currentVersion);
    if (!version) {
        checkFailed(QStringLiteral("the version \"%1\" is not three numbers").arg(file.currentVersion));
        return;
    }
    // The address is handed to the desktop's handler; anything but a web address over https
    // could run or open something on this computer.
    const QUrl download(file.download.trimmed(), QUrl::StrictMode);
    // Strict parsing rejects a malformed address instead of repairing it, and the trimming before
    // it removes blanks at the ends that would otherwise make it invalid.
    if (!download.isValid() || download.scheme() != QLatin1String("https") || download.host().isEmpty()) {
        checkFailed(QStringLiteral("the download address \"%1\" is not https").arg(file.download));
        return;
    }

    const bool newer = isNewer(*version, programVersion());
    // In a check from the menu, Error=1 shows the message whatever the version, Error=0 or 2 only
    // along with a newer release, and another value such as 3 not at all. The quiet check never
    // shows it. The message comes before the offer or the "latest version" answer.
    const bool showMessage = !file.message.isEmpty() && m_interactive &&
                             (file.error == 1 || ((file.error == 0 || file.error == 2) && newer));
    if (showMessage)
        m_services.prompts.showMessage(UserPrompts::Icon::Information, DefaultTitle, file.message);
    if (newer)
        offerUpdate(*version, download);
    else
        showLatest();
    emit finished();
}

void UpdateCheck::checkFailed(const QString& reason)
{
    // The log gets the reason in both modes; a quiet check leaves no other trace of its failure.
    m_services.log.warning(QStringLiteral("Update check failed: ") + reason);
    // Whether a newer release exists is unknown, so the menu's answer says that the check failed.
    if (m_interactive)
        m_services.prompts.showMessage(
            UserPrompts::Icon::Critical, DefaultTitle,
            m_services.lang.text(TextId::NoUpdateFound,
                                 QStringLiteral("The check for a new version failed:")) +
                QLatin1Char(' ') + printableText(reason));
    emit finished();
}

void UpdateCheck::offerUpdate(const ReleaseVersion& version, const QUrl& download)
{
    const Language& lang = m_services.lang;
    m_services.log.info(lang.text(TextId::UpdateAvailable, QStringLiteral("Update avaliable...")) +
                        QLatin1Char(' ') + version.text());
    // The question doubles as the window title; the empty default makes a missing text
    // recognisable, so that the program's name can take its place.
    QString title = lang.text(TextId::DownloadUpdateQuestion, QString());
    if (title.isEmpty())
        title = DefaultTitle;
    // With the default texts the first lines read "Quorvel update found: 1.10.0" and "Your
    // version: 1.9.0", followed by a blank line and the question.
    const QString text =
        lang.text(TextId::QuorvelUpdateFound, QStringLiteral("Quorvel update found: ")) + version.text() +
        QLatin1Char('\n') + lang.text(TextId::YourVersion, QStringLiteral("Your version: ")) +
        programVersion().text() + QStringLiteral("\n\n") +
        lang.text(TextId::DownloadUpdateQuestion, QStringLiteral("Do you want to download the update?")) +
        lang.text(TextId::UpdateQuestionSuffix, true, false, false, QString());
    // Asked in the quiet check as well: a newer release is worth the question.
    if (!m_services.prompts.askYesNo(title, text, false))
        return;
    // The user has agreed by now, so a missing opener or one that reports failure is written to
    // the log; the check still ends normally.
    if (!m_opener || !m_opener->openUrl(download))
        m_services.log.warning(QStringLiteral("Update check: could not open ") + download.toString());
}

void UpdateCheck::showLatest()
{
    const Language& lang = m_services.lang;
    m_services.log.info(lang.text(TextId::NoUpdateFoundMessage, QStringLiteral("No update found")));
    if (!m_interactive)
        return;
    // The blank between the two sentences is part of the default, as a language file's text
    // gets one.
    m_services.prompts.showMessage(
        UserPrompts::Icon::Information, lang.text(TextId::NoUpdateFoundMessage, QStringLiteral("No Update")),
        lang.text(TextId::NoUpdateFoundMessage, QStringLiteral("No update found.")) +
            lang.text(TextId::YouHaveTheLatestVersion, true, false, false,
                      QStringLiteral(" You have the latest version.")));
}
