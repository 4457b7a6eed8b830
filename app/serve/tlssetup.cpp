#include "serve/tlssetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QSslCipher>
#include <QSslKey>
#include <QStandardPaths>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// Makes a stateless deleter of an OpenSSL free function, so each alias below frees with the
// function of its own type.
template <auto Free> struct Deleter
{
    template <typename T> void operator()(T* pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Memory = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

// `write` has to return 1 on success, as the PEM_write_bio functions do. An empty result means
// failure, and generateSelfSigned() tests for it.
QByteArray pemOf(const std::function<int(BIO*)>& write)
{
    Memory bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the bytes, since `data` points into memory that goes away with the BIO.
    return QByteArray(data, size);
}

// `value` is OpenSSL's text form, with "critical," in front where wanted. The certificate is
// issuer and subject of the context at once because it signs itself.
bool addExtension(X509* certificate, int nid, const QByteArray& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData()));
    // X509_add_ext() stores a copy, so the extension made here is still freed by its own pointer.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

bool writeFile(const QString& name, const QByteArray& bytes, bool ownerOnly)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    // QSaveFile fills a temporary file and puts it in place on commit(); after a failed write the
    // old file stays as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
#ifdef Q_OS_UNIX
    // Before the key's first byte is written.
    ::fchmod(file.handle(), ownerOnly ? S_IRUSR | S_IWUSR : S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
#else
    Q_UNUSED(ownerOnly);
#endif
    return file.write(bytes) == bytes.size() && file.commit();
}

QString configFile(const QString& name)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
}
} // namespace

QString TlsSetup::standardCertificateFile()
{
    return configFile(QStringLiteral("web-certificate.pem"));
}

QString TlsSetup::standardKeyFile()
{
    return configFile(QStringLiteral("web-key.pem"));
}

bool TlsSetup::generateSelfSigned(const QString& certificateFile, const QString& keyFile,
                                  const QString& address, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    Key key(EVP_EC_gen("P-256"));
    Certificate certificate(X509_new());
    Number serial(BN_new());
    if (!key || !certificate || !serial ||
        BN_rand(serial.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        return fail(QStringLiteral("no key could be made for the certificate"));
    X509* cert = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(cert, 2);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert));
    // Valid from an hour ago, so a client whose clock runs a little slow does not reject it as not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 825L * 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Quorvel web access"), -1, -1, 0);
    // Copies the name, so the CN must be in the subject before this call.
    X509_set_issuer_name(cert, name);
    QByteArray names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    const QHostAddress listen(address);
    if (!listen.isNull() && !listen.isLoopback() && listen != QHostAddress::Any &&
        listen != QHostAddress::AnyIPv6)
        names += ",IP:" + listen.toString().toLatin1();
    // Signing comes last because the signature covers the names, dates and extensions set before
    // it; X509_sign() returns 0 on failure.
    if (!addExtension(cert, NID_subject_alt_name, names) ||
        !addExtension(cert, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert, NID_ext_key_usage, "serverAuth") || X509_sign(cert, key.get(), EVP_sha256()) == 0)
        return fail(QStringLiteral("the certificate could not be made"));

    const QByteArray keyPem = pemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const QByteArray certificatePem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
    if (keyPem.isEmpty() || certificatePem.isEmpty())
        return fail(QStringLiteral("the certificate could not be made"));
    if (!writeFile(keyFile, keyPem, true))
        return fail(QStringLiteral("the key file %1 cannot be written").arg(keyFile));
    if (!writeFile(certificateFile, certificatePem, false))
        return fail(QStringLiteral("the certificate file %1 cannot be written").arg(certificateFile));
    return true;
}

std::optional<QSslConfiguration> TlsSetup::load(const QString& certificateFile, const QString& keyFile,
                                                QString* error)
{
    QFile certificateIn(certificateFile);
    QFile keyIn(keyFile);
    if (!certificateIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("the certificate %1 or its key %2 cannot be read")
                         .arg(certificateFile, keyFile);
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateIn.readAll(), QSsl::Pem);
    const QByteArray keyBytes = keyIn.readAll();
    QSslKey key(keyBytes, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull() || chain.first().publicKey().algorithm() != key.algorithm()) {
        if (error)
            *error = QStringLiteral("the certificate %1 and the key %2 do not form a pair")
                         .arg(certificateFile, keyFile);
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // TLS 1.2 only with authenticated encryption (GCM, ChaCha20-Poly1305): its CBC suites are the ones
    // with the known padding and timing attacks. Every suite of TLS 1.3 is such a suite.
    QList<QSslCipher> ciphers;
    for (const QSslCipher& cipher : configuration.ciphers()) {
        const QString name = cipher.name();
        if (cipher.protocol() == QSsl::TlsV1_3 || name.contains(u"GCM") || name.contains(u"CHACHA20"))
            ciphers.append(cipher);
    }
    configuration.setCiphers(ciphers);
    return configuration;
}

QString TlsSetup::fingerprint(const QSslCertificate& certificate)
{
    // 32 digest bytes give 64 hex digits and 31 colons, 95 characters.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}
