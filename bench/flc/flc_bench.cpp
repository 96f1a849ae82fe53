// FLC frames decoded from records in memory, going round the animation, by
// our decoder (file_flc) and, where its libraries are installed, FFmpeg's
// (file_flc_ffmpeg: the header as extradata, one record per packet).
//
//   bench_flc [FILE.FLC ...] [--benchmark_...]
//
// Without files, animations of 320 x 200 and 640 x 480 are made: a scene
// with a box moving over it in word deltas (SCENE), every pixel changing
// in short runs and literals in word deltas (WORDS) and in byte deltas
// (BYTES), and every frame a whole picture of byte runs (RUNS); and, where
// the ffmpeg program is installed, TESTSRC2_640x360: FFmpeg's testsrc2
// pattern at 640 x 360 in its 3-3-2 colours (dithered), every frame after
// the first in byte-oriented deltas (many short packets over most lines),
// as writers that take their frames from FFmpeg make them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/baselines.h"
#include "bench/common/paths.h"
#include "bench/common/samples.h"
#include "lib/flcread.h"
#include "lib/peekpoke.h"
#include "tools/writers/flcwriter.h"

#if FB_BENCH_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

namespace {

using Bytes = std::vector<uint8_t>;

struct Animation {
  std::string name;
  Bytes header;
  int w = 0, h = 0;
  std::vector<Bytes> records;  // frame records, frame 1 first, the ring frame last
};

// The frame records of a whole file, in order.
bool split(const Bytes& file, const std::string& name, Animation* a) {
  if (file.size() < FLC_HEAD_SIZE) return false;
  FLC_HEAD head;
  flc_head_from_bytes(file.data(), &head);
  if (head.magic != FLC_MAGIC || !flc_sides_ok(&head)) return false;
  a->name = name;
  a->header.assign(file.begin(), file.begin() + FLC_HEAD_SIZE);
  a->w = head.width;
  a->h = head.height;
  size_t at = FLC_HEAD_SIZE;
  while (at + 6 <= file.size()) {
    const uint32_t size = get32(&file[at]);
    if (size < 6 || size > file.size() - at) break;
    if (get16(&file[at + 4]) == 0xF1FA) a->records.emplace_back(file.begin() + long(at), file.begin() + long(at + size));
    at += size;
  }
  return a->records.size() >= 2;
}

void BM_FileFlc(benchmark::State& state, const Animation* a) {
  Bytes pixels(size_t(a->w) * a->h, 0), scratch(pixels.size()), cmap(768, 0);
  FLC_PICTURE pic{pixels.data(), a->w, a->h, cmap.data(), 0, 0, scratch.data()};
  decode_flc_frame(a->records[0].data(), a->records[0].size(), &pic);
  size_t i = 1;
  for (auto _ : state) {
    decode_flc_frame(a->records[i].data(), a->records[i].size(), &pic);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
    if (++i == a->records.size()) i = 1;  // the ring frame leads back to frame 1
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#if FB_BENCH_FFMPEG
void BM_FileFlcFfmpeg(benchmark::State& state, const Animation* a) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
  if (!codec) {
    state.SkipWithError("no FLIC decoder");
    return;
  }
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = a->w;
  ctx->height = a->h;
  ctx->extradata = static_cast<uint8_t*>(av_mallocz(FLC_HEAD_SIZE + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(ctx->extradata, a->header.data(), FLC_HEAD_SIZE);
  ctx->extradata_size = FLC_HEAD_SIZE;
  AVFrame* frame = av_frame_alloc();
  // Packets made beforehand, so that the loop times the decoder and the
  // packet's handing over, not the copy into it.
  std::vector<AVPacket*> packets;
  for (const Bytes& r : a->records) {
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, int(r.size()));
    std::memcpy(p->data, r.data(), r.size());
    packets.push_back(p);
  }
  bool ok = avcodec_open2(ctx, codec, nullptr) == 0;
  ok = ok && avcodec_send_packet(ctx, packets[0]) == 0 && avcodec_receive_frame(ctx, frame) == 0;
  av_frame_unref(frame);
  size_t i = 1;
  for (auto _ : state) {
    if (!ok) {
      state.SkipWithError("FFmpeg cannot decode it");
      break;
    }
    AVPacket* p = av_packet_clone(packets[i]);
    ok = avcodec_send_packet(ctx, p) == 0 && avcodec_receive_frame(ctx, frame) == 0;
    benchmark::DoNotOptimize(frame->data[0]);
    av_frame_unref(frame);
    av_packet_free(&p);
    if (++i == packets.size()) i = 1;
  }
  for (AVPacket*& p : packets) av_packet_free(&p);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
#endif

// ---------------------------------------------------------------- samples


void scene(int k, int w, int h, uint8_t* p) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[y * w + x] = uint8_t((x / 16 + y / 10 * 3) % 200);
  const int bw = w / 5, bh = h / 5, bx = (k * 5) % (w - bw), by = (k * 3) % (h - bh);
  for (int y = by; y < by + bh; y++)
    for (int x = bx; x < bx + bw; x++) p[y * w + x] = uint8_t(200 + (x + y + k) % 50);
}

void short_runs(int k, int w, int h, uint8_t* p) { bench_short_runs(p, w, h, k); }

// Frames of FFmpeg's testsrc2 source in its rgb8 pixel format (3 bits of
// red, 3 of green, 2 of blue), read from the ffmpeg program; none when it
// is not installed.
std::vector<Bytes> testsrc2_frames;

bool read_testsrc2(int w, int h, int count) {
  const std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" +
                              std::to_string(h) + ":rate=25 -frames:v " + std::to_string(count) +
                              " -pix_fmt rgb8 -f rawvideo - 2>/dev/null";
  FILE* f = popen(command.c_str(), "r");
  if (!f) return false;
  Bytes frame(size_t(w) * h);
  while (int(testsrc2_frames.size()) < count && std::fread(frame.data(), 1, frame.size(), f) == frame.size())
    testsrc2_frames.push_back(frame);
  pclose(f);
  return int(testsrc2_frames.size()) == count;
}

void testsrc2(int k, int, int, uint8_t* p) {
  std::memcpy(p, testsrc2_frames[size_t(k)].data(), testsrc2_frames[size_t(k)].size());
}

std::vector<Animation> made;

void make_samples() {
  uint8_t cmap[768];
  for (int i = 0; i < 768; i++) cmap[i] = uint8_t(i * 5);
  struct Kind {
    const char* name;
    void (*picture)(int, int, int, uint8_t*);
    std::vector<int> kinds;
    int frames;
  };
  const Kind kinds[] = {
      {"SCENE", scene, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, 60},
      {"WORDS", short_runs, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, 20},
      {"BYTES", short_runs, {FLCW_BYTE_RUN, FLCW_DELTA_FLI}, 20},
      {"RUNS", short_runs, {FLCW_BYTE_RUN}, 20},
  };
  const int sizes[2][2] = {{320, 200}, {640, 480}};
  for (const auto& s : sizes)
    for (const Kind& k : kinds) {
      FlcLayout l;
      l.w = s[0];
      l.h = s[1];
      Animation a;
      const std::string name = std::string(k.name) + "_" + std::to_string(s[0]) + "x" + std::to_string(s[1]) + ".FLC";
      // The first kind for frame 1, the second for every frame after it.
      std::vector<int> each(size_t(k.frames) + 1, k.kinds.back());
      each[0] = k.kinds[0];
      if (split(flc_animation(l, k.frames, each, k.picture, cmap), name, &a)) made.push_back(a);
    }
  enum { TESTSRC2_FRAMES = 50 };
  if (read_testsrc2(640, 360, TESTSRC2_FRAMES)) {
    uint8_t rgb8[768];
    for (int i = 0; i < 256; i++) {
      rgb8[i * 3] = uint8_t((i >> 5) * 255 / 7);
      rgb8[i * 3 + 1] = uint8_t(((i >> 2) & 7) * 255 / 7);
      rgb8[i * 3 + 2] = uint8_t((i & 3) * 255 / 3);
    }
    FlcLayout l;
    l.w = 640;
    l.h = 360;
    std::vector<int> each(TESTSRC2_FRAMES + 1, FLCW_DELTA_FLI);
    each[0] = FLCW_BYTE_RUN;
    Animation a;
    if (split(flc_animation(l, TESTSRC2_FRAMES, each, testsrc2, rgb8), "TESTSRC2_640x360.FLC", &a))
      made.push_back(a);
  } else {
    std::printf("no ffmpeg program: TESTSRC2_640x360.FLC left out\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> paths = bench_take_paths(&argc, argv);
  int status = 0;
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Animation a;
    if (split(file, p.substr(p.find_last_of('/') + 1), &a))
      made.push_back(a);
    else {
      std::fprintf(stderr, "%s: not an FLC file of frames\n", p.c_str());
      status = 1;
    }
  }
  if (paths.empty()) make_samples();
  for (const Animation& a : made) {
    size_t bytes = 0;
    for (const Bytes& r : a.records) bytes += r.size();
    std::printf("%s: %d x %d, %zu records, %zu bytes a frame on average\n", a.name.c_str(), a.w, a.h,
                a.records.size(), bytes / a.records.size());
    benchmark::RegisterBenchmark(("file_flc/" + a.name).c_str(), BM_FileFlc, &a);
#if FB_BENCH_FFMPEG
    benchmark::RegisterBenchmark(("file_flc_ffmpeg/" + a.name).c_str(), BM_FileFlcFfmpeg, &a);
#endif
  }
  benchmark::RegisterBenchmark("memcpy_64000", BM_Memcpy64000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return status;
}
