#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A mosquitto of the test's own: its config file (listeners, optional password file) in a temporary
// folder, started as a child and stopped by its PID. Start it inside a network namespace the test
// made (LanSandbox, or `ip netns exec` through `wrapper`).
class TestBroker
{
public:
    TestBroker();
    ~TestBroker();

    // Listeners on these addresses (all on `port`); with a user, only that user may connect.
    void setListeners(const QStringList& addresses, quint16 port);
    void setUser(const QString& user, const QByteArray& password);
    // One more user who may connect (after setUser or on its own).
    void addUser(const QString& user, const QByteArray& password);
    // An ACL file of these lines; empty: every user may use every topic.
    void setAcl(const QByteArray& acl) { m_acl = acl; }
    // Lines added to the config as they are, e.g. "max_queued_messages 10\n".
    void addConfig(const QByteArray& lines) { m_extraConfig += lines; }
    // Runs mosquitto through this command prefix, e.g. {"ip", "netns", "exec", "rt"}.
    void setWrapper(const QStringList& wrapper) { m_wrapper = wrapper; }

    // Starts and waits until it listens (reads its log); false with error() otherwise.
    bool start();
    // SIGTERM, waits; the same config can start again.
    void stop();
    void kill();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString error() const { return m_error; }
    QString log() const;
    quint16 port() const { return m_port; }
    QString directory() const { return m_dir.path(); }

    // The ACL the README gives for the broker (the block after its "/etc/mosquitto/quorvel.acl"),
    // so that the tests run against the text users copy; empty when the README has none.
    static QByteArray readmeAcl();

    // A free TCP port on loopback of the current namespace.
    static quint16 freePort();

private:
    bool writeConfig();

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_addresses{QStringLiteral("127.0.0.1")};
    quint16 m_port = 0;
    QList<std::pair<QString, QByteArray>> m_users;
    QByteArray m_acl;
    QStringList m_wrapper;
    QByteArray m_extraConfig;
    QString m_error;
};
