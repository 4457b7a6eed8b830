/*
 * Checks how SecureOn password text becomes bytes, how those bytes are turned back into one fixed
 * notation, and how a card's MAC becomes a key. Each data row is parsed, and if it is accepted the
 * resulting bytes go straight into the formatter.
 */
#include "core/secureon.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSecureOn : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored");
        // Blank text is accepted and means no password, so both the bytes and the stored text are
        // empty.
        QTest::newRow("none") << u" "_s << true << QByteArray() << QString();
        QTest::newRow("MAC-like") << u"01:23:45:67:89:ab"_s << true << QByteArray::fromHex("0123456789ab")
                                  << u"01:23:45:67:89:AB"_s;
        // The notation typed in is not kept: dashes and missing separators are stored with colons
        // and in upper case.
        QTest::newRow("MAC-like with dashes")
            << u"01-23-45-67-89-AB"_s << true << QByteArray::fromHex("0123456789ab")
            << u"01:23:45:67:89:AB"_s;
        QTest::newRow("MAC-like without separators")
            << u"0123456789AB"_s << true << QByteArray::fromHex("0123456789ab") << u"01:23:45:67:89:AB"_s;
        QTest::newRow("IPv4-like") << u"192.168.1.10"_s << true << QByteArray::fromHex("c0a8010a")
                                   << u"192.168.1.10"_s;
        QTest::newRow("IPv4-like with zeros") << u"0.0.0.0"_s << true << QByteArray(4, '\0') << u"0.0.0.0"_s;
        QTest::newRow("mixed separators") << u"01:23-45:67:89:AB"_s << false << QByteArray() << QString();
        QTest::newRow("five bytes") << u"01:23:45:67:89"_s << false << QByteArray() << QString();
        QTest::newRow("seven bytes") << u"01:23:45:67:89:AB:CD"_s << false << QByteArray() << QString();
        QTest::newRow("not hex") << u"01:23:45:67:89:AG"_s << false << QByteArray() << QString();
        QTest::newRow("IPv4 part above 255") << u"192.168.1.256"_s << false << QByteArray() << QString();
        QTest::newRow("three parts") << u"192.168.1"_s << false << QByteArray() << QString();
        QTest::newRow("a word") << u"secret"_s << false << QByteArray() << QString();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        // The start value shows that refused text leaves the output as it was, and that accepted
        // blank text clears it.
        QByteArray parsed("untouched");
        QCOMPARE(parseSecureOnPassword(text, parsed), valid);
        QCOMPARE(parsed, valid ? bytes : QByteArray("untouched"));
        if (valid)
            QCOMPARE(formatSecureOnPassword(parsed), stored);
    }

    void keyFollowsTheCardInAnyNotation()
    {
        // Separators are dropped and letters raised to upper case, so one card has one key in
        // every notation tested here. Cards that differ in the last digit keep separate keys.
        QCOMPARE(secureOnSecretKey(u"00:1a:2b:3c:4d:5e"_s), u"SekptcUn/408H4P2I5W0D"_s);
        QCOMPARE(secureOnSecretKey(u"00-1A-2B-3C-4D-5E"_s), secureOnSecretKey(u"001a2b3c4d5e"_s));
        QVERIFY(secureOnSecretKey(u"00:1a:2b:3c:4d:5e"_s) != secureOnSecretKey(u"00:1a:2b:3c:4d:5f"_s));
    }
};

QTEST_GUILESS_MAIN(TestSecureOn)
#include "tst_secureon.moc"
