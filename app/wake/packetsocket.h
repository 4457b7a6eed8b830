#pragma once

#include <QString>
#include <QUdpSocket>

#include <map>
#include <memory>

// The one UDP socket the magic packets leave from, bound for the whole run:
// to a chosen local address, or to any. When the chosen address is missing,
// sends fail instead of silently leaving from another address.
class PacketSocket
{
public:
    // An empty address leaves the choice to the system. False (with the
    // reason) when the address cannot be bound now; it is tried again at
    // every send.
    bool bindTo(const QString& address, QString* error = nullptr);
    // Whether packets could leave from this address now: empty, or an IPv4 address of this machine.
    static bool canSendFrom(const QString& address, QString* error = nullptr);
    QString wantedAddress() const { return m_wanted; }

    // The socket to send through, or nullptr (with the reason) when the
    // chosen local address is not available.
    QUdpSocket* socketForSend(QString* error);
    // The socket for packets that must leave by the named network interface only, bound once
    // and again when the interface has been replaced; empty: socketForSend(error). The chosen
    // local address does not apply: the interface is the host's own, narrower choice.
    QUdpSocket* socketForSend(const QString& interfaceName, QString* error);

    // The local address the packets leave from, "0.0.0.0" when the system chooses.
    QString localAddressText() const;

private:
    bool bindNow(QString* error);

    struct InterfaceSocket
    {
        int index = 0; // the interface's index when bound
        // Never replaced: a second packet waiting in its queue keeps pointing at it.
        std::unique_ptr<QUdpSocket> socket = std::make_unique<QUdpSocket>();
    };

    QUdpSocket m_socket;
    QString m_wanted;
    std::map<QString, InterfaceSocket> m_interfaceSockets;
};
