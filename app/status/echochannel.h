#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

// The platform's ICMP echo facility. One channel sends a round of echo
// requests at once and collects the replies that come back in time, so a
// pass over many hosts takes about one time-out instead of one per silent host.
class EchoChannel
{
public:
    enum class Kind
    {
        Datagram, // unprivileged ICMP socket (Linux: allowed by net.ipv4.ping_group_range)
        Raw,      // raw socket (root or CAP_NET_RAW), or the system's echo service
    };

    struct Reply
    {
        // False when the system refused every try to send the request (its queues stayed
        // full): nothing is known about the host.
        bool probed = false;
        bool answered = false;
        qint32 roundTripMs = 0;
    };

    ~EchoChannel();
    EchoChannel(const EchoChannel&) = delete;
    EchoChannel& operator=(const EchoChannel&) = delete;

    // Null when no way to send echo requests is open to this process; `why`
    // then says what was refused and how the user can allow it.
    static std::unique_ptr<EchoChannel> open(QString& why);

    Kind kind() const;

    // Sends `payload` to every address (IPv4, network byte order) and waits
    // until each has answered or `timeoutMs` has passed since its request went
    // out. One reply per address, in the same order. Replies are matched by
    // sequence number, identifier and source address, so a late or foreign
    // reply never counts for the wrong host.
    QList<Reply> exchange(const QList<quint32>& addresses, QByteArrayView payload, qint32 timeoutMs);

private:
    struct Impl;
    explicit EchoChannel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
