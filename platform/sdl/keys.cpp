// SDL scan codes to PC make codes, and the machine's own shift state and
// key repeat.
#include "platform/sdl/keys.h"

#include "platform/common/core.h"

// Turns window key events into BIOS key words. An event first updates the caller's SDL_KEYBOARD;
// its scan code then becomes a make code, which goes with the shift flags to fbm::pc_key_word. A
// press that yields a word also arms the repeat, which is later built afresh from the held key and
// the flags of that moment. Event and repeat calls must share one clock, since the due time set by
// one is compared by the other.
bool sdl_pc_scan(SDL_Scancode sc, uint8_t* scan, bool* extended) {
  // Indexed by SDL's consecutive letters A to Z; PC codes follow the keyboard rows instead, so Q,
  // index 16, gives 0x10.
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  *extended = false;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    *scan = letters[sc - SDL_SCANCODE_A];
    return true;
  }
  // Both sides number this row in the same order, so an offset is enough: 0 is nine past 1 and
  // gives 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {  // 1..9, then 0
    *scan = uint8_t(0x02 + (sc - SDL_SCANCODE_1));
    return true;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    *scan = uint8_t(0x3B + (sc - SDL_SCANCODE_F1));
    return true;
  }
  // Several keys share a make code and differ only in ext: Home and keypad 7 are both 0x47. F11
  // and F12 are here because their codes do not follow on from F10's 0x44.
  struct {
    SDL_Scancode sc;
    uint8_t scan;
    bool ext;
  } static const others[] = {
      {SDL_SCANCODE_RETURN, 0x1C, false},      {SDL_SCANCODE_ESCAPE, 0x01, false},
      {SDL_SCANCODE_BACKSPACE, 0x0E, false},   {SDL_SCANCODE_TAB, 0x0F, false},
      {SDL_SCANCODE_SPACE, 0x39, false},       {SDL_SCANCODE_MINUS, 0x0C, false},
      {SDL_SCANCODE_EQUALS, 0x0D, false},      {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_BACKSLASH, 0x2B, false},
      {SDL_SCANCODE_NONUSHASH, 0x2B, false},   {SDL_SCANCODE_SEMICOLON, 0x27, false},
      {SDL_SCANCODE_APOSTROPHE, 0x28, false},  {SDL_SCANCODE_GRAVE, 0x29, false},
      {SDL_SCANCODE_COMMA, 0x33, false},       {SDL_SCANCODE_PERIOD, 0x34, false},
      {SDL_SCANCODE_SLASH, 0x35, false},       {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
      {SDL_SCANCODE_F11, 0x57, false},         {SDL_SCANCODE_F12, 0x58, false},
      {SDL_SCANCODE_SCROLLLOCK, 0x46, false},  {SDL_SCANCODE_INSERT, 0x52, true},
      {SDL_SCANCODE_HOME, 0x47, true},         {SDL_SCANCODE_PAGEUP, 0x49, true},
      {SDL_SCANCODE_DELETE, 0x53, true},       {SDL_SCANCODE_END, 0x4F, true},
      {SDL_SCANCODE_PAGEDOWN, 0x51, true},     {SDL_SCANCODE_RIGHT, 0x4D, true},
      {SDL_SCANCODE_LEFT, 0x4B, true},         {SDL_SCANCODE_DOWN, 0x50, true},
      {SDL_SCANCODE_UP, 0x48, true},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
      {SDL_SCANCODE_KP_DIVIDE, 0x35, true},    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
      {SDL_SCANCODE_KP_MINUS, 0x4A, false},    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
      {SDL_SCANCODE_KP_ENTER, 0x1C, true},     {SDL_SCANCODE_KP_1, 0x4F, false},
      {SDL_SCANCODE_KP_2, 0x50, false},        {SDL_SCANCODE_KP_3, 0x51, false},
      {SDL_SCANCODE_KP_4, 0x4B, false},        {SDL_SCANCODE_KP_5, 0x4C, false},
      {SDL_SCANCODE_KP_6, 0x4D, false},        {SDL_SCANCODE_KP_7, 0x47, false},
      {SDL_SCANCODE_KP_8, 0x48, false},        {SDL_SCANCODE_KP_9, 0x49, false},
      {SDL_SCANCODE_KP_0, 0x52, false},        {SDL_SCANCODE_KP_PERIOD, 0x53, false},
      {SDL_SCANCODE_LCTRL, 0x1D, false},       {SDL_SCANCODE_RCTRL, 0x1D, true},
      {SDL_SCANCODE_LSHIFT, 0x2A, false},      {SDL_SCANCODE_RSHIFT, 0x36, false},
      {SDL_SCANCODE_LALT, 0x38, false},        {SDL_SCANCODE_RALT, 0x38, true},
  };
  for (const auto& o : others) {
    if (o.sc == sc) {
      *scan = o.scan;
      *extended = o.ext;
      return true;
    }
  }
  // *scan is left unwritten here, so callers must test the result before reading it.
  return false;
}

namespace {

// Keeps the toggled bits and rebuilds the held ones from the separate left and right keys. Letting
// go of one Ctrl while the other is down therefore leaves SHIFT_CTRL set.
void update_shift(SDL_KEYBOARD* kb) {
  uint16_t s = kb->shift & (fbm::SHIFT_SCROLL | fbm::SHIFT_NUM | fbm::SHIFT_CAPS | fbm::SHIFT_INSERT);
  if (kb->right_shift) s |= fbm::SHIFT_RIGHT;
  if (kb->left_shift) s |= fbm::SHIFT_LEFT;
  if (kb->left_ctrl || kb->right_ctrl) s |= fbm::SHIFT_CTRL;
  if (kb->left_alt || kb->right_alt) s |= fbm::SHIFT_ALT;
  kb->shift = s;
}

bool* modifier_slot(SDL_KEYBOARD* kb, SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return &kb->left_shift;
    case SDL_SCANCODE_RSHIFT: return &kb->right_shift;
    case SDL_SCANCODE_LCTRL: return &kb->left_ctrl;
    case SDL_SCANCODE_RCTRL: return &kb->right_ctrl;
    case SDL_SCANCODE_LALT: return &kb->left_alt;
    case SDL_SCANCODE_RALT: return &kb->right_alt;
    default: return nullptr;
  }
}

