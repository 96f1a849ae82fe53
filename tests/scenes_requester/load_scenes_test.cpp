// The FILE menu's load commands: what each leaves behind when the requester
// returns a good file, a damaged one, or nothing.
#include <algorithm>
#include <cstring>

#include "lib/jfile.h"
#include "lib/vga.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "tests/scenes_requester/requester_scene.h"
#include "tests/support/fli_bytes.h"
#include "tools/writers/gifwriter.h"

namespace {

// A palette whose entry i is (i / 4, 63 - i / 4, i % 64).
std::vector<uint8_t> test_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = uint8_t(i / 4);
    p[3 * i + 1] = uint8_t(63 - i / 4);
    p[3 * i + 2] = uint8_t(i % 64);
  }
  return p;
}

bool screen_all(uint8_t v) {
  const uint8_t* s = mach_video_memory();
  for (int i = 0; i < 64000; i++)
    if (s[i] != v) return false;
  return true;
}

// Where the text of a Continue alert begins: the box is six pixels a
// character of its longest line (72 at the least) and 16 more, centred.
int alert_text_x(int longest) { return (320 - (std::max(6 * longest, 72) + 16)) / 2 + 8; }

class LoadScene : public RequesterScene {
 protected:
  void SetUp() override {
    RequesterScene::SetUp();
    // The readers report through the player's alerts, as in the program.
    route_library_alerts();
    player_reset_state();
    palette = test_palette();
    write_bytes(tree.root / "WALK.FLI", solid_fli({40, 50, 60}, 7, palette.data()));
    // Right suffix, no animation inside.
    write_text(tree.root / "BAD.FLI", std::string(3000, 'z'));
  }
  void TearDown() override {
    if (anim_open) close_animation();
    RequesterScene::TearDown();
  }
  void begin(Scene& sc) { start(sc); }
  std::vector<uint8_t> palette;
};

TEST_F(LoadScene, AnAnimationStandsOnItsFirstFrameWithTheSlidersLive) {
  Scene sc;
  sc.type("walk").key(K_ENTER);
  begin(sc);
  cmd_load_animation();
  EXPECT_TRUE(anim_open);
  EXPECT_EQ(std::string(current_name), tree.dos() + "\\WALK.FLI");
  EXPECT_EQ(frame_number, 1);
  EXPECT_EQ(frame_slider_value, 0);
  EXPECT_EQ(frame_slider_max, 2);
  EXPECT_EQ(speed_slider_max, 120);
  EXPECT_EQ(file_speed, 7);
  EXPECT_EQ(fli_header.speed, 7);
  EXPECT_FALSE(picture_loaded);
  EXPECT_TRUE(screen_all(40));
  EXPECT_EQ(0, std::memcmp(mach_dac(), palette.data(), 768));
  EXPECT_EQ(hl_title(), "reelvu - WALK.FLI");
}

// A name typed with its drive or from the root is taken whole, whatever
// folder the requester shows; the suffix is still added.
TEST_F(LoadScene, AFullPathTypedInTheFileFieldLoadsThatFile) {
  tree.dir("ELSEWHERE");
  write_bytes(tree.root / "ELSEWHERE" / "RUN.FLI", solid_fli({70, 80}, 3, palette.data()));
  const std::string host = (tree.root / "ELSEWHERE" / "run.fli").string();
  const std::string typed[] = {tree.dos("ELSEWHERE") + "\\run", "c" + tree.dos("ELSEWHERE").substr(1) + "\\RUN.FLI",
                               host};
  for (size_t i = 0; i < std::size(typed); i++) {
    Scene sc;
    if (i > 0) sc.key(K_ESC);  // empties the field
    sc.type(typed[i]).key(K_ENTER);
    if (i == 0) begin(sc);
    else go_on(sc);
    cmd_load_animation();
    EXPECT_TRUE(anim_open) << typed[i];
    EXPECT_EQ(file_speed, 3) << typed[i];
    EXPECT_TRUE(screen_all(70)) << typed[i];
    if (anim_open) close_animation();
  }
}

