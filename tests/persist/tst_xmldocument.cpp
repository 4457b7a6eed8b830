#include "fileformats/xmldocument.h"
#include "fileformats/xmlparser.h"
#include "fileformats/xmlwriter.h"

#include <QTest>
#include <QXmlStreamReader>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// The text of the first element `name` as Qt's own reader sees it: an independent check of what is written.
QString textByQt(const QByteArray& document, QStringView name)
{
    QXmlStreamReader reader(document);
    // Without namespace processing, a prefix that is never declared raises no error.
    reader.setNamespaceProcessing(false);
    QString text;
    bool found = false;
    while (!reader.atEnd()) {
        // The loop runs on after the match so that an error further down is still noticed; `found`
        // keeps a second element of the same name from replacing the text.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name && !found) {
            text = reader.readElementText();
            found = true;
        }
    }
    // An error comes back as text, so the caller's comparison fails and prints the reason. An
    // absent element gives an empty string.
    return reader.hasError() ? u"error: "_s + reader.errorString() : text;
}

// The element reached from the root through the first child of each name; NoNode when there is none.
XmlDocument::Node elementAt(const XmlDocument& document, std::initializer_list<const char*> names)
{
    // An empty list of names yields the root itself, which is how textAt(document, {}) reads the
    // root's text.
    XmlDocument::Node node = document.root();
    for (const char* name : names) {
        // After a step that found nothing the walk stops, so NoNode is never used as a parent.
        if (node == XmlDocument::NoNode)
            break;
        const XmlDocument::Name id = document.findName(name);
        // A name the document does not know ends the walk here, without asking firstChild for it.
        node = id == XmlDocument::NoName ? XmlDocument::NoNode : document.firstChild(node, id);
    }
    return node;
}

// "(missing)" keeps an absent element apart from one with empty text, so a test that expects an
// empty text fails when the element is not there.
QString textAt(const XmlDocument& document, std::initializer_list<const char*> names)
{
    const XmlDocument::Node node = elementAt(document, names);
    return node == XmlDocument::NoNode ? u"(missing)"_s : document.text(node);
}

