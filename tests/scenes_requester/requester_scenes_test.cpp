// The file requester driven by keys and clicks: what it shows, where it
// goes, and what it returns.
#include <cstring>

#include "platform/dosfs.h"
#include "tests/scenes_requester/requester_scene.h"
#include "tests/support/case_name.h"

namespace {

using Strings = std::vector<std::string>;

// The requester opens with the file name being edited, and no snapshot is taken until that editing
// ends. Tab ends it, so the first wait is snapshot 0, and the space pressed at that wait closes
// the requester with nothing chosen.
TEST_F(RequesterScene, OpensOverTheLowerHalfWithOneDriveButtonReadingC) {
  tree.file("WALK.FLI");
  Scene sc;
  sc.key(K_TAB).key(K_SPACE);
  EXPECT_EQ(run(sc), nullptr);
  ASSERT_EQ(snaps().size(), 1u);
  const std::vector<uint8_t>& s = snaps()[0].screen;
  // The window's outline and the title bar; above it the picture.
  EXPECT_EQ(at(s, 0, 103), colour(UI_DARK));
  EXPECT_EQ(at(s, 319, 199), colour(UI_DARK));
  EXPECT_EQ(at(s, 1, 103 + 4), colour(UI_DARK));
  EXPECT_EQ(at(s, 160, 60), before[60 * 320 + 160]);
  // One drive button, in the first place ("A:"'s), reading C:; the
  // places of the other thirteen are window background.
  EXPECT_STREQ(static_cast<char*>(requester_drives[13].text), "C:");
  EXPECT_EQ(requester_drives[13].key, 'c');
  EXPECT_EQ(requester_drives[13].value, 2);
  EXPECT_EQ(at(s, 146, 130), colour(UI_DARK));
  EXPECT_EQ(at(s, 147, 131), colour(UI_LIGHT)) << "C: is the current drive";
  // C: sits in the last of the fourteen entries, so indexes 0 to 12 are the drives that were not
  // found. Their draw, action and key are all cleared, so that neither a click nor a key can reach
  // them, and the pixel just inside the left edge shows plain window grey.
  for (int i = 0; i < 13; i++) {
    EXPECT_EQ(requester_drives[i].draw, nullptr);
    EXPECT_EQ(requester_drives[i].action, nullptr);
    EXPECT_EQ(requester_drives[i].key, 0);
    EXPECT_EQ(at(s, requester_drives[i].x + 1, requester_drives[i].y), colour(UI_GREY));
  }
  // The list shows the file; the fields show their texts.
  EXPECT_EQ(snaps()[0].names, Strings{"WALK.FLI"});
  EXPECT_EQ(snaps()[0].wild, "*.FLI");
  EXPECT_EQ(snaps()[0].dir, tree.dos());
  // Everything under the requester is back.
  EXPECT_EQ(0, std::memcmp(mach_video_memory(), before.data(), 64000));
}

// The second snapshot is the proof that the button did something: the click on the drive leads to
// a new wait, with the same directory and the same names read again.
TEST_F(RequesterScene, TheDriveButtonReloadsTheCurrentDirectory) {
  tree.file("WALK.FLI");
  Scene sc;
  sc.key(K_TAB).click(FIRST_DRIVE).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 2u);
  EXPECT_EQ(snaps()[1].dir, tree.dos());
  EXPECT_EQ(snaps()[1].names, Strings{"WALK.FLI"});
  EXPECT_EQ(req.cur_drive, 2);
}

TEST_F(RequesterScene, TypingANameAndEnterReturnsItsPathWithTheSuffix) {
  Scene sc;
  sc.type("walk").key(K_ENTER);
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\WALK.FLI");
  EXPECT_STREQ(req.file_text, "WALK.FLI");
  EXPECT_TRUE(snaps().empty()) << "Enter in the file name ends the requester at once";
}

