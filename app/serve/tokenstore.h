#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The access tokens of the web server, in a file of the config folder that
// only its owner may read. The file keeps a name, the access and the SHA-256
// of each token, never the token itself: a new token is shown once.
class TokenStore
{
public:
    struct Entry
    {
        QString name;
        bool readOnly = false;
        QByteArray hash; // SHA-256 of the token, 32 bytes
    };

    explicit TokenStore(QString fileName) : m_fileName(std::move(fileName)) {}

    // The file in the program's config folder.
    static QString standardFileName();

    // Reads the file; a missing file is an empty store. False, with error(), when it cannot be
    // read, is malformed, or group or others may read or write it (or another user owns it).
    bool load();
    // Loads the file again when it changed since the last load (a token added meanwhile); false
    // when that load failed, and then no token is valid.
    bool refresh();
    // Adds a token; the new token's text, empty (with error()) when the name is taken or not
    // allowed or the file cannot be written.
    QString add(const QString& name, bool readOnly);
    // False (with error()) when there is no such name or the file cannot be written.
    bool remove(const QString& name);

    const QList<Entry>& entries() const { return m_entries; }
    // The entry whose hash matches the token's, compared in constant time over every entry.
    std::optional<Entry> find(const QByteArray& token) const;

    QString error() const { return m_error; }
    QString fileName() const { return m_fileName; }

    static QByteArray hashOf(const QByteArray& token);

private:
    bool save();

    QString m_fileName;
    QByteArray m_loadedStamp; // modification time and size at the last load
    bool m_loadFailed = false;
    QList<Entry> m_entries;
    QString m_error;
};
