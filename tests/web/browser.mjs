// Helpers of the browser player's tests: Debian's Chromium, headless, with a
// profile of its own; the fixtures and the native readers' frames; and
// reading the element's canvas back.
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const env = {
  web: process.env.FLIC_WEB,            // where scripts/web built the player
  fixtures: process.env.FLIC_FIXTURES,  // the webfixtures tool
  frames: process.env.FLIC_FRAMES,      // the webframes tool
  chromium: process.env.FLIC_CHROMIUM || "/usr/bin/chromium",
  mksamples: process.env.FLIC_MKSAMPLES,
  celbuild: process.env.FLIC_CELBUILD,
};

export function scratch() {
  const dir = mkdtempSync(path.join(tmpdir(), "flic-web-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export function makeFixtures(dir) {
  execFileSync(env.fixtures, [dir]);
  // The built-in samples, and animations celbuild makes of them, as a
  // user's first session makes them.
  execFileSync(env.mksamples, [dir]);
  execFileSync(env.celbuild, ["SLIDES.LST", "slides", "4"], { cwd: dir, stdio: "ignore" });
  execFileSync(env.celbuild, ["RENDER.LST", "render", "3"], { cwd: dir, stdio: "ignore" });
  // A second GIF of another size, interlaced, written by ImageMagick.
  execFileSync("convert", [path.join(dir, "scene.gif"), "-crop", "203x117+11+7", "+repage",
    "-interlace", "GIF", path.join(dir, "small.gif")]);
}

// The native readers' frames of a file in playing order: {w, h, frames[],
// message} with each frame w * h * 3 RGB bytes; of a damaged file, the
// frames before the damage and the reader's message.
export function nativeFrames(file, count, dir) {
  const out = path.join(dir, path.basename(file) + ".rgb");
  const run = spawnSync(env.frames, [file, String(count), out]);
  const [w, h] = run.stdout.toString().trim().split(/\s+/).map(Number);
  const bytes = readFileSync(out);
  const n = w * h * 3, frames = [];
  for (let at = 0; at + n <= bytes.length; at += n) frames.push(bytes.subarray(at, at + n));
  return { w, h, frames, message: run.status === 0 ? "" : run.stderr.toString().trim() };
}

export const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

export async function launch(profileDir) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: env.chromium,
    headless: true,
    userDataDir: profileDir,
    args,
    protocolTimeout: 120000,
  });
}

// Polls fn in the page until it gives a true value (generous: a loaded
// machine is slow, and the wait ends as soon as it holds).
export async function until(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
}

// Gives the page the file through the page's own file button.
export async function pick(page, file) {
  const input = await page.$("#pick");
  await input.uploadFile(file);
}

// In the page: the canvas as RGB, hashed, with its size.
export async function canvasHash(page) {
  return page.evaluate(async () => {
    // The page's own player, or the one player of a page that embeds it.
    const el = document.querySelector("flic-player");
    const c = el.shadowRoot.querySelector("canvas");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
      rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2];
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", rgb));
    return { w: c.width, h: c.height, hash: [...digest].map((b) => b.toString(16).padStart(2, "0")).join("") };
  });
}

// The first pixel where the canvas and an expected RGB frame differ.
export async function firstDifference(page, expected) {
  return page.evaluate((b64) => {
    const want = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const c = document.querySelector("flic-player").shadowRoot.querySelector("canvas");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let p = 0; p < c.width * c.height; p++)
      for (let k = 0; k < 3; k++)
        if (data[p * 4 + k] !== want[p * 3 + k])
          return `pixel (${p % c.width}, ${Math.floor(p / c.width)}): canvas ` +
            `${[...data.subarray(p * 4, p * 4 + 3)]}, native ${[...want.subarray(p * 3, p * 3 + 3)]}`;
    return "none";
  }, Buffer.from(expected).toString("base64"));
}
