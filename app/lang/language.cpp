#include "lang/language.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <array>

namespace {

const QString TranslationError = QStringLiteral("Translation Error!");
const QLatin1String TranslatorPrefix("[Translation By:");
// The name starts one character after the prefix, where the blank is expected.
constexpr qsizetype TranslatorNameStart = 17;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes keep their C1 control code, as Windows itself decodes them.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

// Files written by hand on Windows come in the ANSI code page, newer ones in
// UTF-8; valid UTF-8 is practically never produced by accident from 1252 text.
QString decodeFile(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The mark is already gone; a second one belongs to the text. Stateless, so
    // that a sequence cut off at the end of the file counts as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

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

QString fDecodeLineBreaks(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char('|'), QLatin1String("\r\n"));
}

void Language::ClearLanguageTable()
{
    m_table = QStringList{QString()};
    m_loaded = true;
}

void Language::LoadLanguageFile(const QString& path)
{
    m_loadFailed = false;
    ClearLanguageTable();
    m_translatorName.clear();
    m_currentFile = path;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadFailed = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadFailed = true;
        return;
    }
    file.close();

    const QString content = decodeFile(bytes);
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;

        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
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
        if (id >= m_table.size())
            m_table.resize(id + 1);
        const QStringView text = line.mid(eq + 1);
        m_table[id] = text.isEmpty() ? QString(EmptyTextMarker) : fDecodeLineBreaks(text.toString());
    }
}

QString Language::fGetText(qint16 id, bool leadingSpace, bool trailingSpace, bool capitalFirst,
                           const QString& defaultText) const
{
    if (!m_loaded || id < 0 || id >= m_table.size() || m_table.at(id).isEmpty())
        return defaultText == Missing ? TranslationError : defaultText;

    const QString& entry = m_table.at(id);
    QString text = (entry.size() == 1 && entry.at(0) == EmptyTextMarker) ? QString() : entry;
    if (capitalFirst)
        text = capitalizeFirst(text);
    if (leadingSpace)
        text.prepend(QLatin1Char(' '));
    if (trailingSpace)
        text.append(QLatin1Char(' '));
    return text;
}
