#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read from its separate arguments.
//
// Only the known switch words are switches, so values keep their letter case
// and may contain "/" (paths). The words "/Wake" and "/Shutdown" must be
// written in exactly that case, all others in any case; each also has a GNU
// spelling (--wake, --wake-file=FILE ...). Lookups go through
// switchValue on the switches written out as one text.
class CommandLine
{
public:
    enum class Switch
    {
        LogFile,
        LogLevel,
        FailSafe,
        BindTo,
        Wake,
        WakeFile,
        WakeGroup,
        Shutdown,
        ShutdownFile,
        ShutdownGroup,
        Close,
        Wait,
        Reboot,
        Suspend,
        Restart,
        WaitPort,
    };

    // `arguments` without the program's own name.
    static CommandLine parse(const QStringList& arguments);

    bool has(Switch which) const;
    // Empty when the switch is missing or has no value.
    QString value(Switch which) const;
    // The port of /WaitPort; 0 without it or for a value that is no port number.
    quint16 waitPort() const;

    bool wantsHelp() const { return m_help; }
    bool wantsVersion() const { return m_version; }
    bool wantsStatus() const { return m_status; }
    // `--scan [--subnet A.B.C] [--save FILE]`, and the scanner window on its own.
    bool wantsScan() const { return m_scan; }
    bool wantsScanWindow() const { return m_scanWindow; }
    QString scanSubnet() const { return m_subnet; }
    QString scanSaveFile() const { return m_saveFile; }
    // `--serve [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE] [--insecure-http]`.
    bool wantsServe() const { return m_serve; }
    QString serveListen() const { return m_listen; }
    QString serveTlsCertificate() const { return m_tlsCertificate; }
    QString serveTlsKey() const { return m_tlsKey; }
    bool serveInsecureHttp() const { return m_insecureHttp; }
    // `--relay --broker URL --site NAME [--subnet A.B.C.D/N ...] [--broker-password-file FILE]
    // [--broker-ca FILE] [--wake-file FILE] [--check]`: the relay of one site.
    bool wantsRelay() const { return m_relay; }
    // `--relay ... --check`: test broker, login, ACL and LAN, print a line each, and end.
    bool wantsRelayCheck() const { return m_relayCheck; }
    QString relayBroker() const { return m_broker; }
    QString relaySite() const { return m_site; }
    QStringList relaySubnets() const { return m_subnets; }
    QString brokerPasswordFile() const { return m_brokerPasswordFile; }
    QString brokerCaFile() const { return m_brokerCaFile; }
    // The token commands: `--add-token NAME [--read-only]`, `--list-tokens`, `--remove-token NAME`.
    QString addToken() const { return m_addToken; }
    bool tokenReadOnly() const { return m_readOnly; }
    bool wantsTokenList() const { return m_listTokens; }
    QString removeToken() const { return m_removeToken; }
    bool wantsTokenCommand() const
    {
        return !m_addToken.isEmpty() || m_listTokens || !m_removeToken.isEmpty();
    }
    // Set for an unknown option or a misused one; the program then stops.
    QString error() const { return m_error; }
    // Words that belong to no switch, including switches in the wrong letter case.
    QStringList ignoredWords() const { return m_ignored; }

    // The window program and the one without it, which shares every switch but --scan-window.
    enum class Program
    {
        Window,
        Headless,
    };
    static QString programName(Program program);
    static QString usage(Program program = Program::Window);

private:
    static QString switchesUsage(bool window);

    QString m_text; // the recognised switches and their values, "/" inside values protected
    bool m_help = false;
    bool m_version = false;
    bool m_status = false;
    bool m_scan = false;
    bool m_scanWindow = false;
    QString m_subnet;
    QStringList m_subnets; // every --subnet; --scan takes one
    bool m_relay = false;
    bool m_relayCheck = false;
    QString m_broker;
    QString m_site;
    QString m_brokerPasswordFile;
    QString m_brokerCaFile;
    QString m_saveFile;
    bool m_serve = false;
    QString m_listen;
    QString m_tlsCertificate;
    QString m_tlsKey;
    bool m_insecureHttp = false;
    QString m_addToken;
    bool m_readOnly = false;
    bool m_listTokens = false;
    QString m_removeToken;
    QString m_error;
    QStringList m_ignored;
};
