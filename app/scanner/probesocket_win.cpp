/*
 * Runs one non-blocking IPv4 UDP socket on Winsock and turns its error codes into outcomes.
 * Nothing here calls WSAStartup, so Winsock has to be running before open(). After a successful
 * open(), send() and read() work on the stored handle; an open() or send() that succeeds returns
 * Outcome::Nothing with error 0.
 */
#include "scanner/probesocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

ProbeSocket::Result failure(int error)
{
    ProbeSocket::Result result;
    result.error = error;
    result.description = qt_error_string(error);
    switch (error) {
    case WSAEWOULDBLOCK:
        result.outcome = ProbeSocket::Outcome::Nothing;
        break;
    case WSAECONNRESET: // the port-unreachable report of a UDP socket
    case WSAECONNREFUSED:
        result.outcome = ProbeSocket::Outcome::Refused;
        break;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
        result.outcome = ProbeSocket::Outcome::HostUnreachable;
        break;
    case WSAENETUNREACH:
    case WSAENETDOWN:
        result.outcome = ProbeSocket::Outcome::NetworkUnreachable;
        break;
    default:
        result.outcome = ProbeSocket::Outcome::Failed;
    }
    return result;
}

} // namespace

ProbeSocket::~ProbeSocket()
{
    close();
}

ProbeSocket::Result ProbeSocket::open(quint32 address, quint16 port)
{
    // Opening again first releases the socket held so far, so one object can be reused for another
    // address.
    close();
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        Result result = failure(WSAGetLastError());
        result.outcome = Outcome::Failed;
        return result;
    }
    m_fd = static_cast<qintptr>(s);
    // A non-zero value for FIONBIO turns blocking off; read() depends on it to return at once with
    // WSAEWOULDBLOCK when nothing has arrived.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        // Fetched before close(), since closesocket() can replace the last error.
        const int error = WSAGetLastError();
        close();
        return failure(error);
    }
    return {};
}

ProbeSocket::Result ProbeSocket::send(const QByteArray& data)
{
    if (::send(static_cast<SOCKET>(m_fd), data.constData(), static_cast<int>(data.size()), 0) != SOCKET_ERROR)
        return {};
    return failure(WSAGetLastError());
}

ProbeSocket::Result ProbeSocket::read()
{
    char buffer[512];
    const int received = ::recv(static_cast<SOCKET>(m_fd), buffer, sizeof buffer, 0);
    // Compared with SOCKET_ERROR and not with zero, because an empty datagram has length 0 and is
    // still Data.
    if (received != SOCKET_ERROR) {
        Result result;
        result.outcome = Outcome::Data;
        result.data = QByteArray(buffer, received);
        return result;
    }
    return failure(WSAGetLastError());
}

void ProbeSocket::close()
{
    if (m_fd >= 0)
        ::closesocket(static_cast<SOCKET>(m_fd));
    // Marks the object as holding no socket, so closing twice does nothing.
    m_fd = -1;
}