TEST_F(LoadScene, ADamagedAnimationIsReportedAndLeavesTheEmptyScreen) {
  Scene sc;
  sc.type("walk").key(K_ENTER);
  begin(sc);
  cmd_load_animation();
  ASSERT_TRUE(anim_open);

  Scene bad;
  bad.key(K_ESC).type("bad").key(K_ENTER).pause(300).key(K_ENTER);  // the second Enter answers the alert
  go_on(bad);
  cmd_load_animation();
  EXPECT_FALSE(anim_open);
  EXPECT_EQ(current_name[0], 0);
  EXPECT_EQ(fli_header.speed, 0) << "not the damaged file's header";
  EXPECT_EQ(speed_slider_max, 0);
  EXPECT_EQ(frame_slider_max, 0);
  EXPECT_TRUE(screen_all(0));
  EXPECT_EQ(hl_title(), "reelvu") << "the empty screen: the program alone";
  // The reader's two-line alert was on the screen: its Continue button
  // stands at (130, 106) whatever the width of its lines.
  bool alert = false;
  for (const HL_CAPTURE& c : hl_captures()) alert |= screen_text(c, 136, 110, 8, colour(UI_BLACK)) == "CONTINUE";
  EXPECT_TRUE(alert);
}

TEST_F(LoadScene, NothingChosenLeavesTheOpenAnimationAsItWas) {
  Scene sc;
  sc.type("walk").key(K_ENTER);
  begin(sc);
  cmd_load_animation();
  ASSERT_TRUE(anim_open);
  next_frame(&display_form, 1);
  ASSERT_TRUE(screen_all(50));

  Scene cancel;
  cancel.click(CANCEL);
  go_on(cancel);
  // The machine starts again in mode 13h; the frame and palette are put
  // back as the player had them.
  std::memset(mach_video_memory(), 50, 64000);
  jset_colors(0, 256, palette.data());
  cmd_load_animation();
  EXPECT_TRUE(anim_open);
  EXPECT_EQ(frame_number, 2);
  EXPECT_EQ(std::string(current_name), tree.dos() + "\\WALK.FLI");
  EXPECT_TRUE(screen_all(50));
}

TEST_F(LoadScene, APictureIsShownAndADamagedOneIsReported) {
  std::vector<uint8_t> pixels(64000);
  for (int i = 0; i < 64000; i++) pixels[size_t(i)] = uint8_t(i % 200);
  ASSERT_TRUE(gif_write((tree.root / "PIC.GIF").c_str(), pixels.data(), palette.data()));
  write_text(tree.root / "BROKEN.GIF", "GIF89a not really");
  Scene sc;
  sc.type("pic").key(K_ENTER);
  begin(sc);
  cmd_load_picture();
  EXPECT_TRUE(picture_loaded);
  EXPECT_FALSE(anim_open);
  EXPECT_EQ(std::string(current_name), tree.dos() + "\\PIC.GIF");
  EXPECT_EQ(0, std::memcmp(mach_video_memory(), pixels.data(), 64000));
  EXPECT_EQ(hl_title(), "reelvu - PIC.GIF");

  // Two Enters answer the two alerts of the damaged file; the key after
  // them is still waiting when the command is over.
  Scene bad;
  bad.key(K_ESC).type("broken").key(K_ENTER).pause(300).key(K_ENTER).pause(300).key(K_ENTER).pause(300).key(0x1E61);
  go_on(bad);
  cmd_load_picture();
  EXPECT_FALSE(picture_loaded);
  EXPECT_EQ(current_name[0], 0);
  EXPECT_EQ(hl_title(), "reelvu") << "the empty screen names nothing";
  wait_ticks(70);  // past the time of the last key
  ASSERT_TRUE(bios_key_waiting()) << "a third alert took the key meant for the player";
  EXPECT_EQ(bios_key_read(), 0x1E61);
  // First the file's name over "File truncated!" in the box of two lines
  // that stands at y 70, then "Error loading file ..." alone in the box of
  // one line at y 75.
  const std::string dos_name = tree.dos() + "\\BROKEN.GIF";
  const std::string name = alert_name_line("", dos_name.c_str());
  const int tx = alert_text_x(std::max(int(name.size()), 15));
  const std::string line = alert_name_line("Error loading file ", dos_name.c_str());
  const int ex = alert_text_x(int(line.size()));
  int truncated_at = -1, error_at = -1, i = 0;
  for (const HL_CAPTURE& c : hl_captures()) {
    if (truncated_at < 0 && screen_text(c, tx, 87, 15, colour(UI_BLACK)) == "FILE TRUNCATED!" &&
        screen_text(c, tx + 6 * int(name.size()) - 6 * 10, 78, 10, colour(UI_BLACK)) == "BROKEN.GIF")
      truncated_at = i;
    if (error_at < 0 && screen_text(c, ex, 83, 18, colour(UI_BLACK)) == "ERROR LOADING FILE") error_at = i;
    i++;
  }
  EXPECT_GE(truncated_at, 0) << "no truncated alert";
  EXPECT_GE(error_at, 0) << "no error alert";
  EXPECT_LT(truncated_at, error_at) << "the truncated alert comes first";
}

