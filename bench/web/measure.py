#!/usr/bin/python3
"""Inside the namespace of run.sh: starts zuvo --serve on a 100-host file and measures it, beside nginx
serving the same JSON as a static file. Every temporary folder (the settings with the token file, nginx's
prefix) is removed at the end."""
import http.client
import json
import os
import re
import resource
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HOSTS = 100
# The last host sits on a link of the namespace's own where nobody answers: it is Offline, so that a wake
# makes it Starting at once and the event streams hear of it without waiting for a probe pass.
SLEEPER = HOSTS - 1
SLEEPER_ADDRESS = "192.0.2.99"
STREAMS = 1000
WAKES = 200
TIMER = "<Timer>" + "".join(
    f"<Day_{d}><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
    f"<WakeEnabled>0</WakeEnabled></Day_{d}>" for d in range(1, 8)) + "</Timer>"


def mac(i):
    return f"02:00:00:00:01:{i:02x}"


def hosts_file(path):
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Dornquill>\n<Hosts>\n')
        for i in range(HOSTS):
            address = SLEEPER_ADDRESS if i == SLEEPER else f"127.0.1.{i + 1}"
            out.write(f"<Host><HostName>host-{i:03d}</HostName><IPAddress>{address}</IPAddress>"
                      f"<MACAddress>{mac(i)}</MACAddress><SubnetAddress>{address}</SubnetAddress>"
                      "<SubnetMask>255.255.255.255</SubnetMask><IsDynamicHost>0</IsDynamicHost>"
                      "<WakeOnAlarm>0</WakeOnAlarm><Comment>bench</Comment><Groups>Bench</Groups>"
                      "<ConnectionType>0</ConnectionType><IconFile/><GridPositionX>0</GridPositionX>"
                      f"<GridPositionY>0</GridPositionY><NotifyOnStateChanges>0</NotifyOnStateChanges>{TIMER}"
                      "</Host>\n")
        out.write("</Hosts>\n<Groups><ActiveGroups/>\n<Group><GroupName>Bench</GroupName><WakeOnAlarm>0"
                  f"</WakeOnAlarm><Comment/>{TIMER}</Group>\n</Groups>\n</Dornquill>\n")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


NGINX_CONF = """worker_processes {workers};
pid {dir}/nginx.pid;
daemon off;
error_log {dir}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    client_body_temp_path {dir}/temp/body;
    proxy_temp_path {dir}/temp/proxy;
    fastcgi_temp_path {dir}/temp/fastcgi;
    uwsgi_temp_path {dir}/temp/uwsgi;
    scgi_temp_path {dir}/temp/scgi;
    types {{ application/json json; }}
    server {{
        listen 127.0.0.1:{port};
        root {dir}/root;
    }}
}}
"""


def start_nginx(document, port, workers):
    """nginx with a config, prefix and temp folders of its own, serving `document` as /hosts.json; the
    process and its folder."""
    folder = tempfile.mkdtemp(prefix="quorvel-nginx-")
    # Its workers run as nobody when the bench runs as root: they must get through to the file.
    os.chmod(folder, 0o755)
    for sub in ("root", "temp"):
        os.makedirs(f"{folder}/{sub}")
        os.chmod(f"{folder}/{sub}", 0o755)
    with open(f"{folder}/root/hosts.json", "wb") as out:
        out.write(document)
    os.chmod(f"{folder}/root/hosts.json", 0o644)
    with open(f"{folder}/nginx.conf", "w") as conf:
        conf.write(NGINX_CONF.format(dir=folder, port=port, workers=workers))
    nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", folder, "-c", f"{folder}/nginx.conf", "-e",
                              f"{folder}/error.log"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return nginx, folder
        except OSError:
            time.sleep(0.05)
    nginx.kill()
    nginx.wait(30)
    shutil.rmtree(folder, ignore_errors=True)
    raise RuntimeError("nginx did not start")


