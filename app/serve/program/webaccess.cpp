#include "serve/program/webaccess.h"

#include "serve/program/serverparts.h"
#include "serve/statewatch.h"
#include "serve/tlssetup.h"
#include "serve/tokenstore.h"
#include "serve/webserver.h"
#include "settings/appsettings.h"
#include "shell/appcontext.h"

#include <QNetworkInterface>
#include <QUrl>

namespace {
// The addresses of the up, non-loopback cards that others can reach, card by card.
QList<std::pair<QHostAddress, QString>> reachableAddresses()
{
    QList<std::pair<QHostAddress, QString>> addresses;
    for (const QNetworkInterface& card : QNetworkInterface::allInterfaces()) {
        const auto flags = card.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : card.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (!address.isLinkLocal() && !address.isLoopback())
                addresses.append({address, card.name()});
        }
    }
    return addresses;
}

// An address of an up, non-loopback card, for a server that listens on every card.
QHostAddress reachableAddress(QAbstractSocket::NetworkLayerProtocol protocol)
{
    for (const auto& [address, card] : reachableAddresses()) {
        if (address.protocol() == protocol)
            return address;
    }
    return {};
}

bool isEveryCard(const QHostAddress& address)
{
    return address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6 ||
           address == QHostAddress::Any;
}
} // namespace

bool WebAccess::isLoopback(const Settings& settings)
{
    return QHostAddress(settings.address).isLoopback();
}

QList<WebAccess::CardAddress> WebAccess::cardAddresses()
{
    QList<CardAddress> addresses;
    for (const auto& [address, card] : reachableAddresses())
        addresses.append({address.toString(), card});
    return addresses;
}

WebAccess::Settings WebAccess::settingsOf(const AppSettings& settings)
{
    Settings web;
    web.enabled = settings.webAccess;
    web.address = settings.webAccessAddress.trimmed();
    web.port = quint16(settings.webAccessPort);
    web.certificateFile = settings.webAccessCertificate;
    web.keyFile = settings.webAccessKey;
    return web;
}

void WebAccess::store(const Settings& web, AppSettings& settings)
{
    settings.webAccess = web.enabled;
    settings.webAccessAddress = web.address;
    settings.webAccessPort = web.port;
    settings.webAccessCertificate = web.certificateFile;
    settings.webAccessKey = web.keyFile;
}

WebAccess::Problem WebAccess::check(const Settings& settings)
{
    if (QHostAddress(settings.address).isNull())
        return Problem::BadAddress;
    // True when just one of the two is given. Both empty is allowed and leads to plain HTTP or the
    // self-signed pair, depending on the address.
    if (settings.certificateFile.isEmpty() != settings.keyFile.isEmpty())
        return Problem::KeyPair;
    return Problem::None;
}

WebAccess::WebAccess(AppContext& app, QString tokenFile, QObject* parent)
    : QObject(parent), m_app(app),
      m_tokenFile(tokenFile.isEmpty() ? TokenStore::standardFileName() : std::move(tokenFile))
{}

WebAccess::~WebAccess()
{
    stop();
}

void WebAccess::stop()
{
    if (m_server)
        m_app.log.info(QStringLiteral("Web access: stopped"));
    // The server goes first, as it was given references to the watch and the token store.
    m_server.reset();
    m_states.reset();
    m_tokens.reset();
    m_tls = false;
    m_fingerprint.clear();
}

