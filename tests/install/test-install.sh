#!/bin/sh
# Installs the build into a temporary DESTDIR and runs the installed zuvo from there;
# then builds the Debian package and checks its contents and dependencies.
# Usage: test-install.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install failed"
root="$work/root/usr"
for f in bin/zuvo share/quorvel/lang/English.lng share/quorvel/change_history.txt \
         share/quorvel/hosts/sample.xml share/applications/quorvel.desktop \
         share/icons/hicolor/scalable/apps/quorvel.svg lib/systemd/user/quorvel.service; do
    [ -f "$root/$f" ] || fail "not installed: $f"
done
[ -x "$root/bin/zuvo" ] || fail "zuvo is not executable"
# The plug-ins, and pellnor beside zuvo, where the WMI shutdown plug-in looks for it.
for plugin in zuvo_wmishutdown zuvo_winshutdown zuvo_sshpower zuvo_macresolver; do
    [ -n "$(find "$root/lib" -path "*/quorvel/PlugIns/$plugin.so")" ] || fail "plug-in not installed: $plugin"
done
[ -x "$root/bin/pellnor" ] || fail "pellnor is not installed beside zuvo"
grep -q '^Exec=zuvo' "$root/share/applications/quorvel.desktop" || fail "desktop entry does not start zuvo"
grep -q '^Icon=quorvel$' "$root/share/applications/quorvel.desktop" || fail "desktop entry names another icon"
grep -q '^ExecStart=zuvo --serve$' "$root/lib/systemd/user/quorvel.service" || fail "the user unit does not serve"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$root/share/applications/quorvel.desktop" || fail "desktop entry is not valid"
fi

# The installed program on the installed sample file, with a home of its own and no display.
mkdir -p "$work/home/config" "$work/home/data" "$work/home/runtime"
chmod 700 "$work/home/runtime"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_RUNTIME_DIR="$work/home/runtime" \
    "$root/bin/zuvo" --status --wake-file "$root/share/quorvel/hosts/sample.xml" >"$work/status.out" 2>&1
code=$?
set -e
cat "$work/status.out"
# 0: every host answered; 1: some did not (no ICMP permission here); 2 or a crash is a failure.
[ "$code" -eq 0 ] || [ "$code" -eq 1 ] || fail "zuvo --status ended with $code"
grep -q "^this-machine	127.0.0.1	" "$work/status.out" || fail "zuvo --status did not list the sample hosts"

# The Debian package.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/quorvel_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dep in libqt6widgets6 libqt6network6 libqt6svg6 libc6 qt6-qpa-plugins; do
    echo "$depends" | grep -q "$dep" || fail "the package does not depend on $dep"
done
dpkg-deb -c "$deb" >"$work/contents"
grep -q '/quorvel/PlugIns/zuvo_wmishutdown\.so$' "$work/contents" || fail "the package lacks the WMI plug-in"
for f in ./usr/bin/zuvo ./usr/bin/pellnor ./usr/share/applications/quorvel.desktop \
         ./usr/share/icons/hicolor/scalable/apps/quorvel.svg ./usr/share/quorvel/lang/English.lng; do
    grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
echo "install and package: ok"
