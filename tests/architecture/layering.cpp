/*
 * Checks that the includes of a source tree follow a layer diagram drawn in a text document.
 * LayerDiagram parses the arrow lines into direct uses (m_uses), and close() extends these to what
 * each layer reaches (m_reach), refusing cycles. findIncludeProblems maps files and the paths they
 * include to layers and asks the diagram whether the one may use the other. missingLayerFolders
 * looks the other way, for layers that are drawn but not on disk. A failed parse sets the error
 * text and returns an empty diagram.
 */
#include "layering.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString Arrow = QStringLiteral("──►");
const QString MainLayer = QStringLiteral("main");

bool isLayerName(const QString& name)
{
    // Accepts "core" and "core/net", but not "Core", "/core", "core/" or an empty name.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]+(/[a-z0-9_]+)*$"));
    return pattern.match(name).hasMatch();
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "core/net/a.h" gives "core/net"; "main.cpp" has no slash and gives the empty string, which
    // stands for the top folder.
    return slash < 0 ? QString() : path.left(slash);
}
} // namespace

LayerDiagram LayerDiagram::fromMarkdown(const QString& markdown, const QString& marker, QString* error)
{
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    qsizetype at = 0;
    // First to the line with the marker, then on to the first opening fence from there.
    while (at < lines.size() && !lines.at(at).contains(marker))
        ++at;
    while (at < lines.size() && !lines.at(at).trimmed().startsWith(QLatin1String("```")))
        ++at;
    QStringList block;
    // The first ++at steps over the opening fence, which would otherwise be taken for the closing
    // one. If no fence was found, it moves past the end, hence the >= below; that check also
    // catches a block that is never closed.
    for (++at; at < lines.size() && !lines.at(at).trimmed().startsWith(QLatin1String("```")); ++at)
        block << lines.at(at);
    if (at >= lines.size()) {
        *error = QStringLiteral("no diagram after \"%1\"").arg(marker);
        return {};
    }
    return fromLines(block, error);
}

LayerDiagram LayerDiagram::fromLines(const QStringList& lines, QString* error)
{
    LayerDiagram diagram;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList steps = line.split(Arrow);
        if (steps.size() < 2) {
            *error = QStringLiteral("no arrow in \"%1\"").arg(line);
            return {};
        }
        QList<QStringList> groups;
        for (const QString& step : steps) {
            QStringList group;
            // Commas put several layers into one step: "a, b ──► c" lets both a and b use c.
            for (const QString& part : step.split(QLatin1Char(','))) {
                const QString name = part.trimmed();
                // Also catches the empty name that a trailing arrow or a doubled comma leaves.
                if (!isLayerName(name)) {
                    *error = QStringLiteral("\"%1\" is not a layer in \"%2\"").arg(name, line);
                    return {};
                }
                group << name;
                // Creates an empty entry, so that a layer that uses nothing, such as the last of a
                // chain, is still known to the diagram.
                diagram.m_uses[name];
            }
            groups << group;
        }
        // Only neighbouring steps are linked: "a, b ──► c ──► d" stores a to c, b to c and c to d.
        // That a reaches d is left to close().
        for (qsizetype i = 0; i + 1 < groups.size(); ++i)
            for (const QString& from : groups.at(i))
                for (const QString& to : groups.at(i + 1))
                    diagram.m_uses[from].insert(to);
    }
    if (diagram.m_uses.isEmpty()) {
        *error = QStringLiteral("the diagram is empty");
        return {};
    }
    if (!diagram.close(error))
        return {};
    return diagram;
}

// Walks from the direct uses of each layer with a work list and stores what it meets in m_reach.
// On a cycle both maps are cleared, so no half-built diagram is left behind.
bool LayerDiagram::close(QString* error)
{
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it) {
        QSet<QString> reached;
        QStringList pending(it.value().cbegin(), it.value().cend());
        while (!pending.isEmpty()) {
            const QString next = pending.takeLast();
            // Finds a cycle through the layer being walked: with "a ──► b ──► a", the walk from a
            // takes b and then meets a. A cycle that this layer merely leads into is ended by the
            // check below and reported when one of its own layers is walked.
            if (next == it.key()) {
                *error = QStringLiteral("\"%1\" reaches itself").arg(next);
                m_uses.clear();
                m_reach.clear();
                return false;
            }
            // If a uses b and c, and both use d, then d is queued twice but followed once. Without
            // this check the walk would not end on a cycle further down.
            if (reached.contains(next))
                continue;
            reached.insert(next);
            for (const QString& further : m_uses.value(next))
                pending << further;
        }
        m_reach.insert(it.key(), reached);
    }
    return true;
}

