#include "core/eventcommand.h"

#include "core/formattext.h"
#include "core/logwriter.h"
#include "core/services.h"

#include <QProcess>

QStringList fillCommandTemplate(const QString& commandTemplate, const QVariantList& values)
{
    QStringList words = QProcess::splitCommand(commandTemplate);
    for (QString& word : words)
        word = FormatText(word, values);
    return words;
}

bool fExecuteCommand(Services& services, const QString& commandTemplate, const QVariantList& values)
{
    const QStringList words = fillCommandTemplate(commandTemplate, values);
    // The log shows the command as one line, arguments with blanks quoted.
    QStringList shown;
    for (const QString& word : words)
        shown.append(word.contains(QLatin1Char(' ')) ? QLatin1Char('"') + word + QLatin1Char('"') : word);
    const QString commandLine = shown.join(QLatin1Char(' '));
    services.log.debug(QStringLiteral("modMain::fExecuteCommand() sCommand = ") + commandLine);

    QString reason = QStringLiteral("empty command");
    if (!words.isEmpty()) {
        QProcess process;
        process.setProgram(words.first());
        process.setArguments(words.mid(1));
        if (process.startDetached())
            return true;
        reason = process.errorString();
    }
    services.log.info(QStringLiteral("The command ") + commandLine +
                      QStringLiteral(" could not be executed: ") + reason);
    return false;
}
