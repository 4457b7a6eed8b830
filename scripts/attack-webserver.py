#!/usr/bin/python3
"""Replays the attacks of hostile and careless clients against a real `zuvo --serve` and prints what held.

Starts zuvo --serve on 127.0.0.1 inside a network namespace of its own (loopback only; it re-runs itself
under `unshare -n` and refuses to run anywhere else), with a home of its own, then:
  slow clients      1,200 connections from one address dribbling a header line every 2 s, while a
                    client from another address asks for the hosts twice a second
  limiter           wrong tokens from one address, then the right one from there; 4,096 addresses
                    filling the limiter's table, then a newcomer guessing
  token removal     an event stream whose token is removed (zuvo --remove-token)
  reset during wake 1,000 wakes whose connection is reset at once
  framing           Content-Length with Transfer-Encoding, two lengths, HTTP/1.0, HEAD, an over-long
                    request (and whether Qt complained on stderr), TLS 1.2 with CBC and AEAD suites
Exit code 0 when everything held, 1 when something did not, 77 when it cannot make its namespace.
Usage: scripts/attack-webserver.py [ZUVO]   (default: build/bin/zuvo)
"""
import os
import re
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = 77
results = []


def report(held, name, detail):
    results.append(held)
    print(f"{'HELD ' if held else 'BROKE'}  {name}: {detail}", flush=True)


def statuses(data):
    return [int(s) for s in re.findall(rb"HTTP/1\.1 (\d{3}) ", data)]


def exchange(port, raw, source=None, timeout=5.0, until_close=True):
    """Sends raw bytes, returns what came back until the server closed (or the time ran out)."""
    s = socket.socket()
    if source:
        s.bind((source, 0))
    s.settimeout(timeout)
    s.connect(("127.0.0.1", port))
    s.sendall(raw)
    data = b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            if not until_close and b"\r\n\r\n" in data:
                head, _, body = data.partition(b"\r\n\r\n")
                length = re.search(rb"Content-Length: (\d+)", head)
                if length and len(body) >= int(length.group(1)):
                    break
    except (socket.timeout, ConnectionResetError):
        pass
    finally:
        s.close()
    return data


def get(path, token, version=b"HTTP/1.1", method=b"GET", extra=b""):
    auth = b"Authorization: Bearer " + token.encode() + b"\r\n" if token else b""
    return method + b" " + path + b" " + version + b"\r\nHost: 127.0.0.1\r\n" + auth + extra + b"\r\n"


