/*
 * Tests the diagram reader and the include scan on small made-up inputs, then runs both on the
 * real project. The diagram tests pass lines or markdown text to LayerDiagram and check either
 * what it allows or the error it gives. The include tests write a throwaway tree to disk, scan it
 * and compare the reports as text. The last test reads docs/ARCHITECTURE.md and scans app/, so it
 * fails when either one changes without the other. Every test builds its own diagram, so none
 * depends on another having run.
 */
#include "layering.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Used for the made-up markdown and for the real document alike, so changing it here means
// changing it in docs/ARCHITECTURE.md and in the rows below.
const QString Marker = u"<!-- layer diagram -->"_s;

// A small app/ tree: `files` maps a path below app/ to its text.
bool writeTree(const QString& root, const QList<std::pair<QString, QString>>& files)
{
    for (const auto& [path, text] : files) {
        const QString full = root + u'/' + path;
        // QFile creates no folders, so the parents come first: "ui/menus/menu.cpp" needs
        // root/ui/menus. mkpath also succeeds when the folder is already there, which lets several
        // files share one.
        if (!QDir().mkpath(QFileInfo(full).path()))
            return false;
        QFile file(full);
        // WriteOnly empties an existing file, so a later entry with the same path replaces an
        // earlier one. The file closes at the end of each round, so the text is on disk before a
        // scan starts.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return false;
    }
    return true;
}

// Comparing text rather than fields also pins the format of a report, and a failed QCOMPARE can
// show it.
QStringList describe(const QList<IncludeProblem>& problems)
{
    QStringList lines;
    for (const IncludeProblem& problem : problems)
        lines << problem.toString();
    return lines;
}
} // namespace

// The include graph of app/ against the layer diagram of docs/ARCHITECTURE.md, so that the
// picture newcomers read and the code cannot drift apart.
class TestLayering : public QObject
{
    Q_OBJECT

private slots:
    void diagramReading_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");

