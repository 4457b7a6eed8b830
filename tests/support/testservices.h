#pragma once

#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "support/recordingprompts.h"

#include <QMutex>
#include <QStringList>

// A self-contained set of services for one test: no language file loaded,
// every log line recorded (with its level), prompts recorded.
struct TestServices
{
    Language lang;
    LogWriter log{lang};
    RecordingPrompts prompts;
    Services services{log, lang, prompts};
    QStringList lines; // prefixed text of every line, debug included
    // Lines also come from worker and look-up threads; read `lines` while they are quiet.
    mutable QMutex linesMutex;

    TestServices()
    {
        log.addSink([this](const QString& text, qint16) {
            QMutexLocker lock(&linesMutex);
            lines.append(text);
        });
    }

    bool logged(const QString& text) const
    {
        QMutexLocker lock(&linesMutex);
        return lines.contains(text);
    }
};
