/*
 * Checks switchValue() against a table of command lines, each passed as one whole string. A row
 * gives the switch, the line, whether the switch takes a value and whether case counts, while the
 * default text and the one-blank separator stay the same throughout. A flag yields "1" or an empty
 * string; a switch with a value yields that value, the default, or an empty string on an error.
 */
#include "shell/getswitchvalue.h"

#include <QTest>

class TestGetSwitchValue : public QObject
{
    Q_OBJECT

private slots:
    void findsSwitchesAndValues_data();
    void findsSwitchesAndValues();
};

void TestGetSwitchValue::findsSwitchesAndValues_data()
{
    QTest::addColumn<QString>("sw");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");
    const QString dflt = QStringLiteral("DEF");
    // The default "DEF" differs from both "1" and the empty string, so a row can tell the outcomes
    // apart.
    const auto row = [&](const char* name, const char* sw, const char* line, bool hasValue, bool cs,
                         const char* expected) {
        QTest::newRow(name) << QString::fromLatin1(sw) << QString::fromLatin1(line) << hasValue << cs << dflt
                            << QString::fromLatin1(expected);
    };
    row("flag present", "/Close", "/Wake pc1 /Close", false, false, "1");
    row("flag in other case", "/Close", "/CLOSE", false, false, "1");
    row("flag absent", "/Close", "/Wake pc1", false, false, "");
    row("longer word counts as the flag", "/Close", "/Closed", false, false, "1");
    row("value up to the next switch", "/WakeGroup", "/WakeGroup lab,office /Close", true, false,
        "lab,office");
    row("value to the end", "/LogLevel", "/Close /LogLevel -1", true, false, "-1");
    row("value returned in lower case", "/WakeGroup", "/WakeGroup Lab", true, false, "lab");
    row("case kept when case-sensitive", "/Wake", "/Wake PC1;pc2 /Close", true, true, "PC1;pc2");
    row("case-sensitive switch in other case", "/Wake", "/wake pc1", true, true, "DEF");
    row("missing switch gives the default", "/LogFile", "/Close", true, false, "DEF");
    row("switch without its separator", "/Wake", "/Wake", true, true, "DEF");
    // The first blank is the separator, and the second one goes with the slash of "/Close", so
    // nothing is left of the value.
    row("empty value gives the default", "/Wake", "/Wake  /Close", true, true, "DEF");
    // The value ends one character before the next slash, which normally drops the blank ahead of
    // a switch. Here that character is the "x", leaving "c:\".
    row("value cut before the character ahead of a slash", "/LogFile", "/LogFile c:\\x/y", true, false,
        "c:\\");
    row("value that starts with a slash is an error", "/WakeFile", "/WakeFile /home/x", true, false, "");
    row("first occurrence wins", "/LogLevel", "/LogLevel 1 /LogLevel 2", true, false, "1");
    row("quotes are kept", "/Wake", "/Wake \"pc 1\"", true, true, "\"pc 1\"");
}

void TestGetSwitchValue::findsSwitchesAndValues()
{
    QFETCH(QString, sw);
    QFETCH(QString, commandLine);
    QFETCH(bool, hasValue);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    QCOMPARE(switchValue(sw, commandLine, hasValue, caseSensitive, defaultValue, QStringLiteral(" ")),
             expected);
}

QTEST_APPLESS_MAIN(TestGetSwitchValue)
#include "tst_getswitchvalue.moc"
