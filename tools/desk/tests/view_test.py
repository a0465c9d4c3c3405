#!/usr/bin/python3
"""desk view in a real browser: a fresh machine with KrMnt, its page opened in
headless chromium, the tray menu used with the page's mouse, a key typed into
the zoom panel, the token and the loopback address checked, and nothing left
running at the end.

Usage: view_test.py BUILD_BIN_DIR
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.support.ui import Select, WebDriverWait

BIN = None
KRMNT = "C:\\Program Files\\KarstCam\\KrMnt.exe"
CAMERA = "camera"
WAIT = 30  # seconds: a bound, never a pause


class Machine:
    """A fresh machine directory with its server on the manual clock."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="desk-view-test-")
        self.must("start", "--clock", "manual")

    def desk(self, *args):
        env = dict(os.environ, DESK_MACHINE=self.dir)
        return subprocess.run([os.path.join(BIN, "desk"), "--machine", self.dir, *args], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)

    def must(self, *args):
        r = self.desk(*args)
        if r.returncode != 0:
            raise AssertionError(f"desk {' '.join(args)} failed ({r.returncode}): {r.stderr}{r.stdout}")
        return r.stdout

    def json(self, *args):
        out = self.must("--json", *args)
        return json.loads(out) if out.strip() else None

    def stop(self):
        self.desk("stop")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def processes_naming(text):
    """Process ids whose command line holds `text`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def listening_addresses(port):
    """The local addresses of the TCP sockets listening on `port`, as /proc shows them."""
    out = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            address, hexport = fields[1].split(":")
            if int(hexport, 16) == port and fields[3] == "0A":  # TCP_LISTEN
                out.append(address)
    return out


class ViewTest(unittest.TestCase):
    def setUp(self):
        self.machine = Machine()
        self.view = None
        self.driver = None
        self.profile = tempfile.mkdtemp(prefix="desk-view-chromium-")
        m = self.machine
        # Customer 40 and the power line make "60Hz" a register write, as on a real camera;
        # customer 0's zoom panel has its controls enabled.
        customer = "0" if self._testMethodName.startswith("test_zoom") else "40"
        m.must("reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", customer)
        m.must("reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1")
        m.must("device", "set", CAMERA, "powerline", "1")
        self.pid = m.json("run", KRMNT)["pid"]
        m.must("wait", "idle", "--timeout", str(WAIT))

        self.view = subprocess.Popen([os.path.join(BIN, "desk"), "--machine", self.machine.dir, "view"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        self.url = self.view.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.view.kill()
            self.fail(f"desk view printed {self.url!r}: {self.view.stderr.read()}")
        self.port = int(self.url.split(":")[2].split("/")[0])

    def tearDown(self):
        if self.driver:
            self.driver.quit()
        self.machine.stop()
        if self.view and self.view.poll() is None:
            try:
                self.view.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.view.kill()
                self.view.wait()
        if self.view:
            self.view.stdout.close()
            self.view.stderr.close()
        self.machine.remove()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open_browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", f"--user-data-dir={self.profile}", "--window-size=1400,1000"):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.get(self.url)
        self.canvas = self.driver.find_element(By.ID, "screen")
        self.wait_for(lambda: self.stats()["frames"] >= 1, "the first frame")

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def stats(self):
        return self.driver.execute_script("return window.deskView")

    def wait_for(self, condition, what):
        try:
            WebDriverWait(self.driver, WAIT, poll_frequency=0.02).until(lambda d: condition())
        except TimeoutException:
            self.fail(f"waited for {what() if callable(what) else what}")

    def pointer(self, x, y):
        """Actions starting with the pointer at screen point (x, y) of the page's screen."""
        size = self.canvas.size
        return ActionChains(self.driver).move_to_element_with_offset(
            self.canvas, x - size["width"] // 2, y - size["height"] // 2)

    def differences(self):
        """How many pixels of the page's screen differ from the machine's screen now."""
        shot = os.path.join(self.machine.dir, "screen.png")
        self.machine.must("screenshot", shot)
        with open(shot, "rb") as f:
            png = base64.b64encode(f.read()).decode()
        return self.driver.execute_async_script(
            """const [png, done] = arguments;
               const image = new Image();
               image.onload = () => {
                 const screen = document.getElementById('screen');
                 const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
                 c.drawImage(image, 0, 0);
                 const want = c.getImageData(0, 0, image.width, image.height).data;
                 const have = screen.getContext('2d').getImageData(0, 0, image.width, image.height).data;
                 let n = screen.width == image.width && screen.height == image.height ? 0 : 1;
                 for (let i = 0; i < want.length; i += 4)
                   if (want[i] != have[i] || want[i+1] != have[i+1] || want[i+2] != have[i+2]) ++n;
                 done(n);
               };
               image.onerror = () => done(-1);
               image.src = 'data:image/png;base64,' + png;""", png)

    def wait_for_screen(self, what):
        """Waits until the page shows what the machine's screen shows."""
        self.wait_for(lambda: self.differences() == 0, what)

    def menu_item(self, text):
        for item in self.machine.json("menu") or []:
            if item["text"] == text:
                return item
        return None

    def test_tray_menu_and_keys_through_the_page(self):
        m = self.machine
        self.open_browser()
        self.assertEqual(self.canvas.size, {"width": 1024, "height": 768})

        # Commands that are not commands, or out of range, are dropped one by one; a message
        # too long for a command ends only its own connection. The rest of the test is done
        # through the same view.
        bad = ["not json", "[1, 2]", '{"t": 5}', '{"t": "launch"}', '{"t": "mouse", "x": "a", "y": 1}',
               '{"t": "mouse", "x": 1e300, "y": 0}', '{"t": "mouse", "x": 1, "y": 1, "flags": 4096}',
               '{"t": "key", "vk": 0}', '{"t": "key", "vk": 65, "up": "yes"}', '{"t": "clock", "ms": -5}',
               '{"t": "plug", "name": "no such device", "present": true}', "x" * 100000]
        closed = self.driver.execute_async_script(
            """const [url, bad, done] = arguments;
               const ws = new WebSocket(url);
               ws.onopen = () => bad.forEach((m) => ws.send(m));
               ws.onclose = () => done(true);""",
            self.url.replace("http://", "ws://").replace("/?", "/ws?"), bad)
        self.assertTrue(closed)
        self.assertIsNone(self.view.poll())
        if not self.stats()["connected"]:
            self.view.kill()
            self.fail("the page's own connection ended: " + self.view.stderr.read())

        icon = next(i for i in m.json("tray") if i["pid"] == self.pid)
        x, y = centre(icon["rect"])
        self.pointer(x, y).context_click().perform()
        # The menu comes 100 ms of the machine's time after the click: the panel's button.
        m.must("wait", "idle", "--timeout", str(WAIT))
        self.driver.find_element(By.CSS_SELECTOR, "button[data-advance='100']").click()
        self.wait_for(lambda: self.menu_item("Camera Frequency") is not None, "the tray menu")
        # The panel shows the machine's time and the program's debug output.
        now = m.json("clock")["now_ms"]
        self.wait_for(lambda: self.text("clock-text") == f"manual, {now / 1000:.3f} s", "the panel's clock")
        last = m.json("trace")[-1]
        shown = f"{last['pid']}: {last['text'].rstrip()}"
        self.wait_for(lambda: self.text("trace").endswith(shown),
                      lambda: f"the panel's debug output to end with {shown!r}: {self.text('trace')!r}")
        freq = self.menu_item("Camera Frequency")
        self.wait_for_screen("the menu drawn in the page")

        # A click opens the submenu at once (resting on it waits for the menu show delay).
        self.pointer(*centre(freq["rect"])).click().perform()
        self.wait_for(lambda: self.menu_item("60Hz") is not None, "the submenu")
        sixty = self.menu_item("60Hz")
        self.wait_for_screen("the submenu drawn in the page")
        self.pointer(*centre(sixty["rect"])).click().perform()
        self.wait_for(lambda: not m.json("menu"), "the menu to close")
        m.must("wait", "idle", "--timeout", str(WAIT))
        regs = m.json("camera", "regs", CAMERA, "0x9068", "1")
        self.assertEqual(regs["values"][0], 2)
        self.wait_for_screen("the menu gone from the page")

        # The zoom panel, opened as its menu item does.
        panel = next(w["hwnd"] for w in m.json("windows", "--all", "--pid", str(self.pid), "--class", "#32770")
                     if w["parent"] is None)
        m.must("post", panel, "WM_COMMAND", "32771", "0")
        m.must("wait", "idle", "--timeout", str(WAIT))

        self.wait_for_screen("the zoom panel drawn in the page")
        # The panel's focus is on its first tab stop, the up button, where Enter would pan. Four
        # tabs from the page's keyboard bring it to the slider; Enter there is the dialog's OK,
        # which ends KrMnt; its icon leaves the tray.
        self.driver.execute_script("document.getElementById('screen').focus()")
        ActionChains(self.driver).send_keys(Keys.TAB * 4).perform()
        slider = next(c["hwnd"] for c in m.json("windows", "--all", "--pid", str(self.pid))
                      if c["class"] == "msctls_trackbar32")
        self.wait_for(lambda: m.json("foreground")["focus"] == slider, "the focus on the slider")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        m.must("wait", "exit", str(self.pid), "--timeout", str(WAIT))
        self.assertEqual(m.json("tray"), [])
        self.wait_for_screen("the panel and the icon gone from the page")

        # Unplugged from the panel: the camera goes away.
        self.driver.find_element(By.CSS_SELECTOR, f"button[data-camera='{CAMERA}']").click()
        self.wait_for(lambda: not next(d for d in m.json("device", "list") if d["name"] == CAMERA)["present"],
                      "the camera unplugged")
        self.wait_for(lambda: self.text("cameras") == f"{CAMERA}: unplugged Plug in", "the panel's camera")

        # The machine stops: the view ends by itself, the page says so.
        self.driver.quit()
        self.driver = None
        m.stop()
        self.assertEqual(self.view.wait(timeout=WAIT), 0)
        errors = self.view.stderr.read()
        for reason in ("not a command", "unknown command \"launch\"", "out of range", "wrong type",
                       "no such device"):
            self.assertIn(reason, errors)
        self.assertEqual(processes_naming(self.profile), [], "chromium left running")
        self.assertEqual(processes_naming(m.dir), [], "a process of the machine left running")

    def control_centre(self, window, control_id):
        """The screen point at the centre of a dialog's control, by its id."""
        hwnd = next(c["hwnd"] for c in self.machine.json("controls", window) if c["id"] == control_id)
        return centre(self.machine.json("window", hwnd)["rect"])

    def post_command(self, command_id):
        """Posts WM_COMMAND to KrMnt's main window with the panel's form, and waits for its answer."""
        Select(self.driver.find_element(By.ID, "command-to")).select_by_value(str(self.pid))
        field = self.driver.find_element(By.ID, "command-id")
        field.clear()
        field.send_keys(str(command_id))
        self.driver.find_element(By.CSS_SELECTOR, "#command-form button").click()
        self.wait_for(lambda: self.text("said").startswith(f"posted command {command_id} "),
                      lambda: f"the command posted: {self.text('said')!r}")
        self.machine.must("wait", "idle", "--timeout", str(WAIT))

    def test_zoom_pan_picture_and_unplug_through_the_page(self):
        # Nothing on KrMnt's screen opens its zoom panel or takes a picture: another program
        # sends those commands. The panel's form stands in for it; the rest is the page's mouse.
        m = self.machine
        self.open_browser()
        self.wait_for(lambda: str(self.pid) in [o.get_attribute("value") for o in
                                                Select(self.driver.find_element(By.ID, "command-to")).options],
                      "KrMnt among the panel's programs")

        self.post_command(32771)
        main = m.must("main-window", str(self.pid)).strip()
        self.assertTrue(m.json("window", main)["visible"])
        self.wait_for_screen("the zoom panel drawn in the page")
        m.json("camera", "log", "--clear", CAMERA)

        # The up arrow pans (the records read, then the pan written); "Enable Zoom" ticked turns
        # the zoom on: each reaches the camera.
        self.pointer(*self.control_centre(main, 1001)).click().perform()
        m.must("wait", "idle", "--timeout", str(WAIT))
        sent = [e["request"] for e in m.json("camera", "log", CAMERA)["entries"] if e["kind"] == "control"]
        self.assertEqual(sent[-1], f"property set {CAMERA}:13")
        m.must("clock", "advance", "1000")  # the next click is no double click
        self.pointer(*self.control_centre(main, 1013)).click().perform()
        self.wait_for(lambda: m.json("camera", "props", CAMERA)["records"]["12"][1] == 2, "zoom on")

        # A picture: the viewer opens in the page, and its close box closes it.
        self.post_command(32773)
        viewer = m.json("wait", "window", "--title", "Image Viewer", "--visible", "--timeout", str(WAIT))["hwnd"]
        self.wait_for_screen("the viewer drawn in the page")
        r = m.json("window", viewer)["rect"]
        self.pointer(r[2] - 14, r[1] + 12).click().perform()
        m.must("wait", "gone", viewer, "--timeout", str(WAIT))

        # Unplugged from the panel: within KrMnt's next look (3 s), its icon shows the absent camera.
        icon = m.json("tray")[0]["icon_name"]
        self.driver.find_element(By.CSS_SELECTOR, f"button[data-camera='{CAMERA}']").click()
        self.wait_for(lambda: self.text("cameras") == f"{CAMERA}: unplugged Plug in", "the panel's camera")
        self.driver.find_element(By.CSS_SELECTOR, "button[data-advance='3000']").click()
        self.wait_for(lambda: m.json("tray")[0]["icon_name"] != icon, "the icon of the absent camera")
        self.wait_for_screen("the new icon drawn in the page")

        # A command for a program that has gone is refused with a reason, and the view goes on.
        self.driver.execute_script(
            "const o = new Option('gone', '999999'); document.getElementById('command-to').append(o);")
        Select(self.driver.find_element(By.ID, "command-to")).select_by_value("999999")
        self.driver.find_element(By.CSS_SELECTOR, "#command-form button").click()
        self.wait_for(lambda: "999999 has no main window" in self.text("said"),
                      lambda: f"the refusal: {self.text('said')!r}")
        self.assertIsNone(self.view.poll())

    def test_the_token_and_the_loopback_address(self):
        base = f"http://127.0.0.1:{self.port}"
        token = self.url.split("token=")[1]
        for path in ("/", "/?token=", "/?token=" + "0" * len(token), "/view.js", "/ws", "/ws?token=x",
                     "/?token=" + token[:-1]):
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as e:
                    urllib.request.urlopen(base + path, timeout=WAIT)
                self.assertEqual(e.exception.code, 403)
        with urllib.request.urlopen(f"{base}/?token={token}", timeout=WAIT) as r:
            self.assertEqual(r.status, 200)
            self.assertIn(f"view.js?token={token}", r.read().decode())
        with urllib.request.urlopen(f"{base}/view.js?token={token}", timeout=WAIT) as r:
            self.assertEqual(r.status, 200)
        with self.assertRaises(urllib.error.HTTPError) as e:
            urllib.request.urlopen(f"{base}/nothing?token={token}", timeout=WAIT)
        self.assertEqual(e.exception.code, 404)

        # Listening on the loopback address alone, so no other address of this computer answers.
        self.assertEqual(listening_addresses(self.port), ["0100007F"])
        try:
            other = socket.gethostbyname(socket.gethostname())
        except OSError:
            other = None
        if other and not other.startswith("127."):
            with self.assertRaises(OSError):
                socket.create_connection((other, self.port), timeout=WAIT).close()

        # A new start has a new token; the old one no longer opens it.
        self.view.send_signal(2)  # Ctrl-C
        self.assertEqual(self.view.wait(timeout=WAIT), 0)
        second = subprocess.Popen([os.path.join(BIN, "desk"), "--machine", self.machine.dir, "view",
                                   "--port", str(self.port)],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            url = second.stdout.readline().strip()
            self.assertTrue(url.startswith(base), url)
            self.assertNotEqual(url.split("token=")[1], token)
            with self.assertRaises(urllib.error.HTTPError) as e:
                urllib.request.urlopen(f"{base}/?token={token}", timeout=WAIT)
            self.assertEqual(e.exception.code, 403)
        finally:
            second.send_signal(2)
            second.wait(timeout=WAIT)


if __name__ == "__main__":
    BIN = sys.argv.pop(1)
    unittest.main(verbosity=2)
