// fli_comp_frame and its chunk encoders: the exact bytes of the documented
// cases, then agreement with the literal rules (tests/encoder/reference.h)
// and a decoding round trip over many kinds of picture pairs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "encoder/writefli.h"
#include "lib/fli.h"
#include "tests/encoder/pictures.h"
#include "tests/encoder/reference.h"

namespace {

using pics::Bytes;

// Encodes picture pairs with fli_comp_frame and checks the resulting bytes in three ways: against
// sequences written out by hand, against a reference encoder, and by decoding them back into the
// new picture and map. encode fills a marked buffer and keeps the returned size beside it, and
// expect_layout then walks the frame header and chunk headers. Offsets recur throughout: the frame
// header takes 16 bytes and a chunk header 6, so the first chunk's payload starts at 22.
struct Frame {
  Bytes buf = Bytes(FLI_COMP_BUF, 0xEE);  // 0xEE: what the encoder did not write
  long size = 0;
  const uint8_t* at(size_t off) const { return buf.data() + off; }
  Bytes bytes(size_t off, size_t n) const { return Bytes(buf.begin() + long(off), buf.begin() + long(off + n)); }
};

// A null last or last_cmap stands for a first frame, with no picture or map to compare against.
Frame encode(const Bytes* last, const Bytes* last_cmap, const Bytes& cur, const Bytes& cmap,
             int type) {
  Frame f;
  f.size = fli_comp_frame(f.buf.data(), last ? last->data() : nullptr,
                          last_cmap ? last_cmap->data() : nullptr, cur.data(), cmap.data(), type);
  return f;
}

// Header bytes, then the chunks as (size, type) pairs in order.
void expect_layout(const Frame& f, long size, std::vector<std::pair<uint32_t, int>> chunks) {
  // ASSERT leaves only this helper, not the test that called it, so a caller's own checks still
  // run after a wrong size.
  ASSERT_EQ(f.size, size);
  EXPECT_EQ(pics::get32(f.at(0)), uint32_t(size));
  EXPECT_EQ(pics::get16(f.at(4)), 0xF1FAu);
  EXPECT_EQ(pics::get16(f.at(6)), chunks.size());
  EXPECT_EQ(f.bytes(8, 8), Bytes(8, 0));
  size_t at = 16;
  for (const auto& [cs, type] : chunks) {
    EXPECT_EQ(pics::get32(f.at(at)), cs) << "chunk at " << at;
    EXPECT_EQ(int(pics::get16(f.at(at + 4))), type) << "chunk at " << at;
    // A chunk's size includes its own 6 header bytes, so adding it leads to the next chunk, and
    // after the last one to the end of the frame.
    at += cs;
  }
  EXPECT_EQ(at, size_t(size));
}

TEST(CompFrame, IdenticalPicturesAndMapsGiveABareHeader) {
  const Bytes pic = pics::drawing(), cmap = pics::grey_cmap();
  const Frame f = encode(&pic, &cmap, pic, cmap, CK_LC);
  expect_layout(f, 16, {});
  EXPECT_EQ(f.bytes(0, 16), (Bytes{16, 0, 0, 0, 0xFA, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CompFrame, ColourChunksOfChangedEntries) {
  const Bytes pic = pics::drawing(), old_map = pics::grey_cmap();
  auto with = [&](std::vector<int> entries) {
    Bytes m = old_map;
    // The xor masks are not zero, so the first and third bytes of a listed entry are sure to
    // differ from the old map.
    for (int e : entries) m[size_t(3 * e)] ^= 0x21, m[size_t(3 * e + 2)] ^= 0x01;
    return m;
  };
  auto rgb = [&](const Bytes& m, int e) { return Bytes(m.begin() + 3 * e, m.begin() + 3 * e + 3); };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  {  // only entry 255: skip 255, count 1, one pad byte; chunk length 14
    // 6 header bytes, 2 for the packet count, 2 for skip and count, 3 for the colour and 1 pad
    // make 14. Without the pad the length would be the odd 13.
    const Bytes m = with({255});
    const Frame f = encode(&pic, &old_map, pic, m, CK_LC);
    expect_layout(f, 30, {{14, CK_CMAP}});
    EXPECT_EQ(f.bytes(16, 14), cat({{14, 0, 0, 0, 11, 0, 1, 0, 255, 1}, rgb(m, 255), {0}}));
  }
  {  // entries 0 and 2, entry 1 unchanged: two packets; chunk length 18
    // The second packet's skip counts from the end of the first one, so entry 2 is reached with 1.
    // The length is 6 + 2 + 2 * 5 = 18, already even and without a pad.
    const Bytes m = with({0, 2});
    const Frame f = encode(&pic, &old_map, pic, m, CK_LC);
    expect_layout(f, 34, {{18, CK_CMAP}});
    EXPECT_EQ(f.bytes(16, 18),
              cat({{18, 0, 0, 0, 11, 0, 2, 0, 0, 1}, rgb(m, 0), {1, 1}, rgb(m, 2)}));
  }
  {  // every entry: one packet, count byte 0 for 256; chunk length 778
    std::vector<int> all;
    for (int e = 0; e < 256; ++e) all.push_back(e);
    const Bytes m = with(all);
    const Frame f = encode(&pic, &old_map, pic, m, CK_LC);
    expect_layout(f, 16 + 778, {{778, CK_CMAP}});
    // 778 is 0x030A, stored low byte first. A count of 256 does not fit in a byte, which is why 0
    // stands for it.
    EXPECT_EQ(f.bytes(16, 10), (Bytes{0x0A, 3, 0, 0, 11, 0, 1, 0, 0, 0}));
    EXPECT_EQ(f.bytes(26, 768), m);
  }
  {  // an entry changed in its middle byte only, next to a wholly changed one
    Bytes m = old_map;
    // One changed byte is enough to send the whole entry, so entries 5 and 6 share a packet with
    // all six of their bytes.
    m[3 * 5 + 1] ^= 1;
    m[3 * 6] ^= 1, m[3 * 6 + 1] ^= 1, m[3 * 6 + 2] ^= 1;
    const Frame f = encode(&pic, &old_map, pic, m, CK_LC);
    expect_layout(f, 16 + 16, {{16, CK_CMAP}});
    EXPECT_EQ(f.bytes(16, 16), cat({{16, 0, 0, 0, 11, 0, 1, 0, 5, 2}, rgb(m, 5), rgb(m, 6)}));
  }
}

// With no previous map all 256 colours are sent, even though nothing is known to have changed.
// Each row is three runs, 127 + 127 + 66 = 320 pixels, written as a packet count and three pairs.
// That is 7 bytes a row and 6 + 200 * 7 = 1406 for the chunk. In this chunk type a positive count
// is a run, the reverse of the line chunks below.
TEST(CompFrame, FirstFrameOfOneColour) {
  const Bytes pic(64000, 42), cmap = pics::grey_cmap(3);
  const Frame f = encode(nullptr, nullptr, pic, cmap, CK_BRUN);
  expect_layout(f, 16 + 778 + 1406, {{778, CK_CMAP}, {1406, CK_BRUN}});
  EXPECT_EQ(f.bytes(22, 4), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(f.bytes(26, 768), cmap);
  for (int row = 0; row < 200; ++row)
    ASSERT_EQ(f.bytes(16 + 778 + 6 + size_t(7 * row), 7), (Bytes{3, 127, 42, 127, 42, 66, 42}))
        << row;
}

// Change frames with one pixel chunk: what is changed, then the payload.
struct LcCase {
  const char* name;
  // Both pictures arrive filled with 0, and the function edits them in place.
  std::function<void(Bytes& old_pic, Bytes& new_pic)> change;
  // Left empty only for the first case, whose bytes the test fills in.
  Bytes payload;  // the CK_LC payload, pad byte included
};

TEST(CompFrame, LineChunksOfDocumentedChanges) {
  // A payload starts with the first changed row and the number of rows, two bytes each. Every row
  // then has a packet count and its packets of skip, count and data. A positive count is followed
  // by that many literal pixels, a negative one by a single pixel to repeat: the 200-pixel run
  // becomes 0x81 (-127) and 0xB7 (-73). An unchanged row in between costs one 0 byte.
  const LcCase cases[] = {
      {"only x 319 of row 0: bridging packet then skip 63",
       [](Bytes& o, Bytes& n) { o[255] = n[255] = 5, n[319] = 9; },
       {}},
      {"only row 199", [](Bytes&, Bytes& n) { n[199 * 320 + 3] = 9; },
       {199, 0, 1, 0, 1, 3, 1, 9}},
      {"rows 10 and 12", [](Bytes&, Bytes& n) { n[10 * 320] = 9, n[12 * 320 + 319] = 8; },
       {10, 0, 3, 0, /*row 10*/ 1, 0, 1, 9, /*row 11*/ 0,
        /*row 12*/ 2, 255, 1, 0, 63, 1, 8}},
      {"ten equal new pixels, the last six already so: run cut to 4",
       [](Bytes& o, Bytes& n) {
         // Only pixels 100 to 103 really differ, as 104 to 109 already hold 6. The run is
         // therefore 4 long, and its count 0xFC is -4.
         for (int x = 100; x < 110; ++x) n[size_t(50 * 320 + x)] = 6;
         for (int x = 104; x < 110; ++x) o[size_t(50 * 320 + x)] = 6;
       },
       {50, 0, 1, 0, 1, 100, 0xFC, 6}},
      {"a long run stops at 127", [](Bytes&, Bytes& n) { pics::fill_rect(n, 0, 7, 200, 1, 4); },
       {7, 0, 1, 0, 2, 0, 0x81, 4, 0, 0xB7, 4, 0}},
      {"literal ends before three unchanged pixels",
       [](Bytes&, Bytes& n) { n[20] = 1, n[21] = 2, n[22] = 3, n[23] = 4, n[24] = 5, n[28] = 6; },
       {0, 0, 1, 0, 2, 20, 5, 1, 2, 3, 4, 5, 3, 1, 6, 0}},
      {"literal ends where a run of four begins",
       [](Bytes&, Bytes& n) {
         // Pixels 20 and 21 go as a literal of 2, then 22 to 29 as a run of 8 with skip 0 and
         // count 0xF8, which is -8.
         n[20] = 1, n[21] = 2;
         for (int x = 22; x < 30; ++x) n[size_t(x)] = 7;
       },
       {0, 0, 1, 0, 2, 20, 2, 1, 2, 0, 0xF8, 7}},
      {"a tail of four or fewer goes whole, unchanged pixels too",
       [](Bytes&, Bytes& n) { n[316] = 9; },
       {0, 0, 1, 0, 2, 255, 1, 0, 60, 4, 9, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes old_pic(64000, 0), new_pic(64000, 0);
    const Bytes cmap = pics::grey_cmap();
    c.change(old_pic, new_pic);
    Bytes payload = c.payload;
    // A skip is one byte, so it can't reach pixel 319 in one go. It skips 255, resends the
    // unchanged pixel 255 with its value 5, then skips 63: 255 + 1 + 63 = 319.
    if (payload.empty())  // the bridging case, spelled out
      payload = {0, 0, 1, 0, 2, 255, 1, 5, 63, 1, 9, 0};
    const Frame f = encode(&old_pic, &cmap, new_pic, cmap, CK_LC);
    // The pad byte is part of the payload, so it counts in the chunk size: 8 bytes for the change
    // in row 199 give 14.
    const uint32_t cs = uint32_t(6 + payload.size());
    expect_layout(f, 16 + long(cs), {{cs, CK_LC}});
    EXPECT_EQ(f.bytes(22, payload.size()), payload);
  }
}

TEST(CompFrame, NoiseFallsBackToACopyOfThePicture) {
  const Bytes cmap = pics::grey_cmap();
  const Bytes a = pics::noise(1), b = pics::noise(2);
  {
    // A copy chunk is the 6 header bytes and the 64000 pixels as they are, whichever type was
    // asked for.
    const Frame f = encode(&a, &cmap, b, cmap, CK_LC);
    expect_layout(f, 16 + 64006, {{64006, CK_COPY}});
    EXPECT_EQ(f.bytes(22, 64000), b);
  }
  {  // a first frame of noise: full map, then the copy; the largest frame
    // 16 + 778 + 64006 = 64800, the upper bound the round-trip test below holds every frame to.
    const Frame f = encode(nullptr, nullptr, b, cmap, CK_BRUN);
    expect_layout(f, 64800, {{778, CK_CMAP}, {64006, CK_COPY}});
    EXPECT_EQ(f.bytes(16 + 778 + 6, 64000), b);
  }
  {  // colours and pixels both changed: colour chunk first
    const Bytes m = pics::grey_cmap(1);
    const Frame f = encode(&a, &cmap, b, m, CK_LC);
    EXPECT_EQ(pics::get16(f.at(6)), 2u);
    EXPECT_EQ(pics::get16(f.at(16 + 4)), unsigned(CK_CMAP));
    // The colour chunk's length depends on which entries differ, so it is read from the frame to
    // find the pixel chunk after it.
    const uint32_t c1 = pics::get32(f.at(16));
    EXPECT_EQ(pics::get16(f.at(16 + c1 + 4)), unsigned(CK_COPY));
  }
}

// The line data counts the 0 byte of every unchanged row below the last
// changed one before taking them back: those bytes can tip a frame over
// 60000 and into a copy.
TEST(CompFrame, TrailingUnchangedRowsCountTowardsTheLimit) {
  const Bytes cmap = pics::grey_cmap();
  const Bytes a = pics::noise(7), n = pics::noise(8);
  // Bytes the reference encoder needs to describe row r of b over the same row of a.
  auto row_cost = [&](const Bytes& b, int r) {
    ref::Bytes tmp;
    ref::sbrc_line(a.data() + r * 320, b.data() + r * 320, tmp, 320);
    return tmp.size();
  };
  // Rows 0 .. rows-1 of noise over noise, then `tail` noisy pixels of row
  // `rows`: find a pair whose described rows stay below 60000 while the 0
  // bytes of the unchanged rows below would reach it.
  std::vector<size_t> prefix(201, 0);
  // prefix[r] is the cost of rows 0 to r - 1, so the search below has to encode only the partly
  // noisy row for each candidate.
  for (int r = 0; r < 200; ++r) prefix[size_t(r + 1)] = prefix[size_t(r)] + row_cost(n, r);
  bool found = false;
  for (int rows = 150; rows < 199 && !found; ++rows) {
    for (int tail = 1; tail < 320 && !found; ++tail) {
      Bytes b = a;
      std::copy(n.begin(), n.begin() + rows * 320 + tail, b.begin());
      const size_t described = prefix[size_t(rows)] + row_cost(b, rows);
      // Rows after the partly noisy one are still equal to a and cost one 0 byte each. With rows =
      // 180 there are 19 of them, so described has to lie between 59981 and 59999.
      const size_t below = size_t(199 - rows);
      if (described < 60000 && described + below >= 60000) {
        found = true;
        const Frame f = encode(&a, &cmap, b, cmap, CK_LC);
        expect_layout(f, 16 + 64006, {{64006, CK_COPY}});
        // One row further down, the same rows fit.
        Bytes b2 = a;
        // Leaves out the partly noisy row and the last full one, which brings the data under the
        // limit and keeps the line chunk.
        std::copy(n.begin(), n.begin() + (rows - 1) * 320, b2.begin());
        const Frame g = encode(&a, &cmap, b2, cmap, CK_LC);
        EXPECT_EQ(pics::get16(g.at(16 + 4)), unsigned(CK_LC));
      }
    }
  }
  // Without this the test would pass without checking anything if the search came up empty.
  ASSERT_TRUE(found) << "no picture pair reached the limit through its unchanged rows";
}

// Picture pairs of many kinds for the agreement and round-trip checks.
struct Scene {
  std::string name;
  Bytes old_pic, new_pic, old_map, new_map;
};

// The generators have fixed seeds, so a scene that fails can be produced again by its name.
std::vector<Scene> scenes() {
  std::vector<Scene> s;
  const Bytes grey = pics::grey_cmap();
  const Bytes draw = pics::drawing();
  auto add = [&](std::string name, Bytes o, Bytes n, Bytes om, Bytes nm) {
    s.push_back({std::move(name), std::move(o), std::move(n), std::move(om), std::move(nm)});
  };
  {
    Bytes moved = draw;
    pics::fill_rect(moved, 100, 50, 40, 40, 16 + 50 / 8);
    pics::fill_rect(moved, 108, 53, 40, 40, 77);
    add("sprite moved", draw, moved, grey, grey);
  }
  add("drawing from black", Bytes(64000, 0), draw, grey, pics::grey_cmap(5));
  add("noise over noise", pics::noise(3), pics::noise(4), grey, grey);
  add("few-colour noise", pics::noise(5, 3), pics::noise(6, 3), grey, grey);
  add("noise over its near copy", pics::noise(9, 4), [] {
        Bytes b = pics::noise(9, 4);
        std::mt19937 rng(11);
        // The mask is 1 to 3 and never 0, so each hit changes its pixel. Up to 20000 scattered
        // hits break the rows into many short packets.
        for (int k = 0; k < 20000; ++k) b[rng() % 64000] ^= uint8_t(1 + rng() % 3);
        return b;
      }(), grey, grey);
  {
    std::mt19937 rng(21);
    for (int k = 0; k < 30; ++k) {
      Bytes o = draw, n = draw;
      Bytes om = grey, nm = grey;
      const int rects = 1 + int(rng() % 12);
      for (int r = 0; r < rects; ++r) {
        // x runs from -5 to 324 and y from -5 to 204, so rectangles can hang over an edge or miss
        // the picture, and fill_rect has to clip them.
        const int x = int(rng() % 330) - 5, y = int(rng() % 210) - 5;
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 40);
        // About one rectangle in four goes into the old picture instead, so that changes also come
        // from something disappearing.
        pics::fill_rect(rng() % 4 ? n : o, x, y, w, h, uint8_t(rng() % 4));
      }
      const int dots = int(rng() % 400);
      for (int d = 0; d < dots; ++d) n[rng() % 64000] = uint8_t(rng() % 5);
      const int colours = int(rng() % 40);
      // Changes single bytes rather than whole entries, so entries that differ in just one
      // component occur too.
      for (int c = 0; c < colours; ++c) nm[rng() % 768] ^= uint8_t(1 + rng() % 63);
      add("random scene " + std::to_string(k), o, n, om, nm);
    }
  }
  return s;
}

TEST(CompFrame, AgreesWithTheLiteralRulesAndDecodesBack) {
  for (const Scene& sc : scenes()) {
    SCOPED_TRACE(sc.name);
    // Both types run on every pair, with the old map given each time, so colour chunks hold only
    // the changes even for CK_BRUN.
    for (int type : {CK_LC, CK_BRUN}) {
      const Frame f = encode(&sc.old_pic, &sc.old_map, sc.new_pic, sc.new_map, type);
      const Bytes want = ref::frame(sc.old_pic.data(), sc.old_map.data(), sc.new_pic.data(),
                                    sc.new_map.data(), type);
      ASSERT_EQ(f.size, long(want.size())) << "type " << type;
      ASSERT_EQ(f.bytes(0, want.size()), want) << "type " << type;
      ASSERT_LE(f.size, 64800);
      Bytes pic = sc.old_pic, map = sc.old_map;
      // A CK_BRUN frame must not depend on the picture before it. Decoding over 0xCC instead of
      // the old picture exposes any pixel it leaves unwritten.
      if (type == CK_BRUN) pic.assign(64000, 0xCC);
      ASSERT_TRUE(pics::apply_frame(f.buf.data(), size_t(f.size), pic, map)) << "type " << type;
      EXPECT_EQ(pic, sc.new_pic) << "type " << type;
      EXPECT_EQ(map, sc.new_map) << "type " << type;
    }
  }
}

TEST(CompFrame, WritesNothingPastTheFrame) {
  const Bytes a = pics::drawing(), cmap = pics::grey_cmap();
  Bytes b = a;
  // Only rows 3 to 7 change, which leaves many unchanged rows below. Their 0 bytes count towards
  // the limit but must not be left in the buffer after the frame, where 0xEE has to remain.
  pics::fill_rect(b, 3, 3, 5, 5, 1);
  const Frame f = encode(&a, &cmap, b, cmap, CK_LC);
  for (size_t k = size_t(f.size); k < f.buf.size(); ++k) ASSERT_EQ(f.buf[k], 0xEE) << k;
}

}  // namespace
