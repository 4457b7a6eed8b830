// udpanswer PORT COUNT [TEXT]: a service that answers every datagram on PORT at once with COUNT
// copies of TEXT, or of the datagram itself without one (a large COUNT floods the sender). Runs
// inside a host of the virtual LAN; one process, no fork per answer, so the answer never lags.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: udpanswer PORT COUNT [TEXT]\n", stderr);
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("udpanswer");
        return 1;
    }
    const long count = std::atol(argv[2]);
    for (;;) {
        char data[512];
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t size =
            recvfrom(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (size < 0)
            continue;
        const char* answer = argc == 4 ? argv[3] : data;
        const size_t answerSize = argc == 4 ? std::strlen(argv[3]) : static_cast<size_t>(size);
        for (long i = 0; i < count; ++i)
            sendto(fd, answer, answerSize, 0, reinterpret_cast<const sockaddr*>(&peer), peerLength);
    }
}
