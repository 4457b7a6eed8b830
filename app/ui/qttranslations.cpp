#include "ui/qttranslations.h"

#include "lang/language.h"
#include "lang/programdatafolders.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QStringList QtTranslations::searchFolders()
{
    return programDataFolders(QStringLiteral("translations"))
           << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::apply(const Language& lang)
{
    const QString code = lang.languageLoadFailed()
                             ? QString()
                             : lang.text(TextId::LanguageCode, QString()).trimmed().toLower();
    if (code == m_code && (m_translator || code.isEmpty()))
        return m_translator != nullptr;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_code = code;
    // A code is a language tag ("de", "pt_br"), never a path.
    static const QRegularExpression tag(QStringLiteral("^[a-z]{2,3}(_[a-z]{2})?$"));
    if (code.isEmpty() || code == QLatin1String("en") || !tag.match(code).hasMatch())
        return false;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : searchFolders()) {
        if (translator->load(QStringLiteral("qtbase_") + code, folder)) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
            return true;
        }
    }
    return false;
}
