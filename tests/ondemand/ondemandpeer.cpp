// The other machines of a wake-on-demand LAN, run inside a host of the virtual LAN:
//   ondemandpeer sleep BOOT_MS    a sleeping host: answers no ARP (eth0 NOARP) and serves nothing until
//                                 a magic packet for eth0's MAC arrives on UDP port 9; then, after
//                                 BOOT_MS, it answers ARP again and serves HTTP on port 8080. Prints
//                                 "magic" for every magic packet and "up" once it is up.
//   ondemandpeer ask TARGET COUNT sends COUNT ARP requests for TARGET from eth0, as a client or a
//                                 router asking for an address would.
//   ondemandpeer connect TARGET PORT COUNT
//                                 starts COUNT TCP connections to TARGET:PORT at once (COUNT SYNs once
//                                 the address resolves) and gives up on them after a second.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const Interface = "eth0";

bool interfaceMac(int fd, unsigned char mac[6])
{
    ifreq request{};
    std::strncpy(request.ifr_name, Interface, IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFHWADDR, &request) != 0)
        return false;
    std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    return true;
}

bool setArp(int fd, bool on)
{
    ifreq request{};
    std::strncpy(request.ifr_name, Interface, IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags =
        static_cast<short>(on ? request.ifr_flags & ~IFF_NOARP : request.ifr_flags | IFF_NOARP);
    return ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
}

int sleepUntilWoken(int bootMs)
{
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    unsigned char mac[6];
    if (udp < 0 || !interfaceMac(udp, mac) || !setArp(udp, false))
        return 2;
    const int on = 1;
    ::setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(9);
    if (::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
        return 2;
    unsigned char magic[102];
    std::memset(magic, 0xff, 6);
    for (int i = 0; i < 16; ++i)
        std::memcpy(magic + 6 + 6 * i, mac, 6);
    std::printf("asleep\n");
    std::fflush(stdout);

    int http = -1;
    for (;;) {
        pollfd fds[2] = {{udp, POLLIN, 0}, {http, POLLIN, 0}};
        if (::poll(fds, http >= 0 ? 2 : 1, -1) < 0)
            return 2;
        if (fds[0].revents & POLLIN) {
            unsigned char packet[256];
            const ssize_t size = ::recv(udp, packet, sizeof packet, 0);
            if (size >= 102 && std::memcmp(packet, magic, 102) == 0) {
                std::printf("magic\n");
                std::fflush(stdout);
                if (http < 0) {
                    ::usleep(static_cast<useconds_t>(bootMs) * 1000);
                    http = ::socket(AF_INET, SOCK_STREAM, 0);
                    ::setsockopt(http, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                    sockaddr_in web{};
                    web.sin_family = AF_INET;
                    web.sin_port = htons(8080);
                    if (::bind(http, reinterpret_cast<sockaddr*>(&web), sizeof web) != 0 ||
                        ::listen(http, 16) != 0 || !setArp(udp, true))
                        return 2;
                    std::printf("up\n");
                    std::fflush(stdout);
                }
            }
        }
        if (http >= 0 && (fds[1].revents & POLLIN)) {
            const int client = ::accept(http, nullptr, nullptr);
            if (client >= 0) {
                char request[1024];
                (void)::recv(client, request, sizeof request, 0);
                const char answer[] = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nawake\n";
                (void)::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
                ::close(client);
            }
        }
    }
}

int ask(const char* target, int count)
{
    const int fd = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
    unsigned char mac[6];
    in_addr targetAddress{};
    if (fd < 0 || !interfaceMac(fd, mac) || ::inet_pton(AF_INET, target, &targetAddress) != 1)
        return 2;
    ifreq request{};
    std::strncpy(request.ifr_name, Interface, IFNAMSIZ - 1);
    const int inet = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::ioctl(inet, SIOCGIFADDR, &request) != 0)
        return 2;
    const in_addr own = reinterpret_cast<sockaddr_in*>(&request.ifr_addr)->sin_addr;

    unsigned char frame[42];
    std::memset(frame, 0xff, 6);
    std::memcpy(frame + 6, mac, 6);
    const unsigned char head[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01};
    std::memcpy(frame + 12, head, sizeof head);
    std::memcpy(frame + 22, mac, 6);
    std::memcpy(frame + 28, &own, 4);
    std::memset(frame + 32, 0, 6);
    std::memcpy(frame + 38, &targetAddress, 4);

    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    link.sll_ifindex = static_cast<int>(::if_nametoindex(Interface));
    link.sll_halen = 6;
    std::memset(link.sll_addr, 0xff, 6);
    for (int i = 0; i < count; ++i) {
        if (::sendto(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&link), sizeof link) !=
            sizeof frame)
            return 2;
    }
    return 0;
}

int connectMany(const char* target, int port, int count)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, target, &address.sin_addr) != 1)
        return 2;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return 2;
        (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ::sleep(1);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "sleep") == 0)
        return sleepUntilWoken(std::atoi(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "ask") == 0)
        return ask(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "connect") == 0)
        return connectMany(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: ondemandpeer sleep BOOT_MS | ask TARGET COUNT | connect TARGET PORT COUNT\n");
    return 2;
}
