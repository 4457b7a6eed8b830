#include "lang/language.h"
#include "lang/languagefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLanguageFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;

private slots:
    void init()
    {
        // A working folder without language files, so only the search folders can match.
        m_oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanup() { QDir::setCurrent(m_oldCwd); }

    void searchStartsBesideTheExecutable()
    {
        const QStringList dirs = languageSearchDirs();
        QVERIFY(dirs.size() >= 3);
        const QString exeDir = QCoreApplication::applicationDirPath();
        QCOMPARE(dirs.at(0), QDir::cleanPath(exeDir + u"/lang"_s));
        QCOMPARE(dirs.at(1), QDir::cleanPath(exeDir + u"/../share/quorvel/lang"_s));
        QCOMPARE(dirs.last(), QDir::cleanPath(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang")));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absolute path, even when missing")
            << u"/nowhere/Klingon.lng"_s << u"/nowhere/Klingon.lng"_s;
        QTest::newRow("existing relative path") << u"Local.lng"_s << u"Local.lng"_s;
        QTest::newRow("unknown name stays bare") << u"Klingon.lng"_s << u"Klingon.lng"_s;
        QTest::newRow("empty name") << QString() << QString();
    }

    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);

        QFile local(u"Local.lng"_s);
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.close();
        QCOMPARE(resolveLanguageFile(name), expected);
    }

    void resolveFindsShippedFileInSearchFolder()
    {
        const QString path = resolveLanguageFile(u"English.lng"_s);
        const QFileInfo info(path);
        QVERIFY2(info.isAbsolute() && info.isFile(), qPrintable(path));
        QVERIFY(languageSearchDirs().contains(info.absolutePath()));
    }

    void shippedTextsReadRight_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << u"English.lng"_s;
        QTest::newRow("German") << u"German.lng"_s;
    }

    // What a new user meets first: the first-start message says its text once, and the Edit menu's
    // timer entry does not read like its "Wake up" entry.
    void shippedTextsReadRight()
    {
        QFETCH(QString, file);
        Language lang;
        lang.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/") + file);
        QVERIFY(!lang.languageLoadFailed());
        const QString firstStart = lang.text(TextId::FirstStartQuestion, Language::Missing);
        const QString firstSentence = firstStart.section(QLatin1Char('.'), 0, 0);
        QVERIFY(!firstSentence.isEmpty());
        QCOMPARE(firstStart.count(firstSentence), 1);
        const QString timer = lang.text(TextId::SetTimerMenu, Language::Missing);
        const QString wake = lang.text(TextId::WakeUp, Language::Missing);
        QVERIFY2(!wake.contains(timer, Qt::CaseInsensitive), qPrintable(timer + u" / "_s + wake));
    }

    // The English file spells what it shows; the defaults in the code keep their old texts.
    void englishTextsAreSpelledRight_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("IP address column") << 151 << u"IP Address"_s;
        QTest::newRow("MAC address column") << 152 << u"MAC Address"_s;
    }
    void englishTextsAreSpelledRight()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        Language lang;
        lang.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/English.lng"));
        QVERIFY(!lang.languageLoadFailed());
        QCOMPARE(lang.text(static_cast<TextId>(id), Language::Missing), text);
    }

    void availableListsShippedFiles()
    {
        const QStringList files = availableLanguageFiles();
        QVERIFY(files.contains(u"English.lng"_s));
        QVERIFY(files.contains(u"German.lng"_s));
    }
};

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