bool WebAccess::apply(const Settings& settings)
{
    // Nothing to do only if the settings are the same, the server is in the state they ask for and
    // no error is left. After a failure the same settings are therefore tried again, for instance
    // once a busy port is free.
    if (settings == m_settings && (m_server || !settings.enabled) && m_error.isEmpty())
        return true;
    // The old server must be gone before the new one starts, or the two would compete for the same
    // address and port.
    stop();
    m_settings = settings;
    m_error.clear();
    if (!settings.enabled) {
        emit changed();
        return true;
    }
    // Ends a failed start. The reason is stored and logged before stop(), because it can come from
    // the token store or the server that stop() destroys; stop() leaves m_error alone.
    const auto fail = [this](const QString& error) {
        m_error = error;
        m_app.log.error(QStringLiteral("Web access: ") + error);
        stop();
        emit changed();
        return false;
    };
    const QHostAddress address(settings.address);
    if (check(settings) == Problem::BadAddress)
        return fail(QStringLiteral("%1 is no IP address").arg(settings.address));
    if (check(settings) == Problem::KeyPair)
        return fail(QStringLiteral("the certificate and the key file go together"));

    m_tokens = std::make_unique<TokenStore>(m_tokenFile);
    if (!m_tokens->load())
        return fail(m_tokens->error());
    ServerParts::raiseOpenFileLimit();
    std::optional<QSslConfiguration> tls;
    // As `zuvo --serve` without --insecure-http: tokens never cross a network in the clear.
    if (!settings.certificateFile.isEmpty() || !address.isLoopback()) {
        QString error;
        tls = ServerParts::tls(settings.certificateFile, settings.keyFile, address, m_app.log, &error);
        if (!tls)
            return fail(error);
        m_tls = true;
        m_fingerprint = TlsSetup::fingerprint(tls->localCertificate());
    }
    m_states = std::make_unique<StateWatch>(m_app.inventory);
    m_server = std::make_unique<WebServer>(ServerParts::of(m_app, *m_tokens, *m_states), WebServer::Limits{});
    if (!m_server->start(address, settings.port, tls))
        return fail(m_server->error());
    m_app.log.info(QStringLiteral("Web access: serving on %1 port %2").arg(address.toString()).arg(port()));
    emit changed();
    return true;
}

bool WebAccess::isRunning() const
{
    return m_server != nullptr;
}

quint16 WebAccess::port() const
{
    return m_server ? m_server->port() : 0;
}

QString WebAccess::pageUrl() const
{
    if (!m_server)
        return {};
    QHostAddress address(m_settings.address);
    if (isEveryCard(address)) {
        const QHostAddress reachable = reachableAddress(
            address == QHostAddress::AnyIPv6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol);
        if (!reachable.isNull())
            address = reachable;
    }
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(port());
    url.setPath(QStringLiteral("/"));
    return url.toString();
}

std::optional<WebAccess::Pairing> WebAccess::pairPhone(bool readOnly, const QDateTime& now)
{
    if (!m_server) {
        m_error = QStringLiteral("web access is off");
        return std::nullopt;
    }
    // A code no phone can open would only make a token for nothing.
    const QHostAddress served(QUrl(pageUrl()).host());
    if (served.isLoopback() || isEveryCard(served)) {
        m_error = served.isLoopback()
                      ? QStringLiteral("a phone cannot open %1, an address of this computer alone")
                            .arg(m_settings.address)
                      : QStringLiteral("this computer has no network address a phone could reach");
        return std::nullopt;
    }
    // Refreshed first: a token added from the command line meanwhile keeps its name.
    m_tokens->refresh();
    const QString base = QStringLiteral("phone-") + now.toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString name = base;
    for (int n = 2; std::any_of(m_tokens->entries().cbegin(), m_tokens->entries().cend(),
                                [&name](const TokenStore::Entry& e) { return e.name == name; });
         ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    const QString token = m_tokens->add(name, readOnly);
    if (token.isEmpty()) {
        m_error = m_tokens->error();
        return std::nullopt;
    }
    // The name and the access only: the token itself never reaches the log.
    m_app.log.info(QStringLiteral("Web access: paired a phone, token %1%2")
                       .arg(name, readOnly ? QStringLiteral(" (read-only)") : QString()));
    return Pairing{name, pageUrl() + QStringLiteral("#token=") + token};
}

bool WebAccess::removeToken(const QString& name)
{
    // Stopped meanwhile, the file is still there to take the token out of.
    TokenStore stopped(m_tokenFile);
    TokenStore& tokens = m_tokens ? *m_tokens : stopped;
    if (!(m_tokens ? tokens.refresh() : tokens.load()) || !tokens.remove(name)) {
        m_error = tokens.error();
        return false;
    }
    m_app.log.info(QStringLiteral("Web access: token %1 removed").arg(name));
    return true;
}