def stop_nginx(nginx, folder):
    nginx.terminate()
    nginx.wait(30)
    shutil.rmtree(folder, ignore_errors=True)


def silent_link():
    """A veth pair of this namespace: SLEEPER_ADDRESS's /24 on one end, nobody on the other."""
    subprocess.check_call(["ip", "link", "add", "sleep0", "type", "veth", "peer", "name", "sleep1"])
    subprocess.check_call(["ip", "addr", "add", "192.0.2.1/24", "dev", "sleep0"])
    for link in ("sleep0", "sleep1"):
        subprocess.check_call(["ip", "link", "set", link, "up"])


def run_wrk(url, header):
    arguments = ["wrk", "-t2", "-c64", "-d10s", "--latency"]
    if header:
        arguments += ["-H", header]
    output = subprocess.run(arguments + [url], capture_output=True, text=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    p99 = re.search(r"\s99%\s+(\S+)", output).group(1)
    return rps, p99


def milliseconds(text):
    """wrk's "9.21ms", "850.00us" or "1.02s" in ms."""
    number, unit = re.fullmatch(r"([\d.]+)(us|ms|s)", text).groups()
    return float(number) * {"us": 0.001, "ms": 1, "s": 1000}[unit]


def cpu_seconds(pid):
    """User and system time of the process and all its threads so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def main():
    zuvo = sys.argv[1]
    subprocess.check_call(["ip", "link", "set", "lo", "up"])
    silent_link()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
    home = tempfile.mkdtemp(prefix="quorvel-bench-")
    try:
        measure(zuvo, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def measure(zuvo, home):
    env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/runtime",
               XDG_DATA_HOME=f"{home}/data")
    os.makedirs(f"{home}/runtime", mode=0o700)
    hosts = f"{home}/hosts.xml"
    hosts_file(hosts)
    token = subprocess.check_output([zuvo, "--add-token", "bench"], env=env,
                                    stderr=subprocess.DEVNULL).decode().strip()
    wire = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    wire.bind(("0.0.0.0", 9))
    server = subprocess.Popen([zuvo, "--serve", "--listen", "127.0.0.1:8787", "--wake-file", hosts], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        server.stdout.readline()
        header = f"Authorization: Bearer {token}"
        api = http.client.HTTPConnection("127.0.0.1", 8787)
        api.request("GET", "/api/v1/hosts", headers={"Authorization": f"Bearer {token}"})
        document = api.getresponse().read()
        api.close()
        if not os.path.exists("/usr/sbin/nginx"):
            raise SystemExit("nginx is missing: scripts/install-deps.sh --bench")
        # Debian's default (a worker a core), and one worker: one thread, as zuvo's answered before it had
        # I/O threads.
        nginx = start_nginx(document, 8788, "auto")
        try:
            cpu_before = cpu_seconds(server.pid)
            rps, p99 = run_wrk("http://127.0.0.1:8787/api/v1/hosts", header)
            cpu = cpu_seconds(server.pid) - cpu_before
            nginx_rps, nginx_p99 = run_wrk("http://127.0.0.1:8788/hosts.json", None)
        finally:
            stop_nginx(*nginx)
        nginx = start_nginx(document, 8789, "1")
        try:
            single_rps, single_p99 = run_wrk("http://127.0.0.1:8789/hosts.json", None)
        finally:
            stop_nginx(*nginx)
        print(f"GET /api/v1/hosts ({HOSTS} hosts, {len(document)} bytes), wrk 64 connections: "
              f"{rps:.0f} req/s, p99 {p99}")
        print(f"nginx, the same JSON as a static file, a worker a core: {nginx_rps:.0f} req/s, p99 {nginx_p99}")
        print(f"nginx, the same JSON as a static file, one worker:      {single_rps:.0f} req/s, p99 {single_p99}")
        print(f"zuvo / nginx with one worker: {rps / single_rps:.2f} x the requests per second")
        print(f"zuvo / nginx a worker a core: {rps / nginx_rps:.2f} x the requests per second "
              f"(goal >= 0.5), p99 {milliseconds(p99):.2f} ms (goal <= 10 ms)")
        # wrk runs 10 s; the CPU time is that of every thread of zuvo, the load the machine's at the end.
        print(f"CPU time of zuvo a request: {cpu / (rps * 10) * 1e6:.1f} us ({cpu / 10:.2f} cores); "
              f"load average {os.getloadavg()[0]:.2f}")

        # Wake request to packet: the request is timed from its first byte to the packet's arrival. A host
        # comes round again only after 0.5 s, long after its second packet (0.2 s) was read and dropped.
        connection = http.client.HTTPConnection("127.0.0.1", 8787)
        delays = []
        for n in range(WAKES):
            i = n % SLEEPER  # the sleeper's packets leave by its own link, not loopback
            wanted = bytes.fromhex(mac(i).replace(":", ""))
            time.sleep(0.005)
            wire.setblocking(False)
            try:
                while wire.recv(200):
                    pass
            except BlockingIOError:
                pass
            wire.settimeout(5)
            start = time.perf_counter()
            connection.request("POST", f"/api/v1/hosts/host-{i:03d}/wake", headers={"Authorization": f"Bearer {token}"})
            while True:
                packet = wire.recv(200)
                if packet[6:12] == wanted:
                    break
            delays.append((time.perf_counter() - start) * 1000)
            connection.getresponse().read()
        print(f"wake request to packet, {WAKES} wakes: median {statistics.median(delays):.2f} ms, "
              f"p99 {percentile(delays, 99):.2f} ms")
        time.sleep(0.5)

        # Event streams.
        before = rss_kib(server.pid)
        streams = []
        selector = selectors.DefaultSelector()
        request = (f"GET /api/v1/events HTTP/1.1\r\nHost: x\r\n{header}\r\n\r\n").encode()
        for _ in range(STREAMS):
            s = socket.create_connection(("127.0.0.1", 8787))
            s.sendall(request)
            streams.append(s)
        for s in streams:
            s.settimeout(10)
            data = b""
            while b": connected\n\n" not in data:
                data += s.recv(4096)
            s.setblocking(False)
            selector.register(s, selectors.EVENT_READ)
        time.sleep(1)
        after = rss_kib(server.pid)
        print(f"{STREAMS} open event streams: {(after - before) / 1024:.1f} MiB more resident memory")
        # One wake makes the Offline sleeper Starting at once: every stream must hear of it. (A host that is
        # up stays Online, and its streams would hear only of the next probe pass.)
        sleeper = f"host-{SLEEPER:03d}"
        connection.request("GET", "/api/v1/hosts", headers={"Authorization": f"Bearer {token}"})
        before_wake = next(h for h in json.loads(connection.getresponse().read()) if h["name"] == sleeper)
        start = time.perf_counter()
        connection.request("POST", f"/api/v1/hosts/{sleeper}/wake", headers={"Authorization": f"Bearer {token}"})
        received = {}
        buffers = {}
        while len(received) < STREAMS and time.perf_counter() - start < 10:
            for key, _ in selector.select(timeout=1):
                s = key.fileobj
                buffers[s] = buffers.get(s, b"") + s.recv(4096)
                if s not in received and f'"name":"{sleeper}"'.encode() in buffers[s]:
                    received[s] = (time.perf_counter() - start) * 1000
        connection.getresponse().read()
        latencies = list(received.values())
        print(f"{sleeper} ({before_wake.get('state')}) woken, state change on {len(latencies)} of {STREAMS} streams: median {statistics.median(latencies):.1f} ms, "
              f"slowest {max(latencies):.1f} ms")
        for s in streams:
            s.close()
    finally:
        server.terminate()
        server.wait(30)


if __name__ == "__main__":
    main()