// The second run passes fresh = false, which goes through go_on(). A fresh start would copy the
// empty preset_file over req.file_text and wipe the RUN.FLI that the first run left for OK to
// return.
TEST_F(RequesterScene, OkReturnsTheNameKeptFromTheLastUse) {
  Scene sc;
  sc.type("run").key(K_ENTER);
  run(sc);
  Scene again;
  again.key(K_TAB).click(OK_BUTTON);
  ASSERT_NE(run(again, "Load an animation file?", ".FLI", false), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\RUN.FLI");
}

struct EndCase {
  const char* what;
  std::function<void(Scene&)> ending;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

// Runs one body for several ways of leaving the requester without a choice. Each case adds its
// keys and clicks to the scene before the requester starts.
class Nothing : public RequesterScene, public testing::WithParamInterface<EndCase> {};

TEST_P(Nothing, IsReturnedAndTheScreenIsAsItWas) {
  tree.file("WALK.FLI");
  tree.dir("SUB");
  // A name is already in the field, so a null result shows that the ending itself refused it, not
  // that there was no name to return.
  preset_file = "KEPT";
  Scene sc;
  GetParam().ending(sc);
  EXPECT_EQ(run(sc), nullptr);
  EXPECT_EQ(0, std::memcmp(mach_video_memory(), before.data(), 64000));
  EXPECT_EQ(fs::current_path(), tree.root);
  // The list's nodes must be gone by the time the requester returns, also when nothing was chosen.
  EXPECT_EQ(req.name_list, nullptr);
}

// The right click is written with raw button events because Scene::press() sends button mask 1 and
// this case needs mask 2. The menu bar click at y 3 lies above the window, whose outline starts at
// y 103, so it counts as outside too.
INSTANTIATE_TEST_SUITE_P(
    Endings, Nothing,
    testing::Values(EndCase{"Cancel", [](Scene& s) { s.click(CANCEL); }},
                    EndCase{"space after leaving the field", [](Scene& s) { s.key(K_TAB).key(K_SPACE); }},
                    EndCase{"a click outside while editing", [](Scene& s) { s.click(OUTSIDE); }},
                    EndCase{"a click outside after editing", [](Scene& s) { s.key(K_TAB).click(OUTSIDE); }},
                    EndCase{"a right click outside", [](Scene& s) { s.key(K_TAB).move(OUTSIDE); hl_buttons(&s.s, hl_ms(s.t), 2); s.t += 40; hl_buttons(&s.s, hl_ms(s.t), 0); s.t += 40; }},
                    EndCase{"a click on the menu bar", [](Scene& s) { s.key(K_TAB).click(AT{20, 3}); }}),
    CaseNameFromWhat());

TEST_F(RequesterScene, ADoubleClickOnAFileReturnsIt) {
  tree.file("A.FLI");
  tree.file("B.FLI");
  Scene sc;
  sc.click(list_line(1)).click(list_line(1));
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\B.FLI");
  EXPECT_STREQ(req.file_text, "B.FLI");
}

// Two clicks on one name are a double click when the second comes less
// than 30 ticks after the first (both counted when the button is let go).
TEST_F(RequesterScene, ADoubleClickIsTwoClicksOnOneNameLessThanThirtyTicksApart) {
  tree.file("A.FLI");
  for (const uint32_t apart : {29u, 30u}) {
    Scene sc;
    const AT at = list_line(0);
    const uint32_t first_up = 40;
    hl_pointer(&sc.s, hl_tick(first_up - 4), at.x, at.y);
    hl_buttons(&sc.s, hl_tick(first_up - 2), 1);
    hl_buttons(&sc.s, hl_tick(first_up), 0);
    hl_buttons(&sc.s, hl_tick(first_up + apart - 2), 1);
    hl_buttons(&sc.s, hl_tick(first_up + apart), 0);
    hl_pointer(&sc.s, hl_tick(first_up + apart + 20), CANCEL.x, CANCEL.y);
    hl_buttons(&sc.s, hl_tick(first_up + apart + 22), 1);
    hl_buttons(&sc.s, hl_tick(first_up + apart + 24), 0);
    sc.t = 3000;
    const bool opened = run(sc) != nullptr;
    EXPECT_EQ(opened, apart < 30) << apart << " ticks apart";
    if (opened) {
      EXPECT_EQ(result, tree.dos() + "\\A.FLI");
    }
  }
}

TEST_F(RequesterScene, QuickClicksOnTwoFilesOnlyFillTheField) {
  tree.file("A.FLI");
  tree.file("B.FLI");
  Scene sc;
  sc.click(list_line(0)).click(list_line(1)).click(CANCEL);
  EXPECT_EQ(run(sc), nullptr);
  // The first click ends the file name's editing and is then the list's.
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[1].file, "A.FLI");
  EXPECT_EQ(snaps()[2].file, "B.FLI");
  // The undo text moves along with each pick: it was replaced when B.FLI was picked, so it holds
  // the name from the first click and not the empty one from the start.
  EXPECT_STREQ(req.file_prev, "A.FLI");
}

TEST_F(RequesterScene, TwoSlowClicksOnOneFileAreNoDoubleClick) {
  tree.file("A.FLI");
  Scene sc;
  // The pause puts the two presses 720 ms apart, too long for a double click. Had they been taken
  // as one, the requester would have returned A.FLI after two snapshots, before reaching Cancel.
  sc.click(list_line(0)).pause(600).click(list_line(0)).click(CANCEL);
  EXPECT_EQ(run(sc), nullptr);
  EXPECT_EQ(snaps().size(), 3u);
}

TEST_F(RequesterScene, APickInvertsItsLineUntilReleasedAndBelowTheLastEntryPicksNothing) {
  tree.file("A.FLI");
  tree.file("B.FLI");
  preset_file = "KEPT";
  Scene sc;
  sc.key(K_TAB).hold(list_line(5), 200).hold(list_line(1), 200).click(CANCEL);
  run(sc);
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[1].file, "KEPT");
  EXPECT_EQ(snaps()[2].file, "B.FLI");
  // Line 5 was never inverted; line 1 was, while the button was down.
  // Inverted, the background at both ends of the line is black.
  auto inverted = [&](const HL_CAPTURE& c, int line) {
    const int y = 115 + 2 + 8 * line;
    return pixel_of(c, 21, y) == colour(UI_BLACK) && pixel_of(c, 92, y + 6) == colour(UI_BLACK);
  };
  int line5 = 0, line1 = 0;
  // Snapshots can't show the inversion, since they are taken at waits, when the button is up
  // again. The machine's own captures cover the time in between.
  for (const HL_CAPTURE& c : hl_captures()) {
    line5 += inverted(c, 5);
    line1 += inverted(c, 1);
  }
  EXPECT_EQ(line5, 0);
  EXPECT_GT(line1, 0);
}

