#pragma once

#include "notify/webhookevent.h"
#include "notify/webhooksender.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class LogWriter;
class SecretStore;
struct AppSettings;
struct HostRecord;

// The program's webhooks: turns state changes and wakes into deliveries to the receivers the
// setting lists, signed with the secret of the secret store when there is one.
class Webhooks
{
public:
    // The key of the signing secret in the secret store.
    static const QString SecretKey;

    Webhooks(LogWriter& log, AppSettings& settings, SecretStore& secrets);

    // A state event, except for the spells of `unknown` in between two known states, which say
    // nothing about the host: online, unknown, online is no event; online, unknown, offline is one
    // from online to offline.
    void hostStateChanged(const HostRecord& host, qint32 previousState);
    void hostWoken(const HostRecord& host, qint32 previousState);
    void post(const WebhookEvent& event);

    // The receivers of the setting, one a line, for the options page.
    QString receiversText() const;
    // The options page's OK: the receivers (blanks or lines between them; the caller has checked
    // them with parseWebhookUrls), a new signing secret when not empty, or none when `removeSecret`.
    // False, with `error` and nothing changed, when the secret store refuses.
    bool storeOptions(const QString& receivers, const QString& newSecret, bool removeSecret, QString* error);

    WebhookSender& sender() { return m_sender; }

private:
    QByteArray secret();

    LogWriter& m_log;
    AppSettings& m_settings;
    SecretStore& m_secrets;
    WebhookSender m_sender;
    std::optional<QByteArray> m_secret;
    QString m_refusedLogged;                     // the setting whose refused addresses were logged
    QHash<QString, qint32> m_knownBeforeUnknown; // by MAC (or name): the state before an unknown spell
};
