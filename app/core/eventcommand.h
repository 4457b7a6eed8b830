#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct Services;

// The program and arguments of a user's command template with its
// placeholders ("%1" ... "%n") filled in, each once and literally. The
// template is split into words first and each word filled afterwards, so a
// value can never add, split or re-quote arguments: a host name "x; rm -rf ~"
// or "a b" stays one argument.
QStringList fillCommandTemplate(const QString& commandTemplate, const QVariantList& values);

// Starts an event command detached, never through a shell. True when the
// process was started; otherwise the failure is logged and false returned.
bool fExecuteCommand(Services& services, const QString& commandTemplate, const QVariantList& values = {});
