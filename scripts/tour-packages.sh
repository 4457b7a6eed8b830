#!/bin/sh
# The packages as an admin meets them, in a throw-away Debian 12 root: install quorvel-headless and
# pellnor, start zuvod.service as systemd would (scripts/tour-packages-service.sh: its user,
# environment, state folder, capability and ExecStart, read from the unit, readiness through
# $NOTIFY_SOCKET), ask the API with curl, stop it with SIGTERM, upgrade, purge, and compare the
# root's files with those before.
#
# The root takes its packages from this machine's Debian mirror, as scripts/install-deps.sh does;
# zuvod itself runs in a network namespace whose only device is loopback. Needs root.
# Usage: tour-packages.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ "$(id -u)" -eq 0 ] || { echo "tour-packages needs root (a root folder, mounts, a network namespace)"; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
work=$(mktemp -d /var/tmp/quorvel-tour.XXXXXX)
root=$work/root
trap 'rm -rf "$work"' EXIT
step() { echo "== $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

step "packages of $build"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
(cd "$work/debs" && ls ./*.deb)

step "a minimal Debian 12 with systemd's tools, as on a small server"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
debootstrap --variant=minbase --include=systemd,curl,iproute2,socat,procps,man-db bookworm "$root" \
    "${mirror:-http://deb.debian.org/debian}" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; fail "debootstrap failed"; }
mkdir -p "$root/tour"
cp "$work"/debs/quorvel-headless_*.deb "$work"/debs/pellnor_*.deb "$root/tour/"
cp data/hosts/sample.xml "$root/tour/hosts.xml"
cp scripts/tour-packages-service.sh "$root/tour/service.sh"
headless=$(cd "$root/tour" && ls quorvel-headless_*.deb)
pellnor=$(cd "$root/tour" && ls pellnor_*.deb)

# The upgrade: the same package again under a later version, so the maintainer scripts run as
# they do for one.
dpkg-deb -R "$root/tour/$headless" "$work/next"
sed -i 's/^Version: \(.*\)-\([0-9]*\)$/Version: \1-\2+tour1/' "$work/next/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/next" "$root/tour/next.deb" >/dev/null

# What the root holds, but for what changes by itself (logs, apt's lists and caches, dpkg's books).
listing() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tour -o -path ./tmp \
        -o -path ./var/log -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./run \
        -o -path ./etc/ld.so.cache -o -path ./var/lib/systemd \) -prune -o -printf '%p %m %u\n' | sort)
}
in_root() { chroot "$root" "$@"; }

mount_root() { mount -t proc proc "$root/proc" && mount --bind /dev "$root/dev"; }
umount_root() { umount "$root/dev" "$root/proc" 2>/dev/null || true; }
trap 'umount_root; rm -rf "$work"' EXIT
mount_root

listing >"$work/before"
step "install"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tour/$headless" "/tour/$pellnor" >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; fail "install failed"; }
grep -E '^(Setting up|The following NEW)' "$work/install.log" | head -n 3
if in_root dpkg -l | grep -E 'libqt6(gui|widgets)'; then fail "quorvel-headless brought Qt Gui or Widgets"; fi
echo "packages in the root: $(in_root dpkg -l | grep -c '^ii')"
in_root getent passwd quorvel || fail "no user quorvel"
in_root zuvod --version
in_root man -l /usr/share/man/man1/zuvod.1.gz 2>/dev/null | head -n 4

step "zuvod.service as its unit says, in a network namespace with loopback only"
unshare -n chroot "$root" sh /tour/service.sh || fail "the service run failed"

step "upgrade"
in_root env DEBIAN_FRONTEND=noninteractive dpkg -i /tour/next.deb >"$work/upgrade.log" 2>&1 ||
    { cat "$work/upgrade.log"; fail "upgrade failed"; }
in_root dpkg -s quorvel-headless | grep '^Version'

step "purge"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q --autoremove quorvel-headless pellnor >"$work/purge.log" 2>&1 ||
    { tail -n 20 "$work/purge.log"; fail "purge failed"; }
listing >"$work/after"
if in_root getent passwd quorvel; then fail "the user quorvel is still there"; fi
[ ! -e "$root/var/lib/quorvel" ] || fail "/var/lib/quorvel is still there"
if ! diff "$work/before" "$work/after" >"$work/left"; then
    cat "$work/left"
    fail "the purge left the root changed (above: < before, > after)"
fi
echo "install, start, curl, stop, upgrade and purge: ok; the root is as it was"