// Counts direct children only, by following the sibling chain with the same name id; deeper
// elements are not visited.
int childCount(const XmlDocument& document, XmlDocument::Node parent, const char* name)
{
    int count = 0;
    const XmlDocument::Name id = document.findName(name);
    for (XmlDocument::Node child = document.firstChild(parent, id); child != XmlDocument::NoNode;
         child = document.nextSibling(child, id))
        ++count;
    return count;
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
        // The length must be given: the text contains NUL bytes, and without it the array would
        // end at the first one. Two bytes of mark and four characters of two bytes make 10.
        QTest::newRow("UTF-16 with byte-order mark") << QByteArray("\xFF\xFE<\0a\0/\0>\0", 10) << true;
        // A lone E9 is a letter in ISO-8859-1 but malformed in UTF-8, so this row passes only if
        // the declared encoding is used.
        QTest::newRow("ISO-8859-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>") << true;

        // The rows from here on are refused, except "prefixed name".
        QTest::newRow("empty input") << QByteArray() << false;
        QTest::newRow("only blanks") << QByteArray(" \n") << false;
        QTest::newRow("document type declaration") << QByteArray("<!DOCTYPE a><a/>") << false;
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>") << false;
        // XML predefines only lt, gt, amp, quot and apos; nbsp is known to HTML.
        QTest::newRow("undeclared entity") << QByteArray("<a>&nbsp;</a>") << false;
        QTest::newRow("end tag of another element") << QByteArray("<a><b></a></b>") << false;
        // Comparing only as many letters as the end tag has would wrongly match "a" with "ab".
        QTest::newRow("end tag that only starts alike") << QByteArray("<ab></a>") << false;
        QTest::newRow("truncated") << QByteArray("<a><b>te") << false;
        QTest::newRow("two root elements") << QByteArray("<a/><b/>") << false;
        QTest::newRow("text after the root") << QByteArray("<a/>x") << false;
        // C3 announces a two-byte sequence, but 28 is no continuation byte, which would lie
        // between 80 and BF.
        QTest::newRow("malformed UTF-8") << QByteArray("<a>\xC3\x28</a>") << false;
        // These three bytes would decode to U+D800, a surrogate, which UTF-8 may not encode.
        QTest::newRow("UTF-8 surrogate") << QByteArray("<a>\xED\xA0\x80</a>") << false;
        QTest::newRow("control character") << QByteArray("<a>\x01</a>") << false;
        QTest::newRow("control character in a comment") << QByteArray("<a><!-- \x02 --></a>") << false;
        QTest::newRow("two dashes in a comment") << QByteArray("<a><!-- -- --></a>") << false;
        QTest::newRow("attribute given twice") << QByteArray("<a x='1' x='2'/>") << false;
        QTest::newRow("']]>' in text") << QByteArray("<a>]]></a>") << false;
        QTest::newRow("reference to NUL") << QByteArray("<a>&#0;</a>") << false;
        // The highest code point is 10FFFF, so this is the first value past the end.
        QTest::newRow("reference beyond Unicode") << QByteArray("<a>&#x110000;</a>") << false;
        // The leading blank is the error: a declaration may stand only at the very start.
        QTest::newRow("declaration not first") << QByteArray(" <?xml version=\"1.0\"?><a/>") << false;
        QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><a/>") << false;
        QTest::newRow("unsupported encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?><a/>") << false;
        QTest::newRow("name starting with a digit") << QByteArray("<1a/>") << false;
        // Accepted although no xmlns declares the prefix: names are checked for their form, not
        // resolved.
        QTest::newRow("prefixed name") << QByteArray("<p:a p:x='1'/>") << true;
        QTest::newRow("name starting with a colon") << QByteArray("<:a/>") << false;
        QTest::newRow("name with two colons") << QByteArray("<a:b:c/>") << false;
    }

    void wellFormedness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        XmlDocument document;
        // The three checks belong together: an accepted document has a root and no error text, a
        // refused one has an error text and no root.
        QCOMPARE(document.open(bytes), accepted);
        QCOMPARE(document.errorString().isEmpty(), accepted);
        QCOMPARE(document.root() != XmlDocument::NoNode, accepted);
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");

        QTest::newRow("predefined entities") << QByteArray("&lt;&gt;&amp;&quot;&apos;") << u"<>&\"'"_s;
        // Decimal and hexadecimal forms both count: 65 is A, hexadecimal 42 is B. The last one
        // lies beyond U+FFFF and takes two QChars.
        QTest::newRow("character references") << QByteArray("&#65;&#x42;&#x1F600;") << u"AB\U0001F600"_s;
        // Inside CDATA nothing is decoded, so `&amp;` stays five characters.
        QTest::newRow("CDATA") << QByteArray("a<![CDATA[<b>&amp;]]>c") << u"a<b>&amp;c"_s;
        QTest::newRow("line ends become line feeds") << QByteArray("1\r\n2\r3\n4") << u"1\n2\n3\n4"_s;
        // Only a literal carriage return is turned into a line feed; one given by reference
        // survives.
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
        QVERIFY2(document.open(QByteArray("<a><b>" + content + "</b></a>")),
                 qPrintable(document.errorString()));
        QCOMPARE(textAt(document, {"b"}), text);
    }

    // An element's text is capped: one a byte over the cap is refused where it passes the cap, however
    // it is made up (a plain run, line ends, references, CDATA), and one at the cap is read whole.
    // Without the cap, a 990 MB text took four times its size in memory before anything refused it.
    void longTextIsRefusedAtTheCap_data()
    {
        QTest::addColumn<QByteArray>("unit"); // repeated to make the text
        QTest::addColumn<int>("unitBytes");   // what one unit adds to the text
        QTest::newRow("plain run") << QByteArray("x") << 1;
        QTest::newRow("line ends") << QByteArray("\r\n") << 1;
        QTest::newRow("references") << QByteArray("&amp;") << 1;
        QTest::newRow("CDATA") << QByteArray("<![CDATA[xxxxxxxx]]>") << 8;
    }

    void longTextIsRefusedAtTheCap()
    {
        QFETCH(QByteArray, unit);
        QFETCH(int, unitBytes);
        const qsizetype units = XmlParser::MaxTextBytes / unitBytes;
        XmlDocument atCap;
        QVERIFY2(atCap.open(QByteArray("<a><b>" + unit.repeated(units) + "</b></a>")),
                 qPrintable(atCap.errorString()));
        QCOMPARE(atCap.textUtf8(atCap.firstChild(atCap.root())).size(), XmlParser::MaxTextBytes);
        XmlDocument over;
        QVERIFY(!over.open(QByteArray("<a><b>" + unit.repeated(units + 1) + "</b></a>")));
        QVERIFY2(over.errorString().contains(u"The text of <b> is longer than"_s),
                 qPrintable(over.errorString()));
    }

    // "before" and "after" are not reported for the root, because it has a child element; the
    // child still gives its own text.
    void elementWithChildElementsHasNoTextOfItsOwn()
    {
        XmlDocument document;
        QVERIFY(document.open("<a>before<b>inner</b>after</a>"));
        QCOMPARE(textAt(document, {}), QString());
        QCOMPARE(textAt(document, {"b"}), u"inner"_s);
    }

    // The two columns differ only where a character cannot be stored in XML. The control-character
    // literal is split because \x takes every hex digit that follows, so "\x01b" would be a single
    // character.
    void writtenTextsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");

        QTest::newRow("markup characters") << u"<a> & \"b\" 'c' ]]>"_s << u"<a> & \"b\" 'c' ]]>"_s;
        // A raw carriage return would be read back as a line feed, so this row holds only if the
        // writer escapes it.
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
        QByteArray written;
        {
            // The block destroys the writer before `written` is read, so no writer is still
            // attached to the buffer then.
            XmlWriter writer(&written);
            writer.writeDeclaration();
            writer.startElement("r");
            writer.textElement("t", text);
            writer.endElement();
        }
        XmlDocument document;
        QVERIFY2(document.open(written), qPrintable(document.errorString()));
        QCOMPARE(textAt(document, {"t"}), readBack);
        QCOMPARE(textByQt(written, u"t"), readBack);
    }

    // Past the first few attributes the check for a repeated name goes through a hash set.
    void repeatedAttributeAmongManyIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("repeated"); // -1: none
        QTest::newRow("few, none repeated") << 5 << -1;
        QTest::newRow("few, repeated") << 5 << 3;
        // Fifteen names, a0 to a14, and then a0 again as the sixteenth attribute.
        QTest::newRow("sixteenth repeats the first") << 15 << 0;
        QTest::newRow("100,000, none repeated") << 100000 << -1;
        QTest::newRow("100,000, last repeats an early one") << 100000 << 2;
        QTest::newRow("100,000, last repeats a late one") << 100000 << 99990;
    }
    void repeatedAttributeAmongManyIsRefused()
    {
        QFETCH(int, count);
        QFETCH(int, repeated);
        // The repeated name is added after all the others: count 5 and repeated 3 give a0, a1, a2,
        // a3, a4, a3.
        QByteArray bytes = "<r";
        for (int i = 0; i < count; ++i)
            bytes += " a" + QByteArray::number(i) + "=\"\"";
        if (repeated >= 0)
            bytes += " a" + QByteArray::number(repeated) + "=\"\"";
        bytes += "/>";
        XmlDocument document;
        QCOMPARE(document.open(bytes), repeated < 0);
        if (repeated >= 0)
            QVERIFY2(document.errorString().contains(u"appears twice"_s), qPrintable(document.errorString()));
    }

    void deepNestingNeedsNoCallStack()
    {
        // Deep enough that one function call per level would be likely to exhaust the stack, be it
        // in opening, or in destroying the document at the end of the test.
        constexpr int depth = 200000;
        const QByteArray bytes = QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
        XmlDocument document;
        QVERIFY(document.open(bytes));
        XmlDocument::Node node = document.root();
        // Starts at 1 because the root is already the first level; 199,999 steps lead to the
        // innermost element.
        for (int level = 1; level < depth; ++level)
            node = document.firstChild(node);
        // The text "x" is not a child node, so the innermost element has none.
        QCOMPARE(document.firstChild(node), XmlDocument::NoNode);
        QCOMPARE(document.text(node), u"x"_s);
    }

    void streamedElementsAreVisitedAndDropped()
    {
        XmlDocument document;
        QStringList visited;
        // Registered before open(), which calls the visitor while it reads. The visited element is
        // complete by then: its child `v` and the text can be read.
        QVERIFY(document.streamElements(u"/r/list/item", [&](const XmlDocument& doc, XmlDocument::Node node) {
            visited.append(doc.text(doc.firstChild(node, doc.findName("v"))));
        }));
        // `other` between the items shows that dropping them leaves their siblings in place. The
        // last `item` has the right name but sits at /r/item, so it is kept as an ordinary
        // element.
        QVERIFY(document.open("<r><list><item><v>1</v></item><other/><item><v>2</v></item></list>"
                              "<tail>t</tail><item><v>not streamed</v></item></r>"));
        QCOMPARE(visited, QStringList({u"1"_s, u"2"_s}));
        const XmlDocument::Node list = elementAt(document, {"list"});
        QCOMPARE(childCount(document, list, "item"), 0);
        QCOMPARE(childCount(document, list, "other"), 1);
        QCOMPARE(textAt(document, {"tail"}), u"t"_s);
        QCOMPARE(textAt(document, {"item", "v"}), u"not streamed"_s);
    }

    void visitorExceptionEndsTheOpen()
    {
        XmlDocument document;
        document.streamElements(
            u"/r/i", [](const XmlDocument&, XmlDocument::Node) { throw std::runtime_error("stop"); });
        // The visitor's exception passes through open() to the caller, and afterwards the document
        // has no root, so no half-read tree can be reached.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, document.open("<r><i/><i/></r>"));
        QCOMPARE(document.root(), XmlDocument::NoNode);
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