TEST_F(RequesterScene, PickedDirectoriesParentAndRoot) {
  tree.dir("GAMES/OLD");
  tree.file("GAMES/OLD/X.FLI");
  tree.file("TOP.FLI");
  Scene sc;
  sc.key(K_TAB)
      .click(list_line(1))  // \GAMES
      .click(list_line(0))  // \OLD
      .click(PARENT_BUTTON)
      .click(PARENT_BUTTON)
      .click(ROOT_BUTTON)
      .click(PARENT_BUTTON)
      .key(K_SPACE);
  run(sc);
  // One snapshot after Tab and one after each of the six clicks. The last Parent click changes
  // nothing but still leads to a wait, so it is counted.
  ASSERT_EQ(snaps().size(), 7u);
  EXPECT_EQ(snaps()[0].names, (Strings{"TOP.FLI", "\\GAMES"}));
  EXPECT_EQ(snaps()[1].dir, tree.dos("GAMES"));
  EXPECT_EQ(snaps()[1].names, Strings{"\\OLD"});
  EXPECT_EQ(snaps()[2].dir, tree.dos("GAMES/OLD"));
  EXPECT_EQ(snaps()[2].names, Strings{"X.FLI"});
  EXPECT_EQ(snaps()[3].dir, tree.dos("GAMES"));
  EXPECT_EQ(snaps()[4].dir, tree.dos());
  EXPECT_EQ(snaps()[5].dir, "C:\\");
  EXPECT_EQ(snaps()[6].dir, "C:\\") << "\"..\" at the root changes nothing";
  // The requester moves the process's real working directory, and the root of C: is the root of
  // the host's file system.
  EXPECT_EQ(fs::current_path(), fs::path("/"));
  // The previous directory text is the one before the last pick.
  EXPECT_EQ(std::string(req.dir_prev), tree.dos("GAMES"));
}

TEST_F(RequesterScene, ATypedDirectoryLosesItsTrailingBackslashAndAnUnknownOneIsUndone) {
  tree.dir("FLICS");
  tree.file("FLICS/WALK.FLI");
  Scene sc;
  sc.key(K_TAB)  // the file name's editing ends; Ctrl+D is then the directory's key
      .key(K_CTRL_D)
      .key(K_ESC)
      .type(tree.dos("flics") + "\\")
      .key(K_ENTER)
      .key(K_CTRL_D)
      .key(K_ESC)
      .type("C:\\NO\\SUCH\\PLACE")
      .key(K_ENTER)
      .key(K_SPACE);
  run(sc);
  // The waits come after Tab, after the first Enter and after the second. Ctrl+D opens the
  // directory field, and no snapshot is taken while it is being edited.
  ASSERT_EQ(snaps().size(), 3u);
  // The typed letters are capitals; the disk's own are found ignoring case.
  std::string typed = tree.dos("flics");
  for (char& c : typed) c = char(std::toupper((unsigned char)c));
  EXPECT_EQ(snaps()[1].dir, typed);
  EXPECT_EQ(snaps()[1].names, Strings{"WALK.FLI"});
  // The text keeps the capitals that were typed, but the directory entered is the real one on the
  // disk, so the host path is compared in the disk's own spelling.
  EXPECT_EQ(fs::current_path(), tree.root / "FLICS");
  EXPECT_EQ(snaps()[2].dir, typed) << "the unknown directory was undone";
  EXPECT_EQ(snaps()[2].names, Strings{"WALK.FLI"});
}

