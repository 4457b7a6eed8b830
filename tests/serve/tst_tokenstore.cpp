/*
 * Tests TokenStore on real files in a temporary directory. Most tests add tokens with one store
 * and read them back with a second one on the same file, so they prove what was saved and not just
 * what is in memory. Covered are the line format, lookup, removal, the rules for names, and the
 * refusal of files with loose permissions or damaged content. A refused file makes load() return
 * false, with the reason in error().
 */
#include "serve/tokenstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTokenStore : public QObject
{
    Q_OBJECT

private slots:
    void newTokenIsShownOnceAndOnlyItsHashKept();
    void tokensAreFoundByTheirOwnTextOnly();
    void removedTokenNoLongerWorks();
    void namesAreChecked_data();
    void namesAreChecked();
    void fileOthersMayReadOrWriteIsRefused_data();
    void fileOthersMayReadOrWriteIsRefused();
    void damagedFileIsRefused();
};

void TestTokenStore::newTokenIsShownOnceAndOnlyItsHashKept()
{
    QTemporaryDir dir;
    // The directory "sub" does not exist yet: load() must accept a missing file as an empty store,
    // and add() must create the directory.
    TokenStore store(dir.filePath(QStringLiteral("sub/web-tokens")));
    QVERIFY(store.load());
    const QString token = store.add(QStringLiteral("phone"), true);
    // "zv_" and 32 random bytes in base64url: 256 bits.
    QCOMPARE(token.size(), 3 + 43);
    QVERIFY(token.startsWith(u"zv_"));
    // Without the three-character prefix, 43 characters of 6 bits hold 258 bits, enough for 32
    // whole bytes; a wrong alphabet or length would decode to another size.
    QCOMPARE(QByteArray::fromBase64(token.mid(3).toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    // Qt also reports the current user's rights as ReadUser and WriteUser. They are masked out so
    // that the comparison sees just the owner, group and other bits, here 0600.
    QCOMPARE(QFile::permissions(store.fileName()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.contains(token.toLatin1()));
    // The part after the prefix is searched for separately, as storing it alone would give the
    // token away just as well.
    QVERIFY(!stored.contains(token.mid(3).toLatin1()));
    // Pins the whole file: name, mode and hex hash separated by tabs, with a line break at the
    // end.
    QCOMPARE(stored, "phone\tread-only\t" + TokenStore::hashOf(token.toLatin1()).toHex() + '\n');
    // Two tokens are never the same.
    QVERIFY(store.add(QStringLiteral("tablet"), false) != token);
}

void TestTokenStore::tokensAreFoundByTheirOwnTextOnly()
{
    QTemporaryDir dir;
    TokenStore store(dir.filePath(QStringLiteral("web-tokens")));
    const QByteArray reader = store.add(QStringLiteral("reader"), true).toLatin1();
    const QByteArray writer = store.add(QStringLiteral("writer"), false).toLatin1();
    // A second store has only the file to go by, so the names and the read-only flags must have
    // survived saving.
    TokenStore again(store.fileName());
    QVERIFY(again.load());
    QCOMPARE(again.find(reader)->name, QStringLiteral("reader"));
    QVERIFY(again.find(reader)->readOnly);
    QCOMPARE(again.find(writer)->name, QStringLiteral("writer"));
    QVERIFY(!again.find(writer)->readOnly);
    // Near misses must fail: one character short, one too many, and no text at all.
    QVERIFY(!again.find(reader.chopped(1)));
    QVERIFY(!again.find(reader + 'x'));
    QVERIFY(!again.find(QByteArray()));
    // The stored hash is no token.
    QVERIFY(!again.find(TokenStore::hashOf(reader).toHex()));
}

void TestTokenStore::removedTokenNoLongerWorks()
{
    QTemporaryDir dir;
    TokenStore store(dir.filePath(QStringLiteral("web-tokens")));
    const QByteArray token = store.add(QStringLiteral("old"), false).toLatin1();
    store.add(QStringLiteral("kept"), false);
    QVERIFY(store.remove(QStringLiteral("old")));
    // The name is gone after the first call, so removing it again reports false.
    QVERIFY(!store.remove(QStringLiteral("old")));
    // Reading the file afresh shows that the removal was saved and that the other entry was left
    // alone.
    TokenStore again(store.fileName());
    QVERIFY(again.load());
    QVERIFY(!again.find(token));
    QCOMPARE(again.entries().size(), 1);
    QCOMPARE(again.entries().first().name, QStringLiteral("kept"));
}

void TestTokenStore::namesAreChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("phone") << true;
    QTest::newRow("umlaut") << QStringLiteral("Küche") << true;
    QTest::newRow("empty") << QString() << false;
    // Tabs separate the fields and line breaks end an entry, so a name holding either would
    // corrupt the file.
    QTest::newRow("tab would split the line") << QStringLiteral("a\tb") << false;
    QTest::newRow("line break") << QStringLiteral("a\nb") << false;
    // 65 characters must be refused, which puts the longest allowed name at 64 or less.
    QTest::newRow("too long") << QString(65, QLatin1Char('x')) << false;
}

void TestTokenStore::namesAreChecked()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    TokenStore store(dir.filePath(QStringLiteral("web-tokens")));
    QCOMPARE(!store.add(name, false).isEmpty(), accepted);
    QCOMPARE(store.add(name, false).isEmpty(), true); // taken, or still not allowed
    TokenStore again(store.fileName());
    // Must succeed for refused names too, where nothing was added; the entry count then shows that
    // neither a refused name nor the repeated add was saved.
    QVERIFY(again.load());
    QCOMPARE(again.entries().size(), accepted ? 1 : 0);
}

// Each row adds a single right to 0600, giving 0640, 0604, 0620 and 0602, so every bit has to be
// refused on its own.
void TestTokenStore::fileOthersMayReadOrWriteIsRefused_data()
{
    QTest::addColumn<int>("extra");
    QTest::newRow("group may read") << int(QFileDevice::ReadGroup);
    QTest::newRow("others may read") << int(QFileDevice::ReadOther);
    QTest::newRow("group may write") << int(QFileDevice::WriteGroup);
    QTest::newRow("others may write") << int(QFileDevice::WriteOther);
}

void TestTokenStore::fileOthersMayReadOrWriteIsRefused()
{
    QFETCH(int, extra);
    QTemporaryDir dir;
    TokenStore store(dir.filePath(QStringLiteral("web-tokens")));
    const QByteArray token = store.add(QStringLiteral("phone"), false).toLatin1();
    // Loosened only after add(), because the store itself writes the file with owner rights alone.
    QVERIFY(QFile::setPermissions(store.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::Permissions(extra)));
    TokenStore again(store.fileName());
    QVERIFY(!again.load());
    // The message has to name the command that puts the permissions right.
    QVERIFY(again.error().contains(u"chmod 600"));
    QVERIFY(!again.find(token));
    // Nor is it written over with a new token.
    QVERIFY(again.add(QStringLiteral("more"), false).isEmpty());
    QVERIFY(!again.remove(QStringLiteral("phone")));
    // With the rights restored, the same store object must load. Finding the token again proves
    // that the refused add() and remove() left the file as it was.
    QVERIFY(QFile::setPermissions(store.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(again.load());
    QVERIFY(again.find(token));
}

void TestTokenStore::damagedFileIsRefused()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("web-tokens"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The name and mode are well formed and only the hash is not, so the refusal must come from
    // checking the hash.
    file.write("phone\tfull\tnot-a-hash\n");
    file.close();
    // Without this the file could be refused for its permissions, depending on the umask, and the
    // test would not reach the damaged line.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TokenStore store(name);
    QVERIFY(!store.load());
    // Lines are counted from 1 in the message.
    QVERIFY(store.error().contains(u"line 1"));
    // A failed load must leave no half-read entry behind.
    QVERIFY(store.entries().isEmpty());
}

// Runs with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_tokenstore.moc"
