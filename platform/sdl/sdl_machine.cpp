// The machine in an SDL2 window: a 320 x 200 picture shown at 4:3, keys from
// scan codes, the mouse from the system pointer, the clock from the host's
// monotonic clock, and sleeping instead of busy waiting.
#include <SDL.h>
#include <errno.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/common/core.h"
#include "platform/machine.h"
#include "platform/sdl/keys.h"

namespace {

constexpr uint64_t SERVICE_EVERY_US = 2000;  // window events and presents
constexpr uint32_t SPIN_LIMIT = 1000;
// One retrace period, rounded down.
constexpr uint64_t PERIOD_US = 359200ull * 1000 / 25175;

struct STATE {
  bool started = false;
  std::chrono::steady_clock::time_point t0;
  int mode = 3;
  char video_error[256] = "";
  fbm::TIMER_BASE timer{0, 0, 65536};
  // Window.
  bool video_up = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;   // 320 x 200, nearest
  SDL_Texture* scaled = nullptr;  // whole-number prescale, linear to the window
  int scale = 0;
  SDL_Rect dest{0, 0, 0, 0};
  int out_w = 1, out_h = 1, win_w = 1, win_h = 1;
  bool visible = true;
  bool fullscreen = false;
  bool cursor_hidden = false;
  // Presenting.
  uint8_t shown[64000];
  bool shown_valid = false;
  bool present_pending = false;
  uint64_t last_present = 0;
  uint64_t next_service = 0;
  // Input.
  SDL_KEYBOARD keyboard;
  uint16_t buttons = 0;
  int px = 0, py = 0;
  fbm::MOUSE_SHADOW shadow{0, 0};
  int empty_key_polls = 0;
  uint32_t spin = 0;
  // Leaving.
  void (*quit_handler)() = nullptr;
  bool quit_requested = false;
  bool quit_delivered = false;
  bool in_handler = false;
};

STATE S;
volatile sig_atomic_t signals_seen = 0;

// The first SIGINT or SIGTERM asks the program to leave; a second one, while
// the program has not yet reached the machine to hear the first, ends it.
extern "C" void on_signal(int sig) {
  if (signals_seen > 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  signals_seen = 1;
}

uint64_t now_us() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - S.t0)
          .count());
}

