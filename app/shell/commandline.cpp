#include "shell/commandline.h"

#include "shell/getswitchvalue.h"

#include <array>

namespace {

// One row per table switch, with both spellings. hasValue means that a value may follow,
// needsValue that a blank one is an error. caseSensitive matters for the slash spelling only,
// since the GNU spelling is matched exactly in any case.
struct SwitchWord
{
    CommandLine::Switch which;
    QLatin1StringView word;
    QLatin1StringView gnu;
    bool hasValue;
    bool caseSensitive;
    // A file switch without its file would quietly fall back to another file.
    bool needsValue = false;
};

using S = CommandLine::Switch;
constexpr std::array<SwitchWord, 16> Switches{{
    {S::LogFile, QLatin1StringView("/LogFile"), QLatin1StringView("--log-file"), true, false, true},
    {S::LogLevel, QLatin1StringView("/LogLevel"), QLatin1StringView("--log-level"), true, false},
    {S::FailSafe, QLatin1StringView("/FailSafe"), QLatin1StringView("--fail-safe"), false, false},
    {S::BindTo, QLatin1StringView("/BindTo"), QLatin1StringView("--bind-to"), true, false},
    {S::Wake, QLatin1StringView("/Wake"), QLatin1StringView("--wake"), true, true},
    {S::WakeFile, QLatin1StringView("/WakeFile"), QLatin1StringView("--wake-file"), true, false, true},
    {S::WakeGroup, QLatin1StringView("/WakeGroup"), QLatin1StringView("--wake-group"), true, false},
    {S::Shutdown, QLatin1StringView("/Shutdown"), QLatin1StringView("--shutdown"), true, true},
    {S::ShutdownFile, QLatin1StringView("/ShutdownFile"), QLatin1StringView("--shutdown-file"), true, false,
     true},
    {S::ShutdownGroup, QLatin1StringView("/ShutdownGroup"), QLatin1StringView("--shutdown-group"), true,
     false},
    {S::Close, QLatin1StringView("/Close"), QLatin1StringView("--close"), false, false},
    {S::Wait, QLatin1StringView("/Wait"), QLatin1StringView("--wait"), true, false},
    {S::Reboot, QLatin1StringView("/Reboot"), QLatin1StringView("--reboot"), true, false},
    {S::Suspend, QLatin1StringView("/Suspend"), QLatin1StringView("--suspend"), true, false},
    {S::Restart, QLatin1StringView("/Restart"), QLatin1StringView("--restart"), true, false},
    {S::WaitPort, QLatin1StringView("/WaitPort"), QLatin1StringView("--wait-port"), true, false},
}};

const SwitchWord& entry(CommandLine::Switch which)
{
    // There is no range check, so each enumerator must have its row.
    return Switches[static_cast<size_t>(which)];
}

// A value's "/" would end it early in the one-text form; this character stands in for it there.
constexpr QChar ProtectedSlash(0xE000);

// Compares whole words, so a path such as "/home/me" is no switch. The letter case is ignored even
// for "/Wake" and "/Shutdown"; parse() then checks the case itself and can tell a miswritten
// switch from an ordinary word.
const SwitchWord* slashSwitch(const QString& word)
{
    for (const SwitchWord& s : Switches) {
        if (word.compare(s.word, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

// Expects the name without "=value" and in its exact letter case: "--Wake" finds nothing and is
// reported as an unknown option.
const SwitchWord* gnuSwitch(QStringView name)
{
    for (const SwitchWord& s : Switches) {
        if (name == s.gnu)
            return &s;
    }
    return nullptr;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    QStringList segments;
    // The switch that takes the following words as its value, and whether it takes only one.
    const SwitchWord* open = nullptr;
    bool takesOneWord = false;
    QStringList words;
    const auto close = [&] {
        if (open && open->needsValue && words.join(QString()).trimmed().isEmpty())
            line.m_error = QStringLiteral("%1 needs a file name").arg(open->word);
        if (open) {
            QString segment = open->word;
            if (open->hasValue)
                segment +=
                    QLatin1Char(' ') + words.join(QLatin1Char(' ')).replace(QLatin1Char('/'), ProtectedSlash);
            segments.append(segment);
        }
        open = nullptr;
        words.clear();
    };

    // --subnet and --save of --scan (and the options of --serve and the tokens): the value that the
    // next word gives.
    QString* pendingValue = nullptr;
    QLatin1StringView pendingName;
    const auto scanValue = [&](const QString& argument, QLatin1StringView name, QString& target) {
        if (argument == name) {
            close();
            pendingValue = &target;
            pendingName = name;
            return true;
        }
        if (argument.startsWith(name + QLatin1Char('='))) {
            close();
            target = argument.mid(name.size() + 1);
            return true;
        }
        return false;
    };

    // --subnet may be given several times (a relay's subnets).
    QString nextSubnet;
    for (const QString& argument : arguments) {
        if (pendingValue) {
            *pendingValue = argument;
            pendingValue = nullptr;
            if (pendingName == QLatin1StringView("--subnet"))
                line.m_subnets.append(std::exchange(nextSubnet, {}));
            continue;
        }
        if (scanValue(argument, QLatin1StringView("--subnet"), nextSubnet)) {
            if (!pendingValue)
                line.m_subnets.append(std::exchange(nextSubnet, {}));
            continue;
        }
        if (scanValue(argument, QLatin1StringView("--save"), line.m_saveFile) ||
            scanValue(argument, QLatin1StringView("--broker"), line.m_broker) ||
            scanValue(argument, QLatin1StringView("--site"), line.m_site) ||
            scanValue(argument, QLatin1StringView("--broker-password-file"), line.m_brokerPasswordFile) ||
            scanValue(argument, QLatin1StringView("--broker-ca"), line.m_brokerCaFile) ||
            scanValue(argument, QLatin1StringView("--listen"), line.m_listen) ||
            scanValue(argument, QLatin1StringView("--tls-cert"), line.m_tlsCertificate) ||
            scanValue(argument, QLatin1StringView("--tls-key"), line.m_tlsKey) ||
            scanValue(argument, QLatin1StringView("--add-token"), line.m_addToken) ||
            scanValue(argument, QLatin1StringView("--remove-token"), line.m_removeToken))
            continue;
        if (argument == u"--scan") {
            close();
            line.m_scan = true;
        } else if (argument == u"--scan-window") {
            close();
            line.m_scanWindow = true;
        } else if (argument == u"--help" || argument == u"-h") {
            close();
            line.m_help = true;
        } else if (argument == u"--version") {
            close();
            line.m_version = true;
        } else if (argument == u"--status") {
            close();
            line.m_status = true;
        } else if (argument == u"--serve") {
            close();
            line.m_serve = true;
        } else if (argument == u"--relay") {
            close();
            line.m_relay = true;
        } else if (argument == u"--check") {
            close();
            line.m_relayCheck = true;
        } else if (argument == u"--insecure-http") {
            close();
            line.m_insecureHttp = true;
        } else if (argument == u"--read-only") {
            close();
            line.m_readOnly = true;
        } else if (argument == u"--list-tokens") {
            close();
            line.m_listTokens = true;
        } else if (const SwitchWord* s = slashSwitch(argument)) {
            close();
            if (s->caseSensitive && argument != s->word) {
                line.m_ignored.append(argument);
                continue;
            }
            open = s;
            takesOneWord = false;
            if (!s->hasValue)
                close();
        } else if (argument.startsWith(u"--")) {
            close();
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const SwitchWord* g = gnuSwitch(QStringView(argument).left(equals));
            if (!g) {
                line.m_error = QStringLiteral("unknown option %1").arg(argument);
                continue;
            }
            if (equals >= 0 && !g->hasValue) {
                line.m_error = QStringLiteral("option %1 takes no value").arg(g->gnu);
                continue;
            }
            open = g;
            takesOneWord = true;
            if (equals >= 0) {
                words.append(argument.mid(equals + 1));
                close();
            } else if (!g->hasValue) {
                close();
            }
        } else if (open) {
            words.append(argument);
            if (takesOneWord)
                close();
        } else {
            line.m_ignored.append(argument);
        }
    }
    close();
    if (pendingValue)
        line.m_error = QStringLiteral("option %1 needs a value").arg(pendingName);
    else if (!line.m_saveFile.isEmpty() && !line.m_scan)
        line.m_error = QStringLiteral("--save belongs to --scan");
    else if (!line.m_subnets.isEmpty() && !line.m_scan && !line.m_relay)
        line.m_error = QStringLiteral("--subnet belongs to --scan or --relay");
    else if (line.m_scan && line.m_subnets.size() > 1)
        line.m_error = QStringLiteral("--scan takes one --subnet");
    else if ((!line.m_broker.isEmpty() || !line.m_site.isEmpty() || !line.m_brokerPasswordFile.isEmpty() ||
              !line.m_brokerCaFile.isEmpty()) &&
             !line.m_relay)
        line.m_error =
            QStringLiteral("--broker, --site, --broker-password-file and --broker-ca belong to --relay");
    else if (line.m_relayCheck && !line.m_relay)
        line.m_error = QStringLiteral("--check belongs to --relay");
    else if (line.m_relay && (line.m_broker.isEmpty() || line.m_site.isEmpty()))
        line.m_error = QStringLiteral("--relay needs --broker URL and --site NAME");
    else if ((!line.m_listen.isEmpty() || !line.m_tlsCertificate.isEmpty() || !line.m_tlsKey.isEmpty() ||
              line.m_insecureHttp) &&
             !line.m_serve)
        line.m_error =
            QStringLiteral("--listen, --tls-cert, --tls-key and --insecure-http belong to --serve");
    else if (line.m_tlsCertificate.isEmpty() != line.m_tlsKey.isEmpty())
        line.m_error = QStringLiteral("--tls-cert and --tls-key go together");
    else if (line.m_readOnly && line.m_addToken.isEmpty())
        line.m_error = QStringLiteral("--read-only belongs to --add-token");
    line.m_subnet = line.m_subnets.value(0);
    line.m_text = segments.join(QLatin1Char(' '));
    if (line.m_error.isEmpty() && line.has(S::Wait)) {
        const QString seconds = line.value(S::Wait).trimmed();
        bool number = true;
        if (!seconds.isEmpty() && (seconds.toUInt(&number) > 86400 || !seconds.front().isDigit()))
            number = false;
        if (!number)
            line.m_error = QStringLiteral("/Wait takes a number of seconds (0 to 86400)");
        // Without /Close the window opens and the wait would never happen.
        else if (!line.has(S::Close))
            line.m_error = QStringLiteral("/Wait belongs to /Close");
    }
    if (line.m_error.isEmpty() && line.has(S::WaitPort)) {
        if (!line.has(S::Wait))
            line.m_error = QStringLiteral("/WaitPort belongs to /Wait");
        else if (line.waitPort() == 0)
            line.m_error = QStringLiteral("/WaitPort takes a TCP port number (1 to 65535)");
    }
    return line;
}

// Asks switchValue whether the switch occurs in m_text; the answer "1" means yes. An empty value
// still counts as present, which is how "/Wake" alone can mean every host.
bool CommandLine::has(Switch which) const
{
    if (m_text.isEmpty())
        return false;
    const SwitchWord& s = entry(which);
    // A switch with a value is always written with its blank, so "/Wake " never matches "/WakeFile".
    const QString word = s.hasValue ? s.word + QLatin1Char(' ') : QString(s.word);
    return switchValue(word, m_text, false, true, {}, QStringLiteral(" ")) == u"1";
}

// Gives back the value with its slashes restored. An empty result does not tell a missing switch
// from one without a value, so callers that care ask has() first.
QString CommandLine::value(Switch which) const
{
    if (m_text.isEmpty())
        return {};
    return switchValue(entry(which).word, m_text, true, true, {}, QStringLiteral(" "))
        .replace(ProtectedSlash, QLatin1Char('/'));
}

quint16 CommandLine::waitPort() const
{
    const QString text = value(S::WaitPort).trimmed();
    bool number = false;
    const uint port = text.toUInt(&number);
    return number && !text.isEmpty() && text.front().isDigit() && port <= 65535 ? static_cast<quint16>(port)
                                                                                : 0;
}

QString CommandLine::programName(Program program)
{
    return program == Program::Window ? QStringLiteral("zuvo") : QStringLiteral("zuvod");
}

QString CommandLine::usage(Program program)
{
    const bool window = program == Program::Window;
    QString text =
        QStringLiteral("Usage: %1 [switches]\n"
                       "\n"
                       "Quorvel wakes the computers of a hosts file with Wake-on-LAN magic packets.\n")
            .arg(programName(program));
    text += window
                ? QStringLiteral("Without switches it opens its window; zuvod does the rest without one.\n")
                : QStringLiteral("zuvod has no window (zuvo opens it) and needs no display or Qt Gui.\n");
    return text + switchesUsage(window).replace(QStringLiteral("Example: zuvo "),
                                                QStringLiteral("Example: %1 ").arg(programName(program)));
}

QString CommandLine::switchesUsage(bool window)
{
    QString text = QStringLiteral(
        "\n"
        "  /Wake [NAMES]          --wake [NAMES]          wake these hosts (names or addresses,\n"
        "                                                 separated by \";\"), or every host\n"
        "  /WakeGroup GROUPS      --wake-group GROUPS     wake these groups (separated by \",\")\n"
        "  /WakeFile FILE         --wake-file FILE        hosts file for the wake switches and --status\n"
        "  /Shutdown [NAMES]      --shutdown [NAMES]      shut these hosts down, or every host\n"
        "  /ShutdownGroup GROUPS  --shutdown-group GROUPS shut these groups down\n"
        "  /Reboot NAMES          --reboot NAMES          reboot these hosts (the SSH power plug-in)\n"
        "  /Suspend NAMES         --suspend NAMES         suspend these hosts (the SSH power plug-in)\n"
        "  /Restart NAMES         --restart NAMES         shut these hosts down, wait until they are\n"
        "                                                 offline, wake them, wait until they answer\n"
        "                                                 (each wait 3 minutes or more, or /Wait SECONDS)\n"
        "  /ShutdownFile FILE     --shutdown-file FILE    hosts file for the shutdown switches and\n"
        "                                                 /Reboot, /Suspend, /Restart\n"
        "  /Close                 --close                 end after the actions, without a window\n"
        "                                                 (no display needed: cron, ssh)\n"
        "  /Wait [SECONDS]        --wait [SECONDS]        with /Close: wait until every woken host answers\n"
        "                                                 (default: the wake time-out); exit code 1 when\n"
        "                                                 one did not come up in time\n"
        "  /WaitPort PORT         --wait-port PORT        with /Wait: a host is up once it accepts a TCP\n"
        "                                                 connection to PORT (its service), not at its\n"
        "                                                 first echo reply\n"
        "  /LogFile FILE          --log-file FILE         append the log to FILE\n"
        "  /LogLevel N            --log-level N           lowest level written to the log file:\n"
        "                                                 -1 debug, 0 information, 1 warning, 2 error\n"
        "  /BindTo ADDRESS        --bind-to ADDRESS       send the magic packets from this local address\n"
        "  /FailSafe              --fail-safe             start with the default settings and store them\n"
        "  --status                                       probe every host of the hosts file once and\n"
        "                                                 print name, address, state and round-trip time;\n"
        "                                                 exit code 0 when all answered, 1 when some\n"
        "                                                 did not, 2 when the file cannot be read\n"
        "  --scan [--subnet A.B.C] [--save FILE]          find the hosts of a /24 network (default: the\n"
        "                                                 network card's own) and print address, MAC,\n"
        "                                                 manufacturer and name; --save writes them as a\n"
        "                                                 hosts file; exit code 2 without a network card\n"
        "                                                 or for a network of no hosts (127.x, 0.x,\n"
        "                                                 224.x and up), 3 when the scan could not send\n");
    if (window)
        text += QStringLiteral(
            "  --scan-window                                  open the network scanner window\n");
    text += QStringLiteral(
        "  --serve [--listen ADDR:PORT] [--wake-file FILE] [--tls-cert FILE --tls-key FILE]\n"
        "          [--insecure-http]                      serve the web page and REST API without a\n"
        "                                                 window until SIGTERM (default 127.0.0.1:8787;\n"
        "                                                 another address needs TLS or --insecure-http)\n"
        "  --relay --broker URL --site NAME [--subnet A.B.C.D/N ...] [--wake-file FILE]\n"
        "          [--broker-password-file FILE] [--broker-ca FILE] [--check]\n"
        "                                                 relay of a site: carry out the site's wake\n"
        "                                                 commands from the MQTT broker (mqtt:// or\n"
        "                                                 mqtts://, a user as mqtt://USER@HOST) on this\n"
        "                                                 LAN and publish the states of the hosts of its\n"
        "                                                 subnets (default: the network cards' own)\n"
        "                                                 until SIGTERM; the password only from a file\n"
        "                                                 that only its owner may read; --check tests\n"
        "                                                 broker, login, ACL and LAN, prints a line each\n"
        "                                                 and ends (0 when all pass, 1 otherwise)\n"
        "  --add-token NAME [--read-only]                 make an access token for the web server and\n"
        "                                                 print it once\n"
        "  --list-tokens                                  list the names of the access tokens\n"
        "  --remove-token NAME                            withdraw an access token\n"
        "  --help, -h                                     show this help\n"
        "  --version                                      show the version\n"
        "\n"
        "/Wake and /Shutdown must be written in this letter case; the other switches in any.\n"
        "Without /WakeFile the standard hosts file of the settings is used.\n"
        "Example: zuvo /Wake \"pc1;pc2\" /WakeFile /home/me/Hosts.xml /Close\n"
        "\n"
        "Exit codes with /Close: 0 every action worked; 1 a host or group was not found (or\n"
        "/WakeGroup named none) or a packet could not be sent, or a woken host did not answer\n"
        "within /Wait, or a shutdown, reboot, suspend or a step of a restart failed; 2 the hosts\n"
        "file could not be read; 3 nothing was done (another zuvo is\n"
        "running, or zuvo was ended before the actions).\n"
        "Example: zuvo /Wake nas /Wait 180 /WaitPort 22 /Close && rsync ...\n");
    return text;
}
