#pragma once

#include <QByteArray>
#include <QString>

// One UDP socket of a sweep, bound to a port of its own and connected to one
// address, so that whatever comes back (the datagram, or the port-unreachable
// report the system turns into an error) belongs to that address.
class ProbeSocket
{
public:
    enum class Outcome
    {
        Nothing,            // nothing to read (yet)
        Data,               // a datagram came back
        Refused,            // port unreachable: a machine holds the address
        HostUnreachable,    // nobody answered the ARP request: nobody there
        NetworkUnreachable, // no route to the network at all
        Failed,             // any other error
    };

    struct Result
    {
        Outcome outcome = Outcome::Nothing;
        QByteArray data;
        int error = 0; // the system's error number
        QString description;
    };

    ProbeSocket() = default;
    ~ProbeSocket();
    ProbeSocket(const ProbeSocket&) = delete;
    ProbeSocket& operator=(const ProbeSocket&) = delete;

    // A non-blocking socket on a port the system picks, connected to the address
    // (host byte order) and port. Outcome Failed when it cannot be made.
    Result open(quint32 address, quint16 port);
    // Sends one datagram.
    Result send(const QByteArray& data);
    // Reads what arrived; Nothing when there is nothing.
    Result read();
    void close();

    qintptr descriptor() const { return m_fd; }

private:
    qintptr m_fd = -1;
};
