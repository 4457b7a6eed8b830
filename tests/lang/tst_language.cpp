#include "lang/language.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Passed as the default text, so that an id without a text shows up as this marker and can be told
// from an id whose text is empty.
const QString Default = u"<default>"_s;

// Ends the whole test program when the file is missing, as no row could give a useful result
// without it.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(ZUVO_TEST_DATA_DIR "/lang/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Every id the program looks up: 0..296 without the ids it leaves unused, the Web access page's
// 800..817, the web page's 830..859 and the Sites page's 2301..2313.
QSet<int> usedIds()
{
    const QSet<int> unused = {40,  62,  65,  70,  80,  99,  107, 108, 115, 117, 141, 142, 143, 144,
                              145, 146, 147, 148, 149, 163, 164, 168, 198, 233, 234, 235, 254, 276};
    QSet<int> ids;
    for (int id = 0; id <= 296; ++id) {
        if (!unused.contains(id))
            ids.insert(id);
    }
    for (int id = 800; id <= 859; ++id) {
        if (id <= 817 || id >= 830)
            ids.insert(id);
    }
    // The page's state filter and sorts, and the search bar of the window.
    for (int id = 880; id <= 888; ++id)
        ids.insert(id);
    for (int id = 2301; id <= 2313; ++id)
        ids.insert(id);
    // The Webhooks page of the options.
    for (int id = 2320; id <= 2326; ++id)
        ids.insert(id);
    // The rows of the host properties and the Network page that check and wake beyond ICMP.
    for (int id = 2340; id <= 2350; ++id)
        ids.insert(id);
    // Undo, the restart cycle, the language's code for Qt's own texts, the pairing's addresses.
    for (int id = 2470; id <= 2477; ++id)
        ids.insert(id);
    // The history: last seen, the timeline of the host properties, the export.
    for (int id = 2400; id <= 2416; ++id)
        ids.insert(id);
    // The wake method, wake on demand and its state.
    for (int id = 2600; id <= 2606; ++id)
        ids.insert(id);
    return ids;
}

// Ids whose callers add the blank themselves; the files must not carry it too.
const QSet<int> LeadingBlankIds = {2, 15, 18, 19, 27, 38, 45, 161, 171, 180, 181, 183, 196, 295};
// An id may stand in both lists: 161, 180, 181 and 183 must have no blank at either end.
const QSet<int> TrailingBlankIds = {10,  26,  44,  47,  50,  51,  54,  98,  154, 160,
                                    161, 180, 181, 182, 183, 195, 197, 213, 221};

// Finds the ids that have a text by asking for every id from 0 to 32767, the largest a file can
// set. An id with an empty text is included, since only a missing one gives back the default.
QSet<int> idsWithText(const Language& lang)
{
    // Starts with a control character so that no real text equals it. The escape ends before the
    // "u", which is no hex digit; a word starting with a to f would be read as part of it.
    const QString unset = u"\x1Funset"_s;
    QSet<int> ids;
    for (int id = 0; id <= 32767; ++id) {
        if (lang.text(static_cast<TextId>(id), unset) != unset)
            ids.insert(id);
    }
    return ids;
}

// Lists the markers in sorted order, because a translation may move them: "%1 of %2" and "%2 von
// %1" both give %1, %2. Repeats are kept, so a text that uses %1 twice differs from one that uses
// it once. One digit is matched, so "%12" counts as %1.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(u"%\\d"_s);
    QStringList found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text))
        found.append(m.captured());
    found.sort();
    return found;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the files across all tests, so that no call overwrites the file of an earlier one.
    int m_fileCount = 0;

    // Stores the bytes unchanged, so line ends and encoding are exactly those of the row. The file
    // is closed when the function returns, before a Language opens it.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("case%1.lng").arg(++m_fileCount));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void entries_data();
    void entries();
    void flags_data();
    void flags();
    void fallBackWithoutFile();
    void translatorLine_data();
    void translatorLine();
    void missingFileEmptiesTable();
    void cleanLoadClearsFailure();
    void encoding_data();
    void encoding();
    void decodeLineBreaks_data();
    void decodeLineBreaks();
    void shippedFiles_data();
    void shippedFiles();
    void shippedTranslationKeepsPlaceholders();
};