void start() {
  if (S.started) return;
  S.started = true;
  S.t0 = std::chrono::steady_clock::now();
  fbm::timer_start(&S.timer, 0, 65536);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// ---- The picture ----

void layout() {
  if (!S.renderer) return;
  SDL_GetRendererOutputSize(S.renderer, &S.out_w, &S.out_h);
  SDL_GetWindowSize(S.window, &S.win_w, &S.win_h);
  if (S.out_w < 1) S.out_w = 1;
  if (S.out_h < 1) S.out_h = 1;
  if (S.win_w < 1) S.win_w = 1;
  if (S.win_h < 1) S.win_h = 1;
  // 320 x 200 shown at 4:3, letterboxed.
  int w = S.out_w, h = S.out_h;
  if (int64_t(w) * 3 > int64_t(h) * 4)
    w = h * 4 / 3;
  else
    h = w * 3 / 4;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  S.dest = SDL_Rect{(S.out_w - w) / 2, (S.out_h - h) / 2, w, h};
  int k = (h + 199) / 200;
  if (k < 1) k = 1;
  if (k > 8) k = 8;
  if (k != S.scale && SDL_RenderTargetSupported(S.renderer)) {
    if (S.scaled) SDL_DestroyTexture(S.scaled);
    S.scaled = SDL_CreateTexture(S.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 320 * k, 200 * k);
    if (S.scaled) SDL_SetTextureScaleMode(S.scaled, SDL_ScaleModeLinear);
    S.scale = k;
  }
}

void render() {
  if (!S.renderer) return;
  SDL_SetRenderTarget(S.renderer, nullptr);
  SDL_SetRenderDrawColor(S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(S.renderer);
  if (S.scaled && SDL_SetRenderTarget(S.renderer, S.scaled) == 0) {
    SDL_RenderCopy(S.renderer, S.frame, nullptr, nullptr);
    SDL_SetRenderTarget(S.renderer, nullptr);
    SDL_RenderCopy(S.renderer, S.scaled, nullptr, &S.dest);
  } else {
    SDL_SetRenderTarget(S.renderer, nullptr);
    SDL_RenderCopy(S.renderer, S.frame, nullptr, &S.dest);
  }
  SDL_RenderPresent(S.renderer);
}

void present_now() {
  S.present_pending = false;
  S.last_present = now_us();
  if (!S.window || !S.frame) return;
  void* pixels;
  int pitch;
  if (SDL_LockTexture(S.frame, nullptr, &pixels, &pitch) == 0) {
    fbm::convert_frame(fbm::video_memory, fbm::dac, static_cast<uint32_t*>(pixels), size_t(pitch) / 4);
    SDL_UnlockTexture(S.frame);
  }
  std::memcpy(S.shown, fbm::video_memory, sizeof S.shown);
  S.shown_valid = true;
  fbm::dac_changed = false;
  if (S.visible) render();
}

bool frame_changed() {
  return fbm::dac_changed || !S.shown_valid ||
         std::memcmp(S.shown, fbm::video_memory, sizeof S.shown) != 0;
}

void close_window() {
  if (S.scaled) SDL_DestroyTexture(S.scaled);
  if (S.frame) SDL_DestroyTexture(S.frame);
  if (S.renderer) SDL_DestroyRenderer(S.renderer);
  if (S.window) SDL_DestroyWindow(S.window);
  S.scaled = S.frame = nullptr;
  S.renderer = nullptr;
  S.window = nullptr;
  S.scale = 0;
  if (S.video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  S.video_up = false;
}

// Why no display could be had, in the user's terms: the display named in
// the environment, and what SDL said.
void no_display_reason(const char* sdl_error) {
  const char* x = SDL_getenv("DISPLAY");
  const char* wl = SDL_getenv("WAYLAND_DISPLAY");
  char what[160];
  if (x && *x)
    std::snprintf(what, sizeof what, "Could not open display \"%s\"", x);
  else if (wl && *wl)
    std::snprintf(what, sizeof what, "Could not connect to the Wayland display \"%s\"", wl);
  else
    std::snprintf(what, sizeof what, "No display: DISPLAY and WAYLAND_DISPLAY are not set");
  if (sdl_error && *sdl_error)
    std::snprintf(S.video_error, sizeof S.video_error, "%s (%s)", what, sdl_error);
  else
    std::snprintf(S.video_error, sizeof S.video_error, "%s", what);
}

bool open_window() {
  if (S.window) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // With no desktop session only the console's own display can be there.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    no_display_reason(SDL_GetError());
    return false;
  }
  S.video_up = true;
  // Without a display SDL falls back to drivers that draw nowhere; a window
  // nobody can see is no display (unless asked for by name).
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
       std::strcmp(driver, "evdev") == 0)) {
    no_display_reason("");
    close_window();
    return false;
  }
  // The largest whole multiple of 320 x 240 (up to 3) that fits the desktop.
  int w = 960, h = 720;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    int k = 3;
    while (k > 1 && (320 * k > usable.w || 240 * k > usable.h)) k--;
    w = 320 * k;
    h = 240 * k;
  }
  S.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
  if (S.window) {
    S.renderer = SDL_CreateRenderer(S.window, -1, 0);
    if (!S.renderer) S.renderer = SDL_CreateRenderer(S.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (S.renderer)
    S.frame = SDL_CreateTexture(S.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (!S.frame) {
    std::snprintf(S.video_error, sizeof S.video_error, "%s", SDL_GetError());
    close_window();
    return false;
  }
  SDL_SetTextureScaleMode(S.frame, SDL_ScaleModeNearest);
  SDL_StopTextInput();
  S.visible = true;
  S.fullscreen = false;
  S.cursor_hidden = false;
  layout();
  return true;
}

// ---- Events ----

void move_pointer(int wx, int wy) {
  // Window coordinates to the renderer's pixels, then to the picture.
  int64_t ox = int64_t(wx) * S.out_w / S.win_w, oy = int64_t(wy) * S.out_h / S.win_h;
  bool inside = ox >= S.dest.x && ox < S.dest.x + S.dest.w && oy >= S.dest.y && oy < S.dest.y + S.dest.h;
  int64_t x = (ox - S.dest.x) * 320 / S.dest.w, y = (oy - S.dest.y) * 200 / S.dest.h;
  S.px = int(x < 0 ? 0 : (x > 319 ? 319 : x));
  S.py = int(y < 0 ? 0 : (y > 199 ? 199 : y));
  if (inside != S.cursor_hidden) {
    SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
    S.cursor_hidden = inside;
  }
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      S.quit_requested = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          S.quit_requested = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          sdl_keyboard_release_all(&S.keyboard);
          S.buttons = 0;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          S.visible = false;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          S.visible = true;
          layout();
          render();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (S.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
          S.cursor_hidden = false;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Scancode sc = e.key.keysym.scancode;
      if (e.type == SDL_KEYDOWN && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
          (S.keyboard.shift & fbm::SHIFT_ALT)) {
        if (!e.key.repeat && S.window) {
          S.fullscreen = !S.fullscreen;
          SDL_SetWindowFullscreen(S.window, S.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          layout();
          render();
        }
        break;
      }
      uint16_t word = sdl_keyboard_event(&S.keyboard, e.key, now_us());
      if (word) fbm::keybuf_push(word);
      break;
    }
    case SDL_MOUSEMOTION:
      move_pointer(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        S.buttons |= bit;
      else
        S.buttons &= uint16_t(~bit);
      move_pointer(e.button.x, e.button.y);
      break;
    }
    default:
      break;
  }
}

bool is_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return true;
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_CLOSE || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    default:
      return false;
  }
}

