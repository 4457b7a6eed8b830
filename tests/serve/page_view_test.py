#!/usr/bin/python3
"""The page's view held in the address: a bookmark with a sort and a state filter in the fragment (beside a
pairing link's token) opens the page sorted and filtered that way. Headless Chromium (Debian's, no driver)
prints the page's DOM after it has loaded; the cards' order is read from it. Runs in a network namespace of
its own (loopback only), so nothing leaves the machine. Usage: page_view_test.py ZUVO_BINARY
Exit code 77 (skipped) without root or without chromium.
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

SKIP = 77
TIMER = "<Timer>" + "".join(
    f"<Day_{d}><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
    f"<WakeEnabled>0</WakeEnabled></Day_{d}>" for d in range(1, 8)) + "</Timer>"
# In file order. The 192.0.2.x hosts have no route in the namespace: they never answer, so a woken one
# stays "starting" for the whole test.
HOSTS = [("zeta", "127.0.0.1", "02:00:00:00:00:01"), ("alpha", "127.0.0.2", "02:00:00:00:00:02"),
         ("mid", "192.0.2.9", "02:00:00:00:00:03"), ("Beta", "192.0.2.10", "02:00:00:00:00:04")]


def host_xml(name, address, mac):
    return (f"<Host><HostName>{name}</HostName><IPAddress>{address}</IPAddress><MACAddress>{mac}</MACAddress>"
            f"<SubnetAddress>{address}</SubnetAddress><SubnetMask>255.255.255.255</SubnetMask>"
            "<IsDynamicHost>0</IsDynamicHost><WakeOnAlarm>0</WakeOnAlarm><Comment/><Groups/>"
            "<ConnectionType>0</ConnectionType><IconFile/><GridPositionX>0</GridPositionX>"
            "<GridPositionY>0</GridPositionY><NotifyOnStateChanges>0</NotifyOnStateChanges>"
            f"{TIMER}</Host>\n")


def write_home(home):
    for sub in ("config/Tessvan", "runtime", "data"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    with open(os.path.join(home, "config/Tessvan/Quorvel.conf"), "w") as settings:
        settings.write("[Settings]\nFirstStart=0\nDisableSplashscreen=1\nCheckForUpdate=0\nRefreshTime=1000\n")
    hosts = os.path.join(home, "hosts.xml")
    with open(hosts, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Dornquill>\n<Hosts>\n')
        for host in HOSTS:
            out.write(host_xml(*host))
        out.write("</Hosts>\n<Groups><ActiveGroups/>\n</Groups>\n</Dornquill>\n")
    return hosts


class Cards(html.parser.HTMLParser):
    """The data-name of every card, in page order."""

    def __init__(self):
        super().__init__()
        self.names = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "article" and "card" in attributes.get("class", "").split():
            self.names.append(attributes.get("data-name"))


def cards(url, home):
    dom = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         f"--user-data-dir={tempfile.mkdtemp(dir=home)}", "--virtual-time-budget=5000", "--dump-dom", url],
        capture_output=True, timeout=120, check=True).stdout.decode()
    parser = Cards()
    parser.feed(dom)
    return parser.names


def run(zuvo):
    subprocess.check_call(["ip", "link", "set", "lo", "up"])
    home = tempfile.mkdtemp(prefix="quorvel-pageview-")
    env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/runtime",
               XDG_DATA_HOME=f"{home}/data", HOME=home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    hosts = write_home(home)
    token = subprocess.check_output([zuvo, "--add-token", "bookmarks"], env=env,
                                    stderr=subprocess.DEVNULL).decode().strip()
    server = subprocess.Popen([zuvo, "--serve", "--listen", "127.0.0.1:0", "--wake-file", hosts], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        line = server.stdout.readline().decode()
        if "serving http://127.0.0.1:" not in line:
            raise AssertionError(f"zuvo --serve did not start: {line}")
        url = line.split("serving ", 1)[1].strip()
        wake = urllib.request.Request(url + "api/v1/hosts/mid/wake", method="POST",
                                      headers={"Authorization": "Bearer " + token})
        with urllib.request.urlopen(wake, timeout=10) as answer:
            if answer.status != 202:
                raise AssertionError(f"the wake of mid answered {answer.status}")
        cases = [
            ("", ["zeta", "alpha", "mid", "Beta"]),  # the file's order
            ("&sort=name", ["alpha", "Beta", "mid", "zeta"]),  # letter case aside
            ("&state=starting", ["mid"]),
            ("&sort=name&state=nonsense", ["alpha", "Beta", "mid", "zeta"]),  # an unknown state: all
            ("&state=starting&sort=name&extra=1", ["mid"]),
        ]
        for view, expected in cases:
            names = cards(f"{url}#token={token}{view}", home)
            if names != expected:
                raise AssertionError(f"#{view[1:]}: cards {names}, expected {expected}")
        print("page view test passed")
        return 0
    finally:
        server.terminate()
        server.wait(30)
        shutil.rmtree(home, ignore_errors=True)


def main():
    zuvo = os.path.abspath(sys.argv[1])
    if os.environ.get("ZUVO_PAGEVIEW_NAMESPACE") != "1":
        if os.geteuid() != 0 or not shutil.which("unshare"):
            print("skipped: needs root for a network namespace of its own")
            return SKIP
        if not shutil.which("chromium"):
            print("skipped: chromium is not installed")
            return SKIP
        env = dict(os.environ, ZUVO_PAGEVIEW_NAMESPACE="1")
        return subprocess.call(["unshare", "-n", sys.executable, os.path.abspath(__file__), zuvo], env=env)
    return run(zuvo)


if __name__ == "__main__":
    sys.exit(main())
