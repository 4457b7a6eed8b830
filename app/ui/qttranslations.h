#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Language;
class QTranslator;

// Qt's own texts (the buttons of message boxes and file choosers, the context menus of text boxes) in
// the language of the loaded language file: its code (text LanguageCode, "de") picks qtbase_de.qm, read
// from the program's translations/ folders first (shipped beside it), then from Qt's own folder. English,
// no code or no such file: Qt's built-in English.
class QtTranslations
{
public:
    QtTranslations();
    ~QtTranslations();

    // Installs the translator for the language (or none); true when one is installed.
    bool apply(const Language& lang);
    // Where qtbase_<code>.qm is looked for, in order.
    static QStringList searchFolders();

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_code;
};
