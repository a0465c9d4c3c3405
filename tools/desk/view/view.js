// The page of desk view: draws the frames the server sends, sends the
// mouse and the keys back, and shows the side panel.
"use strict";

(() => {
  const token = new URLSearchParams(location.search).get("token") || "";
  const canvas = document.getElementById("screen");
  const g = canvas.getContext("2d", { alpha: false });
  const status = document.getElementById("status");

  // What tests and the benchmark read: the last frame drawn and the bytes taken.
  const stats = (window.deskView = {
    frame: 0, drawnAt: 0, frames: 0, bytes: 0, screenBytes: 0, messages: 0, wholeBytes: 0, connected: false,
  });

  const ws = new WebSocket(`ws://${location.host}/ws?token=${encodeURIComponent(token)}`);
  ws.binaryType = "arraybuffer";

  const send = (command) => {
    if (ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(command));
  };

  // ---- frames ----------------------------------------------------------------
  // Tiles are decoded in parallel but drawn frame after frame, in order.
  let drawn = Promise.resolve();

  function takeFrame(buffer) {
    const v = new DataView(buffer);
    const whole = v.getUint8(1) === 1;
    if (whole) stats.wholeBytes = buffer.byteLength;
    const count = v.getUint16(2, true);
    const frame = v.getUint32(4, true);
    const width = v.getUint16(8, true);
    const height = v.getUint16(10, true);
    let at = 12;
    const tiles = [];
    for (let i = 0; i < count; ++i) {
      const x = v.getUint16(at, true);
      const y = v.getUint16(at + 2, true);
      const bytes = v.getUint32(at + 4, true);
      at += 8;
      const png = new Blob([new Uint8Array(buffer, at, bytes)], { type: "image/png" });
      at += bytes;
      tiles.push(createImageBitmap(png).then((image) => ({ x, y, image })));
    }
    const decoded = Promise.all(tiles);
    drawn = drawn.then(() =>
      decoded.then((images) => {
        if (whole && (canvas.width !== width || canvas.height !== height)) {
          canvas.width = width;
          canvas.height = height;
        }
        for (const t of images) {
          g.drawImage(t.image, t.x, t.y);
          t.image.close();
        }
        stats.frame = frame;
        stats.frames += 1;
        stats.drawnAt = Date.now();
      }, (error) => console.error("desk view: a frame could not be drawn", error))
    );
  }

  // ---- the panel ---------------------------------------------------------------
  const clockText = document.getElementById("clock-text");
  const clockButtons = document.getElementById("clock-buttons");
  const cameras = document.getElementById("cameras");
  const trace = document.getElementById("trace");
  const sounds = document.getElementById("sounds");
  const commandForm = document.getElementById("command-form");
  const commandTo = document.getElementById("command-to");
  const commandId = document.getElementById("command-id");
  const said = document.getElementById("said");
  let shownPrograms = "";
  let traceLines = [];
  let shownCameras = "";
  let realClock = null; // { at: machine ms, since: performance.now() } while the clock is real

  const seconds = (ms) => (ms / 1000).toFixed(3) + " s";

  function showClock() {
    if (!realClock) return;
    clockText.textContent = "real, " + seconds(realClock.at + performance.now() - realClock.since);
  }
  setInterval(showClock, 100);

  function takePanel(p) {
    if (p.clock.manual) {
      realClock = null;
      clockText.textContent = "manual, " + seconds(p.clock.now_ms);
    } else {
      realClock = { at: p.clock.now_ms, since: performance.now() };
      showClock();
    }
    clockButtons.hidden = !p.clock.manual;

    // Redrawn only when they change, so that a button is not replaced under the pointer.
    const cameraState = JSON.stringify(p.cameras);
    if (cameraState !== shownCameras) {
      shownCameras = cameraState;
      cameras.replaceChildren();
      if (p.cameras.length === 0) cameras.append(item("no camera"));
      for (const c of p.cameras) {
        const li = item(`${c.name}: ${c.present ? "plugged in" : "unplugged"} `);
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = c.present ? "Unplug" : "Plug in";
        b.dataset.camera = c.name;
        b.addEventListener("click", () => send({ t: "plug", name: c.name, present: !c.present }));
        li.append(b);
        cameras.append(li);
      }
    }

    const programState = JSON.stringify(p.programs);
    if (programState !== shownPrograms) {
      shownPrograms = programState;
      const chosen = commandTo.value;
      commandTo.replaceChildren();
      if (p.programs.length === 0) commandTo.append(new Option("no program", ""));
      for (const prog of p.programs) commandTo.append(new Option(`${prog.name} (${prog.pid})`, String(prog.pid)));
      if (p.programs.some((prog) => String(prog.pid) === chosen)) commandTo.value = chosen;
    }

    // The whole list when the page joins, then only the new lines.
    if (p.trace) traceLines = p.trace;
    if (p.trace_add) traceLines = traceLines.concat(p.trace_add).slice(-p.trace_kept);
    trace.textContent = traceLines.map((l) => `${l.pid}: ${l.text}`).join("\n");
    trace.scrollTop = trace.scrollHeight;

    sounds.replaceChildren();
    if (p.sounds.length === 0) sounds.append(item("none"));
    for (const s of p.sounds) sounds.append(item(`${seconds(s.time_ms)} ${s.name} (${s.how})`));
  }

  function item(text) {
    const li = document.createElement("li");
    li.textContent = text;
    return li;
  }

  commandForm.addEventListener("submit", (e) => {
    e.preventDefault();
    if (!commandTo.value) {
      said.textContent = "no program to post to";
      return;
    }
    send({ t: "command", pid: Number(commandTo.value), id: Number(commandId.value) });
  });

  for (const b of clockButtons.querySelectorAll("button"))
    b.addEventListener("click", () => send({ t: "clock", ms: Number(b.dataset.advance) }));

  // ---- the connection ------------------------------------------------------------
  ws.addEventListener("open", () => {
    stats.connected = true;
    status.textContent = "connected";
  });
  ws.addEventListener("close", () => {
    stats.connected = false;
    status.textContent = "the view has ended (the machine stopped or desk view was ended)";
    status.className = "ended";
  });
  ws.addEventListener("message", (e) => {
    stats.messages += 1;
    if (typeof e.data === "string") {
      stats.bytes += e.data.length;
      const m = JSON.parse(e.data);
      if (m.t === "panel") takePanel(m);
      else if (m.t === "said") said.textContent = m.text;
    } else {
      stats.bytes += e.data.byteLength;
      stats.screenBytes += e.data.byteLength;
      takeFrame(e.data);
    }
  });

  // ---- the mouse ---------------------------------------------------------------
  // mouse_event's flags: the button's down flag, its up flag is twice that.
  const downFlag = { 0: 0x02, 1: 0x20, 2: 0x08 };

  function point(e) {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor(((e.clientX - r.left) * canvas.width) / r.width),
      y: Math.floor(((e.clientY - r.top) * canvas.height) / r.height),
    };
  }

  canvas.addEventListener("pointermove", (e) => send({ t: "mouse", ...point(e), flags: 0 }));
  canvas.addEventListener("pointerdown", (e) => {
    if (!(e.button in downFlag)) return;
    canvas.focus();
    canvas.setPointerCapture(e.pointerId); // a drag goes on outside the page's screen
    send({ t: "mouse", ...point(e), flags: downFlag[e.button] });
    e.preventDefault();
  });
  canvas.addEventListener("pointerup", (e) => {
    if (!(e.button in downFlag)) return;
    send({ t: "mouse", ...point(e), flags: downFlag[e.button] * 2 });
    e.preventDefault();
  });
  // The machine's right button is the machine's, not the browser's menu.
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---- the keyboard ---------------------------------------------------------------
  // The browser's physical key (KeyboardEvent.code) to the virtual-key code of
  // the machine's US keyboard; extended keys that share a code with another key
  // say so.
  const named = {
    Backspace: 0x08, Tab: 0x09, Enter: 0x0d, ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11,
    ControlRight: [0x11, true], AltLeft: 0x12, AltRight: [0x12, true], Pause: 0x13, CapsLock: 0x14,
    Escape: 0x1b, Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25,
    ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PrintScreen: 0x2c, Insert: 0x2d, Delete: 0x2e,
    MetaLeft: 0x5b, MetaRight: 0x5c, ContextMenu: 0x5d, NumpadMultiply: 0x6a, NumpadAdd: 0x6b,
    NumpadSubtract: 0x6d, NumpadDecimal: 0x6e, NumpadDivide: [0x6f, true], NumpadEnter: [0x0d, true],
    NumLock: 0x90, ScrollLock: 0x91, Semicolon: 0xba, Equal: 0xbb, Comma: 0xbc, Minus: 0xbd, Period: 0xbe,
    Slash: 0xbf, Backquote: 0xc0, BracketLeft: 0xdb, Backslash: 0xdc, BracketRight: 0xdd, Quote: 0xde,
    IntlBackslash: 0xe2,
  };

  function keyOf(code) {
    let m;
    if ((m = /^Key([A-Z])$/.exec(code))) return [m[1].charCodeAt(0), false];
    if ((m = /^Digit([0-9])$/.exec(code))) return [0x30 + Number(m[1]), false];
    if ((m = /^Numpad([0-9])$/.exec(code))) return [0x60 + Number(m[1]), false];
    if ((m = /^F([0-9]{1,2})$/.exec(code)) && m[1] >= 1 && m[1] <= 24) return [0x6f + Number(m[1]), false];
    const k = named[code];
    if (k === undefined) return null;
    return Array.isArray(k) ? k : [k, false];
  }

  const held = new Map(); // code -> key, to release what is down when the page loses the keyboard

  function key(e, up) {
    const k = keyOf(e.code);
    e.preventDefault(); // Tab, F10, Backspace and the rest are the machine's
    if (!k) return;
    if (up) held.delete(e.code);
    else held.set(e.code, k);
    send({ t: "key", vk: k[0], extended: k[1], up });
  }
  canvas.addEventListener("keydown", (e) => key(e, false));
  canvas.addEventListener("keyup", (e) => key(e, true));
  canvas.addEventListener("blur", () => {
    for (const k of held.values()) send({ t: "key", vk: k[0], extended: k[1], up: true });
    held.clear();
  });
})();