// Each row gives a file's content, one id to look up, the text expected for it and whether the
// load must count as failed. The failure flag and the text are independent: a bad line sets the
// flag while good lines are still taken.
void TestLanguage::entries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("failed");

    QTest::newRow("comment ignored, later line wins, '=' kept, '|' breaks")
        << fixture(u"LaterLineWins.lng"_s) << 12 << u"c\r\nd"_s << false;
    // A '#' makes a comment at the start of a line; the next row shows that it is plain text after
    // the '='.
    QTest::newRow("comment holding an entry") << "#5=x\r\n"_ba << 5 << Default << false;
    QTest::newRow("'#' inside a text") << "9=#1 choice\r\n"_ba << 9 << u"#1 choice"_s << false;
    // Blanks and tabs are dropped around the id only, so " seven " keeps both of its blanks.
    QTest::newRow("blanks around the id, text untrimmed")
        << " 7 \t= seven \r\n"_ba << 7 << u" seven "_s << false;
    QTest::newRow("LF line ends") << "1=one\n2=two\n"_ba << 1 << u"one"_s << false;
    QTest::newRow("last line without line end") << "1=one\r\n2=two"_ba << 2 << u"two"_s << false;
    // Expects an empty string and not the marker: an entry without text still counts as set.
    QTest::newRow("empty text") << "15=\r\n"_ba << 15 << QString() << false;
    QTest::newRow("far id grows the table") << "300=far\r\n"_ba << 300 << u"far"_s << false;
    QTest::newRow("gap below a far id stays unset") << "300=far\r\n"_ba << 299 << Default << false;
    QTest::newRow("largest id") << "32767=top\r\n"_ba << 32767 << u"top"_s << false;
    // A negative id within 16 bits is passed over without a failure, unlike -32769 below, which is
    // out of range and sets the flag.
    QTest::newRow("negative id ignored") << "-3=neg\r\n"_ba << -3 << Default << false;
    QTest::newRow("lines without '=' ignored") << "hello\r\n[Language]\r\n"_ba << 0 << Default << false;
    QTest::newRow("id not a number, other lines kept") << "x=bad\r\n4=four\r\n"_ba << 4 << u"four"_s << true;
    QTest::newRow("empty id") << "=text\r\n4=four\r\n"_ba << 4 << u"four"_s << true;
    QTest::newRow("fraction is no id") << "1.5=x\r\n"_ba << 1 << Default << true;
    // 65540 - 65536 = 4, so an id simply cut to 16 bits would turn up as id 4; the lookup of 4
    // proves that it does not.
    QTest::newRow("id above 16 bits is not wrapped") << "65540=wrapped\r\n"_ba << 4 << Default << true;
    QTest::newRow("id just above the range") << "32768=big\r\n"_ba << 0 << Default << true;
    QTest::newRow("id just below the range") << "-32769=small\r\n"_ba << 0 << Default << true;
    // The '=' makes the line an entry, and "[Translation By: A" before it is not a number.
    QTest::newRow("translator prefix with '=' is a bad entry")
        << "[Translation By: A=B]\r\n"_ba << 0 << Default << true;
}

void TestLanguage::entries()
{
    QFETCH(QByteArray, content);
    QFETCH(int, id);
    QFETCH(QString, expected);
    QFETCH(bool, failed);

    Language lang;
    lang.loadLanguageFile(writeFile(content));
    QCOMPARE(lang.text(static_cast<TextId>(id), Default), expected);
    QCOMPARE(lang.languageLoadFailed(), failed);
}

// The rows share the small file written in flags(), which sets the ids 1 to 4 and 54. Flags act on
// texts from the file; a default text is returned untouched.
void TestLanguage::flags_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("lead");
    QTest::addColumn<bool>("trail");
    QTest::addColumn<bool>("cap");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file text, no flags") << 1 << false << false << false << Default << u"text"_s;
    QTest::newRow("file text, all flags") << 1 << true << true << true << Default << u" Text "_s;
    QTest::newRow("capital changes the first letter only")
        << 4 << false << false << true << Default << u"Hello world"_s;
    QTest::newRow("capital of a non-ASCII letter") << 3 << false << false << true << Default << u"Ärger"_s;
    QTest::newRow("start-up log word") << 54 << false << true << true << u"Language "_s << u"Language "_s;
    // Id 2 is set but empty, so the blank is still added and is all that comes back.
    QTest::newRow("empty text, leading blank") << 2 << true << false << false << Default << u" "_s;
    // There is no first letter to change here, and the result must simply stay empty.
    QTest::newRow("empty text, capital") << 2 << false << false << true << Default << QString();
    QTest::newRow("unset id, missing default")
        << 0 << false << false << false << Language::Missing << u"Translation Error!"_s;
    QTest::newRow("id beyond the table, missing default, flags")
        << 200 << true << true << true << Language::Missing << u"Translation Error!"_s;
    // The default brings its own blank; applying the flags would give a second one in front and
    // another at the end.
    QTest::newRow("id beyond the table, default as is despite flags")
        << 200 << true << true << true << u" loaded."_s << u" loaded."_s;
    QTest::newRow("negative id") << -1 << true << false << false << u"Ok"_s << u"Ok"_s;
}

