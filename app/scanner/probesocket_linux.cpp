/*
 * Runs one non-blocking IPv4 UDP socket on Linux system calls and turns each errno into an outcome
 * the caller can act on. open() has to succeed before send() and read(), which use the descriptor
 * it stored. Success of open() and send() is a default Result, so it carries Outcome::Nothing with
 * error 0; only read() yields Data.
 */
#include "scanner/probesocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

ProbeSocket::Result failure(int error)
{
    ProbeSocket::Result result;
    result.error = error;
    result.description = qt_error_string(error);
    switch (error) {
    // EAGAIN is the normal answer of a non-blocking socket with no datagram waiting.
    case EAGAIN:
        result.outcome = ProbeSocket::Outcome::Nothing;
        break;
    case ECONNREFUSED:
        result.outcome = ProbeSocket::Outcome::Refused;
        break;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        result.outcome = ProbeSocket::Outcome::HostUnreachable;
        break;
    case ENETUNREACH:
    case ENETDOWN:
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
    close();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // A socket that cannot be made says nothing about the address, so the outcome chosen by
        // failure() is replaced by Failed.
        Result result = failure(errno);
        result.outcome = Outcome::Failed;
        return result;
    }
    m_fd = fd;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    // connect() binds a free local port and lets the kernel report ICMP errors to this socket.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        // Kept before close(), which may change errno.
        const int error = errno;
        close();
        return failure(error);
    }
    return {};
}

ProbeSocket::Result ProbeSocket::send(const QByteArray& data)
{
    for (;;) {
        if (::send(static_cast<int>(m_fd), data.constData(), static_cast<size_t>(data.size()),
                   MSG_NOSIGNAL) >= 0)
            return {};
        // EINTR means a signal interrupted the call before anything was sent, so the same datagram
        // is tried again.
        if (errno != EINTR)
            return failure(errno);
    }
}

ProbeSocket::Result ProbeSocket::read()
{
    char buffer[512];
    for (;;) {
        const ssize_t received = ::recv(static_cast<int>(m_fd), buffer, sizeof buffer, 0);
        // Zero counts as success: an empty datagram is still an answer and becomes Data with no
        // bytes.
        if (received >= 0) {
            Result result;
            result.outcome = Outcome::Data;
            result.data = QByteArray(buffer, static_cast<qsizetype>(received));
            return result;
        }
        if (errno != EINTR)
            return failure(errno);
    }
}

void ProbeSocket::close()
{
    if (m_fd >= 0)
        ::close(static_cast<int>(m_fd));
    m_fd = -1;
}
