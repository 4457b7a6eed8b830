#pragma once

#include <QString>
#include <QUdpSocket>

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

    // The local address the packets leave from, "0.0.0.0" when the system chooses.
    QString localAddressText() const;

private:
    bool bindNow(QString* error);

    QUdpSocket m_socket;
    QString m_wanted;
};