// A name that finds no file is reported as the animation reader reports
// one, and the screen is the empty one.
TEST_F(LoadScene, APictureThatIsNotThereIsReported) {
  Scene sc;
  sc.key(K_ESC).type("nothere").key(K_ENTER).pause(300).key(K_ENTER);
  begin(sc);
  cmd_load_picture();
  EXPECT_FALSE(picture_loaded);
  EXPECT_EQ(current_name[0], 0);
  EXPECT_TRUE(screen_all(0));
  const std::string name = alert_name_line("", (tree.dos() + "\\NOTHERE.GIF").c_str());
  // The longest line is the name or the 24 characters above it.
  const int x = alert_text_x(std::max(int(name.size()), 24));
  bool told = false;
  for (const HL_CAPTURE& c : hl_captures())
    told |= screen_text(c, x, 78, 24, colour(UI_BLACK)) == "SORRY REELVU CAN'T FIND:";
  EXPECT_TRUE(told);
}

TEST_F(LoadScene, AScriptRunsAndThePlayerComesBackWithItsFixedColours) {
  write_text(tree.root / "SHOW.TXT", "WALK.FLI -L 1\n");
  Scene sc;
  // "*.*" is the wildcard: the script is picked from the whole folder.
  sc.key(K_ESC).type("show.txt").key(K_ENTER);
  begin(sc);
  cmd_load_script();
  EXPECT_EQ(exit_to_dos, 0);
  EXPECT_FALSE(anim_open);
  EXPECT_EQ(current_name[0], 0);
  EXPECT_EQ(hl_title(), "reelvu") << "back on the empty screen";
  EXPECT_TRUE(screen_all(0));
  EXPECT_EQ(0, std::memcmp(mach_dac(), fixed_colours_low, sizeof fixed_colours_low));
  EXPECT_EQ(0, std::memcmp(mach_dac() + 248 * 3, fixed_colours_high, sizeof fixed_colours_high));
  // The animation was played on the way.
  bool played = false;
  for (const HL_CAPTURE& c : hl_captures()) played |= pixel_of(c, 5, 5) == 60;
  EXPECT_TRUE(played);
}

// The whole program: F then S opens the requester for a script; one that
// says EXITTODOS ends the program, one that does not brings the player
// back, which then quits on "q" and "y".
TEST(LoadScript, ExitToDosEndsTheProgramAndOtherwiseThePlayerGoesOn) {
  ScratchTree tree;
  write_text(tree.root / "BYE.TXT", "EXITTODOS\n");
  write_text(tree.root / "STAY.TXT", "EXITTOPLAYER\n");
  for (const char* name : {"bye.txt", "stay.txt"}) {
    Scene sc;
    sc.key(0x2166).key(0x1F73).pause(300);  // f, s
    sc.key(K_ESC).type(name).key(K_ENTER).pause(2000);
    const uint64_t after = sc.t;
    sc.key(0x1071).pause(300).key(0x1579);  // q, y
    HL_RESULT r;
    ASSERT_TRUE(hl_run(reelvu_main, {"reelvu"}, sc.s, tree.root.c_str(), &r));
    EXPECT_EQ(r.status, 0) << name;
    if (std::string(name) == "bye.txt") {
      EXPECT_LT(r.final_frame.us, after * 1000) << "EXITTODOS ends the program";
    } else {
      EXPECT_GT(r.final_frame.us, after * 1000) << "the player came back and quit on q, y";
    }
  }
}

}  // namespace
