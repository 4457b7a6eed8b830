#include "settings/typedsettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// key → value text of every "key=value" line, keys with "/" between groups as QSettings names them.
QHash<QString, QString> valueLines(const QString& fileName)
{
    QHash<QString, QString> values;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString section;
    // Settings files are small; a larger file is not one typed by hand.
    const QByteArray bytes = file.read(qint64(4) << 20);
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        QString key = line.left(equals).trimmed().replace(u'\\', u'/');
        if (!section.isEmpty() && section != u"General")
            key = section + u'/' + key;
        values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

QString qtText(const QVariant& value)
{
    // An unquoted "a, b" is Qt's list; joined again it reads as written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

TypedSettings::TypedSettings(QSettings& store) : m_store(store)
{
    if (m_store.format() != QSettings::IniFormat && m_store.format() != QSettings::NativeFormat)
        return;
    const QHash<QString, QString> typed = valueLines(m_store.fileName());
    if (typed.isEmpty())
        return;
    // How Qt would write the values it reads: where that is not what the file holds,
    // the line was typed by hand.
    QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QString copyName = dir.filePath(QStringLiteral("copy.ini"));
    {
        QSettings copy(copyName, QSettings::IniFormat);
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            const QVariant value = m_store.value(it.key());
            if (value.isValid())
                copy.setValue(it.key(), value);
        }
    }
    const QHash<QString, QString> written = valueLines(copyName);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        if (written.value(it.key()) != it.value())
            m_typed.insert(it.key(), it.value());
    }
}

QVariant TypedSettings::text(const QString& key) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return value;
    const auto typed = m_typed.constFind(key);
    return typed != m_typed.cend() ? *typed : qtText(value);
}

QVariant TypedSettings::value(const QString& key) const
{
    return m_store.value(key);
}