TEST_F(RequesterScene, TheDirLabelUndoesTheLastDirectoryChange) {
  tree.dir("SUB");
  Scene sc;
  sc.key(K_TAB).click(list_line(0)).click(DIR_LABEL).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[1].dir, tree.dos("SUB"));
  EXPECT_EQ(snaps()[2].dir, tree.dos());
  // Undo must move the working directory back as well as the text, or later reads would still come
  // from SUB.
  EXPECT_EQ(fs::current_path(), tree.root);
}

TEST_F(RequesterScene, TheFileLabelUndoesThePickedName) {
  tree.file("A.FLI");
  preset_file = "OLD";
  Scene sc;
  sc.key(K_TAB).click(list_line(0)).click(FILE_LABEL).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[1].file, "A.FLI");
  EXPECT_EQ(snaps()[2].file, "OLD");
}

TEST_F(RequesterScene, TheWildcardLabelSwitchesToAnyFileAndBack) {
  tree.file("A.GIF");
  tree.file("NOTES.TXT");
  Scene sc;
  // The label is a toggle: the first click replaces the suffix's wildcard by "*.*" and the second
  // puts it back, with the list read again both times.
  sc.key(K_TAB).click(WILDCARD_LABEL).click(WILDCARD_LABEL).key(K_SPACE);
  run(sc, "Load a Picture?", ".GIF");
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[0].wild, "*.GIF");
  EXPECT_EQ(snaps()[0].names, Strings{"A.GIF"});
  EXPECT_EQ(snaps()[1].wild, "*.*");
  EXPECT_EQ(snaps()[1].names, (Strings{"A.GIF", "NOTES.TXT"}));
  EXPECT_EQ(snaps()[2].wild, "*.GIF");
  EXPECT_EQ(snaps()[2].names, Strings{"A.GIF"});
}

TEST_F(RequesterScene, ATypedWildcardRereadsTheList) {
  tree.file("A.FLI");
  tree.file("B.TXT");
  Scene sc;
  sc.key(K_TAB).key(K_CTRL_W).key(K_ESC).type("*.txt").key(K_ENTER).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 2u);
  EXPECT_EQ(snaps()[1].wild, "*.TXT");
  EXPECT_EQ(snaps()[1].names, Strings{"B.TXT"});
}

// Tab has two roles: inside a field it ends the edit and applies it, and at a wait it opens the
// next field. That is why the directory and the wildcard take two Tabs each to reach.
TEST_F(RequesterScene, TabMovesThroughTheThreeFields) {
  tree.dir("SUB");
  tree.file("SUB/A.TXT");
  Scene sc;
  // File name (from the start); Tab, Tab: directory; Tab, Tab: wildcard;
  // Tab, Tab: the file name again.
  sc.key(K_TAB).key(K_TAB).key(K_ESC).type(tree.dos("SUB")).key(K_TAB);
  sc.key(K_TAB).key(K_ESC).type("*.txt").key(K_TAB);
  sc.key(K_TAB).type("z").key(K_ENTER);
  ASSERT_NE(run(sc), nullptr);
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_TRUE(snaps()[1].names.empty()) << "no .FLI in SUB";
  EXPECT_EQ(snaps()[2].wild, "*.TXT");
  EXPECT_EQ(snaps()[2].names, Strings{"A.TXT"});
  EXPECT_EQ(req.focus_field, FOCUS_FILE);
  EXPECT_EQ(fs::current_path(), tree.root / "SUB");
  // Only the last ten characters are compared because the directory was typed, so the tree's path
  // before them is in capitals and may differ from tree.dos(). The suffix is still .FLI although
  // the wildcard now reads *.TXT: it comes from the caller's argument.
  EXPECT_EQ(result.substr(result.size() - 10), "\\SUB\\Z.FLI");
}

