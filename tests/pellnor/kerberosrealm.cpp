/*
 * Builds a throw-away Kerberos realm and runs its KDC as a child process. start() looks for the
 * tools, picks a port, writes both configuration files, creates the database and the keytabs, and
 * only then launches krb5kdc and polls it with kinit. The helper tools go through run(), which
 * points them at the files in m_dir instead of the system's configuration. The KDC outlives
 * start(), and the destructor ends it.
 */
#include "pellnor/kerberosrealm.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {
// A port free for TCP and UDP on 127.0.0.1, where the KDC then listens.
quint16 freePort()
{
    // TCP picks the number and UDP must get the same one. Another process may hold it for UDP, so
    // a clash starts over with a new number. Both sockets close on return, which frees the port
    // for the KDC.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress::LocalHost))
            continue;
        QUdpSocket udp;
        if (udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
            return tcp.serverPort();
    }
    return 0;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A short write counts as failure, since a configuration cut in half would only show up later
    // as an odd tool error.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

QString tool(const QString& name)
{
    // The sbin folders are named because the KDC tools often live there, outside an ordinary
    // user's PATH. Only these four folders are searched.
    return QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/usr/bin"_s, u"/sbin"_s, u"/bin"_s});
}
} // namespace

KerberosRealm::KerberosRealm() = default;

KerberosRealm::~KerberosRealm()
{
    // Null when start() failed before the launch. m_dir is destroyed after this body, so the KDC
    // has ended before its files are removed.
    if (m_kdc) {
        m_kdc->kill();
        m_kdc->waitForFinished();
        delete m_kdc;
    }
}

bool KerberosRealm::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                        QString* error) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KRB5_CONFIG"_s, configFile());
    environment.insert(u"KRB5_KDC_PROFILE"_s, m_dir.filePath(u"kdc.conf"_s));
    process.setProcessEnvironment(environment);
    // Error output is merged in so that readAll() below can put the tool's own message into
    // `error`.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool(program), arguments);
    process.write(input);
    // End of input makes a tool that asks for more stop instead of waiting out the time limit.
    process.closeWriteChannel();
    // The exit status comes before the exit code, because the code means nothing after a crash. A
    // tool that could not be started fails at waitForFinished().
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error =
            program + u" "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool KerberosRealm::start(QString* error)
{
    for (const QString& name : {u"krb5kdc"_s, u"kdb5_util"_s, u"kadmin.local"_s, u"kinit"_s}) {
        if (tool(name).isEmpty()) {
            *error = name + u" is missing (scripts/install-deps.sh installs the Kerberos packages)"_s;
            return false;
        }
    }
    const quint16 port = freePort();
    if (!m_dir.isValid() || port == 0) {
        *error = u"no folder or no free port for the KDC"_s;
        return false;
    }
    const QString realm = QString::fromLatin1(Realm);
    const QString kdc = u"127.0.0.1:%1"_s.arg(port);
    // No DNS: the realm, its KDC and the host's realm are all written down.
    const bool written =
        writeFile(configFile(),
                  u"[libdefaults]\n default_realm = %1\n dns_lookup_kdc = false\n"
                  " dns_lookup_realm = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                  "[realms]\n %1 = {\n  kdc = %2\n }\n[domain_realm]\n localhost = %1\n"_s.arg(realm, kdc)) &&
        writeFile(m_dir.filePath(u"kdc.conf"_s),
                  u"[kdcdefaults]\n kdc_listen = %2\n kdc_tcp_listen = %2\n[realms]\n %1 = {\n"
                  "  database_name = %3\n  key_stash_file = %4\n }\n[logging]\n kdc = FILE:%5\n"_s.arg(
                      realm, kdc, m_dir.filePath(u"principal"_s), m_dir.filePath(u"stash"_s),
                      m_dir.filePath(u"kdc.log"_s)));
    if (!written) {
        *error = u"the realm's configuration could not be written"_s;
        return false;
    }
    // The database's master key is the test's own throw-away; it goes in on standard input.
    const QByteArray masterKey = "test-realm-master-key\n";
    // kdb5_util asks for the master key and then for its confirmation, hence twice. With -s it
    // stashes the key, so krb5kdc starts without asking.
    if (!run(u"kdb5_util"_s, {u"create"_s, u"-s"_s, u"-r"_s, realm}, masterKey + masterKey, error))
        return false;
    // The order matters: ktadd can only export principals that addprinc has made. The keys are
    // random, so the keytabs are the only way to use them.
    for (const QString& query : {u"addprinc -randkey HTTP/localhost"_s, u"addprinc -randkey admin"_s,
                                 u"ktadd -k %1 HTTP/localhost"_s.arg(serviceKeytab()),
                                 u"ktadd -k %1 admin"_s.arg(m_dir.filePath(u"admin.keytab"_s))}) {
        if (!run(u"kadmin.local"_s, {u"-r"_s, realm, u"-q"_s, query}, {}, error))
            return false;
    }
    m_kdc = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KRB5_CONFIG"_s, configFile());
    environment.insert(u"KRB5_KDC_PROFILE"_s, m_dir.filePath(u"kdc.conf"_s));
    m_kdc->setProcessEnvironment(environment);
    m_kdc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n keeps krb5kdc in the foreground. Otherwise it would detach, and the destructor's kill()
    // would miss it.
    m_kdc->start(tool(u"krb5kdc"_s), {u"-n"_s, u"-r"_s, realm});
    if (!m_kdc->waitForStarted()) {
        *error = u"krb5kdc did not start"_s;
        return false;
    }
    // Ready once it listens; kinit retries until then.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QString ignored;
        if (obtainTicket(ticketCache(u"probe.cc"_s), &ignored))
            return true;
        QThread::msleep(100);
    }
    // One last try, this time with the caller's `error`, so that kinit's real message is reported
    // after fifty failures that were ignored.
    return obtainTicket(ticketCache(u"probe.cc"_s), error);
}

bool KerberosRealm::obtainTicket(const QString& cache, QString* error) const
{
    return run(u"kinit"_s,
               {u"-k"_s, u"-t"_s, m_dir.filePath(u"admin.keytab"_s), u"-c"_s, u"FILE:"_s + cache, u"admin"_s},
               {}, error);
}
