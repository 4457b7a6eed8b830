/*
 * Hands the logging switches to the log writer before it warns about unknown words, so those
 * warnings are written with the file and level just chosen.
 */
#include "shell/logswitches.h"

#include "core/logwriter.h"
#include "shell/commandline.h"

void applyLogSwitches(LogWriter& log, const CommandLine& commandLine)
{
    const QString file = commandLine.value(CommandLine::Switch::LogFile);
    if (!file.isEmpty())
        log.setLogFile(file);
    const QString level = commandLine.value(CommandLine::Switch::LogLevel);
    if (!level.isEmpty()) {
        bool ok = false;
        const int number = level.trimmed().toInt(&ok);
        // "2" is taken as it is, while "7" and "abc" both give 0.
        log.setLogLevel(ok && number >= -2 && number <= 3 ? qint16(number) : qint16(0));
        log.debug(QStringLiteral("LogLevel changed to ") + QString::number(log.logLevel()));
    }
    for (const QString& word : commandLine.ignoredWords())
        log.warning(
            QStringLiteral("The command-line word \"%1\" belongs to no switch and is ignored.").arg(word));
}
