#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Reverse look-ups of addresses on threads of their own, so that a slow name
// server never blocks the window. Each answer comes back as a signal on the
// object's thread; answers that arrive after the object is gone are dropped,
// and its destructor does not wait for a look-up still in progress.
class ReverseNames : public QObject
{
    Q_OBJECT

public:
    explicit ReverseNames(QObject* parent = nullptr);
    ~ReverseNames() override;

    // Queues the look-up of a dotted IPv4 address.
    void lookUp(const QString& address);
    // Look-ups asked for whose answer has not been delivered yet.
    int pending() const { return m_pending; }

    // The name of an address, or the address itself when it has none (blocking).
    static QString nameOf(const QString& address);

signals:
    void resolved(const QString& address, const QString& name);

private:
    struct Shared;
    void deliver(const QString& address, const QString& name);

    std::shared_ptr<Shared> m_shared;
    int m_pending = 0;
};
