// Decoding speed in Chromium beside the native decoder's, frame for frame:
//
//   node bench/web/run.mjs BUILD FILE.FLI|FILE.FLC ...
//
// For each file: the native figure from bench_decode's file_fli or
// bench_flc's file_flc (one frame decoded from its record in memory, going
// round the animation), and the same in headless Chromium from
// BUILD/web/bench.html (the compiled readers, called from JavaScript a
// record at a time, the records copied into their memory first, also going
// round). Both in microseconds a frame, with their ratio; then what the
// player does for each frame in Chromium, the record read through the
// file layer out of the page's bytes and decoded. Then each file played
// for 3 s in the element: how late after its due time each frame reached
// the canvas (a frame is drawn at the display refresh after its time).
// The player is built first into BUILD/web (scripts/web).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launch } from "../../tests/web/browser.mjs";

const [build, ...files] = process.argv.slice(2);
if (!build || files.length === 0) {
  console.error("usage: node bench/web/run.mjs BUILD FILE.FLI|FILE.FLC ...");
  process.exit(2);
}

function native(file) {
  const flc = readFileSync(file).readUInt16LE(4) === 0xaf12;
  const program = path.join(build, "bench", flc ? "flc/bench_flc" : "decode/bench_decode");
  const name = flc ? "file_flc" : "file_fli";
  const text = execFileSync(program, [file, `--benchmark_filter=^${name}/`,
    "--benchmark_format=json", "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
    { stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 24 }).toString();
  // The report follows what the benchmark says of the file.
  const json = JSON.parse(text.slice(text.search(/^\{/m)));
  const median = json.benchmarks.find((b) => b.aggregate_name === "median") || json.benchmarks[0];
  const scale = { ns: 1e-3, us: 1, ms: 1e3 }[median.time_unit];
  return median.real_time * scale;
}

execFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "../../scripts/web"),
  [path.join(build, "web")], { stdio: "ignore" });
const profile = mkdtempSync(path.join(tmpdir(), "flic-bench-"));
const browser = await launch(profile);
try {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(build, "web", "bench.html"));
  console.log("file                          size        native us   chromium us   ratio   read+decode us");
  for (const file of files) {
    const n = native(file);
    const b64 = readFileSync(file).toString("base64");
    const [r, whole] = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return [await window.timeDecoding(bytes), await window.timeFrames(bytes)];
    }, b64);
    if (r.error || whole.error) {
      console.log(`${path.basename(file)}: ${r.error || whole.error}`);
      continue;
    }
    console.log(`${path.basename(file).padEnd(28)}  ${`${r.width}x${r.height}`.padEnd(10)}` +
      `${n.toFixed(2).padStart(10)}  ${r.us.toFixed(2).padStart(12)}  ${(r.us / n).toFixed(2).padStart(6)}` +
      `  ${whole.us.toFixed(2).padStart(15)}`);
  }
  console.log("\nfile                          frame ms   frames shown   late ms: mean   worst");
  for (const file of files) {
    const r = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return window.schedule(bytes);
    }, readFileSync(file).toString("base64"));
    console.log(`${path.basename(file).padEnd(28)}  ${r.length.toFixed(1).padStart(8)}  ${String(r.frames).padStart(13)}` +
      `  ${r.mean.toFixed(1).padStart(13)}  ${r.worst.toFixed(1).padStart(6)}${r.message ? "  " + r.message : ""}`);
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
