/*
 * Ties a UDP socket to one network interface, by the strongest means the system allows. On Linux
 * the socket is bound to any address and then to the device; if permission for that is refused, or
 * on other systems, it is bound to the interface's own IPv4 address.
 */
#include "wake/interfacesocket.h"

#include <QNetworkInterface>
#include <QUdpSocket>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#endif

namespace {
// Gives false back so that callers can report and return in one statement; error may be null.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The interface's own address: what the system sends from there leaves by it on most systems.
bool bindToInterfaceAddress(QUdpSocket& socket, const QNetworkInterface& network, QString* error)
{
    for (const QNetworkAddressEntry& entry : network.addressEntries()) {
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (socket.bind(entry.ip(), 0))
            return true;
        return fail(error, QStringLiteral("Cannot bind to %1 (interface %2): %3")
                               .arg(entry.ip().toString(), network.name(), socket.errorString()));
    }
    return fail(error, QStringLiteral("The network interface %1 has no IPv4 address").arg(network.name()));
}
} // namespace

int interfaceIndex(const QString& interfaceName)
{
    return QNetworkInterface::interfaceIndexFromName(interfaceName);
}

bool bindToInterface(QUdpSocket& socket, const QString& interfaceName, QString* error)
{
    const QNetworkInterface network = QNetworkInterface::interfaceFromName(interfaceName);
    if (!network.isValid())
        return fail(error, QStringLiteral("There is no network interface named %1").arg(interfaceName));
#ifdef Q_OS_LINUX
    // The bind comes first because it creates the native socket whose descriptor setsockopt needs.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return fail(error, socket.errorString());
    const QByteArray name = interfaceName.toLocal8Bit();
    if (::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_BINDTODEVICE,
                     name.constData(), static_cast<socklen_t>(name.size())) == 0)
        return true;
    // Saved before close(), which may overwrite errno.
    const int refusal = errno;
    // Closing also drops the binding to any address, so the fallback below can bind the socket
    // anew.
    socket.close();
    // Kernels before 5.7 allow the option only with CAP_NET_RAW; the address is the next best.
    if (refusal != EPERM)
        return fail(error, QStringLiteral("Cannot send by the network interface %1: %2")
                               .arg(interfaceName, QString::fromLocal8Bit(std::strerror(refusal))));
#endif
    return bindToInterfaceAddress(socket, network, error);
}