void TestLanguage::flags()
{
    QFETCH(int, id);
    QFETCH(bool, lead);
    QFETCH(bool, trail);
    QFETCH(bool, cap);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);

    Language lang;
    // Encoded as UTF-8 for the sake of the "ä" in id 3, whose capital one row asks for.
    lang.loadLanguageFile(
        writeFile(u"1=text\r\n2=\r\n3=ärger\r\n4=hello world\r\n54=language\r\n"_s.toUtf8()));
    QVERIFY(!lang.languageLoadFailed());
    QCOMPARE(lang.text(static_cast<TextId>(id), lead, trail, cap, defaultText), expected);
}

void TestLanguage::fallBackWithoutFile()
{
    // A Language that has loaded nothing has not failed, and answers with defaults.
    Language lang;
    QVERIFY(!lang.languageLoadFailed());
    QCOMPARE(lang.text(static_cast<TextId>(0), true, true, true, u"Ok"_s), u"Ok"_s);
    QCOMPARE(lang.text(static_cast<TextId>(0), Language::Missing), u"Translation Error!"_s);

    // Clearing the table must lead to the same answers as never having filled it.
    lang.clearLanguageTable();
    QCOMPARE(lang.text(static_cast<TextId>(0), u"Ok"_s), u"Ok"_s);
    QCOMPARE(lang.text(static_cast<TextId>(0), Language::Missing), u"Translation Error!"_s);
}

void TestLanguage::translatorLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");

    QTest::newRow("blank after the colon") << "[Translation By: Anna Berg]\r\n1=x\r\n"_ba << u"Anna Berg"_s;
    // The one character after the colon is skipped whatever it is, so "Anna Berg" without a blank
    // becomes "nna Berg". The row pins this behaviour.
    QTest::newRow("no blank after the colon loses a letter")
        << "[Translation By:Anna Berg]\r\n"_ba << u"nna Berg"_s;
    QTest::newRow("LF line end") << "1=x\n[Translation By: Anna]\n"_ba << u"Anna"_s;
    // Nothing follows the colon, so neither the skipped character nor a closing bracket is there,
    // and the name must come out empty.
    QTest::newRow("prefix only") << "[Translation By:\r\n"_ba << QString();
    QTest::newRow("other letter case is no translator line") << "[translation by: Anna]\r\n"_ba << QString();
    QTest::newRow("no translator line") << "1=x\r\n"_ba << QString();
}

void TestLanguage::translatorLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);

    Language lang;
    lang.loadLanguageFile(writeFile(content));
    QCOMPARE(lang.translatorName(), name);
    QVERIFY(!lang.languageLoadFailed());
}

void TestLanguage::missingFileEmptiesTable()
{
    Language lang;
    // A good file is loaded first, so that there is a text and a translator name to lose.
    lang.loadLanguageFile(writeFile("[Translation By: Anna]\r\n1=one\r\n"_ba));
    QCOMPARE(lang.text(static_cast<TextId>(1), Default), u"one"_s);

    const QString missing = m_dir.filePath(u"NoSuchLanguage.lng"_s);
    lang.loadLanguageFile(missing);
    QVERIFY(lang.languageLoadFailed());
    QCOMPARE(lang.text(static_cast<TextId>(1), Default), Default);
    QCOMPARE(lang.translatorName(), QString());
    // The path is kept even though the load failed.
    QCOMPARE(lang.currentLanguageFile(), missing);
}

