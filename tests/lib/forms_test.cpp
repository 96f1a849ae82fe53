// Screen forms, allocation and chains.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/misc.h"

// Checks the form, chain and memory helpers by what they hand back, among them the result of an
// allocation that is made to fail. The two failure tests work through the global
// lib_fail_alloc_after. The one that stays in this process has to set it back to -1 before its
// next askmem can succeed.
TEST(Forms, AllocScreenIsStandard) {
  VIDEO_FORM* f = alloc_screen();
  EXPECT_EQ(f->w, 320);
  EXPECT_EQ(f->h, 200);
  EXPECT_EQ(f->bpr, 320);
  EXPECT_EQ(f->x, 0);
  EXPECT_EQ(f->y, 0);
  EXPECT_EQ(f->ix, 0);
  free_screen(f);
  free_screen(nullptr);
}

TEST(Forms, CopyFormCopiesPixelsAndMap) {
  VIDEO_FORM* a = alloc_screen();
  VIDEO_FORM* b = alloc_screen();
  for (int i = 0; i < 64000; i++) a->p[i] = uint8_t(i * 7);
  for (int i = 0; i < 768; i++) a->cmap[i] = uint8_t(i % 64);
  copy_form(a, b);
  EXPECT_EQ(0, std::memcmp(a->p, b->p, 64000));
  EXPECT_EQ(0, std::memcmp(a->cmap, b->cmap, 768));
  free_screen(a);
  free_screen(b);
}

TEST(Forms, ChainNth) {
  struct R {
    R* next;
    int v;
  };
  R second = {nullptr, 2}, first = {&second, 1};
  // Zero and a negative index both give the head. With two links, index 3 runs off the end and
  // gives nullptr, not the last link.
  EXPECT_EQ(chain_nth(&first, 0), &first);
  EXPECT_EQ(chain_nth(&first, -3), &first);
  EXPECT_EQ(chain_nth(&first, 1), &second);
  EXPECT_EQ(chain_nth(&first, 3), nullptr);
}

static int oom_alerts;
TEST(Memory, AskmemAlertsAndReturnsNull) {
  LIB_ALERTS saved = lib_alerts;
  lib_alerts.out_of_memory = [] { oom_alerts++; };
  lib_fail_alloc_after = 0;
  EXPECT_EQ(askmem(100), nullptr);
  lib_fail_alloc_after = -1;
  lib_alerts = saved;
  EXPECT_EQ(oom_alerts, 1);
  void* p = askmem(100);
  EXPECT_NE(p, nullptr);
  gentle_freemem(p);
  gentle_freemem(nullptr);
}

TEST(Memory, LaskmemFailureEndsWithStatusOne) {
  // The block runs in a death test's child process, so the zero it stores does not reach this one
  // and needs no reset.
  EXPECT_EXIT(
      {
        lib_fail_alloc_after = 0;
        laskmem(10);
      },
      testing::ExitedWithCode(1), "");
}
