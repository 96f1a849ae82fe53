// <flic-player>: plays FLI and FLC animations and shows GIF pictures, decoded
// by the C++ readers compiled to WebAssembly (embedded below, so that a page
// opened from the disk needs no fetch). One script tag makes the element:
//
//   <script src="flic-player.js"></script>
//   <flic-player src="walk.fli"></flic-player>
//
// Attributes: src (a URL to fetch), loop="off" (stop at the last frame),
// paused (do not start playing), rate (1 = the file's own speed).
// Methods: load(File | Blob | ArrayBuffer | Uint8Array | URL string), play(),
// pause(), toggle(), step(), first(). Keys while it has the focus: Space
// plays and pauses, the right arrow steps, Home goes back to frame 1.
(() => {
  "use strict";
  if (customElements.get("flic-player")) return;

  const WASM_BASE64 = "@FLIC_WASM_BASE64@";
  const KIND_NONE = 0, KIND_FLI = 1, KIND_FLC = 2, KIND_GIF = 3;
  const FLI_TICK_MS = 1000 / 70;
  // A schedule this far behind (a tab in the background, a stalled page)
  // starts again from the frame shown, in place of racing to catch up.
  const RESYNC_MS = 500;
  // Frames decoded in one display refresh at most, so that a very fast
  // speed cannot hold the page.
  const FRAMES_PER_TICK = 64;

  let compiled = null;
  function wasmModule() {
    if (!compiled) {
      // The copy in the source tree has no WebAssembly in it yet.
      if (WASM_BASE64.startsWith("@"))
        return Promise.reject(new Error("this copy of the player is not built: run scripts/web, then use build/web"));
      const text = atob(WASM_BASE64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      compiled = WebAssembly.compile(bytes);
    }
    return compiled;
  }

  // One instance of the readers: each element has its own.
  class Decoder {
    static async create() {
      const d = new Decoder();
      const u32 = () => new Uint32Array(d.x.memory.buffer);
      // A view of the memory, made again only when the memory has grown.
      let heap = null;
      const imports = {
        env: {
          web_read: (pos, dest, n) => {
            if (!heap || heap.buffer !== d.x.memory.buffer) heap = new Uint8Array(d.x.memory.buffer);
            const bytes = d.bytes;
            if (n <= 64) {
              for (let i = 0; i < n; i++) heap[dest + i] = bytes[pos + i];
            } else {
              heap.set(bytes.subarray(pos, pos + n), dest);
            }
          },
          emscripten_notify_memory_growth: () => {},
        },
        wasi_snapshot_preview1: {
          // The readers' diagnostics (an unknown chunk type and the like)
          // go to the console.
          fd_write: (fd, iov, count, written) => {
            let total = 0, text = "";
            const mem = new Uint8Array(d.x.memory.buffer);
            for (let i = 0; i < count; i++) {
              const p = u32()[(iov >> 2) + 2 * i], n = u32()[(iov >> 2) + 2 * i + 1];
              for (let k = 0; k < n; k++) text += String.fromCharCode(mem[p + k]);
              total += n;
            }
            if (text.trim()) console.debug("flic-player:", text.trim());
            u32()[written >> 2] = total;
            return 0;
          },
          fd_close: () => 0,
          fd_seek: () => 0,
        },
      };
      d.x = (await WebAssembly.instantiate(await wasmModule(), imports)).exports;
      d.x._initialize();
      return d;
    }
    open(bytes) {
      this.bytes = bytes;
      return this.x.flic_open(bytes.length);
    }
    message() {
      const p = this.x.flic_message();
      const mem = new Uint8Array(this.x.memory.buffer);
      let s = "";
      for (let i = p; mem[i]; i++) s += String.fromCharCode(mem[i]);
      return s;
    }
    rgba(w, h) {
      const p = this.x.flic_rgba();
      return p ? new Uint8ClampedArray(this.x.memory.buffer, p, w * h * 4) : null;
    }
  }

  const STYLE = `
    :host { display: inline-block; max-width: 100%; font: 14px system-ui, sans-serif;
            color: #ddd; background: #222; padding: 8px; box-sizing: border-box;
            border-radius: 6px; outline: none; }
    :host(:focus-visible) { box-shadow: 0 0 0 2px #6af; }
    :host(.over) { box-shadow: 0 0 0 3px #fc4; }
    .screen { display: flex; justify-content: center; align-items: center; background: #000; }
    canvas { display: block; max-width: 100%; image-rendering: pixelated; background: #000; }
    .bar { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; margin-top: 6px; }
    button, select { font: inherit; background: #444; color: #eee; border: 1px solid #666;
                     border-radius: 4px; padding: 2px 8px; }
    button:disabled { opacity: 0.5; }
    .frame { font-variant-numeric: tabular-nums; min-width: 9em; }
    .play { min-width: 5em; }
    .message { color: #fc6; margin-top: 6px; white-space: pre-line; }
    .message:empty { display: none; }
    .keys { color: #999; font-size: 12px; margin-top: 4px; }
    kbd { border: 1px solid #777; border-radius: 3px; padding: 0 4px; background: #333; }`;

  const TEMPLATE = `
    <style>${STYLE}</style>
    <div class="screen"><canvas width="320" height="200"></canvas></div>
    <div class="bar">
      <button class="first" title="Frame 1 (Home)">&#x25C0;&#x25C0; 1</button>
      <button class="play" title="Play / pause (Space)">Play</button>
      <button class="step" title="Next frame (Right arrow)">Step &#x25B6;</button>
      <label>Speed <select class="rate">
        <option value="0.25">&#xBC;&#xD7;</option><option value="0.5">&#xBD;&#xD7;</option>
        <option value="1" selected>1&#xD7;</option><option value="2">2&#xD7;</option>
        <option value="4">4&#xD7;</option></select></label>
      <label><input type="checkbox" class="loop" checked> Loop</label>
      <span class="frame"></span>
    </div>
    <div class="message" role="status"></div>
    <div class="keys"><kbd>Space</kbd> play / pause &#xB7; <kbd>&#x2192;</kbd> step &#xB7;
      <kbd>Home</kbd> frame 1</div>`;

  class FlicPlayer extends HTMLElement {
    static get observedAttributes() { return ["src", "loop", "rate"]; }

    constructor() {
      super();
      const root = this.attachShadow({ mode: "open" });
      root.innerHTML = TEMPLATE;
      this.canvas = root.querySelector("canvas");
      this.context = this.canvas.getContext("2d");
      this.ui = {
        first: root.querySelector(".first"), play: root.querySelector(".play"),
        step: root.querySelector(".step"), rate: root.querySelector(".rate"),
        loop: root.querySelector(".loop"), frame: root.querySelector(".frame"),
        message: root.querySelector(".message"),
      };
      this.decoder = null;
      this.kind = KIND_NONE;
      this.frames = 0;
      this.frame = 0;
      this.playing = false;
      this.rate = 1;
      this.loop = true;
      this.timing = [];     // {frame, target, shown} of the frames played, for tests
      this.loads = 0;       // counts loads, so that a late one loses to a newer one
      this.raf = 0;
      // After a click the keys are the element's again.
      this.ui.first.onclick = () => { this.first(); this.focus(); };
      this.ui.play.onclick = () => { this.toggle(); this.focus(); };
      this.ui.step.onclick = () => { this.step(); this.focus(); };
      this.ui.rate.onchange = () => { this.setRate(Number(this.ui.rate.value)); this.focus(); };
      this.ui.loop.onchange = () => { this.loop = this.ui.loop.checked; this.focus(); };
      this.addEventListener("keydown", (e) => this.onKey(e));
      this.addEventListener("dragover", (e) => { e.preventDefault(); this.classList.add("over"); });
      this.addEventListener("dragleave", () => this.classList.remove("over"));
      this.addEventListener("drop", (e) => {
        e.preventDefault();
        e.stopPropagation();
        this.classList.remove("over");
        const file = e.dataTransfer && e.dataTransfer.files[0];
        if (file) this.load(file);
      });
      this.updateBar();
    }

    connectedCallback() {
      if (!this.hasAttribute("tabindex")) this.tabIndex = 0;
    }

    attributeChangedCallback(name, before, value) {
      if (name === "src" && value) this.load(value);
      if (name === "loop") {
        this.loop = value === null || !/^(off|false|no|0)$/i.test(value);
        this.ui.loop.checked = this.loop;
      }
      if (name === "rate") this.setRate(Number(value) || 1);
    }

    // ---- Loading ----

    async load(what) {
      const load = ++this.loads;
      this.pause();
      let bytes, name = "";
      try {
        if (typeof what === "string") {
          name = what;
          const response = await fetch(what);
          if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
          bytes = new Uint8Array(await response.arrayBuffer());
        } else if (what instanceof Blob) {
          name = what.name || "";
          bytes = new Uint8Array(await what.arrayBuffer());
        } else if (what instanceof ArrayBuffer) {
          bytes = new Uint8Array(what);
        } else {
          bytes = what;
        }
        if (!this.decoder) this.decoder = await Decoder.create();
      } catch (e) {
        if (load === this.loads) this.fail(`Can't read ${name || "the file"}: ${e.message}`);
        return;
      }
      if (load !== this.loads) return;
      this.name = name;
      this.kind = this.decoder.open(bytes);
      const x = this.decoder.x;
      // A header of 0 frames: frame 1 alone, nothing to play through.
      this.still = x.flic_frames() === 0;
      this.frames = this.kind === KIND_NONE ? 0 : Math.max(1, x.flic_frames());
      this.frame = this.kind === KIND_NONE ? 0 : 1;
      this.speed = x.flic_speed();
      this.timing = [];
      this.showMessage(this.decoder.message());
      if (this.kind === KIND_NONE) {
        this.context.clearRect(0, 0, this.canvas.width, this.canvas.height);
      } else {
        this.setupCanvas(x.flic_width(), x.flic_height());
        this.draw();
      }
      this.updateBar();
      this.dispatchEvent(new CustomEvent("load", { detail: { kind: this.kind, message: this.message } }));
      if (this.canPlay() && !this.message && !this.hasAttribute("paused")) this.play();
    }

    setupCanvas(w, h) {
      this.canvas.width = w;
      this.canvas.height = h;
      this.image = null;
      const style = this.canvas.style;
      if (this.kind === KIND_FLI) {
        // 320 x 200 on a 4:3 screen, as the desktop window shows it.
        style.width = "640px";
        style.aspectRatio = "4 / 3";
      } else {
        // Square pixels at the picture's own size, smaller where the
        // element is narrower.
        style.width = `${w}px`;
        style.aspectRatio = `${w} / ${h}`;
      }
      style.height = "auto";
    }

    fail(text) {
      this.kind = KIND_NONE;
      this.frames = this.frame = 0;
      this.showMessage(text);
      this.updateBar();
    }

    showMessage(text) {
      this.message = text;
      this.ui.message.textContent = text;
    }

    // ---- Frames ----

    draw() {
      const w = this.canvas.width, h = this.canvas.height;
      const rgba = this.decoder.rgba(w, h);
      if (!rgba) return;
      // The memory may have grown since (a view of the old one is empty).
      this.context.putImageData(new ImageData(rgba, w, h), 0, 0);
    }

    // Decodes the frame after the one shown; false when the file stops it.
    advance() {
      const f = this.decoder.x.flic_next();
      if (!f) {
        this.showMessage(this.decoder.message() || "File truncated!");
        this.pause();
        return false;
      }
      this.frame = f;
      return true;
    }

    canPlay() { return (this.kind === KIND_FLI || this.kind === KIND_FLC) && !this.still; }

    frameMs() {
      const ms = this.kind === KIND_FLI ? this.speed * FLI_TICK_MS : this.speed;
      return ms / this.rate;
    }

    // ---- Controls ----

    play() {
      if (!this.canPlay() || this.playing || this.message) return;
      if (this.frame >= this.frames && !this.loop) this.restart();
      this.playing = true;
      this.startSchedule(performance.now());
      this.raf = requestAnimationFrame(() => this.tick());
      this.updateBar();
    }

    pause() {
      this.playing = false;
      if (this.raf) cancelAnimationFrame(this.raf);
      this.raf = 0;
      this.updateBar();
    }

    toggle() { if (this.playing) this.pause(); else this.play(); }

    step() {
      if (!this.canPlay() || this.message) return;
      this.pause();
      if (this.advance()) this.draw();
      this.updateBar();
    }

    restart() {
      if (!this.decoder.x.flic_first()) {
        this.showMessage(this.decoder.message());
        return false;
      }
      this.frame = 1;
      return true;
    }

    first() {
      if (this.kind === KIND_NONE) return;
      // Frame 1 again also after a damaged frame: the message goes with it.
      this.showMessage("");
      if (!this.restart()) this.pause();
      this.draw();
      if (this.playing) this.startSchedule(performance.now());
      this.updateBar();
    }

    setRate(rate) {
      if (!(rate > 0)) return;
      this.rate = rate;
      this.ui.rate.value = String(rate);
      // The frame shown keeps its place; the next come at the new pace.
      if (this.playing) this.startSchedule(performance.now());
    }

    onKey(e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      // A control of the bar reached with Tab takes its own keys (Space
      // presses a button, the arrows move through the speeds).
      const from = e.composedPath()[0];
      if (from instanceof HTMLSelectElement || (from instanceof HTMLInputElement && e.key === " ") ||
          (from instanceof HTMLButtonElement && (e.key === " " || e.key === "Enter"))) return;
      if (e.key === " " || e.code === "Space") this.toggle();
      else if (e.key === "ArrowRight") this.step();
      else if (e.key === "Home") this.first();
      else return;
      e.preventDefault();
    }

    updateBar() {
      const ok = this.canPlay() && !this.message;
      this.ui.play.disabled = this.ui.step.disabled = !ok;
      this.ui.first.disabled = this.kind === KIND_NONE;
      this.ui.play.textContent = this.playing ? "Pause" : "Play";
      this.ui.frame.textContent = this.kind === KIND_NONE ? ""
        : this.kind === KIND_GIF ? `Picture ${this.canvas.width} \u00D7 ${this.canvas.height}`
        : `Frame ${this.frame} / ${this.frames}`;
    }

    // ---- Timing ----
    //
    // Frame k after the start of a schedule is due at start + k * length:
    // every due time is worked out from the start, never by adding lengths
    // up, so no error gathers however long it plays.

    startSchedule(now) {
      this.start = now;
      this.done = 0;
    }

    tick() {
      this.raf = 0;
      if (!this.playing) return;
      const now = performance.now();
      const length = this.frameMs();
      if (now - (this.start + this.done * length) > RESYNC_MS + length) this.startSchedule(now - length);
      let shown = false;
      for (let n = 0; n < FRAMES_PER_TICK; n++) {
        const due = this.start + (this.done + 1) * length;
        if (length > 0 && due > now) break;
        if (!this.advance()) break;
        this.done++;
        shown = true;
        if (this.timing.length < 100000) this.timing.push({ frame: this.frame, target: due, shown: now });
        if (this.frame >= this.frames && !this.loop) {
          this.pause();
          break;
        }
        if (length <= 0) break;  // speed 0: one frame a refresh
      }
      if (shown) {
        this.draw();
        this.updateBar();
      }
      if (this.playing) this.raf = requestAnimationFrame(() => this.tick());
    }
  }

  // The readers without the element, for the benchmark page.
  FlicPlayer.Decoder = Decoder;
  customElements.define("flic-player", FlicPlayer);
})();
