// The browser player in Chromium: every frame of every fixture on the
// element's canvas equals the native readers' frame, the timing of the
// schedule, the file button, drag and drop, the keys, damaged files.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { canvasHash, env, firstDifference, launch, makeFixtures, nativeFrames, pick, scratch, sha256, until } from "./browser.mjs";

let work, browser, page;
const fixture = (name) => path.join(work.dir, "fx", name);

before(async () => {
  assert.ok(env.web && env.fixtures && env.frames, "FLIC_WEB, FLIC_FIXTURES and FLIC_FRAMES are set by ctest");
  work = scratch();
  mkdirSync(path.join(work.dir, "fx"));
  makeFixtures(path.join(work.dir, "fx"));
  browser = await launch(path.join(work.dir, "profile"));
  page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  page.on("pageerror", (e) => { throw e; });
  await page.goto("file://" + path.join(env.web, "index.html"));
  await page.evaluate(() => {
    window.loads = 0;
    document.querySelector("flic-player").addEventListener("load", () => window.loads++);
  });
});

after(async () => {
  if (browser) await browser.close();
  if (work) work.remove();
});

// Opens a file through the page's file button, the player paused.
async function open(name, { paused = true } = {}) {
  const loads = await page.evaluate((p) => {
    const el = document.querySelector("flic-player");
    el.pause();
    if (p) el.setAttribute("paused", ""); else el.removeAttribute("paused");
    return window.loads;
  }, paused);
  await pick(page, fixture(name));
  await until(page, (n) => window.loads > n, loads);
}

const state = () => page.evaluate(() => {
  const el = document.querySelector("flic-player");
  return { frame: el.frame, frames: el.frames, playing: el.playing, message: el.message,
           shown: el.shadowRoot.querySelector(".message").textContent,
           label: el.shadowRoot.querySelector(".frame").textContent };
});

describe("each frame on the canvas is the native reader's", () => {
  // count: the frames compared in playing order, past the ring frame
  // (shown as frame 1) to frame 2 again.
  const cases = [
    { name: "chunks.fli", count: 9, what: "FLI of every chunk kind" },
    { name: "s320.flc", count: 8, what: "FLC 320 x 200" },
    { name: "s640.flc", count: 7, what: "FLC 640 x 480" },
    { name: "odd161.flc", count: 8, what: "FLC of an odd width" },
    { name: "odd333.flc", count: 7, what: "FLC of an odd width, no ring frame" },
    { name: "slides.fli", count: 0, what: "FLI made by celbuild of slides" },
    { name: "render.fli", count: 0, what: "FLI made by celbuild of renderings" },
    { name: "TITLE.GIF", count: 1, what: "GIF of the samples" },
    { name: "scene.gif", count: 1, what: "GIF 320 x 200" },
    { name: "small.gif", count: 1, what: "GIF 203 x 117, interlaced" },
  ];
  for (const c of cases) {
    test(`${c.what} (${c.name})`, async () => {
      await open(c.name);
      // 0: every frame of the file, the ring frame and frame 2 again.
      const count = c.count || readFileSync(fixture(c.name)).readUInt16LE(6) + 2;
      const native = nativeFrames(fixture(c.name), count, work.dir);
      assert.equal(native.frames.length, count);
      for (let k = 0; k < count; k++) {
        const got = await canvasHash(page);
        assert.deepEqual([got.w, got.h], [native.w, native.h], "canvas size");
        if (got.hash !== sha256(native.frames[k]))
          assert.fail(`frame ${k + 1} in playing order differs: ${await firstDifference(page, native.frames[k])}`);
        if (k + 1 < count) await page.evaluate(() => document.querySelector("flic-player").step());
      }
      const s = await state();
      assert.equal(s.message, "");
    });
  }
});

describe("display", () => {
  test("FLI at 4:3, FLC at its own size with square pixels, scaled down to fit", async () => {
    const box = () => page.evaluate(() => {
      const r = document.querySelector("flic-player").shadowRoot.querySelector("canvas").getBoundingClientRect();
      return { w: r.width, h: r.height };
    });
    await open("chunks.fli");
    let b = await box();
    assert.ok(Math.abs(b.w / b.h - 4 / 3) < 0.01, `FLI shown ${b.w} x ${b.h}`);
    await open("odd161.flc");
    b = await box();
    assert.ok(Math.abs(b.w - 161) < 0.5 && Math.abs(b.h - 97) < 0.5, `161 x 97 shown ${b.w} x ${b.h}`);
    await open("big1024.flc");
    b = await box();
    assert.ok(b.w < 1024 && Math.abs(b.w / b.h - 4 / 3) < 0.01, `1024 x 768 shown ${b.w} x ${b.h}`);
  });
});

