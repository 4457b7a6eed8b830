#include "ondemand/synwatch.h"

std::optional<TcpSyn> parseTcpSyn(const QByteArray& frame)
{
    const auto* p = reinterpret_cast<const uchar*>(frame.constData());
    if (frame.size() < 34 || p[12] != 0x08 || p[13] != 0x00 || (p[14] >> 4) != 4 || p[23] != 6)
        return std::nullopt;
    const qsizetype tcp = 14 + qsizetype(p[14] & 0x0F) * 4;
    if (frame.size() < tcp + 14 || (p[tcp + 13] & 0x12) != 0x02)
        return std::nullopt;
    const auto address = [p](qsizetype at) {
        return quint32(p[at]) << 24 | quint32(p[at + 1]) << 16 | quint32(p[at + 2]) << 8 | quint32(p[at + 3]);
    };
    TcpSyn syn;
    syn.sourceMac = frame.mid(6, 6);
    syn.sourceAddress = address(26);
    syn.destinationAddress = address(30);
    syn.destinationPort = quint16(p[tcp + 2] << 8 | p[tcp + 3]);
    return syn;
}
