#include "persist/xmldocument.h"

#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// The text of the first element `name` as Qt's own reader sees it: an independent check of what is written.
QString textByQt(const QByteArray& document, QStringView name)
{
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    QString text;
    bool found = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name && !found) {
            text = reader.readElementText();
            found = true;
        }
    }
    return reader.hasError() ? u"error: "_s + reader.errorString() : text;
}
} // namespace

class TestXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void wellFormedness_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");

        const QByteArray decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
        QTest::newRow("declaration and empty root") << decl + "\n<a/>" << true;
        QTest::newRow("no declaration") << QByteArray("<a><b>1</b></a>") << true;
        QTest::newRow("comments and processing instructions around the root")
            << decl + "<!-- x --><?pi data?><a><!-- y --><?pi?></a><!-- z -->\n"
            << true;
        QTest::newRow("attributes are read over")
            << QByteArray("<a x='1' y=\"&amp;\"><b z='2'/></a>") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<a/>") << true;
        QTest::newRow("UTF-16 with byte-order mark") << QByteArray("\xFF\xFE<\0a\0/\0>\0", 10) << true;
        QTest::newRow("ISO-8859-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>") << true;

        QTest::newRow("empty input") << QByteArray() << false;
        QTest::newRow("only blanks") << QByteArray(" \n") << false;
        QTest::newRow("document type declaration") << QByteArray("<!DOCTYPE a><a/>") << false;
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>") << false;
        QTest::newRow("undeclared entity") << QByteArray("<a>&nbsp;</a>") << false;
        QTest::newRow("end tag of another element") << QByteArray("<a><b></a></b>") << false;
        QTest::newRow("end tag that only starts alike") << QByteArray("<ab></a>") << false;
        QTest::newRow("truncated") << QByteArray("<a><b>te") << false;
        QTest::newRow("two root elements") << QByteArray("<a/><b/>") << false;
        QTest::newRow("text after the root") << QByteArray("<a/>x") << false;
        QTest::newRow("malformed UTF-8") << QByteArray("<a>\xC3\x28</a>") << false;
        QTest::newRow("UTF-8 surrogate") << QByteArray("<a>\xED\xA0\x80</a>") << false;
        QTest::newRow("control character") << QByteArray("<a>\x01</a>") << false;
        QTest::newRow("control character in a comment") << QByteArray("<a><!-- \x02 --></a>") << false;
        QTest::newRow("two dashes in a comment") << QByteArray("<a><!-- -- --></a>") << false;
        QTest::newRow("attribute given twice") << QByteArray("<a x='1' x='2'/>") << false;
        QTest::newRow("']]>' in text") << QByteArray("<a>]]></a>") << false;
        QTest::newRow("reference to NUL") << QByteArray("<a>&#0;</a>") << false;
        QTest::newRow("reference beyond Unicode") << QByteArray("<a>&#x110000;</a>") << false;
        QTest::newRow("declaration not first") << QByteArray(" <?xml version=\"1.0\"?><a/>") << false;
        QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><a/>") << false;
        QTest::newRow("unsupported encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?><a/>") << false;
        QTest::newRow("name starting with a digit") << QByteArray("<1a/>") << false;
        QTest::newRow("prefixed name") << QByteArray("<p:a p:x='1'/>") << true;
        QTest::newRow("name starting with a colon") << QByteArray("<:a/>") << false;
        QTest::newRow("name with two colons") << QByteArray("<a:b:c/>") << false;
    }

    void wellFormedness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        XmlDocument document;
        QCOMPARE(document.OpenFromBytes(bytes), accepted);
        QCOMPARE(document.errorString().isEmpty(), accepted);
        QCOMPARE(document.root() != XmlDocument::NoNode, accepted);
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");

        QTest::newRow("predefined entities") << QByteArray("&lt;&gt;&amp;&quot;&apos;") << u"<>&\"'"_s;
        QTest::newRow("character references") << QByteArray("&#65;&#x42;&#x1F600;") << u"AB\U0001F600"_s;
        QTest::newRow("CDATA") << QByteArray("a<![CDATA[<b>&amp;]]>c") << u"a<b>&amp;c"_s;
        QTest::newRow("line ends become line feeds") << QByteArray("1\r\n2\r3\n4") << u"1\n2\n3\n4"_s;
        QTest::newRow("carriage return by reference") << QByteArray("1&#13;2") << u"1\r2"_s;
        QTest::newRow("blanks around the text stay") << QByteArray("  x\t") << u"  x\t"_s;
        QTest::newRow("comment inside the text") << QByteArray("a<!-- b -->c") << u"ac"_s;
        QTest::newRow("non-Latin text") << QByteArray("Ελληνικά 東京") << u"Ελληνικά 東京"_s;
    }

    void texts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        XmlDocument document;
        QVERIFY2(document.OpenFromBytes(QByteArray("<a><b>" + content + "</b></a>")),
                 qPrintable(document.errorString()));
        QCOMPARE(document.ReadNode(u"/a/b"), text);
    }

    void elementWithChildElementsHasNoTextOfItsOwn()
    {
        XmlDocument document;
        QVERIFY(document.OpenFromBytes("<a>before<b>inner</b>after</a>"));
        QCOMPARE(document.ReadNode(u"/a"), QString());
        QCOMPARE(document.ReadNode(u"/a/b"), u"inner"_s);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<QString>("text");

        QTest::newRow("root") << u"/r"_s << 1 << QString();
        QTest::newRow("every match") << u"/r/h/n"_s << 3 << u"one"_s;
        QTest::newRow("n-th of a kind, from 0") << u"/r/h[1]/n"_s << 1 << u"two"_s;
        QTest::newRow("index past the end") << u"/r/h[5]/n"_s << 0 << QString();
        QTest::newRow("unknown name") << u"/r/x"_s << 0 << QString();
        QTest::newRow("other root name") << u"/x/h"_s << 0 << QString();
        QTest::newRow("relative path") << u"r/h"_s << -1 << QString();
        QTest::newRow("empty step") << u"/r//h"_s << -1 << QString();
        QTest::newRow("index that is no number") << u"/r/h[a]"_s << -1 << QString();
        QTest::newRow("negative index") << u"/r/h[-1]"_s << -1 << QString();
    }

    void paths()
    {
        QFETCH(QString, path);
        XmlDocument document;
        QVERIFY(document.OpenFromBytes("<r><h><n>one</n></h><h><n>two</n></h><h><n>three</n></h></r>"));
        QTEST(document.NodeCount(path), "count");
        QTEST(document.ReadNode(path), "text");
    }

    void insertNodeAppendsToTheFirstMatch()
    {
        XmlDocument document;
        QVERIFY(document.OpenFromString(u"<r><h/><h/></r>"_s));
        QVERIFY(document.InsertNode(u"/r/h", u"n"_s, u"x & y"_s));
        QVERIFY(document.InsertNode(u"/r/h[1]", u"empty"_s));
        QVERIFY(!document.InsertNode(u"/r/missing", u"n"_s, u"x"_s));
        QVERIFY(!document.InsertNode(u"/r", u"no name"_s, u"x"_s));
        QCOMPARE(document.ReadNode(u"/r/h[0]/n"), u"x & y"_s);
        QCOMPARE(document.NodeCount(u"/r/h[1]/empty"), 1);
        QCOMPARE(document.toByteArray(),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r>\n\t<h>\n"
                            "\t\t<n>x &amp; y</n>\n\t</h>\n\t<h>\n\t\t<empty/>\n\t</h>\n</r>\n"));
    }

    void writtenTextsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");

        QTest::newRow("markup characters") << u"<a> & \"b\" 'c' ]]>"_s << u"<a> & \"b\" 'c' ]]>"_s;
        QTest::newRow("line ends") << u"1\r\n2\r3\n4\t5"_s << u"1\r\n2\r3\n4\t5"_s;
        QTest::newRow("blanks around the text") << u"  x  "_s << u"  x  "_s;
        QTest::newRow("non-Latin text") << u"Сервер 東京 \U0001F600"_s << u"Сервер 東京 \U0001F600"_s;
        // XML cannot hold these at all: a blank keeps the file readable.
        QTest::newRow("control characters") << u"a\x01"
                                               u"b\x1F"
                                               u"c"_s
                                            << u"a b c"_s;
        QTest::newRow("non-characters") << u"a\uFFFEb\uFFFFc"_s << u"a b c"_s;
    }

    void writtenTextsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        XmlDocument document;
        QVERIFY(document.createRoot("r"));
        document.appendElement(document.root(), document.internName("t"), text);
        const QByteArray written = document.toByteArray();

        XmlDocument again;
        QVERIFY2(again.OpenFromBytes(written), qPrintable(again.errorString()));
        QCOMPARE(again.ReadNode(u"/r/t"), readBack);
        QCOMPARE(textByQt(written, u"t"), readBack);
    }

    // Past the first few attributes the check for a repeated name goes through a hash set.
    void repeatedAttributeAmongManyIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("repeated"); // -1: none
        QTest::newRow("few, none repeated") << 5 << -1;
        QTest::newRow("few, repeated") << 5 << 3;
        QTest::newRow("sixteenth repeats the first") << 15 << 0;
        QTest::newRow("100,000, none repeated") << 100000 << -1;
        QTest::newRow("100,000, last repeats an early one") << 100000 << 2;
        QTest::newRow("100,000, last repeats a late one") << 100000 << 99990;
    }
    void repeatedAttributeAmongManyIsRefused()
    {
        QFETCH(int, count);
        QFETCH(int, repeated);
        QByteArray bytes = "<r";
        for (int i = 0; i < count; ++i)
            bytes += " a" + QByteArray::number(i) + "=\"\"";
        if (repeated >= 0)
            bytes += " a" + QByteArray::number(repeated) + "=\"\"";
        bytes += "/>";
        XmlDocument document;
        QCOMPARE(document.OpenFromBytes(bytes), repeated < 0);
        if (repeated >= 0)
            QVERIFY2(document.errorString().contains(u"appears twice"_s), qPrintable(document.errorString()));
    }

    void deepNestingNeedsNoCallStack()
    {
        constexpr int depth = 200000;
        const QByteArray bytes = QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
        XmlDocument document;
        QVERIFY(document.OpenFromBytes(bytes));
        const QByteArray written = document.toByteArray();
        XmlDocument again;
        QVERIFY(again.OpenFromBytes(written));
        QCOMPARE(again.toByteArray(), written);
    }

    void streamedElementsAreVisitedAndDropped()
    {
        XmlDocument document;
        QStringList visited;
        QVERIFY(document.streamElements(u"/r/list/item", [&](const XmlDocument& doc, XmlDocument::Node node) {
            visited.append(doc.text(doc.firstChild(node, doc.findName("v"))));
        }));
        QVERIFY(document.OpenFromBytes("<r><list><item><v>1</v></item><other/><item><v>2</v></item></list>"
                                       "<tail>t</tail><item><v>not streamed</v></item></r>"));
        QCOMPARE(visited, QStringList({u"1"_s, u"2"_s}));
        QCOMPARE(document.NodeCount(u"/r/list/item"), 0);
        QCOMPARE(document.NodeCount(u"/r/list/other"), 1);
        QCOMPARE(document.ReadNode(u"/r/tail"), u"t"_s);
        QCOMPARE(document.ReadNode(u"/r/item/v"), u"not streamed"_s);
    }

    void visitorExceptionEndsTheOpen()
    {
        XmlDocument document;
        document.streamElements(
            u"/r/i", [](const XmlDocument&, XmlDocument::Node) { throw std::runtime_error("stop"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, document.OpenFromBytes("<r><i/><i/></r>"));
        QCOMPARE(document.root(), XmlDocument::NoNode);
    }

    void saveIntoAMissingFolderFails()
    {
        QTemporaryDir dir;
        XmlDocument document;
        QVERIFY(document.createRoot("r"));
        QVERIFY(!document.Save(dir.filePath(u"missing/file.xml"_s)));
        QVERIFY(!document.errorString().isEmpty());
        QVERIFY(document.Save(dir.filePath(u"file.xml"_s)));
        XmlDocument again;
        QVERIFY(again.OpenFromFile(dir.filePath(u"file.xml"_s)));
        QCOMPARE(again.NodeCount(u"/r"), 1);
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
