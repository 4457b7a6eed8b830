#!/bin/sh
# Installs the build into a temporary DESTDIR and runs the installed zuvod from there; then builds
# the Debian packages and checks their contents, dependencies and what Debian's own checkers say.
# Usage: test-install.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install failed"
root="$work/root/usr"
for f in bin/zuvo bin/zuvod share/quorvel/lang/English.lng share/quorvel/change_history.txt \
         share/quorvel/hosts/sample.xml share/applications/quorvel.desktop \
         share/icons/hicolor/scalable/apps/quorvel.svg share/metainfo/org.tessvan.Quorvel.metainfo.xml \
         lib/systemd/user/zuvod.service lib/systemd/system/zuvod.service "lib/systemd/system/zuvod-relay@.service" \
         lib/sysusers.d/quorvel.conf share/man/man1/zuvo.1.gz share/man/man1/zuvod.1.gz share/man/man1/pellnor.1.gz \
         share/bash-completion/completions/zuvod share/zsh/vendor-completions/_zuvo \
         share/doc/quorvel-headless/examples/server.conf share/doc/quorvel-headless/examples/relay.conf; do
    [ -f "$root/$f" ] || fail "not installed: $f"
done
[ -x "$root/bin/zuvo" ] && [ -x "$root/bin/zuvod" ] || fail "zuvo or zuvod is not executable"
# The plug-ins, and pellnor beside zuvo, where the WMI shutdown plug-in looks for it.
for plugin in zuvo_wmishutdown zuvo_wmishutdown_dialogs zuvo_winshutdown zuvo_winshutdown_dialogs zuvo_sshpower zuvo_sshpower_dialogs \
    zuvo_macresolver; do
    [ -n "$(find "$root/lib" -path "*/quorvel/PlugIns/$plugin.so")" ] || fail "plug-in not installed: $plugin"
done
[ -x "$root/bin/pellnor" ] || fail "pellnor is not installed beside zuvo"
grep -q '^Exec=zuvo' "$root/share/applications/quorvel.desktop" || fail "desktop entry does not start zuvo"
grep -q '^Icon=quorvel$' "$root/share/applications/quorvel.desktop" || fail "desktop entry names another icon"
grep -q '^ExecStart=/usr/bin/zuvod --serve$' "$root/lib/systemd/user/zuvod.service" || fail "the user unit does not serve"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$root/share/applications/quorvel.desktop" || fail "desktop entry is not valid"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$root/share/metainfo/org.tessvan.Quorvel.metainfo.xml" || fail "the metainfo is not valid"
fi
# Every switch of the help is in the manual page made from it.
for switch in --relay --serve --add-token /WakeGroup; do
    zcat "$root/share/man/man1/zuvod.1.gz" | sed 's/\\-/-/g; s/\\f[BIR]//g' | grep -q -- "$switch" ||
        fail "the manual page of zuvod lacks $switch"
done
# The units as systemd reads them, with the installed zuvod in place of /usr/bin's (a private mount).
if command -v systemd-analyze >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1; then
    unshare -m sh -c "mount -t overlay overlay -o lowerdir='$root/bin':/usr/bin /usr/bin &&
        systemd-analyze verify --man=no '$root/lib/systemd/system/zuvod.service' \
            '$root/lib/systemd/user/zuvod.service'" || fail "systemd-analyze verify refused a unit"
fi

# The installed zuvod on the installed sample file, with a home of its own and no display.
mkdir -p "$work/home/config" "$work/home/data" "$work/home/runtime"
chmod 700 "$work/home/runtime"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_RUNTIME_DIR="$work/home/runtime" \
    "$root/bin/zuvod" --status --wake-file "$root/share/quorvel/hosts/sample.xml" >"$work/status.out" 2>&1
code=$?
set -e
cat "$work/status.out"
# 0: every host answered; 1: some did not (no ICMP permission here); 2 or a crash is a failure.
[ "$code" -eq 0 ] || [ "$code" -eq 1 ] || fail "zuvod --status ended with $code"
grep -q "^this-machine	127.0.0.1	" "$work/status.out" || fail "zuvod --status did not list the sample hosts"

# The Debian packages.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
window=$(ls "$work"/package/quorvel_*.deb)
headless=$(ls "$work"/package/quorvel-headless_*.deb)
pellnor=$(ls "$work"/package/pellnor_*.deb)
for p in quorvel quorvel-headless pellnor; do
    ls "$work"/package/${p}-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no debug symbols package of $p"
done
depends=$(dpkg-deb -f "$window" Depends)
echo "quorvel Depends: $depends"
for dep in libqt6widgets6 libqt6svg6 libc6 qt6-qpa-plugins quorvel-headless; do
    echo "$depends" | grep -q "$dep" || fail "quorvel does not depend on $dep"
done
depends=$(dpkg-deb -f "$headless" Depends)
echo "quorvel-headless Depends: $depends"
for dep in libqt6core6 libqt6network6 libqt6httpserver6 libmosquitto1; do
    echo "$depends" | grep -q "$dep" || fail "quorvel-headless does not depend on $dep"
done
if echo "$depends" | grep -qE 'libqt6(gui|widgets|svg)'; then fail "quorvel-headless needs Qt Gui or Widgets"; fi
contents() { dpkg-deb -c "$1" | awk '{print $NF}'; }
contents "$window" >"$work/window"
contents "$headless" >"$work/headless"
contents "$pellnor" >"$work/pellnor"
for f in ./usr/bin/zuvo ./usr/share/applications/quorvel.desktop ./usr/share/icons/hicolor/scalable/apps/quorvel.svg \
         ./usr/share/metainfo/org.tessvan.Quorvel.metainfo.xml ./usr/share/doc/quorvel/copyright \
         ./usr/share/doc/quorvel/changelog.Debian.gz; do
    grep -qx "$f" "$work/window" || fail "quorvel lacks $f"
done
grep -q '/quorvel/PlugIns/zuvo_wmishutdown_dialogs\.so$' "$work/window" || fail "quorvel lacks the WMI plug-in's dialogs"
grep -q '/quorvel/PlugIns/zuvo_wmishutdown\.so$' "$work/headless" || fail "quorvel-headless lacks the WMI plug-in"
for f in ./usr/bin/zuvod ./usr/share/quorvel/lang/English.lng ./usr/lib/systemd/system/zuvod.service \
         ./usr/share/man/man1/zuvod.1.gz ./usr/share/doc/quorvel-headless/copyright; do
    grep -qx "$f" "$work/headless" || fail "quorvel-headless lacks $f"
done
grep -qx ./usr/bin/pellnor "$work/pellnor" || fail "pellnor lacks its program"
# Stripped: the programs carry no debug information; it is in the -dbgsym packages.
mkdir "$work/unpacked"
dpkg-deb -x "$headless" "$work/unpacked"
if readelf -S "$work/unpacked/usr/bin/zuvod" | grep -q '\.debug_info'; then fail "zuvod is not stripped"; fi
if command -v lintian >/dev/null 2>&1; then
    for deb in "$window" "$headless" "$pellnor"; do
        lintian --tag-display-limit 0 "$deb" 2>/dev/null >"$work/lintian" || true
        cat "$work/lintian"
        if grep -q '^E:' "$work/lintian"; then fail "lintian found errors in $(basename "$deb")"; fi
    done
fi
echo "install and packages: ok"