void deliver_quit() {
  if (signals_seen > 0) S.quit_requested = true;
  if (S.quit_requested && !S.quit_delivered && !S.in_handler) {
    S.quit_delivered = true;
    if (!S.quit_handler) mach_exit(0);
    S.in_handler = true;
    S.quit_handler();
    S.in_handler = false;
  }
}

// Window events, key repeats and the presents of a program that only polls.
void service(bool force = false) {
  start();
  uint64_t now = now_us();
  if (force || now >= S.next_service) {
    S.next_service = now + SERVICE_EVERY_US;
    if (S.video_up) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) handle(e);
    }
    while (uint16_t w = sdl_keyboard_repeat(&S.keyboard, now)) fbm::keybuf_push(w);
    if (S.window && S.visible && now - S.last_present >= PERIOD_US && (S.present_pending || frame_changed()))
      present_now();
  }
  deliver_quit();
}

// Sleeps until the deadline, taking window events meanwhile; with
// wake_on_input an input event ends the sleep early.
void sleep_until(uint64_t deadline, bool wake_on_input) {
  for (;;) {
    service(true);
    uint64_t now = now_us();
    if (now >= deadline) return;
    if (wake_on_input && fbm::keybuf_count() > 0) return;
    uint64_t until = deadline;
    uint64_t rep = sdl_keyboard_next_repeat(&S.keyboard);
    if (rep < until) until = rep;
    // A present held back for the retrace period is due then (a hidden
    // window shows nothing, so it waits for the window to come back).
    if (S.present_pending && S.visible && S.last_present + PERIOD_US < until)
      until = S.last_present + PERIOD_US;
    if (until <= now) continue;
    int ms = int((until - now + 999) / 1000);
    if (S.video_up) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, ms)) {
        handle(e);
        if (wake_on_input && is_input(e)) {
          service(true);
          return;
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(until - now));
    }
    if (signals_seen > 0 && !S.quit_delivered) {
      service(true);
      if (wake_on_input) return;
    }
  }
}

uint64_t next_tick_time() {
  uint64_t now = now_us();
  return fbm::timer_time_of_tick(&S.timer, fbm::timer_ticks_at(&S.timer, now) + 1);
}

void activity() {
  S.empty_key_polls = 0;
  S.spin = 0;
}

void pure_read() {
  if (++S.spin >= SPIN_LIMIT) {
    S.spin = 0;
    uint64_t now = now_us();
    uint64_t t = next_tick_time();
    uint64_t r = fbm::retrace_next_edge(now);
    sleep_until(r < t ? r : t, true);
  }
}

}  // namespace

// ---- machine.h ----

bool mach_set_video_mode(int mode) {
  service();
  activity();
  bool keep = (mode & 0x80) != 0;  // bit 7 asks the BIOS not to clear memory
  mode &= 0x7F;
  if (mode == 0x13) {
    S.video_error[0] = 0;
    if (!open_window()) return false;
    S.mode = 0x13;
    if (!keep) std::memset(fbm::video_memory, 0, sizeof fbm::video_memory);
    present_now();
    return true;
  }
  if (mode <= 3 || mode == 7) {
    close_window();
    S.mode = mode;
    return true;
  }
  return false;
}

