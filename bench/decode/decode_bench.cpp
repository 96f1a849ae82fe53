// The player's decoders timed on whole files, beside a 64000-byte memcpy in
// the same run, and beside general-purpose decoders of the same files where
// they are built in (giflib for GIF pictures, FFmpeg for FLI animations).
//
//   bench_decode [FILE.GIF | FILE.FLI ...] [--benchmark_...]
//
// The kind of each file is told by its suffix. For a GIF, file_gif times one
// whole load (open, colour tables, the picture placed on the screen). For an
// FLI, file_fli times the decode of one frame, going round the whole
// animation, and file_fli_slowest the decode of its slowest frame. Without
// files, sample pictures and animations are made in the temporary folder
// (and removed at the end): GIF pictures plain, interlaced, photo-like and
// flat; an FLI of small and whole-scene changes, and one whose every frame
// changes the whole picture in short packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/baselines.h"
#include "bench/common/paths.h"
#include "bench/common/samples.h"
#include "encoder/fli.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/peekpoke.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"
#include "tools/writers/gifwriter.h"

#if FB_BENCH_GIFLIB
#include <gif_lib.h>
#endif
#if FB_BENCH_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

bool has_suffix(const std::string& path, const char* suffix) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == suffix;
}

// ---------------------------------------------------------------- GIF

