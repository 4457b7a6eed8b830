/*
 * Checks that control characters and bidirectional overrides and isolates come out as one "?" each
 * while other letters stay as they are, by comparing the printed form with the expected text of
 * each data row.
 */
#include "core/printable.h"

#include <QTest>

// What may reach a terminal or a log line from outside: control and reordering characters become "?".
class TestPrintable : public QObject
{
    Q_OBJECT

private slots:
    void printableText_data();
    void printableText();
};

void TestPrintable::printableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("plain name") << QStringLiteral("pc1.lan") << QStringLiteral("pc1.lan");
    QTest::newRow("letters beyond ASCII stay") << QStringLiteral("Büro-β") << QStringLiteral("Büro-β");
    QTest::newRow("escape retitling the terminal")
        << QStringLiteral("\x1b]0;owned\x07x") << QStringLiteral("?]0;owned?x");
    QTest::newRow("forged result line") << QStringLiteral("a\r\n198.51.100.99\t66:66:66:66:66:66\tFORGED")
                                        << QStringLiteral("a??198.51.100.99?66:66:66:66:66:66?FORGED");
    // The size 5 is passed because fromUtf16 would otherwise stop at the NUL. The literal is split
    // because \x takes all hex digits that follow, and the c would become part of the number.
    QTest::newRow("NUL and DEL") << QString::fromUtf16(u"a\0b\x7f"
                                                       "c",
                                                       5)
                                 << QStringLiteral("a?b?c");
    // Just the C1 characters are replaced; the "2J" after the first one stays as text.
    QTest::newRow("C1 (CSI, NEL)") << QString::fromUtf16(u"\x9b"
                                                         "2J\x85"
                                                         "x")
                                   << QStringLiteral("?2J?x");
    QTest::newRow("bidirectional override and isolate")
        << QString::fromUtf16(u"abc\u202Etxt.exe\u2066\u2069") << QStringLiteral("abc?txt.exe??");
}

void TestPrintable::printableText()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    // The leading :: reaches the free function, which the slot of the same name hides inside the
    // class.
    QCOMPARE(::printableText(text), printed);
}

QTEST_GUILESS_MAIN(TestPrintable)
#include "tst_printable.moc"
