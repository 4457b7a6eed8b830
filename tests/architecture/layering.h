#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The layers of app/ as the diagram in docs/ARCHITECTURE.md draws them. A line
// "a ──► b, c ──► d" says that a may use b and c, and b and c may use d; what a
// layer may use, it may use with everything that uses in turn. A layer is a folder
// of app/ ("ui/menus"); "main" is the files directly in app/.
class LayerDiagram
{
public:
    // The diagram of the first fenced block after the line holding `marker`. Empty with
    // `error` set when there is none, a line is not a chain of layers, or a layer reaches itself.
    static LayerDiagram fromMarkdown(const QString& markdown, const QString& marker, QString* error);
    static LayerDiagram fromLines(const QStringList& lines, QString* error);

    QStringList layers() const;
    bool isEmpty() const { return m_uses.isEmpty(); }
    // True for the layer itself and for every layer it reaches along the arrows.
    bool mayUse(const QString& from, const QString& to) const;
    // The layer a folder of app/ belongs to: the longest layer that is the folder or a
    // folder above it; "main" for app/ itself; empty when none.
    QString layerOf(const QString& folder) const;

private:
    bool close(QString* error);

    QHash<QString, QSet<QString>> m_uses;
    QHash<QString, QSet<QString>> m_reach;
};

struct IncludeProblem
{
    QString file; // below app/
    int line = 0;
    QString include;
    QString reason;

    QString toString() const;
};

// Every include of the C++ files below `appFolder` that the diagram does not allow: a
// header of a layer its file's layer may not use, of a folder the diagram does not know,
// a relative path, or a bare name that is not beside the file.
QList<IncludeProblem> findIncludeProblems(const QString& appFolder, const LayerDiagram& diagram);

// The layers that name no folder of `appFolder` (and "main" without files in it).
QStringList missingLayerFolders(const QString& appFolder, const LayerDiagram& diagram);