TEST_F(RequesterScene, AClickOnAnotherGadgetEndsTheEditAndThenActs) {
  Scene sc;
  sc.type("ab").click(ROOT_BUTTON).key(K_SPACE);
  EXPECT_EQ(run(sc), nullptr);
  ASSERT_EQ(snaps().size(), 2u);
  EXPECT_EQ(snaps()[1].dir, "C:\\");
  // Ending the edit by a click keeps the text as typed. The suffix is not added here, whereas
  // Enter in the file name completes it to a full file name.
  EXPECT_EQ(snaps()[1].file, "AB");
}

TEST_F(RequesterScene, EscEmptiesTheFieldAndEditingGoesOn) {
  preset_file = "OLDNAME";
  Scene sc;
  sc.key(K_ESC).type("new").key(K_ENTER);
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\NEW.FLI");
}

// The file name field at (219, 128): text from (221, 130) in cells six
// wide; the block cursor 5 x 8 at the cursor's cell from row 130 while
// editing, the cursor line at its left column, rows 130 to 138, after.
TEST_F(RequesterScene, AShorterTextClearsTheCellAfterItAndTheCursorsStandWhereTheCursorIs) {
  preset_file = "WALK";
  Scene sc;
  sc.key(K_BACKSPACE).pause(100).key(0x0E7F).pause(100).key(0x5300).pause(100).key(K_TAB).key(K_ENTER);
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\WA.FLI") << "the Del key changes nothing";
  const uint8_t black = colour(UI_BLACK), grey = colour(UI_GREY);
  auto cell_all = [](const uint8_t* p, int cell, uint8_t v, int w = 5) {
    for (int y = 130; y < 138; y++)
      for (int x = 221 + 6 * cell; x < 221 + 6 * cell + w; x++)
        if (p[y * 320 + x] != v) return false;
    return true;
  };
  // The block cursor alone in the cell after "WAL", then after "WA": the
  // letter that stood there is gone.
  bool after_wal = false, after_wa = false;
  for (const HL_CAPTURE& c : hl_captures()) {
    if (screen_text(c, 221, 130, 4, black).substr(0, 3) == "WAL" && cell_all(c.pixels, 3, black)) after_wal = true;
    if (screen_text(c, 221, 130, 2, black) == "WA" && cell_all(c.pixels, 2, black) && cell_all(c.pixels, 3, grey, 6))
      after_wa = true;
  }
  EXPECT_TRUE(after_wal) << "Backspace";
  EXPECT_TRUE(after_wa) << "character 127";
  // Editing over, the cursor line stands at the left of cell 2 and the
  // rest of the cell is clear.
  ASSERT_FALSE(snaps().empty());
  const uint8_t* p = snaps()[0].screen.data();
  for (int y = 130; y <= 138; y++) EXPECT_EQ(p[y * 320 + 233], black) << "cursor line, row " << y;
  EXPECT_EQ(p[129 * 320 + 233], grey);
  EXPECT_EQ(p[139 * 320 + 233], grey);
  for (int y = 130; y < 138; y++)
    for (int x = 234; x < 239; x++) EXPECT_EQ(p[y * 320 + x], grey) << x << ", " << y;
}

TEST_F(RequesterScene, TheFieldScrollsPastItsVisibleCharactersAndStopsAtItsCapacity) {
  Scene sc;
  sc.type(std::string(20, 'q')).key(K_TAB).key(K_CTRL_W).key(K_ESC).type("*.ABCDEFGHIJK").key(K_TAB).key(K_SPACE);
  run(sc);
  ASSERT_GE(snaps().size(), 2u);
  EXPECT_EQ(snaps()[0].file, std::string(20, 'Q'));
  // The text typed has 13 characters, so the last two, J and K, are dropped and the first 11 stay.
  EXPECT_EQ(snaps()[1].wild, "*.ABCDEFGHI") << "11 characters at most";
  // Past its 15 places the file name field moved on by one a character.
  EXPECT_EQ(snaps()[0].file_first, 6);
}

class Scrolling : public RequesterScene {
 protected:
  void SetUp() override {
    RequesterScene::SetUp();
    numbered_files(100);
  }
  // The knob's middle row on the screen for the list's top.
  int knob_row(int top) {
    SCROLL_LIST l = req.list;
    l.top = top;
    return 129 + knob_position(&l, 54) + 4;
  }
};