        // Both lines name wake, which joins them: serve reaches lang by way of wake and core. The
        // comma makes status and wake a group in which both use core but neither uses the other.
        const QStringList chain{u"main ──► ui ──► shell ──► status, wake ──► core ──► lang"_s,
                                u"main ──► serve ──► wake"_s};
        QTest::newRow("down the chain, several steps") << chain << u"ui"_s << u"lang"_s << true;
        QTest::newRow("a layer uses itself") << chain << u"core"_s << u"core"_s << true;
        QTest::newRow("up the chain") << chain << u"core"_s << u"ui"_s << false;
        QTest::newRow("each of a group uses what follows") << chain << u"wake"_s << u"core"_s << true;
        QTest::newRow("neighbours in a group") << chain << u"status"_s << u"wake"_s << false;
        QTest::newRow("a second line adds a way") << chain << u"serve"_s << u"lang"_s << true;
        // Both ui and serve follow main, but sharing a user gives serve nothing of what ui
        // reaches.
        QTest::newRow("not what another line's head uses") << chain << u"serve"_s << u"shell"_s << false;
        QTest::newRow("unknown layer") << chain << u"mqtt"_s << u"core"_s << false;
    }

    void diagramReading()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QString error;
        const LayerDiagram diagram = LayerDiagram::fromLines(lines, &error);
        // Checked first, because a refused diagram could otherwise pass the rows that expect
        // false.
        QVERIFY2(!diagram.isEmpty(), qPrintable(error));
        QCOMPARE(diagram.mayUse(from, to), allowed);
    }

    void badDiagramsAreRefused_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("error");

        // Neither line is a cycle by itself; a reaches itself only once the arrows of both are
        // joined, as a, b, c, a.
        QTest::newRow("a cycle") << u"<!-- layer diagram -->\n```\na ──► b ──► c\nc ──► a\n```\n"_s
                                 << u"reaches itself"_s;
        QTest::newRow("words beside the layers")
            << u"<!-- layer diagram -->\n```\nserve ──► wake (never ui)\n```\n"_s << u"is not a layer"_s;
        QTest::newRow("no arrow") << u"<!-- layer diagram -->\n```\nui shell\n```\n"_s << u"no arrow"_s;
        // The comma leaves an empty name before core, and an empty name is refused rather than
        // skipped.
        QTest::newRow("empty group") << u"<!-- layer diagram -->\n```\nui ──► , core\n```\n"_s
                                     << u"is not a layer"_s;
        QTest::newRow("no marker") << u"```\nui ──► core\n```\n"_s << u"no diagram"_s;
        // The chain itself is valid; the missing closing fence alone makes the reader find no
        // diagram.
        QTest::newRow("unclosed block") << u"<!-- layer diagram -->\n```\nui ──► core\n"_s << u"no diagram"_s;
    }

    void badDiagramsAreRefused()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, error);
        QString message;
        const LayerDiagram diagram = LayerDiagram::fromMarkdown(markdown, Marker, &message);
        QVERIFY(diagram.isEmpty());
        QVERIFY2(message.contains(error), qPrintable(message));
    }

    void includeProblems_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: none

        QTest::newRow("down a layer") << u"ui/window.cpp"_s << u"#include \"core/table.h\"\n"_s << QString();
        QTest::newRow("into a sub-library") << u"ui/window.cpp"_s << u"#include \"ui/menus/menu.h\"\n"_s
                                            << QString();
        QTest::newRow("beside the file") << u"core/table.cpp"_s << u"#include \"table.h\"\n"_s << QString();
        // In angle brackets, a bare name or a folder that is no layer, such as sys, is taken as
        // foreign and not reported. The quoted "mqtt/client.h" further down is reported.
        QTest::newRow("Qt and system headers") << u"core/table.cpp"_s << u"#include <QString>\n#include <sys/socket.h>\n"_s
                                               << QString();
        QTest::newRow("main uses the top") << u"main.cpp"_s << u"#include \"ui/window.h\"\n"_s << QString();
        QTest::newRow("up a layer") << u"core/table.cpp"_s << u"#include \"ui/window.h\"\n"_s
                                    << u"core/table.cpp:1: \"ui/window.h\": core may not use ui"_s;
        // The blank after the hash and the angle brackets must not matter once the folder is a
        // layer. The include is on the second line, so the report says 2.
        QTest::newRow("angle brackets do not hide it")
            << u"core/table.h"_s << u"#pragma once\n# include <ui/window.h>\n"_s
            << u"core/table.h:2: \"ui/window.h\": core may not use ui"_s;
        QTest::newRow("a neighbour") << u"status/probe.cpp"_s << u"#include \"wake/packet.h\"\n"_s
                                     << u"status/probe.cpp:1: \"wake/packet.h\": status may not use wake"_s;
        QTest::newRow("a sub-library into its parent")
            << u"ui/menus/menu.cpp"_s << u"#include \"ui/window.h\"\n"_s
            << u"ui/menus/menu.cpp:1: \"ui/window.h\": ui/menus may not use ui"_s;
        // ui/dialogs is no layer of its own, so it counts as ui, the longest layer above it. The
        // arrow runs from ui to ui/menus, so the way back is refused.
        QTest::newRow("a folder of the parent below it")
            << u"ui/menus/menu.cpp"_s << u"#include \"ui/dialogs/about.h\"\n"_s
            << u"ui/menus/menu.cpp:1: \"ui/dialogs/about.h\": ui/menus may not use ui"_s;
        QTest::newRow("a relative path around the rule")
            << u"core/table.cpp"_s << u"#include \"../ui/window.h\"\n"_s
            << u"core/table.cpp:1: \"../ui/window.h\": relative path"_s;
        // window.h does exist in the tree, but in ui/; a bare name has to be in the folder of the
        // file that includes it.
        QTest::newRow("a bare name from elsewhere") << u"core/table.cpp"_s << u"#include \"window.h\"\n"_s
                                                    << u"core/table.cpp:1: \"window.h\": not beside the file"_s;
        QTest::newRow("a folder of no layer")
            << u"core/table.cpp"_s << u"#include \"mqtt/client.h\"\n"_s
            << u"core/table.cpp:1: \"mqtt/client.h\": folder in no layer of the diagram"_s;
        QTest::newRow("a file of no layer") << u"mqtt/client.cpp"_s << u"#include \"core/table.h\"\n"_s
                                            << u"mqtt/client.cpp:0: \"\": its folder is in no layer of the diagram"_s;
    }

    void includeProblems()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QString error;
        // ui heads an arrow in both lines and may use the targets of both: ui/menus, status, wake
        // and core.
        const LayerDiagram diagram = LayerDiagram::fromLines(
            {u"main ──► ui ──► ui/menus ──► core"_s, u"ui ──► status, wake ──► core"_s}, &error);
        QVERIFY2(!diagram.isEmpty(), qPrintable(error));
        QTemporaryDir dir;
        // The two fixed headers keep the rules, so whatever is reported comes from the row's file.
        // That file is written last and may replace one of them, as the core/table.h row does.
        QVERIFY(writeTree(dir.path(), {{u"core/table.h"_s, u"#pragma once\n"_s},
                                       {u"ui/window.h"_s, u"#include \"core/table.h\"\n"_s},
                                       {path, text}}));
        const QStringList found = describe(findIncludeProblems(dir.path(), diagram));
        // The whole list is compared, so a second, unexpected report fails the row too.
        QCOMPARE(found, problem.isEmpty() ? QStringList() : QStringList{problem});
    }

    void projectFollowsTheDiagram()
    {
        // ZUVO_SOURCE_DIR must be defined by the build as a string literal, because it is joined
        // to the path while compiling.
        QFile doc(QStringLiteral(ZUVO_SOURCE_DIR "/docs/ARCHITECTURE.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        QString error;
        const LayerDiagram diagram = LayerDiagram::fromMarkdown(QString::fromUtf8(doc.readAll()), Marker, &error);
        QVERIFY2(!diagram.isEmpty(), qPrintable(error));
        const QString app = QStringLiteral(ZUVO_SOURCE_DIR "/app");
        const QStringList problems = describe(findIncludeProblems(app, diagram));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // The scan above finds folders the diagram lacks; this is the opposite case, a layer still
        // drawn after its folder was renamed or removed.
        const QStringList missing = missingLayerFolders(app, diagram);
        QVERIFY2(missing.isEmpty(), qPrintable(u"layers without a folder: "_s + missing.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
