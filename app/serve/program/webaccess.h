#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppContext;
class StateWatch;
class TokenStore;
class WebServer;
struct AppSettings;

// The web page and API inside the window: the server of `zuvo --serve` over
// the window's tables, started, stopped and restarted as the Web access
// settings say. The same rules hold: any address but loopback needs TLS (the
// given files, or the self-signed pair of the config folder).
class WebAccess : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        bool enabled = false;
        QString address = QStringLiteral("127.0.0.1");
        quint16 port = 8787;
        QString certificateFile; // both empty: the self-signed pair
        QString keyFile;
        bool operator==(const Settings&) const = default;
    };
    static Settings settingsOf(const AppSettings& settings);
    static void store(const Settings& web, AppSettings& settings);
    // What is wrong with the settings (no IP address, only one of the two files); empty when nothing.
    enum class Problem
    {
        None,
        BadAddress,
        KeyPair,
    };
    static Problem check(const Settings& settings);
    // A phone cannot open an address of this computer alone (127.0.0.1, ::1).
    static bool isLoopback(const Settings& settings);

    // An address of this machine's up cards that the server can listen on and a phone can reach.
    struct CardAddress
    {
        QString address;
        QString card; // "eth0"
    };
    static QList<CardAddress> cardAddresses();

    struct Pairing
    {
        QString tokenName;
        QString url; // the page with the token in its fragment: never logged, never sent
    };

    explicit WebAccess(AppContext& app, QString tokenFile = {}, QObject* parent = nullptr);
    ~WebAccess() override;

    // Starts, stops or restarts the server so that it runs as `settings` say; settings it already runs
    // with leave it alone. False, with error(), when it should run but cannot.
    bool apply(const Settings& settings);
    bool isRunning() const;
    Settings settings() const { return m_settings; }
    quint16 port() const;
    QString error() const { return m_error; }
    // "https://192.168.1.10:8787/"; an address for every card (0.0.0.0) becomes the first one of an
    // up card that others can reach. Empty while the server does not run.
    QString pageUrl() const;
    // "AB:CD:…" of the certificate served; empty without TLS.
    QString fingerprint() const { return m_fingerprint; }

    // A new token named "phone-YYYYMMDD-HHMM" (made at `now`) and the address the phone opens;
    // nothing, with error(), when the server does not run, serves this computer alone (loopback, or
    // every card while no card has an address a phone can reach) or the token file cannot be written.
    std::optional<Pairing> pairPhone(bool readOnly, const QDateTime& now = QDateTime::currentDateTime());
    // Ends a token that pairPhone made; false when there is no such token or the file cannot be written.
    bool removeToken(const QString& name);

signals:
    // Started, stopped or failed: what the options page shows has changed.
    void changed();

private:
    void stop();

    AppContext& m_app;
    QString m_tokenFile;
    Settings m_settings;
    bool m_tls = false;
    QString m_fingerprint;
    QString m_error;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<StateWatch> m_states;
    std::unique_ptr<WebServer> m_server;
};