describe("controls", () => {
  test("the keys: Space plays and pauses, the right arrow steps, Home goes to frame 1", async () => {
    await open("long.fli");
    await page.focus("flic-player");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    let s = await state();
    assert.equal(s.frame, 3);
    assert.equal(s.label, "Frame 3 / 160");
    await page.keyboard.press("Home");
    assert.equal((await state()).frame, 1);
    await page.keyboard.press("Space");
    assert.equal((await state()).playing, true);
    await until(page, () => document.querySelector("flic-player").frame > 3);
    await page.keyboard.press("Space");
    s = await state();
    assert.equal(s.playing, false);
    const stopped = s.frame;
    await new Promise((r) => setTimeout(r, 200));
    assert.equal((await state()).frame, stopped, "paused stays paused");
    // The keys are on the page too, without the element's focus.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("ArrowRight");
    assert.equal((await state()).frame, stopped + 1);
    // A click on Play, then Space: paused again, not toggled twice.
    await page.click("flic-player >>> .play");
    assert.equal((await state()).playing, true);
    await page.keyboard.press("Space");
    assert.equal((await state()).playing, false);
  });

  test("loop off stops at the last frame; loop on goes on past it", async () => {
    await open("s320.flc");
    await page.evaluate(() => {
      const el = document.querySelector("flic-player");
      el.shadowRoot.querySelector(".rate").value = "4";
      el.shadowRoot.querySelector(".rate").dispatchEvent(new Event("change"));
      el.shadowRoot.querySelector(".loop").click();  // off
      el.play();
    });
    await until(page, () => !document.querySelector("flic-player").playing);
    let s = await state();
    assert.equal(s.frame, 6);
    await page.evaluate(() => {
      const el = document.querySelector("flic-player");
      el.shadowRoot.querySelector(".loop").click();  // on
      el.play();
    });
    await until(page, () => document.querySelector("flic-player").timing.length > 8);
    await page.evaluate(() => document.querySelector("flic-player").pause());
    const frames = await page.evaluate(() => document.querySelector("flic-player").timing.map((t) => t.frame));
    assert.deepEqual(frames.slice(0, 8), [2, 3, 4, 5, 6, 1, 2, 3]);
    await page.evaluate(() => document.querySelector("flic-player").setRate(1));
  });
});

describe("timing", () => {
  test("140 frames at speed 1 take 2 s, give or take a frame, with no drift", async () => {
    await open("long.fli");
    const tick = 1000 / 70;
    let result;
    // A loaded machine may miss a refresh now and then: up to three runs.
    for (let attempt = 0; attempt < 3; attempt++) {
      await page.evaluate(() => {
        const el = document.querySelector("flic-player");
        el.first();
        el.play();
      });
      await until(page, () => document.querySelector("flic-player").timing.length >= 141);
      const timing = await page.evaluate(() => {
        const el = document.querySelector("flic-player");
        el.pause();
        return el.timing.slice(0, 141);
      });
      // Every due time from the schedule's start: exact multiples of a tick.
      for (let k = 0; k <= 140; k++)
        assert.ok(Math.abs(timing[k].target - timing[0].target - k * tick) < 1e-6, `frame ${k} due time`);
      assert.ok(timing.every((t) => t.shown >= t.target), "no frame before its time");
      const elapsed = timing[140].shown - timing[0].shown;
      result = elapsed;
      // Within a frame, each shown at the display's next refresh after its time.
      if (Math.abs(elapsed - 140 * tick) <= tick + 1000 / 60) break;
    }
    assert.ok(Math.abs(result - 2000) <= tick + 1000 / 60, `140 frames took ${result.toFixed(1)} ms`);
  });
});

