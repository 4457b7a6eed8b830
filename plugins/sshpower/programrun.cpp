#include "programrun.h"

#include <QProcess>

namespace {
void prepare(QProcess& process, const QString& program, const QStringList& arguments, const QByteArray& input)
{
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(arguments);
}

void collect(QProcess& process, ProgramRun& run)
{
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput += process.readAllStandardOutput();
    run.standardError += process.readAllStandardError();
}
} // namespace

ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs,
                      const QByteArray& input)
{
    ProgramRun run;
    QProcess process;
    prepare(process, program, arguments, input);
    process.start();
    if (!process.waitForStarted(10000)) {
        run.startError = process.errorString();
        return run;
    }
    run.started = true;
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(limitMs)) {
        run.timedOut = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished(5000);
    }
    collect(process, run);
    return run;
}

ProgramRunner::ProgramRunner(QObject* parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_run.timedOut = true;
        // finished follows, with the run collected there.
        m_process->kill();
    });
}

ProgramRunner::~ProgramRunner()
{
    m_done = nullptr;
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void ProgramRunner::start(const QString& program, const QStringList& arguments, int limitMs, Done done,
                          const QByteArray& input)
{
    m_done = std::move(done);
    m_run = {};
    m_process = new QProcess(this);
    prepare(*m_process, program, arguments, input);
    connect(m_process, &QProcess::started, this, [this, input] {
        m_run.started = true;
        if (!input.isEmpty()) {
            m_process->write(input);
            m_process->closeWriteChannel();
        }
    });
    // Read as it comes: a chatty program must never stall on a full pipe.
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { m_run.standardOutput += m_process->readAllStandardOutput(); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { m_run.standardError += m_process->readAllStandardError(); });
    connect(m_process, &QProcess::finished, this, [this] {
        collect(*m_process, m_run);
        finish();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_run.startError = m_process->errorString();
        finish();
    });
    m_limit.start(limitMs);
    m_process->start();
}

void ProgramRunner::finish()
{
    m_limit.stop();
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    if (const Done done = std::exchange(m_done, nullptr))
        done(m_run);
}
