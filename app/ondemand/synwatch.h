#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

class QSocketNotifier;

// A TCP connection's first segment (SYN without ACK) that reached this machine, for any address.
struct TcpSyn
{
    QByteArray sourceMac; // 6 bytes
    quint32 sourceAddress = 0;
    quint32 destinationAddress = 0;
    quint16 destinationPort = 0;
};

// The SYNs that arrive on every interface, including those sent to this machine's MAC for an address
// that is not its own (the proxy's sleeping hosts): a packet socket with a kernel filter that passes
// TCP SYNs only. The system itself never answers those: the address is not this machine's. Needs
// CAP_NET_RAW.
class SynWatch : public QObject
{
    Q_OBJECT
public:
    explicit SynWatch(QObject* parent = nullptr);
    ~SynWatch() override;

    bool start(QString* error);
    void stop();

signals:
    void synSeen(const TcpSyn& syn);

private:
    void readSyns();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

// The SYN in a whole Ethernet frame; nothing for any other frame.
std::optional<TcpSyn> parseTcpSyn(const QByteArray& frame);