def write_home(home):
    for sub in ("config/Tessvan", "runtime", "data"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    with open(os.path.join(home, "config/Tessvan/Quorvel.conf"), "w") as settings:
        settings.write("[Settings]\nFirstStart=0\nDisableSplashscreen=1\nCheckForUpdate=0\n")
    shutil.copy(os.path.join(ROOT, "data/hosts/office.xml"), os.path.join(home, "hosts.xml"))


class Server:
    def __init__(self, zuvo, env, home, extra=()):
        self.log = open(os.path.join(home, "serve.err"), "w+")
        self.process = subprocess.Popen([zuvo, "--serve", "--listen", "127.0.0.1:0", "--wake-file",
                                         os.path.join(home, "hosts.xml"), *extra], env=env,
                                        stdout=subprocess.PIPE, stderr=self.log)
        line = self.process.stdout.readline().decode()
        match = re.search(r"serving https?://127\.0\.0\.1:(\d+)/", line)
        if not match:
            raise RuntimeError(f"zuvo --serve did not start: {line!r}")
        self.port = int(match.group(1))

    def alive(self):
        return self.process.poll() is None

    def stderr(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.alive():
            self.process.terminate()
            self.process.wait(30)


def slow_clients(server, token):
    """The issue's slow loris: every connection sends a header line now and then, never the end."""
    port = server.port
    sockets = []
    for _ in range(1200):
        s = socket.socket()
        s.bind(("127.0.0.2", 0))
        s.settimeout(5)
        s.connect(("127.0.0.1", port))
        s.setblocking(False)
        sockets.append(s)
    time.sleep(0.5)
    for s in sockets:
        try:
            s.send(b"GET /api/v1/hosts HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        except OSError:
            pass
    start = time.monotonic()
    served = asked = 0
    kept_at_1s = None
    timeouts = 0
    closed_at = []
    alive = set(sockets)
    by_fd = {s.fileno(): s for s in sockets}
    poll = select.poll()
    for s in sockets:
        poll.register(s, select.POLLIN)
    next_drip = start + 2
    while time.monotonic() - start < 16:
        now = time.monotonic()
        if kept_at_1s is None and now - start > 1:
            kept_at_1s = len(alive)
        if now >= next_drip:
            next_drip = now + 2
            for s in list(alive):
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    pass
        for fd, _ in poll.poll(50):
            s = by_fd[fd]
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if b"408" in data.split(b"\r\n", 1)[0]:
                timeouts += 1
            if not data or b"408" in data:
                alive.discard(s)
                poll.unregister(s)
                closed_at.append(time.monotonic() - start)
        if int((now - start) * 2) > asked:
            asked += 1
            answer = exchange(port, get(b"/api/v1/hosts", token), timeout=2, until_close=False)
            served += statuses(answer)[:1] == [200]
    for s in sockets:
        s.close()
    late = [t for t in closed_at if t > 5]
    report(kept_at_1s is not None and kept_at_1s <= 300, "slow clients, one address's share",
           f"{kept_at_1s} of 1,200 connections from 127.0.0.2 kept open (share: 300)")
    report(timeouts > 0 and len(alive) == 0, "slow clients, head deadline",
           f"{timeouts} answered 408 after {min(late):.1f}-{max(late):.1f} s, {len(alive)} still open after 16 s"
           if late else f"{timeouts} answered 408, {len(alive)} still open after 16 s")
    report(served == asked, "slow clients, a legitimate client",
           f"served {served} of {asked} requests from 127.0.0.1 during the attack")


def limiter(server, token):
    port = server.port
    def ask(token, source):
        answer = statuses(exchange(port, get(b"/api/v1/hosts", token), source, timeout=3, until_close=False))
        return answer[0] if answer else 0
    codes = [ask(f"zv_guess{i}", "127.0.0.3") for i in range(12)]
    valid = [ask(token, "127.0.0.3")]
    report(codes[:10] == [401] * 10 and codes[10:] == [429, 429], "limiter, guesses blocked",
           f"12 wrong tokens from 127.0.0.3: {codes}")
    report(valid[:1] == [200], "limiter, valid token from a blocked address",
           f"the right token from 127.0.0.3 got {valid[:1]}")
    # 4,096 other addresses fail once each, so the table is full of recent failures.
    for i in range(4096):
        ask("zv_fill", f"127.1.{i // 256}.{i % 256}")
    newcomer = [ask(f"zv_new{i}", "127.2.0.1") for i in range(11)]
    report(newcomer[-1] == 429, "limiter, a full table frees no one",
           f"after 4,096 addresses, 11 guesses from a new one: {newcomer}")


def token_removal(server, zuvo, env, name, token):
    s = socket.create_connection(("127.0.0.1", server.port), timeout=5)
    s.sendall(get(b"/api/v1/events", token))
    first = s.recv(4096)
    subprocess.check_call([zuvo, "--remove-token", name], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    removed = time.monotonic()
    ended = None
    s.settimeout(0.2)
    while ended is None and time.monotonic() - removed < 10:
        try:
            if not s.recv(4096):
                ended = time.monotonic() - removed
        except socket.timeout:
            pass
        except ConnectionResetError:
            ended = time.monotonic() - removed
    s.close()
    report(b"200 OK" in first and ended is not None, "token removal ends its stream",
           f"stream ended {ended:.2f} s after zuvo --remove-token" if ended is not None
           else "stream still open 10 s after zuvo --remove-token")


def reset_during_wake(server, token):
    for _ in range(1000):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        try:
            s.connect(("127.0.0.1", server.port))
            s.sendall(b"POST /api/v1/hosts/reception-pc/wake HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                      + token.encode() + b"\r\nContent-Length: 0\r\n\r\n")
        except OSError:
            break
        s.close()  # SO_LINGER 0: a reset, while the wake is on its way
        if not server.alive():
            break
    time.sleep(0.5)
    after = statuses(exchange(server.port, get(b"/api/v1/hosts", token), until_close=False)) if server.alive() else []
    report(server.alive() and after[:1] == [200], "reset during wake",
           "server alive and answering after 1,000 wake-then-reset connections" if server.alive()
           else f"server died (exit {server.process.returncode})")
    if not server.alive():
        print("       its last words: " + "\n       ".join(server.stderr().strip().splitlines()[-12:]), flush=True)


def framing(server, token):
    port = server.port
    wake = (b"POST /api/v1/hosts/reception-pc/wake HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
            + token.encode() + b"\r\n")
    hidden = (b"POST /api/v1/groups/Office/wake HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.encode()
              + b"\r\nContent-Length: 0\r\n\r\n")
    cases = [
        ("Content-Length with Transfer-Encoding",
         wake + b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden),
        ("two Content-Lengths",
         wake + b"Content-Length: 0\r\nContent-Length: " + str(len(hidden)).encode() + b"\r\n\r\n" + hidden),
    ]
    for name, raw in cases:
        answer = statuses(exchange(port, raw, timeout=3))
        report(answer == [400], f"framing, {name}", f"answers {answer} (the hidden request must get none)")
    started = time.monotonic()
    answer = exchange(port, get(b"/api/v1/hosts", token, b"HTTP/1.0"), timeout=3)
    closed = time.monotonic() - started < 2.5
    report(statuses(answer) == [200] and closed, "framing, HTTP/1.0 closes",
           f"answers {statuses(answer)}, {'closed at once' if closed else 'still open after 3 s'}")
    s = socket.create_connection(("127.0.0.1", port), timeout=3)
    s.sendall(get(b"/api/v1/hosts", token, method=b"HEAD") + get(b"/api/v1/openapi.json", None))
    data = b""
    try:
        while data.count(b"HTTP/1.1 ") < 2 or not data.rstrip().endswith(b"}"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    s.close()
    head_end = data.find(b"\r\n\r\n") + 4
    report(statuses(data)[:2] == [200, 200] and data[head_end:].startswith(b"HTTP/1.1 200"), "framing, HEAD",
           f"HEAD /api/v1/hosts answers {statuses(data)[:1]} without a body" if statuses(data)[:1] == [200]
           else f"HEAD /api/v1/hosts answers {statuses(data)[:1]}")
    before = server.stderr()
    answer = statuses(exchange(port, wake + b"Content-Length: 1048576\r\n\r\n" + b"x" * 1048576, timeout=3))
    time.sleep(0.3)
    complaint = "device not open" in server.stderr()[len(before):]
    report(answer[:1] == [413] and not complaint, "framing, over-long request",
           f"answers {answer[:1]}, Qt {'printed' if complaint else 'did not print'} 'device not open'")


def tls(zuvo, env, home):
    key, cert = os.path.join(home, "key.pem"), os.path.join(home, "cert.pem")
    subprocess.check_call(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                           "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert, "-days", "1"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = Server(zuvo, env, home, ["--tls-cert", cert, "--tls-key", key])
    try:
        accepted = {}
        for cipher in ("ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-ECDSA-AES128-SHA",
                       "ECDHE-ECDSA-AES128-SHA256", "ECDHE-ECDSA-AES256-SHA384"):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            context.minimum_version = context.maximum_version = ssl.TLSVersion.TLSv1_2
            context.set_ciphers(cipher)
            try:
                with socket.create_connection(("127.0.0.1", server.port), timeout=5) as raw:
                    with context.wrap_socket(raw) as wrapped:
                        accepted[cipher] = wrapped.cipher()[0] == cipher
            except (ssl.SSLError, OSError):
                accepted[cipher] = False
        only_aead = all(ok == ("GCM" in c or "CHACHA20" in c) for c, ok in accepted.items())
        report(only_aead, "TLS 1.2 offers AEAD suites only",
               ", ".join(f"{c} {'accepted' if ok else 'refused'}" for c, ok in accepted.items()))
    finally:
        server.stop()


def run(zuvo):
    subprocess.check_call(["ip", "link", "set", "lo", "up"])
    home = tempfile.mkdtemp(prefix="quorvel-attack-")
    env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/runtime",
               XDG_DATA_HOME=f"{home}/data", HOME=home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    write_home(home)

    def token(name, *extra):
        return subprocess.check_output([zuvo, "--add-token", name, *extra], env=env,
                                        stderr=subprocess.DEVNULL).decode().strip()
    full, reader = token("attack"), token("doomed", "--read-only")
    server = Server(zuvo, env, home)
    try:
        print(f"zuvo --serve on 127.0.0.1:{server.port}, pid {server.process.pid}", flush=True)
        for attack in (lambda: slow_clients(server, full), lambda: limiter(server, full),
                       lambda: token_removal(server, zuvo, env, "doomed", reader), lambda: framing(server, full),
                       lambda: reset_during_wake(server, full)):
            if not server.alive():
                report(False, "server", f"gone (exit {server.process.returncode}); the rest is not tried")
                break
            attack()
    finally:
        server.stop()
    tls(zuvo, env, home)
    shutil.rmtree(home, ignore_errors=True)
    print(f"{results.count(True)} held, {results.count(False)} broke", flush=True)
    return 0 if all(results) else 1


def main():
    zuvo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/bin/zuvo"))
    if os.environ.get("QUORVEL_ATTACK_NAMESPACE") != "1":
        if not shutil.which("unshare"):
            print("refused: needs unshare for a network namespace of its own")
            return SKIP
        command = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
        env = dict(os.environ, QUORVEL_ATTACK_NAMESPACE="1")
        code = subprocess.call(command + [sys.executable, os.path.abspath(__file__), zuvo], env=env)
        return code
    # Only loopback may be here: every address the attacks use is one this namespace made.
    with open("/proc/self/net/dev") as devices:
        links = sorted(line.split(":")[0].strip() for line in devices.readlines()[2:])
    if links != ["lo"]:
        print(f"refused: this is not a network namespace of its own (links: {', '.join(links)})")
        return SKIP
    return run(zuvo)


if __name__ == "__main__":
    sys.exit(main())