TEST_F(Scrolling, ArrowsKeysAndPagesMoveTheListWithinItsEntries) {
  Scene sc;
  sc.key(K_TAB)
      .click(DOWN_ARROW)  // 1
      .key(K_DOWN)        // 2
      .key(K_PGDN)        // 12
      .key(K_PGUP)        // 2
      .key(K_PGUP)        // 0
      .click(UP_ARROW)    // 0
      .key(K_UP)          // 0
      .click(AT{10, 175}) // below the knob: 10
      .click(AT{10, 131}) // above it: 0
      .key(K_SPACE);
  run(sc);
  std::vector<int> tops;
  for (const SNAP& s : snaps()) tops.push_back(s.top);
  // The first 0 is the wait after Tab, and each action adds one value. The second PgUp would go
  // from 2 to -8 and stops at 0, where the up arrow and the Up key also leave it.
  EXPECT_EQ(tops, (std::vector<int>{0, 1, 2, 12, 2, 0, 0, 0, 10, 0}));
}

// While a name is typed, PgDn and PgUp scroll the list and the typing goes
// on in the same field; the undo text is still the one from before.
TEST_F(Scrolling, PagesWhileTypingScrollTheListAndTheTypingGoesOn) {
  preset_file = "OLD";
  Scene sc;
  // The scrolling keys must not end the edit: "f0" and "12" have to land in one text, F012. If a
  // page key had closed the field, the later digits would not have joined the name.
  sc.key(K_ESC).type("f0").key(K_PGDN).key(K_PGDN).key(K_PGUP).type("12").key(K_ENTER);
  run(sc);
  EXPECT_TRUE(returned);
  EXPECT_EQ(result, in_tree("F012.FLI"));
  EXPECT_EQ(req.list.top, 10) << "two pages down, one up";
  // Scrolling does not store the half-typed name as the new undo text.
  EXPECT_EQ(std::string(req.file_prev), "OLD");
}

TEST_F(Scrolling, TheKnobsDragReachesBothEndsAndTheTopIsKeptForTheNextUse) {
  Scene sc;
  sc.key(K_TAB).move(AT{10, 134}).press();
  // The pointer goes on to y 200, past the last knob row at 182, so the top has to be held at 90,
  // which is 100 entries less the 10 shown.
  for (int y = 134; y <= 200; y += 6) sc.move(AT{10, y});
  sc.release();
  sc.move(AT{10, 178}).press();  // the knob, now at the bottom
  // The last move ends above the bar, which checks that the top stops at 0 in the other direction.
  sc.move(AT{10, 150}).move(AT{10, 120}).move(AT{10, 100});
  sc.release().move(AT{10, 134}).press();
  sc.move(AT{10, 156});  // half the travel
  sc.release().key(K_SPACE);
  run(sc);
  // A whole drag is one action: however many moves it has, the next wait comes after the release.
  // Three drags and the Tab make four.
  ASSERT_EQ(snaps().size(), 4u);
  EXPECT_EQ(snaps()[1].top, 90);
  EXPECT_EQ(snaps()[2].top, 0);
  // The knob travels 44 rows, from y 134 to y 178 at its middle, and this drag covers 22 of them.
  // The result is half of all 100 entries, not half of the highest top, 90.
  EXPECT_EQ(snaps()[3].top, 50);
  // The knob is drawn where the top puts it.
  const std::vector<uint8_t>& s = snaps()[1].screen;
  // At the bottom the knob fills rows 45 to 53 of the bar, and row 44 just above it is bar
  // background again.
  EXPECT_EQ(at(s, 10, 129 + 45), colour(UI_BLACK));
  EXPECT_EQ(at(s, 10, 129 + 44), colour(UI_DARK));
  EXPECT_EQ(at(s, 10, 129 + 53), colour(UI_BLACK));

  Scene again;
  again.key(K_TAB).key(K_SPACE);
  run(again, "Load an animation file?", ".FLI", false);
  // The top lives in the requester's kept state, so a second use of the same directory opens where
  // the first was left.
  EXPECT_EQ(snaps().back().top, 50);
}

// The frame's bottom row lies below the tenth line: a click there picks
// nothing, though an eleventh entry follows; the row above it is the
// tenth line's.
TEST_F(Scrolling, AClickOnTheListsBottomFrameRowPicksNothing) {
  preset_file = "KEPT";
  Scene sc;
  sc.key(K_TAB).click(AT{50, 115 + 82}).click(AT{50, 115 + 81}).click(CANCEL);
  run(sc);
  ASSERT_EQ(snaps().size(), 3u);
  EXPECT_EQ(snaps()[1].file, "KEPT");
  EXPECT_EQ(snaps()[2].file, "F009.FLI");
}

