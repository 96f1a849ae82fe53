// Every FLI file the converter writes from the built-in samples decodes
// back, frame by frame, to exactly the pictures and colour maps it was made
// from, and its ring frame brings back the first picture.
//
// The converter runs in a child process (its module state and its exits
// stay there); a watcher on the FLI writer records each picture it is
// handed, and the test decodes the written file with the player's decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "encoder/fli.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "platform/headless/headless.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/mksamples/mksamples.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the writer was handed, in the child's working folder.
const char* const kSeenName = "SEEN.BIN";
constexpr size_t kPictureBytes = 64000 + 768;

std::FILE* seen_file = nullptr;

void record_picture(const VIDEO_FORM* form) {
  std::fwrite(form->p, 1, 64000, seen_file);
  std::fwrite(form->cmap, 1, 768, seen_file);
  std::fflush(seen_file);
}

int watched_celbuild(int argc, char** argv) {
  seen_file = std::fopen(kSeenName, "wb");
  if (!seen_file) return 99;
  fli_frame_observer = record_picture;
  return celbuild_main(argc, argv);
}

struct Picture {
  Bytes pixels, cmap;
};

// First pixel where two pictures differ, or -1; cmap bytes count from 64000.
long first_difference(const Picture& want, const uint8_t* pixels, const uint8_t* cmap) {
  for (long i = 0; i < 64000; i++)
    if (want.pixels[size_t(i)] != pixels[i]) return i;
  for (long i = 0; i < 768; i++)
    if (want.cmap[size_t(i)] != cmap[i]) return 64000 + i;
  return -1;
}

struct Sample {
  const char* list;
  const char* output;
  int speed;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const Sample& c, std::ostream* os) { *os << c.list << " into " << c.output << " at speed " << c.speed; }

class Roundtrip : public ::testing::TestWithParam<Sample> {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    ASSERT_TRUE(write_slide_samples(dir_.string()));
    ASSERT_TRUE(write_rnd_samples(dir_.string()));
  }
  SCRATCH_DIR scratch_{"roundtrip"};
  std::filesystem::path dir_;
};

TEST_P(Roundtrip, DecodesToThePicturesTheConverterMade) {
  const Sample& s = GetParam();
  HL_RESULT r;
  ASSERT_TRUE(hl_run(watched_celbuild, {"celbuild", s.list, s.output, std::to_string(s.speed)},
                     HL_SCRIPT{}, dir_.c_str(), &r));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.timed_out);

  const Bytes seen = read_bytes(dir_ / kSeenName);
  ASSERT_EQ(seen.size() % kPictureBytes, 0u);
  std::vector<Picture> made;
  for (size_t at = 0; at < seen.size(); at += kPictureBytes) {
    Picture p;
    p.pixels.assign(seen.begin() + long(at), seen.begin() + long(at) + 64000);
    p.cmap.assign(seen.begin() + long(at) + 64000, seen.begin() + long(at + kPictureBytes));
    made.push_back(std::move(p));
  }
  ASSERT_GE(made.size(), 2u);
  EXPECT_NE(r.out.find("\n" + std::to_string(made.size()) + " frames compiled."), std::string::npos)
      << r.out;

  const Bytes file = read_bytes(dir_ / (std::string(s.output) + ".fli"));
  ASSERT_GE(file.size(), size_t(FLI_HEAD_SIZE));
  FLI_HEAD head;
  fli_head_from_bytes(file.data(), &head);
  EXPECT_EQ(head.magic, FLI_MAGIC);
  EXPECT_EQ(head.speed, s.speed);
  ASSERT_EQ(head.frames, made.size());

  // Start from a picture and map that no frame leaves as they are, so that
  // frame 1 has to set every pixel and every colour.
  Bytes pixels(64000, 0xA5), cmap(768, 0x3F);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  Bytes frame(FLI_COMP_BUF);
  size_t pos = FLI_HEAD_SIZE;
  uint32_t counted = 0;
  // The frames, then the ring frame, which must bring back picture 1.
  for (size_t k = 0; k <= made.size(); k++) {
    SCOPED_TRACE("frame " + std::to_string(k + 1));
    ASSERT_LE(pos + FLI_FRAME_SIZE, file.size());
    FLI_FRAME fh;
    fli_frame_from_bytes(file.data() + pos, &fh);
    ASSERT_EQ(fh.type, FLI_FRAME_MAGIC);
    ASSERT_GE(fh.size, uint32_t(FLI_FRAME_SIZE));
    ASSERT_LT(fh.size, uint32_t(FLI_COMP_BUF));
    ASSERT_LE(pos + fh.size, file.size());
    std::memset(frame.data(), 0, frame.size());
    std::memcpy(frame.data(), file.data() + pos, fh.size);
    ASSERT_EQ(decode_fli_frame(&form, frame.data(), 0), 1);
    pos += fh.size;
    if (k < made.size()) counted += fh.size;
    const Picture& want = made[k < made.size() ? k : 0];
    ASSERT_EQ(first_difference(want, pixels.data(), cmap.data()), -1);
  }
  EXPECT_EQ(pos, file.size()) << "bytes after the ring frame";
  EXPECT_EQ(head.size, counted);
}

const Sample kSamples[] = {
    {"SLIDES.LST", "slides", 4},
    {"RENDER.LST", "render", 3},
    {"MIXED.LST", "mixed", 6},
};

INSTANTIATE_TEST_SUITE_P(Samples, Roundtrip, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& i) {
                           return std::string(i.param.output);
                         });

}  // namespace
