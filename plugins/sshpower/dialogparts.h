#pragma once

#include "hosttrust.h"

#include <QObject>
#include <QStringList>

#include <functional>

class ProgramRunner;
class QLabel;
class QLineEdit;
class QWidget;

// Pieces both of the plug-in's windows use.

// A label of plain, wrapped text.
QLabel* noteLabel(const QString& text);
QLineEdit* lineEdit(const char* name, const QString& placeholder = {});

// "Trust this host": fetches the target's keys without blocking, asks the user
// with their fingerprints (a question that does not hold up the event loop)
// and writes them to the known-hosts file only on Yes. Every step is told to
// `shown` in words.
class TrustFlow : public QObject
{
    Q_OBJECT
public:
    // Asked with the fingerprints before keys are trusted; `answer` gets true to trust them, now or
    // later.
    using Confirmation = std::function<void(const QString& question, std::function<void(bool)> answer)>;
    // The question in a box of its own over `parent`, answered when the user closes it.
    static Confirmation questionBox(QWidget* parent);
    using Shown = std::function<void(const QString& text, bool failed)>;

    TrustFlow(Confirmation confirm, Shown shown, QObject* parent = nullptr);

    void setConfirmation(Confirmation confirm) { m_confirm = std::move(confirm); }
    // Starts over; `finished` is told when it ended, either way.
    void start(const SshPowerOptions& options, const SshTarget& target, std::function<void()> finished);

private:
    void confirm(const HostKeyScan& scan, const QString& file);
    void conclude(const HostKeyScan& scan, const QString& file, bool trusted);

    Confirmation m_confirm;
    Shown m_shown;
    ProgramRunner* m_scan = nullptr;
    std::function<void()> m_finished;
};
