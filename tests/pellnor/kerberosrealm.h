#pragma once

#include <QString>
#include <QTemporaryDir>

class QProcess;

// A Kerberos realm of the test's own: MIT's KDC on 127.0.0.1 with a configuration, a database
// and keytabs in a temporary folder. It holds the service HTTP/localhost and a user "admin" whose
// key sits in a keytab, so a ticket is had without any password.
class KerberosRealm
{
public:
    static constexpr auto Realm = "TEST.QUORVEL";

    KerberosRealm();
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm&) = delete;
    KerberosRealm& operator=(const KerberosRealm&) = delete;

    // False, with `error` set, when the realm could not be made (the KDC tools missing, say).
    bool start(QString* error);

    // The configuration that points at this realm's KDC (KRB5_CONFIG).
    QString configFile() const { return m_dir.filePath(QStringLiteral("krb5.conf")); }
    // The keys of HTTP/localhost, for the server (KRB5_KTNAME).
    QString serviceKeytab() const { return m_dir.filePath(QStringLiteral("http.keytab")); }
    // A ticket cache path that holds nothing until obtainTicket() fills it.
    QString ticketCache(const QString& name) const { return m_dir.filePath(name); }
    // Gets admin's ticket into `cache` (kinit with admin's keytab).
    bool obtainTicket(const QString& cache, QString* error) const;

private:
    bool run(const QString& program, const QStringList& arguments, const QByteArray& input,
             QString* error) const;

    QTemporaryDir m_dir;
    QProcess* m_kdc = nullptr;
};
