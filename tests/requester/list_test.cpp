// The list's arithmetic: knob height and place, line and page steps, and
// the knob's drag, on a bar 54 pixels high with 10 visible lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "player/ui/list.h"
#include "tests/support/case_name.h"

namespace {

// Checks the scroll list's arithmetic on numbers alone. A Chain supplies linked entries, list_of
// runs scroll_list_setup over them, and the tests read back the count, top and knob or pass the
// list to a step or drag function. Most expectations follow from the two constants here: the knob
// has the 52 rows inside the 54 high bar, and the highest top is the number of entries less 10, or
// 0 when they all fit. The list points into its Chain, so the Chain must outlive it.
constexpr int BAR_H = 54, VISIBLE = 10;

// A chain of n entries (the names do not matter here).
struct Chain {
  // The vector gets its full size before any link is made and does not grow later, so the next
  // pointers stay valid. A copied Chain would still link to the nodes of the first one.
  explicit Chain(int n) : nodes(size_t(n)) {
    for (int i = 0; i < n; i++) {
      nodes[size_t(i)].name = name;
      nodes[size_t(i)].next = i + 1 < n ? &nodes[size_t(i) + 1] : nullptr;
    }
  }
  NAME_NODE* head() { return nodes.empty() ? nullptr : &nodes[0]; }
  std::vector<NAME_NODE> nodes;
  char name[2] = "A";
};

// The top goes in before the setup call, which pulls it back into range: 95 with 100 entries
// becomes 90, and 40 with 3 entries becomes 0.
SCROLL_LIST list_of(Chain& c, int top) {
  SCROLL_LIST l{};
  l.top = top;
  scroll_list_setup(&l, c.head(), VISIBLE, BAR_H);
  return l;
}

TEST(ListLines, TheRequestersListShowsTenLines) { EXPECT_EQ(list_lines_for_height(82), 10); }

struct KnobCase {
  const char* what;
  int count, top;
  int knob_h, knob_y, top_after;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.what; }

class Knob : public testing::TestWithParam<KnobCase> {};

TEST_P(Knob, HeightAndPlace) {
  const KnobCase& k = GetParam();
  Chain c(k.count);
  SCROLL_LIST l = list_of(c, k.top);
  EXPECT_EQ(l.count, k.count);
  EXPECT_EQ(l.knob_h, k.knob_h);
  EXPECT_EQ(l.knob_y, k.knob_y);
  EXPECT_EQ(l.top, k.top_after);
  // The knob never leaves the bar.
  EXPECT_GE(l.knob_y, 1);
  // At the bottom the knob ends exactly on this limit: 45 + 8 = 53.
  EXPECT_LE(l.knob_y + l.knob_h, BAR_H - 1);
}

// With 11 entries the knob is 52 * 10 / 11 = 47 high. With 100 the same sum gives 5, but the knob
// is kept at 8, which leaves 44 rows of travel; top 45 of 90 is half of that, so the knob stands
// at 1 + 22 = 23. With no entries its height is 0.
INSTANTIATE_TEST_SUITE_P(
    Entries, Knob,
    testing::Values(KnobCase{"no entries", 0, 0, 0, 1, 0},
                    KnobCase{"3 entries fill the bar", 3, 0, 52, 1, 0},
                    KnobCase{"3 entries with a top kept from a longer list", 3, 40, 52, 1, 0},
                    KnobCase{"10 entries fill the bar", 10, 0, 52, 1, 0},
                    KnobCase{"11 entries at the top", 11, 0, 47, 1, 0},
                    KnobCase{"11 entries at the bottom", 11, 1, 47, 6, 1},
                    KnobCase{"100 entries at the top", 100, 0, 8, 1, 0},
                    KnobCase{"100 entries in the middle", 100, 45, 8, 23, 45},
                    KnobCase{"100 entries at the bottom", 100, 90, 8, 45, 90},
                    KnobCase{"100 entries with a top past the end", 100, 95, 8, 45, 90},
                    KnobCase{"40000 entries at the bottom", 40000, 39990, 8, 45, 39990}),
    CaseNameFromWhat());

TEST(Knob, PlaceOfATopPastTheRangeIsTheBottom) {
  Chain c(100);
  SCROLL_LIST l = list_of(c, 0);
  // Setting the top after the setup call gets round the limit applied there, so knob_position has
  // to apply its own. Unlimited, 120 * 44 / 90 would put the knob below the bar.
  l.top = 120;
  EXPECT_EQ(knob_position(&l, BAR_H), 45);
}

struct StepCase {
  const char* what;
  int count, top;
  void (*step)(SCROLL_LIST*);
  int top_after;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class Steps : public testing::TestWithParam<StepCase> {};

TEST_P(Steps, MoveTheTopWithinTheEntries) {
  const StepCase& s = GetParam();
  Chain c(s.count);
  SCROLL_LIST l = list_of(c, s.top);
  s.step(&l);
  EXPECT_EQ(l.top, s.top_after);
}

// A page is the 10 visible lines. From 85 a page down would reach 95 and is cut to 90; with 3
// entries the limit is 0, not 3 - 10 = -7.
INSTANTIATE_TEST_SUITE_P(
    BothEnds, Steps,
    testing::Values(StepCase{"line up at the top stays", 100, 0, step_line_up, 0},
                    StepCase{"line up", 100, 5, step_line_up, 4},
                    StepCase{"line down", 100, 0, step_line_down, 1},
                    StepCase{"line down at the bottom stays", 100, 90, step_line_down, 90},
                    StepCase{"line down with 3 entries stays at 0", 3, 0, step_line_down, 0},
                    StepCase{"line down with 10 entries stays at 0", 10, 0, step_line_down, 0},
                    StepCase{"line down with 11 entries", 11, 0, step_line_down, 1},
                    StepCase{"page up stops at the top", 100, 5, step_page_up, 0},
                    StepCase{"page up", 100, 50, step_page_up, 40},
                    StepCase{"page down", 100, 0, step_page_down, 10},
                    StepCase{"page down stops at the bottom", 100, 85, step_page_down, 90},
                    StepCase{"page down with 3 entries stays at 0", 3, 0, step_page_down, 0}),
    CaseNameFromWhat());

// Turns of the wheel: n lines at once, each kept within the entries as an
// arrow keeps it.
TEST(StepLines, MoveAsManyArrowClicksWould) {
  struct {
    const char* what;
    int count, top, n, top_after;
  } cases[] = {
      {"ten down over 28 entries is a page", 28, 0, 10, 10},
      {"down stops at the last page", 28, 15, 10, 18},
      {"very many down", 28, 0, 1000000, 18},
      {"up", 28, 12, -3, 9},
      {"up stops at the top", 28, 2, -10, 0},
      {"very many up", 28, 18, -1000000, 0},
      {"none", 28, 7, 0, 7},
      {"down with fewer entries than lines stays", 6, 0, 4, 0},
      {"no entries", 0, 0, 3, 0},
  };
  for (const auto& c : cases) {
    Chain ch(c.count);
    SCROLL_LIST l = list_of(ch, c.top);
    step_lines(&l, c.n);
    EXPECT_EQ(l.top, c.top_after) << c.what;
    // The same as clicking an arrow that many times.
    SCROLL_LIST a = list_of(ch, c.top);
    // The clicks are capped at 100 to keep the rows with a million lines short. Those rows are
    // then left out of the comparison below, as not every click was made.
    for (int i = 0; i < std::min(std::abs(c.n), 100); i++) (c.n > 0 ? step_line_down : step_line_up)(&a);
    if (std::abs(c.n) <= 100) {
      EXPECT_EQ(l.top, a.top) << c.what;
    }
  }
}

// t0 is the top when the drag began and dy the rows moved from there, negative for up.
struct DragCase {
  const char* what;
  int count, t0, dy, top;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }

class Drag : public testing::TestWithParam<DragCase> {};

TEST_P(Drag, GivesTheNewTop) {
  const DragCase& d = GetParam();
  Chain c(d.count);
  SCROLL_LIST l = list_of(c, d.t0);
  // Distance is scaled by the number of entries, not by the highest top: 22 of 44 rows give 22 *
  // 100 / 44 = 50, where 90 would give 45. The result is then kept within 0 to 90, so the whole
  // travel ends at 90, not 100.
  EXPECT_EQ(drag_top(&l, BAR_H, d.t0, d.dy), d.top);
}

// 100 entries: the knob is 8 high, so 44 rows of travel.
INSTANTIATE_TEST_SUITE_P(
    BothEnds, Drag,
    testing::Values(DragCase{"no move", 100, 30, 0, 30},
                    DragCase{"half the travel down", 100, 0, 22, 50},
                    DragCase{"one row down rounds", 100, 0, 1, 2},
                    DragCase{"the whole travel down stops at the bottom", 100, 0, 44, 90},
                    DragCase{"far below the bar stops at the bottom", 100, 0, 400, 90},
                    DragCase{"up from the top stays at the top", 100, 0, -5, 0},
                    DragCase{"far above the bar stops at the top", 100, 90, -400, 0},
                    DragCase{"up from the bottom", 100, 90, -22, 41},
                    DragCase{"11 entries, down", 11, 0, 5, 1}),
    CaseNameFromWhat());

TEST(ListEntry, CountsFromTheHeadAndStopsAtTheEnd) {
  Chain c(3);
  SCROLL_LIST l = list_of(c, 0);
  EXPECT_EQ(list_entry(&l, 0), &c.nodes[0]);
  EXPECT_EQ(list_entry(&l, 2), &c.nodes[2]);
  // Index 3 is one past the last of three entries; both it and a negative index give null.
  EXPECT_EQ(list_entry(&l, 3), nullptr);
  EXPECT_EQ(list_entry(&l, -1), nullptr);
}

TEST(Scale, UsesAnUnsigned32BitProduct) {
  EXPECT_EQ(scale(52, 10, 100), 5);
  // The product is 3,600,000,000, too large for a signed 32-bit int but not for an unsigned one.
  EXPECT_EQ(scale(60000, 60000, 60000), 60000);
  // A divisor of 0 gives 0 instead of a division fault.
  EXPECT_EQ(scale(1, 2, 0), 0);
}

}  // namespace