void BM_FileGif(benchmark::State& state, std::string path) {
  for (auto _ : state) {
    if (!gif_load(path.c_str(), &display_form)) {
      state.SkipWithError("not loaded");
      break;
    }
    benchmark::DoNotOptimize(display_form.p);
    benchmark::ClobberMemory();
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#if FB_BENCH_GIFLIB
// giflib's whole-file read, then what a player does with it: the first
// image's pixels onto the screen and its colours into the map.
bool giflib_load(const char* path, uint8_t* screen, uint8_t* cmap) {
  int err = 0;
  GifFileType* g = DGifOpenFileName(path, &err);
  if (!g) return false;
  bool ok = DGifSlurp(g) == GIF_OK && g->ImageCount > 0;
  if (ok) {
    const SavedImage& im = g->SavedImages[0];
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
    ok = im.ImageDesc.Width == 320 && im.ImageDesc.Height == 200;
    if (ok) std::memcpy(screen, im.RasterBits, 64000);
    if (ok && map)
      for (int i = 0; i < map->ColorCount && i < 256; i++) {
        cmap[i * 3] = map->Colors[i].Red >> 2;
        cmap[i * 3 + 1] = map->Colors[i].Green >> 2;
        cmap[i * 3 + 2] = map->Colors[i].Blue >> 2;
      }
  }
  DGifCloseFile(g, &err);
  return ok;
}

void BM_FileGifGiflib(benchmark::State& state, std::string path) {
  Bytes screen(64000), cmap(768);
  for (auto _ : state) {
    if (!giflib_load(path.c_str(), screen.data(), cmap.data())) {
      state.SkipWithError("giflib cannot read it");
      break;
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Writes a 320 x 200 picture with giflib; interlaced rows go in the order of
// the four passes.
bool giflib_write(const std::string& path, const Bytes& px, const Bytes& cmap, bool interlaced) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  if (!g) return false;
  GifColorType colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = GifColorType{uint8_t(cmap[i * 3] << 2), uint8_t(cmap[i * 3 + 1] << 2), uint8_t(cmap[i * 3 + 2] << 2)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = EGifPutScreenDesc(g, 320, 200, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(g, 0, 0, 320, 200, interlaced, nullptr) == GIF_OK;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1) && ok; pass++)
    for (int y = interlaced ? start[pass] : 0; y < 200 && ok; y += interlaced ? step[pass] : 1)
      ok = EGifPutLine(g, const_cast<GifPixelType*>(&px[size_t(y) * 320]), 320) == GIF_OK;
  if (EGifCloseFile(g, &err) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}
#endif

// ---------------------------------------------------------------- FLI

struct Animation {
  Bytes first;               // frame 1
  std::vector<Bytes> later;  // frames 2 ... n and the ring frame
};

bool read_animation(const std::string& path, Animation* a) {
  FLI_HEAD h;
  int handle = open_fli(path.c_str(), &h);
  if (!handle) return false;
  Bytes buf(FLI_COMP_BUF);
  for (int i = 0; i <= h.frames; i++) {
    if (jreadwrite(handle, buf.data(), 16, JREAD) != 16) break;
    uint32_t size = get32(buf.data());
    if (size < 16 || size >= FLI_COMP_BUF) break;
    if (jreadwrite(handle, buf.data() + 16, long(size) - 16, JREAD) != long(size) - 16) break;
    Bytes f(buf.begin(), buf.begin() + size);
    if (i == 0)
      a->first = f;
    else
      a->later.push_back(f);
  }
  jclose(handle);
  return !a->first.empty() && !a->later.empty();
}

struct Form {
  Bytes p = Bytes(64000), cmap = Bytes(768);
  VIDEO_FORM f{0, 0, 320, 200, 320, p.data(), cmap.data(), 0};
};

void BM_FileFli(benchmark::State& state, const Animation* a) {
  Form form;
  decode_fli_frame(&form.f, a->first.data(), 0);
  size_t i = 0;
  for (auto _ : state) {
    decode_fli_frame(&form.f, a->later[i].data(), 0);
    benchmark::DoNotOptimize(form.p.data());
    benchmark::ClobberMemory();
    if (++i == a->later.size()) i = 0;  // the ring frame leads back to frame 1
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The frame whose decode takes longest, timed as it comes in the animation
// (after the frame before it, as a player decodes it); the best of three
// rounds for each frame.
size_t slowest_frame(const Animation& a) {
  Form form;
  std::vector<double> best(a.later.size(), 1e30);
  for (int round = 0; round < 3; round++) {
    decode_fli_frame(&form.f, a.first.data(), 0);
    for (size_t i = 0; i < a.later.size(); i++) {
      auto t0 = std::chrono::steady_clock::now();
      decode_fli_frame(&form.f, a.later[i].data(), 0);
      auto t1 = std::chrono::steady_clock::now();
      best[i] = std::min(best[i], double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    }
  }
  return size_t(std::max_element(best.begin(), best.end()) - best.begin());
}

// Packets of the frame's line-change chunk, as a hint of what it holds.
unsigned lc_packets(const Bytes& f) {
  unsigned total = 0;
  size_t at = 16;
  for (int c = 0; c < int16_t(get16(&f[6])) && at + 6 <= f.size(); c++) {
    unsigned size = get16(&f[at]);
    if (get16(&f[at + 4]) == CK_LC && size >= 10 && at + size <= f.size()) {
      size_t p = at + 6, end = at + size;
      unsigned lines = get16(&f[p + 2]);
      p += 4;
      for (unsigned y = 0; y < lines && p < end; y++) {
        unsigned packets = f[p++];
        total += packets;
        for (unsigned k = 0; k < packets && p + 2 <= end; k++) {
          int count = int8_t(f[p + 1]);
          p += 2 + (count >= 0 ? size_t(count) : 1);
        }
      }
    }
    if (size < 6) break;
    at += size;
  }
  return total;
}

// The slowest frame, each time after OTHER_FRAMES other frames of the
// animation (not timed): decoding one frame over and over would let the
// processor learn its branches, which no playback does. One frame between
// is not enough: a frame that comes every second decode still has its
// jumps learnt (a whole-picture change of 1737 packets then took 9.6 µs
// against 21 µs in the animation's order); after eight others it takes
// what it takes in order.
enum { OTHER_FRAMES = 8 };

void BM_FileFliSlowest(benchmark::State& state, const Animation* a, size_t index) {
  Form form;
  const Bytes& f = a->later[index];
  size_t other = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < OTHER_FRAMES && a->later.size() > 1; k++) {
      if (other == index) other = (other + 1) % a->later.size();
      decode_fli_frame(&form.f, a->later[other].data(), 0);
      other = (other + 1) % a->later.size();
    }
    state.ResumeTiming();
    decode_fli_frame(&form.f, f.data(), 0);
    benchmark::DoNotOptimize(form.p.data());
    benchmark::ClobberMemory();
  }
  state.counters["frame"] = double(index + 2);
  state.counters["frame_bytes"] = double(f.size());
  state.counters["lc_packets"] = double(lc_packets(f));
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#if FB_BENCH_FFMPEG
// FFmpeg's FLI decoder alone: the file's header as its extradata, each frame
// record one packet, each decoded picture released before the next.
struct Ffmpeg {
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  Bytes header;

  bool open(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    header.assign(128 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    bool got = std::fread(header.data(), 1, 128, f) == 128;
    std::fclose(f);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
    if (!got || !codec) return false;
    ctx = avcodec_alloc_context3(codec);
    ctx->width = 320;
    ctx->height = 200;
    ctx->extradata = static_cast<uint8_t*>(av_mallocz(128 + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(ctx->extradata, header.data(), 128);
    ctx->extradata_size = 128;
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    return avcodec_open2(ctx, codec, nullptr) == 0;
  }
  bool decode(const Bytes& record) {
    if (av_new_packet(pkt, int(record.size())) < 0) return false;
    std::memcpy(pkt->data, record.data(), record.size());
    bool ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0;
    av_packet_unref(pkt);
    av_frame_unref(frame);
    return ok;
  }
  ~Ffmpeg() {
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
};

void BM_FileFliFfmpeg(benchmark::State& state, std::string path, const Animation* a) {
  Ffmpeg ff;
  if (!ff.open(path) || !ff.decode(a->first)) {
    state.SkipWithError("FFmpeg cannot read it");
    return;
  }
  // Packets made beforehand, so that the loop times the decoder and the
  // packet's handing over, not the copy into it.
  std::vector<AVPacket*> packets;
  for (const Bytes& r : a->later) {
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, int(r.size()));
    std::memcpy(p->data, r.data(), r.size());
    packets.push_back(p);
  }
  size_t i = 0;
  for (auto _ : state) {
    AVPacket* p = av_packet_clone(packets[i]);
    if (avcodec_send_packet(ff.ctx, p) != 0 || avcodec_receive_frame(ff.ctx, ff.frame) != 0) {
      state.SkipWithError("FFmpeg decode failed");
      av_packet_free(&p);
      break;
    }
    benchmark::DoNotOptimize(ff.frame->data[0]);
    av_frame_unref(ff.frame);
    av_packet_free(&p);
    if (++i == packets.size()) i = 0;
  }
  for (AVPacket*& p : packets) av_packet_free(&p);
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
#endif

// ---------------------------------------------------------------- samples

unsigned noise() { return bench_noise(); }

Bytes grey_map() {
  Bytes cmap(768);
  for (int i = 0; i < 768; i++) cmap[size_t(i)] = uint8_t((i * 5) % 64);
  return cmap;
}

struct GifSample {
  const char* name;
  bool interlaced;
  Bytes pixels;
};

std::vector<GifSample> gif_samples() {
  std::vector<GifSample> s;
  Bytes plain(64000), photo(64000), flat(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      plain[size_t(y * 320 + x)] = uint8_t((x / 3) * 7 + (y / 2) * 13 + (x * y) % 17);
      // Smooth shading with grain: the short chains of a scanned photograph.
      int v = (x * 3 + y * 2) / 4 + int(noise() % 9) - 4 + (((x - 160) * (x - 160) + (y - 100) * (y - 100)) >> 9);
      photo[size_t(y * 320 + x)] = uint8_t(v);
      // A few large areas of one colour: long chains.
      flat[size_t(y * 320 + x)] = uint8_t((x < 100 ? 1 : x < 250 ? 2 : 3) + (y < 120 ? 0 : 8) + ((x - y) % 97 == 0 ? 40 : 0));
    }
  s.push_back({"PLAIN.GIF", false, plain});
  s.push_back({"INTERLACED.GIF", true, plain});
  s.push_back({"PHOTO.GIF", false, photo});
  s.push_back({"FLAT.GIF", false, flat});
  return s;
}

bool write_gif(const std::string& path, const GifSample& g, const Bytes& cmap) {
#if FB_BENCH_GIFLIB
  return giflib_write(path, g.pixels, cmap, g.interlaced);
#else
  if (g.interlaced) return false;  // our own writer makes plain pictures only
  return gif_write(path.c_str(), g.pixels.data(), cmap.data());
#endif
}

void draw_scene(uint8_t* s, int scene, int t) {
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      s[y * 320 + x] = uint8_t(((x + scene * 37) / 16 + (y + scene * 11) / 10 * 3 + scene) % 200);
  int bx = (t * 5) % 260, by = 40 + (t * 3) % 120;
  for (int y = by; y < by + 40; y++)
    for (int x = bx; x < bx + 60; x++) s[y * 320 + x] = uint8_t(200 + (x + y + t) % 50);
}

void draw_short_runs(uint8_t* s, int t) { bench_short_runs(s, 320, 200, t); }

bool write_fli(const std::string& path, int kind) {
  static Bytes screen(64000), cmap(768);
  cmap = grey_map();
  vf = VIDEO_FORM{0, 0, 320, 200, 320, screen.data(), cmap.data(), 0};
  if (!create_fli(path.c_str(), 5)) return false;
  for (int t = 0; t < (kind == 0 ? 240 : 20); t++) {
    if (kind == 0)
      draw_scene(screen.data(), t / 40, t);
    else
      draw_short_runs(screen.data(), t);
    if (!save_next_fli()) return false;
  }
  return end_fli() == 1;
}

std::vector<Animation> animations;  // kept alive for the benchmarks

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths = bench_take_paths(&argc, argv);

  fs::path made;
  if (paths.empty()) {
    made = fs::temp_directory_path() / ("decode_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(made);
    Bytes cmap = grey_map();
    for (const GifSample& g : gif_samples()) {
      std::string p = (made / g.name).string();
      if (write_gif(p, g, cmap)) paths.push_back(p);
    }
    const char* flis[2] = {"SCENES.FLI", "SHORTRUNS.FLI"};
    for (int k = 0; k < 2; k++) {
      std::string p = (made / flis[k]).string();
      if (write_fli(p, k)) paths.push_back(p);
    }
  }

  // The loader waits for a retrace: on the headless machine that costs a
  // jump of its virtual clock, which must not run out however many loads
  // are timed, and no capture of the screen (a testing aid, not the
  // loader's work).
  HL_SCRIPT machine;
  machine.time_limit_us = ~uint64_t(0) / 2;
  machine.no_captures = true;
  hl_reset(machine);
  mach_set_video_mode(0x13);
  display_form.p = mach_video_memory();
  animations.reserve(paths.size());
  int status = 0;
  for (const std::string& p : paths) {
    std::string name = fs::path(p).filename().string();
    if (has_suffix(p, ".gif")) {
      if (!gif_load(p.c_str(), &display_form)) {
        std::fprintf(stderr, "%s: the loader refuses it\n", p.c_str());
        status = 1;
        continue;
      }
      std::printf("%s: %ju bytes\n", p.c_str(), std::uintmax_t(fs::file_size(p)));
      benchmark::RegisterBenchmark(("file_gif/" + name).c_str(), BM_FileGif, p);
#if FB_BENCH_GIFLIB
      benchmark::RegisterBenchmark(("file_gif_giflib/" + name).c_str(), BM_FileGifGiflib, p);
#endif
    } else if (has_suffix(p, ".fli")) {
      animations.emplace_back();
      Animation* a = &animations.back();
      if (!read_animation(p, a)) {
        std::fprintf(stderr, "%s: cannot read the animation\n", p.c_str());
        animations.pop_back();
        status = 1;
        continue;
      }
      size_t worst = slowest_frame(*a);
      std::printf("%s: %zu frames after the first; slowest frame %zu (%zu bytes, %u line packets)\n", p.c_str(),
                  a->later.size(), worst + 2, a->later[worst].size(), lc_packets(a->later[worst]));
      benchmark::RegisterBenchmark(("file_fli/" + name).c_str(), BM_FileFli, a);
      benchmark::RegisterBenchmark(("file_fli_slowest/" + name).c_str(), BM_FileFliSlowest, a, worst);
#if FB_BENCH_FFMPEG
      benchmark::RegisterBenchmark(("file_fli_ffmpeg/" + name).c_str(), BM_FileFliFfmpeg, p, a);
#endif
    } else {
      std::fprintf(stderr, "%s: neither .GIF nor .FLI\n", p.c_str());
      status = 1;
    }
  }
  benchmark::RegisterBenchmark("memcpy_64000", BM_Memcpy64000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made.empty()) fs::remove_all(made);
  return status;
}
