#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class QSettings;

// The values of the settings file as the user typed them. Qt's INI rules
// would cut a hand-typed value at ";", split it at an unquoted "," and drop
// its quotes; a value Qt itself would have written differently is therefore
// taken as typed. Values in Qt's own form (everything the program writes)
// are taken as Qt reads them. Without an INI file (the registry), Qt's value
// is used as it is.
class TypedSettings
{
public:
    explicit TypedSettings(QSettings& store);

    // The text of `key` ("Settings/EvtAfterWake", "Settings/Tools/Tool0");
    // an invalid QVariant when the key is missing.
    QVariant text(const QString& key) const;
    // Qt's reading, for numbers and switches.
    QVariant value(const QString& key) const;

private:
    QSettings& m_store;
    QHash<QString, QString> m_typed; // key → value as typed, where Qt reads it otherwise
};
