#!/bin/sh
# Runs inside the tour's Debian root, in a network namespace of its own: starts zuvod.service the
# way systemd would, from what the unit says, and asks the API. See scripts/tour-packages.sh.
set -eu
ip link set lo up
unit=/lib/systemd/system/zuvod.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/zuvod.service
value() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
user=$(value User)
state=/var/lib/$(value StateDirectory)
runtime=/run/$(value RuntimeDirectory)
[ "$(value Type)" = notify ] || { echo "the unit is not Type=notify"; exit 1; }
# The package made the state folder; systemd makes the runtime folder at each start.
[ -d "$state" ] || { echo "the package did not make $state"; exit 1; }
mkdir -p "$runtime"
chown "$user:$user" "$runtime"
chmod 0700 "$runtime"
install -o "$user" -g "$user" -m 0600 /tour/hosts.xml "$state/hosts.xml"
as_service() {
    # shellcheck disable=SC2046
    setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=+net_raw --ambient-caps=+net_raw \
        env -i PATH=/usr/bin:/bin $(value Environment) "$@"
}
cd "$state"
# The token, as the unit's comment tells the admin to make it.
token=$(as_service zuvod --add-token tour | grep -oE '[A-Za-z0-9_-]{32,}' | head -n 1)
[ -n "$token" ] || { echo "no token was printed"; exit 1; }

# systemd's side of Type=notify: a datagram socket that the service writes READY=1 to.
socat -u UNIX-RECV:/run/notify,mode=777 OPEN:/tmp/notify,creat,append &
notify=$!
i=0
until [ -S /run/notify ] || [ $i -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
# shellcheck disable=SC2046
setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=+net_raw --ambient-caps=+net_raw \
    env -i PATH=/usr/bin:/bin NOTIFY_SOCKET=/run/notify $(value Environment) $(value ExecStart) >/tmp/zuvod.out 2>&1 &
zuvod=$!
i=0
until grep -q READY=1 /tmp/notify 2>/dev/null || [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done
grep -q READY=1 /tmp/notify || { echo "zuvod never said READY=1"; cat /tmp/zuvod.out; exit 1; }
echo "READY=1 after $((i * 100)) ms"
answer=$(curl -sS -H "Authorization: Bearer $token" http://127.0.0.1:8787/api/v1/hosts)
echo "GET /api/v1/hosts: $(echo "$answer" | cut -c1-160)..."
echo "$answer" | grep -q '"name":"this-machine"' || { echo "the API did not list the sample hosts"; exit 1; }
code=$(curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:8787/api/v1/hosts)
[ "$code" = 401 ] || { echo "without a token: $code, not 401"; exit 1; }
echo "without a token: 401"
kill -TERM "$zuvod"
wait "$zuvod" && echo "zuvod ended at SIGTERM with 0" || { echo "zuvod ended with $?"; cat /tmp/zuvod.out; exit 1; }
grep -q STOPPING=1 /tmp/notify && echo "STOPPING=1 said"
kill "$notify" 2>/dev/null || true
rm -f /run/notify /tmp/notify /tmp/zuvod.out
