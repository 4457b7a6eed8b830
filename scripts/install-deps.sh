#!/bin/sh
# Installs the Debian packages that building, testing and benchmarking need.
# Only packages that are missing are installed, so a prepared machine starts at once.
set -eu
PACKAGES="build-essential cmake ninja-build lld pkg-config python3 qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n \
libqt6svg6 qt6-qpa-plugins libgl-dev libbenchmark-dev iproute2 procps util-linux fping wakeonlan \
clang libclang-rt-dev xauth xvfb ccache qtkeychain-qt6-dev ieee-data samba samba-common-bin \
gnome-keyring dbus-daemon dbus-user-session openssl socat arp-scan nftables nmap etherwake curl \
libpugixml-dev libexpat1-dev g++-mingw-w64-x86-64-posix \
libkrb5-dev krb5-kdc krb5-admin-server krb5-user openssh-client openssh-server \
qt6-httpserver-dev qt6-websockets-dev libcpp-httplib-dev wrk chromium chromium-driver python3-selenium \
libsqlite3-dev libmosquitto-dev mosquitto mosquitto-clients libqrencode-dev zbar-tools lintian appstream desktop-file-utils"
missing=""
# Taking the screenshots of docs/screenshots also needs a screen grabber and input faker.
if [ "${1:-}" = "--screenshots" ]; then
    PACKAGES="$PACKAGES imagemagick xdotool"
fi
# The user tours (scripts/tour-*.sh) also put text on the clipboard and record the wake packets.
if [ "${1:-}" = "--tours" ]; then
    PACKAGES="$PACKAGES imagemagick xdotool xclip tcpdump x11-utils curl"
fi
# bench/web/run.sh also runs nginx beside zuvo --serve, with a config of its own, started and stopped by PID.
if [ "${1:-}" = "--bench" ]; then
    PACKAGES="$PACKAGES nginx"
fi
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
# Debian's nginx starts its own server on port 80 when it is installed; the bench never uses it.
case "$missing" in
*" nginx"*)
    if command -v systemctl >/dev/null 2>&1 && systemctl is-system-running >/dev/null 2>&1; then
        $SUDO systemctl disable --now nginx.service || true
    elif [ -x /etc/init.d/nginx ]; then
        $SUDO /etc/init.d/nginx stop || true
    fi
    ;;
esac