void TestLanguage::cleanLoadClearsFailure()
{
    Language lang;
    // The flag describes the latest load only, so a bad file followed by a good one must end
    // without it.
    lang.loadLanguageFile(writeFile("x=bad\r\n"_ba));
    QVERIFY(lang.languageLoadFailed());
    lang.loadLanguageFile(writeFile("1=good\r\n"_ba));
    QVERIFY(!lang.languageLoadFailed());
}

void TestLanguage::encoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");

    const QString greeting = u"Grüße € „Zitat“"_s;
    QTest::newRow("Windows-1252 upper half") << u"Windows1252.lng"_s << 1 << greeting;
    // These five byte values have no character in Windows-1252; each is expected as the control
    // character of the same number, such as U+0081, and not as a replacement character.
    QTest::newRow("Windows-1252 unassigned bytes")
        << u"Windows1252.lng"_s << 2 << u"\u0081\u008D\u008F\u0090\u009D"_s;
    // In Windows-1252 "é" is the byte 0xE9, which in UTF-8 opens a three-byte sequence. With the
    // file ending there, the sequence is cut short, and the text must still be read as
    // Windows-1252.
    QTest::newRow("Windows-1252 byte at the very end") << u"Windows1252CutAtEnd.lng"_s << 3 << u"Café"_s;
    // A mark left in place would become part of the first id and make it a bad number.
    QTest::newRow("UTF-8 with byte-order mark before an entry") << u"Utf8WithBom.lng"_s << 1 << greeting;
    QTest::newRow("UTF-8 without byte-order mark") << u"Utf8WithoutBom.lng"_s << 1 << greeting;
    QTest::newRow("UTF-8 last line without line end") << u"Utf8WithoutBom.lng"_s << 3 << u"Café"_s;
}

void TestLanguage::encoding()
{
    QFETCH(QString, file);
    QFETCH(int, id);
    QFETCH(QString, expected);

    Language lang;
    lang.loadLanguageFile(QStringLiteral(ZUVO_TEST_DATA_DIR "/lang/") + file);
    QVERIFY(!lang.languageLoadFailed());
    QCOMPARE(lang.text(static_cast<TextId>(id), Default), expected);
}

void TestLanguage::decodeLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one bar") << u"a|b"_s << u"a\r\nb"_s;
    // Every bar becomes its own CR LF, including those at the ends; two in a row give two line
    // breaks and are not merged.
    QTest::newRow("bars at both ends and doubled") << u"|a||"_s << u"\r\na\r\n\r\n"_s;
    QTest::newRow("no bar") << u"a b"_s << u"a b"_s;
}

void TestLanguage::decodeLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(expandLineBreaks(text), expected);
}

void TestLanguage::shippedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("English") << QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/English.lng");
    QTest::newRow("German") << QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/German.lng");
}

void TestLanguage::shippedFiles()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not UTF-8");

    Language lang;
    lang.loadLanguageFile(path);
    QVERIFY(!lang.languageLoadFailed());
    QVERIFY(!lang.translatorName().isEmpty());

    const QSet<int> ids = idsWithText(lang);
    const QSet<int> expected = usedIds();
    QCOMPARE(expected.size(), 389);
    QVERIFY2(ids == expected,
             qPrintable(u"missing %1, extra %2"_s.arg(QString::number((expected - ids).size()),
                                                      QString::number((ids - expected).size()))));

    for (const int id : LeadingBlankIds) {
        const QString text = lang.text(static_cast<TextId>(id), Default);
        QVERIFY2(!text.startsWith(u' '), qPrintable(u"id %1 starts with a blank"_s.arg(id)));
    }
    for (const int id : TrailingBlankIds) {
        const QString text = lang.text(static_cast<TextId>(id), Default);
        QVERIFY2(!text.endsWith(u' '), qPrintable(u"id %1 ends with a blank"_s.arg(id)));
    }
}

void TestLanguage::shippedTranslationKeepsPlaceholders()
{
    Language english;
    english.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/English.lng"));
    Language german;
    german.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/German.lng"));
    // Compares the markers id by id and not the wording, so a translation that loses or doubles a
    // %1 is found and named by its id.
    for (const int id : usedIds()) {
        const auto i = static_cast<qint16>(id);
        QVERIFY2(placeholders(english.text(static_cast<TextId>(i), Default)) ==
                     placeholders(german.text(static_cast<TextId>(i), Default)),
                 qPrintable(u"id %1"_s.arg(id)));
    }
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