describe("files dropped on the page and on the element", () => {
  async function drop(name, on) {
    const loads = await page.evaluate(() => window.loads);
    // A File made from the fixture's bytes, dropped as a person drops one.
    await page.evaluate(async (b64, fileName, target) => {
      const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], fileName));
      const el = target === "player" ? document.querySelector("flic-player") : document.body;
      el.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
      el.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, readFileSync(fixture(name)).toString("base64"), name, on);
    await until(page, (n) => window.loads > n, loads);
  }
  for (const on of ["page", "player"]) {
    test(`dropped on the ${on}`, async () => {
      await page.evaluate(() => document.querySelector("flic-player").setAttribute("paused", ""));
      await drop("odd161.flc", on);
      const native = nativeFrames(fixture("odd161.flc"), 1, work.dir);
      assert.equal((await canvasHash(page)).hash, sha256(native.frames[0]));
      const s = await state();
      assert.equal(s.frames, 6);
    });
  }
});

describe("damaged files", () => {
  const cases = [
    { name: "truncated.fli", message: "File truncated!", plays: true },
    { name: "truncated.flc", message: "File truncated!", plays: true },
    { name: "hello.fli", message: "Isn't a FLI, FLC or GIF file, sorry", plays: false },
  ];
  for (const c of cases) {
    test(`${c.name}: "${c.message}", the frames before it shown, the tab responsive`, async () => {
      await open(c.name, { paused: false });
      if (c.plays) {
        await page.evaluate(() => document.querySelector("flic-player").setRate(4));
        await page.evaluate(() => document.querySelector("flic-player").play());
      }
      await until(page, () => document.querySelector("flic-player").message !== "");
      const s = await state();
      assert.equal(s.message, c.message);
      assert.equal(s.shown, c.message, "the message is on the element");
      assert.equal(s.playing, false);
      if (c.plays) {
        // The native reader stops at the same frame, with the same message.
        const native = nativeFrames(fixture(c.name), 50, work.dir);
        assert.match(native.message, /File truncated!/);
        assert.ok(native.frames.length > 1);
        assert.equal(s.frame, native.frames.length);
        assert.equal((await canvasHash(page)).hash, sha256(native.frames.at(-1)), "the last whole frame stays");
      }
      // The tab still answers, and plays the next file.
      assert.equal(await page.evaluate(() => 6 * 7), 42);
      await page.evaluate(() => document.querySelector("flic-player").setRate(1));
    });
  }
});

describe("files damaged at random places", () => {
  // Bytes overwritten at seeded places; each frame stepped through must
  // come back (a message or a frame), never a trap out of the decoder.
  const damaged = (name, seed) => {
    const bytes = Buffer.from(readFileSync(fixture(name)));
    let x = seed * 2654435761 >>> 0;
    const next = () => (x = (x * 1103515245 + 12345) >>> 0);
    for (let i = 0; i < 40; i++) bytes[128 + (next() % (bytes.length - 128))] = next() & 0xff;
    return bytes;
  };
  for (const name of ["chunks.fli", "s320.flc", "odd161.flc", "render.fli", "scene.gif"]) {
    test(name, async () => {
      for (let seed = 1; seed <= 6; seed++) {
        const r = await page.evaluate(async (b64) => {
          const el = document.querySelector("flic-player");
          el.setAttribute("paused", "");
          try {
            await el.load(Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0)));
            for (let i = 0; i < 30 && !el.message; i++) el.step();
            el.first();
            return { ok: true, frame: el.frame };
          } catch (e) {
            return { ok: false, error: String(e) };
          }
        }, damaged(name, seed).toString("base64"));
        assert.ok(r.ok, `seed ${seed}: ${r.error}`);
      }
      assert.equal(await page.evaluate(() => 6 * 7), 42);
    });
  }
});

