#pragma once

#include <QString>
#include <QStringList>

#include "lang/textid.h"

// The translation service: texts of the loaded language file by name (TextId, generated from
// the English language file), looked up with the caller's English default.
class Language
{
public:
    // Text of an id that a file set to the empty text.
    static constexpr QChar EmptyTextMarker = QChar(0);
    static inline const QString Missing = QStringLiteral("__MISSING__");

    // Loads a file into the table. Never throws; errors set languageLoadFailed().
    void loadLanguageFile(const QString& path);
    void clearLanguageTable();

    QString text(TextId id, bool leadingSpace, bool trailingSpace, bool capitalFirst,
                 const QString& defaultText) const;
    // The usual form: all flags off.
    QString text(TextId id, const QString& defaultText) const
    {
        return text(id, false, false, false, defaultText);
    }

    const QString& translatorName() const { return m_translatorName; }
    bool languageLoadFailed() const { return m_loadFailed; }
    const QString& currentLanguageFile() const { return m_currentFile; }

private:
    bool m_loaded = false; // false: the table is absent
    QStringList m_table;
    QString m_translatorName;
    QString m_currentFile;
    bool m_loadFailed = false;
};

QString expandLineBreaks(const QString& text);