TEST_F(Scrolling, AHeldArrowRepeats) {
  Scene sc;
  sc.key(K_TAB).move(DOWN_ARROW).press();
  sc.t += 1000;  // 70 ticks: at once, after 40, then every 10
  sc.release().key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 2u);
  // The steps fall at ticks 0, 40, 50, 60 and 70, which makes five. With the 30 ms that press()
  // adds, the hold ends before the step at tick 80. The whole hold leads to one further wait.
  EXPECT_EQ(snaps()[1].top, 5);
}

// A list of 28 entries (a page and eight lines) for the wheel.
class Wheel : public RequesterScene {
 protected:
  void SetUp() override {
    RequesterScene::SetUp();
    numbered_files(28);
  }
};

TEST_F(Wheel, TenNotchesOverTheListShowWhatOnePageDownShows) {
  Scene sc;
  sc.key(K_TAB).move(list_line(3));
  for (int i = 0; i < 10; i++) sc.wheel(1);
  sc.key(K_PGUP).key(K_PGDN).key(K_SPACE);
  run(sc);
  std::vector<int> tops;
  for (const SNAP& s : snaps()) tops.push_back(s.top);
  EXPECT_EQ(tops, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 10}));
  ASSERT_EQ(snaps().size(), 13u);
  EXPECT_TRUE(snaps()[10].screen == snaps()[12].screen) << "names, knob and all";
  EXPECT_FALSE(snaps()[10].screen == snaps()[11].screen);
}

// Over the bar and the arrows the wheel scrolls too, kept within the
// entries as the arrows keep the list; elsewhere it does nothing.
TEST_F(Wheel, TurnsOverTheBarAndArrowsAreClampedAndElsewhereDoNothing) {
  Scene sc;
  sc.key(K_TAB).move(AT{10, 150}).wheel(30).wheel(-5).move(DOWN_ARROW).wheel(1).move(UP_ARROW).wheel(-2);
  sc.move(FILE_FIELD).wheel(3).move(AT{150, 120}).wheel(-3).key(K_SPACE);
  run(sc);
  std::vector<int> tops;
  for (const SNAP& s : snaps()) tops.push_back(s.top);
  EXPECT_EQ(tops, (std::vector<int>{0, 18, 13, 14, 12, 12, 12}));
  EXPECT_FALSE(returned) << "no turn is a click";
}

// While a name is typed the wheel scrolls the list as PgDn does, and the
// typing goes on in the same field with the same undo text.
TEST_F(Wheel, TurnsWhileTypingScrollTheListAndTheTypingGoesOn) {
  preset_file = "OLD";
  Scene sc;
  sc.key(K_ESC).type("f0").move(list_line(5)).wheel(3).wheel(-1).type("12").key(K_ENTER);
  run(sc);
  EXPECT_TRUE(returned);
  EXPECT_EQ(result, in_tree("F012.FLI"));
  EXPECT_EQ(req.list.top, 2);
  EXPECT_EQ(std::string(req.file_prev), "OLD");
}

// Three entries fit in the ten lines, so there is nowhere to scroll: the arrow, the bar and PgDn
// all leave the top at 0, and the knob is black from the first row of its travel, 130, to the
// last, 182.
TEST_F(RequesterScene, AFewEntriesFillTheKnobAndIgnoreTheBar) {
  for (const char* f : {"A.FLI", "B.FLI", "C.FLI"}) tree.file(f);
  Scene sc;
  sc.key(K_TAB).click(DOWN_ARROW).click(AT{10, 170}).key(K_PGDN).key(K_SPACE);
  run(sc);
  for (const SNAP& s : snaps()) EXPECT_EQ(s.top, 0);
  EXPECT_EQ(req.list.knob_h, 52);
  const std::vector<uint8_t>& s = snaps()[0].screen;
  EXPECT_EQ(at(s, 10, 130), colour(UI_BLACK));
  EXPECT_EQ(at(s, 10, 182), colour(UI_BLACK));
}

