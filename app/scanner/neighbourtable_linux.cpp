/*
 * Reads the kernel's IPv4 neighbour table, first through a netlink dump and, if that fails, from
 * /proc/net/arp. Netlink comes first because it tells a fresh entry from a stale one, which the
 * proc file cannot. The dump is read message by message, each neighbour message giving one entry
 * from its state bits and its attributes. Both ways fill the same list, and the caller learns
 * through `ok` whether one of them worked.
 */
#include "scanner/neighbourtable.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The kernel's state is a set of bits, tested from the strongest evidence to the weakest. Only
// NUD_REACHABLE yields Confirmed, so a stale entry alone never makes a host count as present.
NeighbourEntry::State stateOf(quint16 nudState)
{
    if (nudState & NUD_REACHABLE)
        return NeighbourEntry::State::Confirmed;
    if (nudState & (NUD_DELAY | NUD_PROBE))
        return NeighbourEntry::State::Checking;
    if (nudState & (NUD_STALE | NUD_PERMANENT | NUD_NOARP))
        return NeighbourEntry::State::Known;
    return NeighbourEntry::State::Incomplete; // incomplete, failed, none
}

// One dump of RTM_GETNEIGH; false when netlink could not be used.
bool readByNetlink(QList<NeighbourEntry>& entries)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    struct
    {
        nlmsghdr header;
        ndmsg message;
    } request{};
    // The length covers the netlink header and the ndmsg behind it; the kernel uses it to find the
    // end of the request.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    // NLM_F_DUMP asks for the whole table instead of a single entry, so the answer is a series of
    // messages ended by NLMSG_DONE.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ndm_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        close(fd);
        return false;
    }

    // The messages are read in place through nlmsghdr pointers, so the buffer needs that type's
    // alignment.
    alignas(nlmsghdr) char buffer[32768];
    bool done = false;
    bool ok = true;
    // A dump may take several recv() calls. The inner breaks leave just the message loop, so
    // `done` and `ok` carry the result out to this one.
    while (!done && ok) {
        const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
        if (received < 0) {
            // A signal interrupted the wait and nothing was lost, so the read is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        int left = static_cast<int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                ok = false;
                break;
            }
            if (header->nlmsg_type != RTM_NEWNEIGH)
                continue;
            const auto* message = static_cast<const ndmsg*>(NLMSG_DATA(header));
            if (message->ndm_family != AF_INET)
                continue;
            NeighbourEntry entry;
            entry.state = stateOf(message->ndm_state);
            // What remains after the two headers is attributes. NLMSG_LENGTH(sizeof(ndmsg)) is 16
            // + 12 = 28, so a message of 48 bytes leaves 20 for them.
            int attributesLeft = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
            for (auto* attribute = reinterpret_cast<rtattr*>(
                     reinterpret_cast<char*>(const_cast<ndmsg*>(message)) + NLMSG_ALIGN(sizeof(ndmsg)));
                 RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                const auto* data = static_cast<const unsigned char*>(RTA_DATA(attribute));
                const qsizetype length = RTA_PAYLOAD(attribute);
                if (attribute->rta_type == NDA_DST && length == 4)
                    entry.address =
                        QStringLiteral("%1.%2.%3.%4").arg(data[0]).arg(data[1]).arg(data[2]).arg(data[3]);
                else if (attribute->rta_type == NDA_LLADDR)
                    entry.macAddress = formatMacAddress(data, length);
            }
            if (!entry.address.isEmpty())
                entries.append(entry);
        }
    }
    close(fd);
    return ok;
}

} // namespace

QList<NeighbourEntry> readNeighbourTable(bool* ok)
{
    QList<NeighbourEntry> entries;
    bool read = readByNetlink(entries);
    if (!read) {
        // Where netlink is closed (some containers), the proc file still tells complete entries.
        entries.clear();
        QFile file(QStringLiteral("/proc/net/arp"));
        read = file.open(QIODevice::ReadOnly);
        if (read)
            entries = parseProcNetArp(file.readAll());
    }
    // False means that neither way could be read; an empty list with true is a table without
    // entries.
    if (ok)
        *ok = read;
    return entries;
}
