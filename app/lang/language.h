#pragma once

#include <QString>
#include <QStringList>

// The translation service: texts of the loaded language file by numeric id,
// looked up with the caller's English default.
class Language
{
public:
    // Text of an id that a file set to the empty text.
    static constexpr QChar EmptyTextMarker = QChar(0);
    static inline const QString Missing = QStringLiteral("__MISSING__");

    // Loads a file into the table. Never throws; errors set LanguageLoadFailed().
    void LoadLanguageFile(const QString& path);
    void ClearLanguageTable();

    QString fGetText(qint16 id, bool leadingSpace, bool trailingSpace, bool capitalFirst,
                     const QString& defaultText) const;
    // The usual form: all flags off.
    QString fGetText(qint16 id, const QString& defaultText) const
    {
        return fGetText(id, false, false, false, defaultText);
    }

    const QString& TranslatorName() const { return m_translatorName; }
    bool LanguageLoadFailed() const { return m_loadFailed; }
    const QString& CurrentLanguageFile() const { return m_currentFile; }

private:
    bool m_loaded = false; // false: the table is absent
    QStringList m_table;
    QString m_translatorName;
    QString m_currentFile;
    bool m_loadFailed = false;
};

QString fDecodeLineBreaks(const QString& text);