describe("large files", () => {
  test("a 100 MB file plays without being copied into the decoder's memory", async () => {
    // 1600 frames of whole pictures: frame k all colour k % 256.
    const frames = 1600, record = 16 + 6 + 64000;
    const bytes = Buffer.alloc(128 + (frames + 1) * record);
    bytes.writeUInt32LE(bytes.length, 0);
    bytes.writeUInt16LE(0xaf11, 4);
    bytes.writeUInt16LE(frames, 6);
    bytes.writeUInt16LE(320, 8);
    bytes.writeUInt16LE(200, 10);
    bytes.writeUInt16LE(8, 12);
    bytes.writeUInt16LE(1, 16);
    for (let k = 0; k <= frames; k++) {
      const at = 128 + k * record;
      bytes.writeUInt32LE(record, at);
      bytes.writeUInt16LE(0xf1fa, at + 4);
      bytes.writeUInt16LE(1, at + 6);
      bytes.writeUInt32LE(6 + 64000, at + 16);
      bytes.writeUInt16LE(16, at + 20);
      bytes.fill((k % frames) & 0xff, at + 22, at + record);
    }
    assert.ok(bytes.length > 100e6);
    const file = path.join(work.dir, "large.fli");
    writeFileSync(file, bytes);
    const loads = await page.evaluate(() => {
      document.querySelector("flic-player").setAttribute("paused", "");
      return window.loads;
    });
    await pick(page, file);
    await until(page, (n) => window.loads > n, loads);
    const seen = await page.evaluate(() => {
      const el = document.querySelector("flic-player");
      for (let i = 0; i < 999; i++) el.step();
      const c = el.shadowRoot.querySelector("canvas").getContext("2d").getImageData(0, 0, 1, 1).data;
      return { frame: el.frame, frames: el.frames, memory: el.decoder.x.memory.buffer.byteLength,
               pixel: [...c.subarray(0, 3)], message: el.message };
    });
    assert.equal(seen.message, "");
    assert.equal(seen.frames, 1600);
    assert.equal(seen.frame, 1000);
    assert.deepEqual(seen.pixel, [0, 0, 0], "no colours given: register 999 % 256 is black");
    assert.ok(seen.memory < 16 << 20, `the decoder's memory is ${seen.memory} bytes`);
  });
});

describe("a page that embeds the element with one line", () => {
  test("plays an FLI from its src over HTTP", async () => {
    const files = { "/flic-player.js": path.join(env.web, "flic-player.js"), "/walk.fli": fixture("chunks.fli") };
    const server = http.createServer((req, res) => {
      if (req.url === "/") {
        res.setHeader("content-type", "text/html");
        res.end('<!DOCTYPE html><script src="flic-player.js"></script><flic-player src="walk.fli" paused></flic-player>');
      } else if (files[req.url]) {
        res.end(readFileSync(files[req.url]));
      } else {
        res.statusCode = 404;
        res.end();
      }
    });
    await new Promise((r) => server.listen(0, "127.0.0.1", r));
    const other = await browser.newPage();
    try {
      await other.goto(`http://127.0.0.1:${server.address().port}/`);
      await until(other, () => document.querySelector("flic-player")?.frame === 1);
      const native = nativeFrames(fixture("chunks.fli"), 2, work.dir);
      const hash = await canvasHash(other);
      assert.equal(hash.hash, sha256(native.frames[0]));
      await other.evaluate(() => document.querySelector("flic-player").step());
      assert.equal((await canvasHash(other)).hash, sha256(native.frames[1]));
    } finally {
      await other.close();
      server.close();
    }
  });
});

describe("the benchmark page", () => {
  // The benchmark times frame records decoded from memory beside the
  // native decoder's: they must be the frames the player reads.
  for (const name of ["chunks.fli", "s640.flc"]) {
    test(`decodes from records in memory the frames the player reads (${name})`, async () => {
      const bench = await browser.newPage();
      try {
        await bench.goto("file://" + path.join(env.web, "bench.html"));
        const r = await bench.evaluate(async (b64) => {
          const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
          const Decoder = customElements.get("flic-player").Decoder;
          const read = await Decoder.create(), held = await Decoder.create();
          if (!read.open(bytes) || !held.open(bytes)) return { error: read.message() };
          const h = window.holdRecords(held, bytes);
          if (h.error) return h;
          const w = read.x.flic_width(), ht = read.x.flic_height();
          const same = () => {
            const a = read.rgba(w, ht), b = held.rgba(w, ht);
            return a.length === b.length && a.every((v, i) => v === b[i]);
          };
          for (let k = 1; k < h.placed.length; k++) {
            if (!read.x.flic_next()) return { error: `frame ${k + 1}: ${read.message()}` };
            held.x.flic_decode(...h.placed[k]);
            if (!same()) return { error: `record ${k + 1} of ${h.placed.length} decodes differently` };
          }
          return { records: h.placed.length };
        }, readFileSync(fixture(name)).toString("base64"));
        assert.equal(r.error, undefined);
        assert.equal(r.records, readFileSync(fixture(name)).readUInt16LE(6) + 1);
      } finally {
        await bench.close();
      }
    });
  }
});

describe("size", () => {
  test("the page, its script and the WebAssembly in it take at most 250 KB", () => {
    const bytes = ["index.html", "flic-player.js"].map((f) => statSync(path.join(env.web, f)).size);
    const total = bytes.reduce((a, b) => a + b, 0);
    assert.ok(total <= 250 * 1024, `${total} bytes`);
  });
});
