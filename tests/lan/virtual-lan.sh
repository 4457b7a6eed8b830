#!/bin/sh
# The virtual LAN of the tests, by hand: N hosts (namespaces h1..hN with
# 192.0.2.11, .12, ...) on the bridge br0 (192.0.2.1/24), then a command
# inside, then everything removed again. It re-runs itself in network and
# mount namespaces of its own, so nothing reaches the machine's network.
#
#   sudo tests/lan/virtual-lan.sh 3                     # a shell in the LAN
#   sudo tests/lan/virtual-lan.sh 20 fping -a -g 192.0.2.0/24
#
# Names: write "address name" lines to /etc/hosts inside; it is a private copy.
set -eu
if [ "${ZUVO_LAN_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "virtual-lan.sh: needs root (network namespaces)" >&2; exit 1; }
    ZUVO_LAN_INSIDE=1 exec unshare --net --mount "$0" "$@"
fi

count=${1:?usage: virtual-lan.sh HOSTS [COMMAND...]}
shift
mount --make-rprivate /
mount -t tmpfs -o mode=0755 zuvo-lan /run/netns
hosts=$(mktemp); printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$(hostname)" > "$hosts"
mount --bind "$hosts" /etc/hosts; rm -f "$hosts"
resolv=$(mktemp); printf 'nameserver 127.0.0.1\n' > "$resolv"
mount --bind "$resolv" /etc/resolv.conf; rm -f "$resolv"

cleanup() {
    i=1
    while [ "$i" -le "$count" ]; do ip netns del "h$i" 2>/dev/null || true; i=$((i + 1)); done
}
trap cleanup EXIT

ip link set lo up
ip link add br0 type bridge; ip link set br0 up; ip addr add 192.0.2.1/24 dev br0
i=1
while [ "$i" -le "$count" ]; do
    ip netns add "h$i"
    ip link add "vh$i" type veth peer name eth0 netns "h$i"
    ip link set "vh$i" master br0 up
    ip -n "h$i" link set lo up
    ip -n "h$i" addr add "192.0.2.$((10 + i))/24" dev eth0
    ip -n "h$i" link set eth0 up
    i=$((i + 1))
done

if [ "$#" -eq 0 ]; then set -- "${SHELL:-/bin/sh}"; fi
status=0
"$@" || status=$?
exit "$status"