// The digit of a keypad key of the numeric block (not a grey key), or -1.
int keypad_digit(uint8_t scan, bool extended) {
  // Starts at make code 0x47; the -1 entries are minus, plus and the period. 0x4B is index 4 and
  // gives 4.
  static const int8_t digits[0x54 - 0x47] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, -1};
  if (extended || scan < 0x47 || scan > 0x53) return -1;
  return digits[scan - 0x47];
}

// Uses the flags as they are now, so a Shift pressed during a repeat affects the words that
// follow.
uint16_t word_for(const SDL_KEYBOARD* kb, SDL_Scancode sc) {
  uint8_t scan;
  bool ext;
  if (!sdl_pc_scan(sc, &scan, &ext)) return 0;
  return fbm::pc_key_word(scan, kb->shift, ext);
}

}  // namespace

uint16_t sdl_keyboard_event(SDL_KEYBOARD* kb, const SDL_KeyboardEvent& e, uint64_t now_us) {
  SDL_Scancode sc = e.keysym.scancode;
  // The locks as the host keeps them.
  kb->shift &= uint16_t(~(fbm::SHIFT_CAPS | fbm::SHIFT_NUM));
  if (e.keysym.mod & KMOD_CAPS) kb->shift |= fbm::SHIFT_CAPS;
  if (e.keysym.mod & KMOD_NUM) kb->shift |= fbm::SHIFT_NUM;
  bool down = e.type == SDL_KEYDOWN;
  if (bool* slot = modifier_slot(kb, sc)) {
    if (e.repeat) return 0;
    // Taken before the slot changes. It is the merged flag, so with both Alts down the number ends
    // only when the second is let go.
    bool alt_before = (kb->shift & fbm::SHIFT_ALT) != 0;
    *slot = down;
    update_shift(kb);
    if (alt_before && !(kb->shift & fbm::SHIFT_ALT)) {
      // Alt let go: the number typed on the keypad, if any, is a character
      // (0 gives nothing, as the BIOS had it).
      int n = kb->alt_number;
      kb->alt_number = -1;
      if (n > 0) return uint16_t(n);
    }
    return 0;
  }
  if (!down) {
    // Only the key that repeats stops the repeat: with A then B pressed, letting go of A leaves B
    // repeating.
    if (kb->held == sc) kb->held = SDL_SCANCODE_UNKNOWN;
    return 0;
  }
  if (e.repeat) return 0;  // the machine makes its own repeats
  // Must come after the host repeats are dropped, or holding the key would flip the lock over and
  // over.
  if (sc == SDL_SCANCODE_SCROLLLOCK) kb->shift ^= fbm::SHIFT_SCROLL;
  if (kb->shift & fbm::SHIFT_ALT) {
    uint8_t scan;
    bool ext;
    int digit = sdl_pc_scan(sc, &scan, &ext) ? keypad_digit(scan, ext) : -1;
    if (digit >= 0) {
      // Kept to the low byte at each digit, so the scan code stays 0: 3, 0, 0 runs 3, 30, then 300
      // & 0xFF = 44.
      kb->alt_number = ((kb->alt_number < 0 ? 0 : kb->alt_number) * 10 + digit) & 0xFF;
      kb->held = SDL_SCANCODE_UNKNOWN;
      return 0;
    }
    kb->alt_number = -1;  // any other key ends the number
  }
  uint16_t word = word_for(kb, sc);
  // Ins, grey or on the keypad, flips the insert state.
  if (word == 0x5200) kb->shift ^= fbm::SHIFT_INSERT;
  if (word) {
    kb->held = sc;
    kb->next_repeat_us = now_us + fbm::REPEAT_DELAY_US;
  } else {
    // A key without a word still ends the repeat of the key before it.
    kb->held = SDL_SCANCODE_UNKNOWN;
  }
  return word;
}

uint16_t sdl_keyboard_repeat(SDL_KEYBOARD* kb, uint64_t now_us) {
  if (kb->held == SDL_SCANCODE_UNKNOWN || now_us < kb->next_repeat_us) return 0;
  // Counting from the due time keeps the pace even when the call is a little late. The next time
  // always ends up past now_us, so a caller looping until 0 with the same now_us stops.
  kb->next_repeat_us += fbm::REPEAT_INTERVAL_US;
  // A program that did not look for a while gets one repeat, not a burst.
  if (kb->next_repeat_us <= now_us) kb->next_repeat_us = now_us + fbm::REPEAT_INTERVAL_US;
  return word_for(kb, kb->held);
}

uint64_t sdl_keyboard_next_repeat(const SDL_KEYBOARD* kb) {
  return kb->held == SDL_SCANCODE_UNKNOWN ? UINT64_MAX : kb->next_repeat_us;
}

// Lock and insert bits survive, and an unfinished Alt number is dropped without giving a
// character. update_shift comes last because it reads the cleared keys.
void sdl_keyboard_release_all(SDL_KEYBOARD* kb) {
  kb->left_shift = kb->right_shift = false;
  kb->left_ctrl = kb->right_ctrl = false;
  kb->left_alt = kb->right_alt = false;
  kb->held = SDL_SCANCODE_UNKNOWN;
  kb->alt_number = -1;
  update_shift(kb);
}
