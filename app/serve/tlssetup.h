#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <optional>

// The server's TLS: a certificate and key given by the user, or a
// self-signed pair made once into the config folder (the key readable by
// its owner only) and reused on every later start.
namespace TlsSetup {

QString standardCertificateFile();
QString standardKeyFile();

// Makes a new self-signed certificate (EC P-256, SHA-256, valid 825 days) for `address` and
// writes both files; false, with `error`, when that fails.
bool generateSelfSigned(const QString& certificateFile, const QString& keyFile, const QString& address,
                        QString* error);

// The server configuration of the two files; empty, with `error`, when either cannot be read or
// they do not belong together.
std::optional<QSslConfiguration> load(const QString& certificateFile, const QString& keyFile, QString* error);

// "AB:CD:..." of the certificate's SHA-256 digest, what a client compares by eye.
QString fingerprint(const QSslCertificate& certificate);

} // namespace TlsSetup
