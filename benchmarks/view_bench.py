#!/usr/bin/python3
"""The browser view's speed, in one run: from a check box's change (desk check
on the zoom panel's "Enable Zoom") to the page having drawn it, the bytes sent
for that change against the whole screen as PNG, and the bytes an idle screen
sends. Goals: under 100 ms from change to drawn at 1024 x 768, a one-control
change under 5% of a full frame, no bytes while idle.

    /usr/bin/python3 benchmarks/view_bench.py [BUILD_DIR] [ROUNDS]

Headless chromium as the tests run it; the figures are medians with their
quartiles. "from return" starts the clock when desk check has returned (the
change is made by then), "from start" when it was started (its own start-up
included): the change to drawn lies between them.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
desk = os.path.join(build, "bin", "desk")
machine = tempfile.mkdtemp(prefix="view-bench-")
profile = tempfile.mkdtemp(prefix="view-bench-chromium-")
view = driver = None


def d(*args):
    return subprocess.run([desk, "--machine", machine, *args], check=True, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL).stdout


def stats():
    return driver.execute_script("return window.deskView")


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return f"{statistics.median(values):.1f} (quartiles {q[0]:.1f}, {q[2]:.1f})"


try:
    d("start", "--clock", "manual")
    d("reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1")
    d("reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0")
    pid = json.loads(d("--json", "run", "C:\\Program Files\\KarstCam\\KrMnt.exe"))["pid"]
    d("wait", "idle")
    panel = next(w["hwnd"] for w in json.loads(d("--json", "windows", "--all", "--pid", str(pid), "--class", "#32770"))
                 if w["parent"] is None)
    d("post", panel, "WM_COMMAND", "32771", "0")
    d("wait", "idle")

    view = subprocess.Popen([desk, "--machine", machine, "view"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    url = view.stdout.readline().strip()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 f"--user-data-dir={profile}", "--window-size=1400,1000"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.get(url)
    while stats()["frames"] < 1:
        time.sleep(0.01)

    shot = os.path.join(machine, "screen.png")
    d("screenshot", shot)
    full = os.path.getsize(shot)

    before = stats()["bytes"]
    time.sleep(2)
    idle = stats()["bytes"] - before

    whole = stats()["wholeBytes"]

    def measure(label, change):
        from_return, from_start, sizes, screen_sizes = [], [], [], []
        for i in range(rounds):
            d("clock", "advance", "1000")  # nothing pending, no double click
            settled = stats()
            t0 = time.time() * 1000
            change(i)
            t1 = time.time() * 1000
            while stats()["drawnAt"] <= settled["drawnAt"] or stats()["frame"] == settled["frame"]:
                time.sleep(0.001)
            drawn = stats()["drawnAt"]
            d("wait", "idle")
            time.sleep(0.1)  # let a last tile of the same change arrive before counting
            now = stats()
            sizes.append(now["bytes"] - settled["bytes"])
            screen_sizes.append(now["screenBytes"] - settled["screenBytes"])
            from_return.append(max(0.0, drawn - t1))
            from_start.append(drawn - t0)
        print(f"{label}: change to drawn, ms: from return {quartiles(from_return)}; from start {quartiles(from_start)}")
        share = statistics.median(screen_sizes)
        print(f"{label}: screen bytes per change {quartiles(screen_sizes)}, {100 * share / full:.2f}% of the whole "
              f"screen as PNG, {100 * share / whole:.2f}% of the view's whole frame; with the panel's news "
              f"{quartiles(sizes)}")

    print(f"view at 1024x768, {rounds} changes each, headless chromium, build {build}")
    print(f"whole screen: {full} bytes as desk screenshot's PNG, {whole} bytes as the view's whole frame")
    print(f"idle screen, 2 s: {idle} bytes")
    # "Enable Zoom" checked enables the four arrows as well: three rectangles change.
    measure("check box", lambda i: d("check", panel, "--control", "1013", "on" if i % 2 == 0 else "off"))
    # The trackbar's thumb moved (zoom enabled): one control changes.
    d("check", panel, "--control", "1013", "on")
    measure("trackbar", lambda i: d("trackbar", panel, "--control", "1010", str(10 + 10 * (i % 2))))
finally:
    if driver:
        driver.quit()
    subprocess.run([desk, "--machine", machine, "stop"], capture_output=True)
    if view:
        view.wait(timeout=30)
    shutil.rmtree(machine, ignore_errors=True)
    shutil.rmtree(profile, ignore_errors=True)
