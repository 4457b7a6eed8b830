#include "wake/packetsocket.h"

#include "wake/interfacesocket.h"

#include <QHostAddress>

bool PacketSocket::bindTo(const QString& address, QString* error)
{
    m_socket.close();
    m_wanted = address.trimmed();
    if (m_wanted.isEmpty())
        return true;
    return bindNow(error);
}

bool PacketSocket::canSendFrom(const QString& address, QString* error)
{
    // The same bind the run will do; binding sends nothing.
    PacketSocket probe;
    return probe.bindTo(address, error);
}

bool PacketSocket::bindNow(QString* error)
{
    QHostAddress local;
    if (!local.setAddress(m_wanted) || local.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("\"%1\" is no IPv4 address").arg(m_wanted);
        return false;
    }
    if (m_socket.bind(local, 0))
        return true;
    if (error)
        *error = QStringLiteral("Cannot bind to %1: %2").arg(m_wanted, m_socket.errorString());
    m_socket.close();
    return false;
}

QUdpSocket* PacketSocket::socketForSend(QString* error)
{
    if (m_socket.state() == QAbstractSocket::BoundState)
        return &m_socket;
    // A chosen address may have appeared since (a network that came up later).
    if (!m_wanted.isEmpty())
        return bindNow(error) ? &m_socket : nullptr;
    // Bound once for the run: a socket made and closed for every packet costs more than the packet.
    if (m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return &m_socket;
    if (error)
        *error = m_socket.errorString();
    return nullptr;
}

QUdpSocket* PacketSocket::socketForSend(const QString& interfaceName, QString* error)
{
    if (interfaceName.isEmpty())
        return socketForSend(error);
    InterfaceSocket& bound = m_interfaceSockets[interfaceName];
    const int index = interfaceIndex(interfaceName);
    if (bound.socket->state() == QAbstractSocket::BoundState && index != 0 && index == bound.index)
        return bound.socket.get();
    // First use, or the interface went and came back (a new index): bound anew.
    bound.socket->close();
    if (!bindToInterface(*bound.socket, interfaceName, error))
        return nullptr;
    bound.index = index;
    return bound.socket.get();
}

QString PacketSocket::localAddressText() const
{
    return m_socket.state() == QAbstractSocket::BoundState ? m_socket.localAddress().toString()
                                                           : QHostAddress(QHostAddress::AnyIPv4).toString();
}
