#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The page's texts, from the program's language files: in the browser's
// language where a file for it exists, else in the program's language.
// Each file is read once and its JSON kept.
class PageTexts
{
public:
    // `availableFiles`: the bare names of the language files there are ("German.lng").
    explicit PageTexts(QStringList availableFiles);

    // The file for a request's Accept-Language header and the program's language setting.
    QString chooseFile(const QByteArray& acceptLanguage, const QString& programLanguage) const;
    // {"lang":"de","texts":{"wake":"Wecken",...}} for that file.
    QByteArray document(const QByteArray& acceptLanguage, const QString& programLanguage);

private:
    QStringList m_files;
    QHash<QString, QByteArray> m_documents;
};
