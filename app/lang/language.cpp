/*
 * Reads a language file into a table indexed by text id and answers lookups from it. Loading
 * starts from an emptied table, decodes the bytes and takes lines of the form id=text; text()
 * falls back to the caller's default for an id without an entry. An empty string in the table
 * means a missing entry, while a marker character stands for a text that the file left empty.
 */
#include "lang/language.h"

#include "lang/textencoding.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

const QString TranslationError = QStringLiteral("Translation Error!");
const QLatin1String TranslatorPrefix("[Translation By:");
// The name starts one character after the prefix, where the blank is expected.
constexpr qsizetype TranslatorNameStart = 17;

// The range is that of qint16, to which text() casts its id; it also caps the table at 32768
// entries. 40000 is refused, while -5 passes and is skipped by the loader.
bool parseId(QStringView idText, int& id)
{
    bool ok = false;
    const qlonglong value = idText.trimmed().toLongLong(&ok, 10);
    if (!ok || value < -32768 || value > 32767)
        return false;
    id = static_cast<int>(value);
    return true;
}

QString capitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) {
        const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(text.at(0), text.at(1)));
        // A pair is replaced only by another pair; a capital of one unit would not fill both
        // places, so the text then stays as it is.
        if (QChar::requiresSurrogates(upper)) {
            result[0] = QChar(QChar::highSurrogate(upper));
            result[1] = QChar(QChar::lowSurrogate(upper));
        }
        return result;
    }
    result[0] = text.at(0).toUpper();
    return result;
}

} // namespace

QString expandLineBreaks(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char('|'), QLatin1String("\r\n"));
}

void Language::clearLanguageTable()
{
    m_table = QStringList{QString()};
    m_loaded = true;
}

void Language::loadLanguageFile(const QString& path)
{
    m_loadFailed = false;
    clearLanguageTable();
    m_translatorName.clear();
    m_currentFile = path;

    QFile file(path);
    // Only a regular file: a FIFO would block open(), a device such as /dev/zero never ends.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_loadFailed = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadFailed = true;
        return;
    }
    file.close();

    const QString content = decodeUtf8OrWindows1252(bytes);
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;

        // The first equals sign divides, so 12=a=b sets text 12 to a=b.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // [Translation By: Ann] has 21 characters: index 17 onwards is Ann], and chopping the
            // bracket leaves Ann.
            if (line.startsWith(TranslatorPrefix)) {
                // Exactly as old files expect: without a blank after the colon
                // the first letter of the name is lost.
                m_translatorName = line.size() > TranslatorNameStart
                                       ? line.mid(TranslatorNameStart).chopped(1).toString()
                                       : QString();
            }
            continue;
        }

        int id = 0;
        if (!parseId(line.left(eq), id)) {
            m_loadFailed = true;
            continue;
        }
        if (id < 0)
            continue;
        // Gaps are filled with empty strings, which text() treats as missing; for a repeated id
        // the last line wins.
        if (id >= m_table.size())
            m_table.resize(id + 1);
        const QStringView text = line.mid(eq + 1);
        m_table[id] = text.isEmpty() ? QString(EmptyTextMarker) : expandLineBreaks(text.toString());
    }
}

QString Language::text(TextId textId, bool leadingSpace, bool trailingSpace, bool capitalFirst,
                       const QString& defaultText) const
{
    const qsizetype id = static_cast<qint16>(textId);
    if (!m_loaded || id < 0 || id >= m_table.size() || m_table.at(id).isEmpty())
        return defaultText == Missing ? TranslationError : defaultText;

    const QString& entry = m_table.at(id);
    QString text = (entry.size() == 1 && entry.at(0) == EmptyTextMarker) ? QString() : entry;
    // Done before the blanks are added, or a leading blank would count as the first letter. A
    // default returned above gets none of these flags applied.
    if (capitalFirst)
        text = capitalizeFirst(text);
    if (leadingSpace)
        text.prepend(QLatin1Char(' '));
    if (trailingSpace)
        text.append(QLatin1Char(' '));
    return text;
}
