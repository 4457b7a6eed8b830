#pragma once

#include <QString>
#include <QStringList>

// The folder that holds the user's hosts files: the per-user data folder
// (QStandardPaths::AppDataLocation), created when first needed. Files are
// handed around by their bare names; a name is never a path.
class HostsFolder
{
public:
    // The per-user data folder of the program.
    HostsFolder();
    explicit HostsFolder(QString path);

    const QString& path() const { return m_path; }
    // Creates the folder when it is missing; false when it cannot be made.
    bool ensureExists() const;
    // The "*.xml" and "*.mp" files of the folder (any letter case), sorted by name.
    QStringList fileNames() const;
    QString filePath(const QString& name) const;
    // The bare name when the path lies directly in this folder, else empty.
    QString nameOf(const QString& path) const;

    // Why a typed name cannot be a file of this folder; empty when it can. Names with a
    // folder separator, ".", ".." and blank names are refused.
    static QString nameProblem(const QString& name);
    // The file name for a name typed without extension: ".xml" is added unless it is there.
    static QString xmlFileName(const QString& typedName);

private:
    QString m_path;
};