int mach_get_video_mode() {
  service();
  return S.mode;
}

const char* mach_video_error() { return S.video_error; }

uint8_t* mach_video_memory() { return fbm::video_memory; }

void mach_port_out(uint16_t port, uint8_t value) {
  fbm::dac_port_out(port, value);
  activity();
  service();
}

uint8_t mach_port_in(uint16_t port) {
  service();
  uint8_t v;
  if (fbm::dac_port_in(port, &v)) return v;
  if (port == 0x3DA) {
    pure_read();
    return fbm::retrace_at(now_us()) ? 0x08 : 0x00;
  }
  return 0xFF;
}

const uint8_t* mach_dac() { return fbm::dac; }

bool mach_in_retrace() {
  service();
  pure_read();
  return fbm::retrace_at(now_us());
}

void mach_wait_retrace() {
  service();
  activity();
  uint64_t now = now_us();
  if (!fbm::retrace_at(now)) sleep_until(fbm::retrace_next_start(now), false);
  if (S.window && (S.present_pending || frame_changed())) present_now();
}

void mach_wait_no_retrace() {
  service();
  activity();
  uint64_t now = now_us();
  if (fbm::retrace_at(now)) sleep_until(fbm::retrace_next_end(now), false);
}

bool mach_key_waiting(uint16_t* key) {
  service();
  S.spin = 0;
  uint16_t k;
  if (!fbm::keybuf_peek(&k) && ++S.empty_key_polls >= 2) {
    S.empty_key_polls = 1;
    sleep_until(next_tick_time(), true);
  }
  if (fbm::keybuf_peek(&k)) {
    S.empty_key_polls = 0;
    if (key) *key = k;
    return true;
  }
  return false;
}

uint16_t mach_key_read() {
  service();
  activity();
  uint16_t k;
  while (!fbm::keybuf_pop(&k)) sleep_until(next_tick_time(), true);
  return k;
}

uint16_t mach_shift_flags() {
  service();
  pure_read();
  return S.keyboard.shift;
}

bool mach_mouse_reset() {
  service();
  activity();
  return true;
}

uint16_t mach_mouse_buttons() {
  service();
  pure_read();
  return S.buttons;
}

void mach_mouse_motion(int16_t* dx, int16_t* dy) {
  service();
  pure_read();
  fbm::mouse_motion_to(&S.shadow, S.px, S.py, dx, dy);
}

void mach_set_timer_divisor(uint32_t divisor) {
  start();
  activity();
  fbm::timer_set_divisor(&S.timer, now_us(), divisor);
}

uint32_t mach_timer_ticks() {
  service();
  pure_read();
  return fbm::timer_ticks_at(&S.timer, now_us());
}

void mach_wait_ticks_until(uint32_t tick) {
  service();
  activity();
  while (fbm::timer_ticks_at(&S.timer, now_us()) < tick) {
    sleep_until(fbm::timer_time_of_tick(&S.timer, tick), false);
  }
}

uint64_t mach_micros() {
  service();
  pure_read();
  return now_us();
}

void mach_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
  service();
  pure_read();
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 % 100;
  *hour = tm.tm_hour;
  *minute = tm.tm_min;
  *second = tm.tm_sec;
  *hundredths = int(cs);
}

void mach_date(int* year, int* month, int* day, int* weekday) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *year = tm.tm_year + 1900;
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
  *weekday = tm.tm_wday;
}

uint16_t mach_equipment_word() { return 0x0024; }

void mach_idle() {
  service();
  activity();
  uint64_t now = now_us();
  uint64_t t = next_tick_time();
  uint64_t r = fbm::retrace_next_edge(now);
  sleep_until(r < t ? r : t, true);
}

void mach_present() {
  service();
  activity();
  if (!S.window) return;
  if (now_us() - S.last_present >= PERIOD_US)
    present_now();
  else
    S.present_pending = true;
}

void mach_update() { service(); }

void mach_on_quit(void (*handler)()) {
  start();
  S.quit_handler = handler;
}

bool mach_quit_requested() {
  service();
  pure_read();
  return S.quit_requested || signals_seen > 0;
}

void mach_exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  close_window();
  SDL_Quit();
  std::exit(status);
}
