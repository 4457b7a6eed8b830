#pragma once

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A self-signed certificate for "localhost" (and nothing else), made by openssl for this test
// run. Its PEM file doubles as the CA file a client is told to trust.
struct TestCertificate
{
    QTemporaryDir dir;
    QString certificatePath = dir.filePath(QStringLiteral("server.pem"));
    QString keyPath = dir.filePath(QStringLiteral("server.key"));
    QSslCertificate certificate;
    QSslKey key;

    // False (with `error` set) when openssl is missing or fails.
    bool make(QString* error)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"), keyPath,
                       QStringLiteral("-out"), certificatePath});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl could not make a certificate: ") + openssl.errorString() +
                     QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath);
        QFile keyFile(keyPath);
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the certificate made by openssl cannot be read");
            return false;
        }
        certificate = certificates.first();
        key = QSslKey(&keyFile, QSsl::Ec);
        return !key.isNull();
    }
};
