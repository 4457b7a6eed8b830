/*
 * Keeps named access tokens in a tab-separated text file, one line each, and finds the entry that
 * a presented token belongs to. load() fills the list in memory, refresh() repeats that when the
 * file's stamp has changed, and find() searches only the list. add() and remove() change the list
 * and rewrite the whole file from it through save(), undoing the change when that fails. The file
 * therefore has to be loaded before either is called, or its other entries are lost.
 */
#include "serve/tokenstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr qsizetype TokenBytes = 32; // 256 bits
constexpr qsizetype MaxNameLength = 64;
// save() writes these words and load() accepts no others, so changing one makes existing files
// count as damaged.
const QString ReadOnlyWord = QStringLiteral("read-only");
const QString FullWord = QStringLiteral("full");

// Refusing blanks and control characters also keeps tabs and line ends out of names, and these
// separate the fields and entries of the file. The length counts UTF-16 units.
bool nameAllowed(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxNameLength)
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    return true;
}

// Every byte is looked at whatever differs, so the time says nothing about where.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Only a difference in length ends the comparison early; find() passes two SHA-256 hashes,
    // both 32 bytes.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
} // namespace

QString TokenStore::standardFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("web-tokens"));
}

QByteArray TokenStore::hashOf(const QByteArray& token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

namespace {
// A text that differs once the file was changed or replaced; empty when there is none. Mode and
// owner are part of it, so a chmod 600 after a refused load leads to a new load although the
// content is the same.
QByteArray stampOf(const QString& fileName)
{
#ifdef Q_OS_UNIX
    // One stat() a request: a QFileInfo would add an access() per permission asked for.
    using Status = struct stat;
    Status status{};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return {};
    return QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qint64(status.st_size)) + ' ' + QByteArray::number(uint(status.st_mode)) + ' ' +
           QByteArray::number(quint64(status.st_ino)) + ' ' + QByteArray::number(uint(status.st_uid));
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    return QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
           QByteArray::number(info.size()) + ' ' + QByteArray::number(uint(info.permissions()));
#endif
}
} // namespace

bool TokenStore::refresh()
{
    // With an unchanged file the outcome of the last load still holds, a failure included.
    if (stampOf(m_fileName) == m_loadedStamp)
        return !m_loadFailed;
    return load();
}

bool TokenStore::load()
{
    // Taken before reading: if the file changes during the load, the stamp kept is the older one
    // and the next refresh() loads again.
    m_loadedStamp = stampOf(m_fileName);
    // Failure is assumed until the end is reached, so each early return below leaves the store
    // failed, and add() and remove() then refuse to write.
    m_loadFailed = true;
    m_entries.clear();
    m_error.clear();
    QFile file(m_fileName);
    if (!file.exists()) {
        m_loadFailed = false;
        return true;
    }
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(m_fileName).constData(), &info) != 0) {
        m_error = QStringLiteral("the token file %1 cannot be read").arg(m_fileName);
        return false;
    }
    // No permission bit may be set for group or others: 0600 passes, 0640 does not because of its
    // group read bit.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::getuid()) {
        m_error = QStringLiteral("the token file %1 may be read or changed by other users; it is not used "
                                 "(make it yours and run: chmod 600 %1)")
                      .arg(m_fileName);
        return false;
    }
#endif
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the token file %1 cannot be read").arg(m_fileName);
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // value(2) is empty when the line has fewer fields, so this is harmless before the count
        // is checked.
        const QByteArray hash = QByteArray::fromHex(fields.value(2).toLatin1());
        if (fields.size() != 3 || !nameAllowed(fields[0]) ||
            (fields[1] != ReadOnlyWord && fields[1] != FullWord) || hash.size() != 32) {
            // One bad line drops the entries read before it too; a damaged file gives no access at
            // all.
            m_entries.clear();
            m_error =
                QStringLiteral("the token file %1 is damaged (line %2)").arg(m_fileName).arg(lineNumber);
            return false;
        }
        m_entries.append({fields[0], fields[1] == ReadOnlyWord, hash});
    }
    m_loadFailed = false;
    return true;
}

QString TokenStore::add(const QString& name, bool readOnly)
{
    // A file that could not be read is never written over with what little is known.
    if (m_loadFailed)
        return {};
    m_error.clear();
    if (!nameAllowed(name)) {
        m_error = QStringLiteral("a token name is 1 to %1 characters without blanks").arg(MaxNameLength);
        return {};
    }
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.name == name) {
            m_error = QStringLiteral("there is a token named %1 already").arg(name);
            return {};
        }
    }
    QByteArray random(TokenBytes, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit words from the system's generator; TokenBytes must stay a
    // multiple of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    // 32 bytes become 43 base64 characters without padding, 46 with the prefix. The URL alphabet
    // lets the token stand in an address unescaped.
    const QByteArray token =
        "zv_" + random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Only the hash is kept, so the text returned below cannot be had again later.
    m_entries.append({name, readOnly, hashOf(token)});
    if (!save()) {
        m_entries.removeLast();
        return {};
    }
    return QString::fromLatin1(token);
}

bool TokenStore::remove(const QString& name)
{
    if (m_loadFailed)
        return false;
    m_error.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name) {
            const Entry removed = m_entries.takeAt(i);
            if (save())
                return true;
            // Back at its old position, so the list matches the file that is still on disk.
            m_entries.insert(i, removed);
            return false;
        }
    }
    m_error = QStringLiteral("there is no token named %1").arg(name);
    return false;
}

std::optional<TokenStore::Entry> TokenStore::find(const QByteArray& token) const
{
    const QByteArray hash = hashOf(token);
    std::optional<Entry> found;
    for (const Entry& entry : m_entries) {
        // No break at a match, so the time does not show which entry it was; the first match wins.
        if (sameBytes(entry.hash, hash) && !found)
            found = entry;
    }
    return found;
}

bool TokenStore::save()
{
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // The old file stays in place until commit(), so a failure on the way loses no tokens.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("the token file %1 cannot be written").arg(m_fileName);
        return false;
    }
#ifdef Q_OS_UNIX
    // Before the first byte: the temporary file is never readable by others.
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
#endif
    for (const Entry& entry : std::as_const(m_entries)) {
        file.write(entry.name.toUtf8() + '\t' + (entry.readOnly ? ReadOnlyWord : FullWord).toLatin1() + '\t' +
                   entry.hash.toHex() + '\n');
    }
    // Also fails when one of the writes above failed, which is why they are not checked one by
    // one.
    if (!file.commit()) {
        m_error = QStringLiteral("the token file %1 cannot be written").arg(m_fileName);
        return false;
    }
    // Takes over the stamp of the file just written, so the next refresh() does not load it again.
    m_loadedStamp = stampOf(m_fileName);
    return true;
}
