#!/usr/bin/python3
"""The page of `zuvo --serve` in a real browser: headless Chromium driven by Selenium.

Opens the page, pastes a token, sees the hosts of the file, presses Wake and receives the magic packet
(also for a host with a slash and a backslash in its name), and sees a host go offline without the page
being reloaded. Then a German browser opens a pairing link (the token in the fragment): the page keeps
the token, takes it out of the address bar and speaks German; its state filter is kept in the address and
survives a reload. Last, with every event stream taken, a read-only token's page still shows the hosts,
says that it reloads them, and reports its refused wake beside the button. Runs in a network namespace of
its own
(loopback only), so nothing leaves the machine. Usage: browser_test.py ZUVO_BINARY
Exit code 77 (skipped) without root or without chromedriver.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
DESK_MAC = "02:00:00:00:00:01"
NAS_MAC = "02:00:00:00:00:02"
SCRIPT_NAME = "<img src=x onerror=\"window.injected=1\">"
SLASH_NAME = "lab/pc\\1"
SLASH_MAC = "02:00:00:00:00:04"


TIMER = "<Timer>" + "".join(
    f"<Day_{d}><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
    f"<WakeEnabled>0</WakeEnabled></Day_{d}>" for d in range(1, 8)) + "</Timer>"


def host_xml(name, address, mac):
    name = name.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    return (f"<Host><HostName>{name}</HostName><IPAddress>{address}</IPAddress><MACAddress>{mac}</MACAddress>"
            f"<SubnetAddress>{address}</SubnetAddress><SubnetMask>255.255.255.255</SubnetMask>"
            "<IsDynamicHost>0</IsDynamicHost><WakeOnAlarm>0</WakeOnAlarm><Comment/><Groups>Office</Groups>"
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
        out.write(host_xml("desk", "127.0.0.1", DESK_MAC))
        out.write(host_xml("nas", "127.0.0.2", NAS_MAC))
        out.write(host_xml(SCRIPT_NAME, "127.0.0.3", "02:00:00:00:00:03"))
        out.write(host_xml(SLASH_NAME, "127.0.0.1", SLASH_MAC))
        out.write("</Hosts>\n<Groups><ActiveGroups/>\n<Group><GroupName>Office</GroupName><WakeOnAlarm>0"
                  f"</WakeOnAlarm><Comment/>{TIMER}</Group>\n</Groups>\n</Dornquill>\n")
    return hosts


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def run(zuvo):
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait

    subprocess.check_call(["ip", "link", "set", "lo", "up"])
    home = tempfile.mkdtemp(prefix="quorvel-browser-")
    env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/runtime",
               XDG_DATA_HOME=f"{home}/data", HOME=home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    hosts = write_home(home)
    # The hosts' packets go to their own address, port 9: this socket is the LAN's wire.
    wire = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    wire.bind(("127.0.0.1", 9))
    wire.settimeout(10)
    token = subprocess.check_output([zuvo, "--add-token", "browser"], env=env,
                                    stderr=subprocess.DEVNULL).decode().strip()
    server = subprocess.Popen([zuvo, "--serve", "--listen", "127.0.0.1:0", "--wake-file", hosts], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    driver = None
    streams = []
    try:
        line = server.stdout.readline().decode()
        check("serving http://127.0.0.1:" in line, f"zuvo --serve did not start: {line}")
        url = line.split("serving ", 1)[1].strip()

        def browser(profile, languages):
            options = Options()
            for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--window-size=390,844", f"--user-data-dir={home}/{profile}"):
                options.add_argument(flag)
            options.add_experimental_option("prefs", {"intl.accept_languages": languages})
            return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

        driver = browser("chromium", "en-US,en")
        wait = WebDriverWait(driver, 30)
        driver.get(url)

        # Without a token the page asks for one and shows no host.
        token_box = driver.find_element(By.ID, "token-input")
        wait.until(lambda d: token_box.is_displayed())
        check(not driver.find_elements(By.CSS_SELECTOR, ".card"), "hosts shown without a token")
        token_box.send_keys(token)
        driver.find_element(By.CSS_SELECTOR, "#token-form button").click()

        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".card")) == 4)
        names = [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".card h2")]
        check(names[0].startswith("desk") and names[1].startswith("nas"), f"wrong cards: {names}")
        check(names[2].startswith(SCRIPT_NAME), f"markup in a name is not shown as text: {names[2]}")
        check(driver.execute_script("return window.injected === undefined"), "a host name ran as markup")
        check(driver.execute_script("return localStorage.getItem('quorvel.token')") == token,
              "the token is not kept in the page")
        wait.until(lambda d: "live" in d.find_element(By.ID, "live").get_attribute("class"))

        def card(name):
            for element in driver.find_elements(By.CSS_SELECTOR, ".card"):
                if element.get_attribute("data-name") == name:
                    return element
            raise AssertionError(f"no card {name}")

        wait.until(lambda d: "state-online" in card("nas").get_attribute("class"))
        driver.execute_script("window.notReloaded = true")

        def result(name):
            return card(name).find_element(By.CSS_SELECTOR, ".result").text

        def drain():
            # The second packets of earlier wakes (0.2 s after the first) are on the wire by now.
            wire.setblocking(False)
            try:
                while wire.recv(1024):
                    pass
            except BlockingIOError:
                pass
            wire.settimeout(10)

        card("desk").find_element(By.TAG_NAME, "button").click()
        packet, _ = wire.recvfrom(1024)
        check(packet == b"\xff" * 6 + bytes.fromhex(DESK_MAC.replace(":", "")) * 16,
              "the magic packet is not the desk's")
        # The outcome is shown beside the button that was pressed.
        wait.until(lambda d: "Wake sent to desk" in result("desk"))
        check(not result("nas"), "the desk's wake is reported on another card")

        time.sleep(0.5)
        drain()
        card(SLASH_NAME).find_element(By.TAG_NAME, "button").click()
        packet, _ = wire.recvfrom(1024)
        check(packet[6:12] == bytes.fromhex(SLASH_MAC.replace(":", "")),
              "no magic packet for the host with a slash in its name")
        wait.until(lambda d: f"Wake sent to {SLASH_NAME}" in result(SLASH_NAME))

        # The LAN stops answering: the status cycle sees nas go offline, the page hears it live.
        with open("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w") as sysctl:
            sysctl.write("1")
        wait.until(lambda d: "state-offline" in card("nas").get_attribute("class"))
        check(card("nas").find_element(By.CSS_SELECTOR, ".state").text == "Offline", "state text not updated")
        check(driver.execute_script("return window.notReloaded === true"), "the page was reloaded")
        driver.quit()

        # A phone paired by QR code opens the page with the token in the fragment, which no server sees.
        driver = browser("chromium-de", "de-DE,de")
        wait = WebDriverWait(driver, 30)
        driver.get(url + "#token=" + token)
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".card")) == 4)
        check("#" not in driver.current_url and token not in driver.current_url,
              f"the token stays in the address bar: {driver.current_url}")
        check(driver.execute_script("return localStorage.getItem('quorvel.token')") == token,
              "the token of the pairing link is not kept")
        check(driver.find_element(By.ID, "pair").get_attribute("hidden") is not None,
              "the page still asks for a token")
        wait.until(lambda d: d.execute_script("return document.documentElement.lang") == "de")
        button = card("desk").find_element(By.TAG_NAME, "button")
        check(button.text == "Wecken", f"the Wake button is not German: {button.text}")
        check(driver.find_element(By.ID, "wake-group").text == "Gruppe wecken", "the group button is not German")
        check(card("nas").find_element(By.CSS_SELECTOR, ".state").text == "Offline", "state text missing")
        drain()
        button.click()
        packet, _ = wire.recvfrom(1024)
        check(packet[6:12] == bytes.fromhex(DESK_MAC.replace(":", "")), "no magic packet from the paired page")
        wait.until(lambda d: "Weckruf gesendet an desk" in result("desk"))

        # The state filter goes into the address (never the token), so a reload or a bookmark keeps it.
        # No host is online here any more: the LAN stopped answering above.
        Select(driver.find_element(By.ID, "state")).select_by_value("online")
        wait.until(lambda d: d.current_url.endswith("#state=online"))
        check(token not in driver.current_url, f"the token came back into the address: {driver.current_url}")
        check(not driver.find_elements(By.CSS_SELECTOR, ".card")
              and driver.find_elements(By.CSS_SELECTOR, ".empty"), "the state filter shows hosts that are not online")
        driver.refresh()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, ".empty"))
        check(Select(driver.find_element(By.ID, "state")).first_selected_option.get_attribute("value") == "online",
              "the state filter did not survive a reload")
        check(not driver.find_elements(By.CSS_SELECTOR, ".card"), "after a reload the filter lets all hosts in")
        Select(driver.find_element(By.ID, "state")).select_by_value("")
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".card")) == 4)
        check("#" not in driver.current_url, f"the default view leaves a fragment: {driver.current_url}")
        driver.quit()

        # Every event stream taken (by a read-only token, from four addresses as one may hold only a
        # share of the connections): the page shows the hosts all the same and keeps them fresh.
        reader = subprocess.check_output([zuvo, "--add-token", "reader", "--read-only"], env=env,
                                         stderr=subprocess.DEVNULL).decode().strip()
        port = int(url.rstrip("/").rsplit(":", 1)[1])
        for i in range(1000):
            held = socket.socket()
            held.bind((f"127.0.0.{10 + i // 250}", 0))
            held.connect(("127.0.0.1", port))
            held.sendall(f"GET /api/v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {reader}\r\n\r\n"
                         .encode())
            streams.append(held)
        for held in streams:
            held.settimeout(10)
            check(b"200 OK" in held.recv(200), "a stream was not granted")
        driver = browser("chromium-polling", "en-US,en")
        wait = WebDriverWait(driver, 30)
        driver.get(url + "#token=" + reader)
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".card")) == 4)
        wait.until(lambda d: "reloaded every 10 seconds" in d.find_element(By.ID, "message").text)
        check("on" not in driver.find_element(By.ID, "live").get_attribute("class").split(), "shown as live")
        # A refused wake far down the list is reported beside its button.
        driver.set_window_size(390, 300)
        last = card(SLASH_NAME).find_element(By.TAG_NAME, "button")
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", last)
        last.click()
        wait.until(lambda d: "may only read" in result(SLASH_NAME))
        check("may only read" not in driver.find_element(By.ID, "message").text, "the refusal is shown at the top")
        print("browser test passed")
        return 0
    finally:
        for held in streams:
            held.close()
        if driver:
            driver.quit()
        server.terminate()
        server.wait(30)
        shutil.rmtree(home, ignore_errors=True)


def main():
    zuvo = os.path.abspath(sys.argv[1])
    if os.environ.get("ZUVO_BROWSER_NAMESPACE") != "1":
        if os.geteuid() != 0 or not shutil.which("unshare"):
            print("skipped: needs root for a network namespace of its own")
            return SKIP
        if not os.path.exists("/usr/bin/chromedriver"):
            print("skipped: chromium-driver is not installed")
            return SKIP
        try:
            import selenium  # noqa: F401
        except ImportError:
            print("skipped: python3-selenium is not installed")
            return SKIP
        env = dict(os.environ, ZUVO_BROWSER_NAMESPACE="1")
        return subprocess.call(["unshare", "-n", sys.executable, os.path.abspath(__file__), zuvo], env=env)
    return run(zuvo)


if __name__ == "__main__":
    sys.exit(main())