TEST_F(RequesterScene, ADirectoryLongerThanADosOneIsShownEnteredLeftAndBuiltWhole) {
  std::string rel;
  // Each part is 25 characters long, so four of them with their three slashes come to 103 before
  // the tree's own path is added.
  for (int i = 0; i < 4; i++) rel += (i ? "/" : "") + std::string("DEEP") + std::to_string(i) + std::string(20, 'x');
  tree.dir(rel + "/LAST");
  tree.file(rel + "/LAST/CLIP.FLI");
  fs::current_path(tree.root / rel);
  Scene sc;
  // Enters \LAST, goes back by Parent, enters it again, and then picks and returns CLIP.FLI with
  // the last two clicks.
  sc.key(K_TAB).click(list_line(0)).click(PARENT_BUTTON).click(list_line(0)).click(list_line(0)).click(list_line(0));
  ASSERT_NE(run(sc), nullptr);
  const std::string deep = tree.dos(rel + "/LAST");
  // Guards the premise of the test: with a shorter path the checks below would pass without trying
  // a long one.
  ASSERT_GT(deep.size(), 69u);
  EXPECT_EQ(snaps()[1].dir, deep);
  EXPECT_EQ(snaps()[2].dir, tree.dos(rel));
  EXPECT_EQ(result, deep + "\\CLIP.FLI");
  // The field shows the start of the text in its 16 places.
  EXPECT_EQ(req.dir_field.visible, 16);
}

TEST_F(RequesterScene, ADirectoryRemovedWhileShownCannotBeEnteredAndTheListStays) {
  tree.dir("GONE");
  tree.file("KEEP.FLI");
  // The hook runs right after snapshot 0 is stored and before the click is handled, so the list
  // still offers \GONE when the directory is no longer there. It holds a pointer to this test in a
  // static, which TearDown() clears.
  at_wait() = [this](int n) {
    if (n == 0) fs::remove(tree.root / "GONE");
  };
  Scene sc;
  sc.key(K_TAB).click(list_line(1)).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 2u);
  EXPECT_EQ(snaps()[1].names, (Strings{"KEEP.FLI", "\\GONE"}));
  EXPECT_EQ(snaps()[1].dir, tree.dos());
  EXPECT_EQ(fs::current_path(), tree.root);
}

TEST_F(RequesterScene, TheCurrentDirectoryRemovedWhileShownFallsBackToTheStartUpOne) {
  tree.dir("HERE");
  tree.file("HERE/A.FLI");
  tree.file("B.FLI");
  fs::current_path(tree.root / "HERE");
  at_wait() = [this](int n) {
    if (n == 0) {
      // Leaves the process standing in a directory that has been removed, with the one shown on
      // the screen gone too. When the drive button asks for the current directory there is none,
      // and the requester has to fall back to req.home_dir, which after_start() set to the tree's
      // root.
      fs::current_path(tree.root);
      fs::remove_all(tree.root / "HERE");
      fs::create_directory(tree.root / "ELSEWHERE");
      fs::current_path(tree.root / "ELSEWHERE");
      fs::remove(tree.root / "ELSEWHERE");
    }
  };
  Scene sc;
  sc.key(K_TAB).click(FIRST_DRIVE).key(K_SPACE);
  run(sc);
  ASSERT_EQ(snaps().size(), 2u);
  EXPECT_EQ(snaps()[1].dir, tree.dos());
  EXPECT_EQ(snaps()[1].names, Strings{"B.FLI"});
}

TEST_F(RequesterScene, ALongNameIsCutOnTheScreenButReturnedWhole) {
  const std::string longest = std::string(251, 'L') + ".FLI";
  tree.file(longest);
  tree.file("MY FILM.FLI");
  Scene sc;
  sc.click(list_line(0)).click(list_line(0));
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\" + longest);
}

TEST_F(RequesterScene, ANameWithSpacesAndOtherBytesIsReturnedAsTheDiskHasIt) {
  // The name is in small letters with a byte outside ASCII. A typed name would be turned into
  // capitals, but a picked one must keep the disk's bytes. The hex escape ends at the dot; a
  // letter from a to f right after it would be read as part of it.
  tree.file("my film\xE9.fli");
  Scene sc;
  sc.click(list_line(0)).click(list_line(0));
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\my film\xE9.fli");
  // The path must also work when handed back to the file layer, since that is what a caller does
  // with it.
  EXPECT_TRUE(dosfs_exists(result.c_str()));
}

TEST_F(RequesterScene, ThousandsOfEntriesScrollToTheirEnd) {
  for (int i = 0; i < 2500; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d.FLI", i);
    tree.file(name);
  }
  Scene sc;
  sc.key(K_TAB).move(AT{10, 134}).press().move(AT{10, 199}).release();
  sc.click(list_line(9)).click(list_line(9));
  ASSERT_NE(run(sc), nullptr);
  EXPECT_EQ(result, tree.dos() + "\\N2499.FLI");
}

}  // namespace
