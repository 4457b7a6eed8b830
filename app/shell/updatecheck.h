#pragma once

#include "shell/versionfile.h"
#include "shell/versionfilefetch.h"

#include <QObject>
#include <QUrl>

struct AppSettings;
struct Services;
class UrlOpener;

// Asks the maker's server whether a newer release exists: quietly at start-up, with answers from
// the Help menu. The check runs in the background; start-up and the window go on meanwhile.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    // The version file on the maker's server; the setting UpdateAddress may name another
    // https address.
    static constexpr char builtInAddress[] = "https://tessvan.example/quorvel/QuorvelSetup.ver";

    UpdateCheck(Services& services, const AppSettings& settings, QObject* parent = nullptr);

    // Where a newer release's download address is opened; nothing is opened without one.
    void setUrlOpener(UrlOpener* opener) { m_opener = opener; }
    VersionFileFetch& transfer() { return m_fetch; }

    // Interactive from the menu: every outcome is told, a check that could not tell (no answer, a
    // version file that cannot be read) as failed. Quiet at start-up: only a newer release is
    // offered. A check asked for while one runs is dropped.
    void check(bool interactive);
    // The Help menu's "&Check for new Version".
    void checkFromMenu() { check(true); }

    // The setting's address when it is https, else the built-in one.
    QUrl address() const;

signals:
    void finished();

private:
    void evaluate(bool ok, const QByteArray& bytes, const QString& error);
    void checkFailed(const QString& reason);
    void offerUpdate(const ReleaseVersion& version, const QUrl& download);
    void showLatest();

    Services& m_services;
    const AppSettings& m_settings;
    UrlOpener* m_opener = nullptr;
    VersionFileFetch m_fetch;
    bool m_interactive = false;
};
