#include "ui/history/historyexport.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "history/historycsv.h"
#include "history/historystore.h"
#include "lang/language.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

QString proposedExportName(const QString& host)
{
    QString name = host;
    // A host name becomes part of a file name: nothing that leaves the folder or confuses a shell.
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    const QString file =
        name.isEmpty() ? QStringLiteral("history.csv") : QStringLiteral("history-%1.csv").arg(name);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(file);
}

bool exportHistory(Services& services, const HistoryStore& store, const QString& host)
{
    const Language& lang = services.lang;
    const QString title = lang.text(TextId::HistoryExportTitle, QStringLiteral("Export history"));
    const QString path =
        services.prompts.chooseSaveFile(title, proposedExportName(host), {QStringLiteral("CSV (*.csv)")});
    if (path.isEmpty())
        return false;
    QString error;
    const QList<HostHistory> history = store.read(host, 0, QDateTime::currentMSecsSinceEpoch() + 1, &error);
    QSaveFile file(path);
    const bool written = !history.isEmpty() && file.open(QIODevice::WriteOnly) &&
                         file.write(historyCsv(history)) >= 0 && file.commit();
    if (!written) {
        services.prompts.showMessage(
            UserPrompts::Icon::Critical, title,
            lang.text(TextId::HistoryExportFailed, QStringLiteral("The history could not be written to %1."))
                    .arg(QDir::toNativeSeparators(path)) +
                (error.isEmpty()
                     ? (file.errorString().isEmpty() ? QString() : QLatin1Char(' ') + file.errorString())
                     : QLatin1Char(' ') + error));
        services.log.error(QStringLiteral("History: the export to %1 failed").arg(path));
        return false;
    }
    services.log.info(QStringLiteral("History: exported to %1").arg(path));
    return true;
}