QStringList LayerDiagram::layers() const
{
    QStringList names = m_uses.keys();
    names.sort();
    return names;
}

bool LayerDiagram::mayUse(const QString& from, const QString& to) const
{
    // A layer may use itself and whatever it reaches, also over several arrows. A name that is not
    // in the diagram may use nothing, not even itself.
    return m_uses.contains(from) && (from == to || m_reach.value(from).contains(to));
}

QString LayerDiagram::layerOf(const QString& folder) const
{
    // Files directly in the top folder belong to "main", provided the diagram has it.
    if (folder.isEmpty())
        return m_uses.contains(MainLayer) ? MainLayer : QString();
    QString best;
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it) {
        const QString& name = it.key();
        // "main" stands for the top folder, so a subfolder of that name does not match it.
        if (name == MainLayer)
            continue;
        // The added slash keeps "core" from claiming "corelib". The longest match wins: with the
        // layers "core" and "core/net", the folder "core/net/http" belongs to "core/net".
        const bool inside = folder == name || folder.startsWith(name + QLatin1Char('/'));
        if (inside && name.size() > best.size())
            best = name;
    }
    return best;
}

QString IncludeProblem::toString() const
{
    return QStringLiteral("%1:%2: \"%3\": %4").arg(file).arg(line).arg(include, reason);
}

QList<IncludeProblem> findIncludeProblems(const QString& appFolder, const LayerDiagram& diagram)
{
    // The first capture is the opening quote or bracket, the second the path between the
    // delimiters.
    static const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*(["<])([^">]+)[">])"));
    const QDir app(appFolder);
    QStringList files;
    QDirIterator it(appFolder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << app.relativeFilePath(it.next());
    // The iterator promises no order; sorting keeps the report the same from run to run.
    files.sort();

    QList<IncludeProblem> problems;
    for (const QString& file : files) {
        const QString folder = folderOf(file);
        const QString layer = diagram.layerOf(folder);
        QFile source(app.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            problems.append({file, 0, QString(), QStringLiteral("cannot be read")});
            continue;
        }
        const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
        if (layer.isEmpty()) {
            problems.append({file, 0, QString(), QStringLiteral("its folder is in no layer of the diagram")});
            continue;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = includeLine.match(lines.at(i));
            if (!match.hasMatch())
                continue;
            const bool quoted = match.captured(1) == QLatin1String("\"");
            const QString include = match.captured(2);
            const int lineNumber = int(i + 1);
            const QString target = folderOf(include);
            // For an empty folder layerOf would answer "main", so an include without a folder is
            // kept apart here. That way <vector> counts as a system header below, while an
            // angle-bracket include of a layer's folder is checked like a quoted one.
            const QString targetLayer = target.isEmpty() ? QString() : diagram.layerOf(target);
            // Qt's and the system's headers: angle brackets and no folder of app/.
            if (!quoted && targetLayer.isEmpty())
                continue;
            // Comes first because the folder of "../core/a.h" is "../core", which is in no layer
            // and would be reported with a less fitting reason.
            if (include.startsWith(QLatin1String("../")) || include.startsWith(QLatin1String("./"))
                || include.contains(QLatin1String("/../")) || include.contains(QLatin1String("/./"))) {
                problems.append({file, lineNumber, include, QStringLiteral("relative path")});
            } else if (target.isEmpty()) {
                // A bare name has to lie beside the including file: "x.h" in core/net/a.cpp is
                // looked up as core/net/x.h.
                if (!QFileInfo::exists(app.filePath(folder.isEmpty() ? include : folder + QLatin1Char('/') + include)))
                    problems.append({file, lineNumber, include, QStringLiteral("not beside the file")});
            } else if (targetLayer.isEmpty()) {
                problems.append({file, lineNumber, include, QStringLiteral("folder in no layer of the diagram")});
            } else if (!diagram.mayUse(layer, targetLayer)) {
                problems.append({file, lineNumber, include,
                                 QStringLiteral("%1 may not use %2").arg(layer, targetLayer)});
            }
        }
    }
    return problems;
}

QStringList missingLayerFolders(const QString& appFolder, const LayerDiagram& diagram)
{
    const QDir app(appFolder);
    QStringList missing;
    for (const QString& layer : diagram.layers()) {
        // "main" has no folder of its own and counts as present when a .cpp file lies directly in
        // the top folder.
        const bool present = layer == MainLayer ? !app.entryList({QStringLiteral("*.cpp")}, QDir::Files).isEmpty()
                                                : QFileInfo(app.filePath(layer)).isDir();
        if (!present)
            missing << layer;
    }
    return missing;
}
