#pragma once

#include "notify/webhookevent.h"
#include "notify/webhooksender.h"
#include "pluginhost/api/secretstore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

class LogWriter;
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
    static constexpr qsizetype MaxWaitingEvents = 200;
    struct Waiting
    {
        QList<QUrl> receivers;
        WebhookEvent event;
    };

    void takeSecret(const SecretStore::Result& read);
    void send(const QList<QUrl>& receivers, const WebhookEvent& event);

    LogWriter& m_log;
    AppSettings& m_settings;
    SecretStore& m_secrets;
    WebhookSender m_sender;
    std::optional<QByteArray> m_secret; // nothing: not read yet
    bool m_reading = false;
    QList<Waiting> m_waiting; // events posted before the secret was read
    QString m_refusedLogged;  // the setting whose refused addresses were logged
    // An answer of the store after this object has gone is dropped.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    QHash<QString, qint32> m_knownBeforeUnknown; // by MAC (or name): the state before an unknown spell
};
