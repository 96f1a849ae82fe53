// The machine in an SDL2 window: a 320 x 200 picture shown at 4:3 (an
// extended mode's picture with square pixels), keys from
// scan codes, the mouse from the system pointer, the clock from the host's
// monotonic clock, and sleeping instead of busy waiting. Only what differs
// from the headless machine lives here; machine.h itself is the common
// front (platform/common/machine.cpp).
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/core.h"
#include "platform/common/scale.h"
#include "platform/sdl/keys.h"

namespace {

constexpr uint64_t SERVICE_EVERY_US = 2000;  // window events and presents
// One retrace period, rounded down.
constexpr uint64_t PERIOD_US = 359200ull * 1000 / 25175;

struct STATE {
  bool started = false;
  std::chrono::steady_clock::time_point t0;
  // Window.
  bool video_up = false;
  SDL_Window* window = nullptr;
  int x11_fd = -1;                 // the X connection, when the window is on X11
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* x11_display = nullptr;  // and the window on it
  Window x11_window = 0;
#endif
  SDL_Surface* surface = nullptr;  // the window's own pixels
  SDL_Surface* shadow = nullptr;   // 32-bit picture, for windows of other formats
  fbm::SCALER scaler;
  uint32_t table[256];             // DAC entry -> window pixel
  uint32_t table_format = 0;       // the pixel format the table was made for
  bool full_redraw = true;         // bars and all rows at the next present
  SDL_Rect dest{0, 0, 0, 0};
  int out_w = 1, out_h = 1, win_w = 1, win_h = 1;
  bool visible = true;
  bool fullscreen = false;
  // Full screen made by moving and sizing the window ourselves, where no
  // window manager answers the request; the window's place and size before.
  bool own_fullscreen = false;
  SDL_Rect before_fullscreen{0, 0, 0, 0};
  bool cursor_hidden = false;
  // Presenting.
  bool present_pending = false;
  uint64_t last_present = 0;
  uint64_t next_service = 0;
  // Input.
  SDL_KEYBOARD keyboard;
  uint16_t buttons = 0;
};

STATE S;
volatile sig_atomic_t signals_seen = 0;
volatile sig_atomic_t first_signal = 0;  // the one that asked the program to leave
bool signal_reported = false;

// The first SIGINT or SIGTERM asks the program to leave; a second one, while
// the program has not yet reached the machine to hear the first, ends it.
extern "C" void on_signal(int sig) {
  if (signals_seen > 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  first_signal = sig;
  signals_seen = 1;
}

void start() {
  if (S.started) return;
  S.started = true;
  S.t0 = std::chrono::steady_clock::now();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // A signal the program has taken itself stays the program's.
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
  }
}

uint64_t now_us() {
  start();
  return uint64_t(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - S.t0)
          .count());
}

// ---- The picture ----
//
// Presented on the processor straight into the window's surface: index
// bytes through a 256-entry table of the window's pixels, scaled to the
// letterboxed 4:3 picture (platform/common/scale), and only the window rows
// that show a changed source row sent to the display. The bars around the
// picture are painted once per layout, not on every present.

// Whether the window's pixels can be written as 32-bit words of 8-bit
// channels (any order); otherwise frames go through a shadow surface.
bool direct_format(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
}

// The window's size as the X server has it, which is what is seen: SDL's
// own idea of it can be another (a full screen nobody carried out). False
// when the window is not on X11.
bool x11_window_size(int* w, int* h) {
#if defined(SDL_VIDEO_DRIVER_X11)
  XWindowAttributes a;
  if (S.x11_display && S.x11_window && XGetWindowAttributes(S.x11_display, S.x11_window, &a)) {
    *w = a.width;
    *h = a.height;
    return true;
  }
#endif
  (void)w;
  (void)h;
  return false;
}

// Takes the window's surface as it is now and lays the picture out in it.
void layout() {
  if (!S.window) return;
  S.surface = SDL_GetWindowSurface(S.window);
  SDL_GetWindowSize(S.window, &S.win_w, &S.win_h);
  if (S.win_w < 1) S.win_w = 1;
  if (S.win_h < 1) S.win_h = 1;
  if (!S.surface) return;
  S.out_w = S.surface->w > 0 ? S.surface->w : 1;
  S.out_h = S.surface->h > 0 ? S.surface->h : 1;
  // On X11 the surface is the window's pixels one for one from its top
  // left corner: the part the server's window covers is what is seen, and
  // the pointer's window coordinates are in the same pixels.
  int xw, xh;
  if (x11_window_size(&xw, &xh) && xw > 0 && xh > 0) {
    S.out_w = xw < S.out_w ? xw : S.out_w;
    S.out_h = xh < S.out_h ? xh : S.out_h;
    S.win_w = S.out_w;
    S.win_h = S.out_h;
  }
  // 320 x 200 shown at 4:3, an extended mode with square pixels;
  // letterboxed either way.
  const fbm::SCREEN& screen = fbm::screen;
  const int64_t aw = screen.square ? screen.w : 4, ah = screen.square ? screen.h : 3;
  int w = S.out_w, h = S.out_h;
  if (int64_t(w) * ah > int64_t(h) * aw)
    w = int(h * aw / ah);
  else
    h = int(w * ah / aw);
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  S.dest = SDL_Rect{(S.out_w - w) / 2, (S.out_h - h) / 2, w, h};
  fbm::scaler_layout_source(&S.scaler, screen.w, screen.h, w, h);
  if (S.shadow) SDL_FreeSurface(S.shadow);
  S.shadow = nullptr;
  if (!direct_format(S.surface->format))
    S.shadow = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
  S.table_format = 0;
  S.full_redraw = true;
}

// The window's pixel for each DAC entry.
void make_table(const SDL_PixelFormat* f) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* v = &fbm::dac[i * 3];
    S.table[i] = SDL_MapRGB(f, fbm::dac_channel(v[0]), fbm::dac_channel(v[1]), fbm::dac_channel(v[2]));
  }
}

// Draws window rows [y0, y1) of the picture and notes them for the display.
void draw_rows(int y0, int y1, std::vector<SDL_Rect>& rects) {
  if (y0 >= y1) return;
  SDL_Surface* target = S.shadow ? S.shadow : S.surface;
  uint32_t* base = static_cast<uint32_t*>(target->pixels);
  size_t pitch = size_t(target->pitch) / 4;
  if (!S.shadow) base += size_t(S.dest.y) * pitch + size_t(S.dest.x);
  fbm::scaler_draw_rows(&S.scaler, fbm::screen.pixels, S.table, base, pitch, y0, y1);
  SDL_Rect r{S.dest.x, S.dest.y + y0, S.dest.w, y1 - y0};
  if (S.shadow) {
    SDL_Rect from{0, y0, S.dest.w, y1 - y0};
    SDL_Rect to = r;
    SDL_BlitSurface(S.shadow, &from, S.surface, &to);
  }
  // Runs that touch or overlap the one before are sent as one.
  if (!rects.empty() && rects.back().y + rects.back().h >= r.y) {
    SDL_Rect& last = rects.back();
    int bottom = r.y + r.h > last.y + last.h ? r.y + r.h : last.y + last.h;
    last.h = bottom - last.y;
  } else {
    rects.push_back(r);
  }
}

void present_now() {
  S.present_pending = false;
  S.last_present = now_us();
  if (!S.window) return;
  if (!S.visible) {
    S.full_redraw = true;  // shown again in full when the window comes back
    return;
  }
  // A resize or a change of full screen gives the window a new surface.
  SDL_Surface* now = SDL_GetWindowSurface(S.window);
  if (!now) return;
  if (now != S.surface || now->w != S.out_w || now->h != S.out_h) layout();
  bool locked = SDL_MUSTLOCK(S.surface);
  if (locked && SDL_LockSurface(S.surface) != 0) return;
  const SDL_PixelFormat* f = S.shadow ? S.shadow->format : S.surface->format;
  bool all = S.full_redraw || !fbm::frame_valid() || fbm::dac_changed || S.table_format != f->format;
  if (fbm::dac_changed || S.table_format != f->format) {
    make_table(f);
    S.table_format = f->format;
  }
  static std::vector<SDL_Rect> rects;
  rects.clear();
  if (all) {
    if (S.full_redraw) SDL_FillRect(S.surface, nullptr, SDL_MapRGB(S.surface->format, 0, 0, 0));
    draw_rows(0, S.scaler.height, rects);
  } else {
    // The source rows that differ from the frame shown last, in runs.
    const uint8_t* shown = fbm::frame_last_shown();
    const uint8_t* now = fbm::screen.pixels;
    const size_t sw = size_t(fbm::screen.w);
    const int sh = fbm::screen.h;
    int r = 0;
    while (r < sh) {
      if (std::memcmp(shown + r * sw, now + r * sw, sw) == 0) {
        ++r;
        continue;
      }
      int end = r + 1;
      while (end < sh && std::memcmp(shown + end * sw, now + end * sw, sw) != 0) ++end;
      int y0, y1;
      fbm::scaler_rows_of(&S.scaler, r, end, &y0, &y1);
      draw_rows(y0, y1, rects);
      r = end;
    }
  }
  if (locked) SDL_UnlockSurface(S.surface);
  fbm::frame_shown();
  if (S.full_redraw) {
    SDL_UpdateWindowSurface(S.window);
    S.full_redraw = false;
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(S.window, rects.data(), int(rects.size()));
  }
}

// The window's size or state changed: lay out again and show it all.
void redraw_all() {
  if (!S.window) return;
  layout();
  if (S.visible) present_now();
}

void close_window() {
  if (S.shadow) SDL_FreeSurface(S.shadow);
  if (S.window) SDL_DestroyWindow(S.window);
  S.shadow = nullptr;
  S.surface = nullptr;
  S.window = nullptr;
  S.x11_fd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  S.x11_display = nullptr;
  S.x11_window = 0;
#endif
  if (S.video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  S.video_up = false;
}

// Why no display could be had, in the user's terms: the display named in
// the environment, and what SDL said.
void no_display_reason(const char* sdl_error, char* why, size_t why_size) {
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
    std::snprintf(why, why_size, "%s (%s)", what, sdl_error);
  else
    std::snprintf(why, why_size, "%s", what);
}

const char* window_title() {
  const char* t = fbm::current_title();
  return *t ? t : program_invocation_short_name;
}

// The window's size for the mode: mode 13h at the largest whole multiple of
// 320 x 240 (up to 3) that fits the desktop; an extended mode at its own
// size or the largest whole multiple (up to 3) that fits, scaled down
// keeping its shape where even its own size does not.
void window_size_for_mode(int* w, int* h) {
  const fbm::SCREEN& screen = fbm::screen;
  const int pw = screen.square ? screen.w : 320, ph = screen.square ? screen.h : 240;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w < 1 || usable.h < 1) {
    usable.w = 3 * pw;
    usable.h = 3 * ph;
  }
  int k = 3;
  while (k > 1 && (pw * k > usable.w || ph * k > usable.h)) k--;
  *w = pw * k;
  *h = ph * k;
  if (*w > usable.w || *h > usable.h) {
    if (int64_t(pw) * usable.h > int64_t(ph) * usable.w) {
      *w = usable.w;
      *h = int(int64_t(ph) * usable.w / pw);
    } else {
      *h = usable.h;
      *w = int(int64_t(pw) * usable.h / ph);
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
  }
}

// A window already open takes the shape of the mode just set: out of full
// screen, it is sized for the mode and centred again; in full screen it
// stays so and the picture is laid out in it anew.
void reshape_window() {
  int w, h;
  window_size_for_mode(&w, &h);
  if (S.fullscreen) {
    if (S.own_fullscreen) {
      // Back from full screen it comes centred at the new mode's size.
      SDL_Rect display;
      int index = SDL_GetWindowDisplayIndex(S.window);
      if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0)
        S.before_fullscreen = SDL_Rect{display.x + (display.w - w) / 2, display.y + (display.h - h) / 2, w, h};
    }
  } else {
    int cw = 0, ch = 0;
    SDL_GetWindowSize(S.window, &cw, &ch);
    if (cw != w || ch != h) {
      SDL_SetWindowSize(S.window, w, h);
      SDL_SetWindowPosition(S.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
#if defined(SDL_VIDEO_DRIVER_X11)
      if (S.x11_display) XSync(S.x11_display, False);
#endif
    }
  }
  layout();
}

bool open_window(char* why, size_t why_size) {
  if (S.window) {
    reshape_window();
    return true;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // With no desktop session only the console's own display can be there.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    no_display_reason(SDL_GetError(), why, why_size);
    return false;
  }
  S.video_up = true;
  // Without a display SDL falls back to drivers that draw nowhere; a window
  // nobody can see is no display (unless asked for by name).
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
       std::strcmp(driver, "evdev") == 0)) {
    no_display_reason("", why, why_size);
    close_window();
    return false;
  }
  // On X11 the window's surface is the window system's own image (shared
  // memory), not a texture of a renderer: on a machine without a graphics
  // card a renderer is a software rasteriser with threads of its own.
  if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int w, h;
  window_size_for_mode(&w, &h);
  S.window = SDL_CreateWindow(window_title(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE);
  if (S.window) S.surface = SDL_GetWindowSurface(S.window);
  if (!S.surface) {
    std::snprintf(why, why_size, "%s", SDL_GetError());
    close_window();
    return false;
  }
  SDL_StopTextInput();
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(S.window, &info) && info.subsystem == SDL_SYSWM_X11) {
    S.x11_fd = ConnectionNumber(info.info.x11.display);
    S.x11_display = info.info.x11.display;
    S.x11_window = info.info.x11.window;
  }
#endif
  S.visible = true;
  S.fullscreen = false;
  S.own_fullscreen = false;
  S.cursor_hidden = false;
  layout();
  return true;
}

// ---- Full screen ----

// Whether a window manager runs that can carry out a request for full
// screen: one that follows the desktop's conventions says so on the root
// window. Off X11 the window system itself answers.
bool window_manager_answers() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!S.x11_display) return true;
  Atom check = XInternAtom(S.x11_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  int rc = XGetWindowProperty(S.x11_display, DefaultRootWindow(S.x11_display), check, 0, 1, False,
                              XA_WINDOW, &type, &format, &items, &after, &data);
  bool there = rc == Success && type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return there;
#else
  return true;
#endif
}

// Alt+Enter: desktop full screen and back. Where no window manager would
// answer the request (a bare X server, a kiosk), the window is moved to
// the display's corner and sized to it here, and put back as it was.
void toggle_fullscreen() {
  if (!S.window) return;
  if (!S.fullscreen) {
    if (window_manager_answers()) {
      SDL_SetWindowFullscreen(S.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_Rect display;
      int index = SDL_GetWindowDisplayIndex(S.window);
      if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
      SDL_GetWindowPosition(S.window, &S.before_fullscreen.x, &S.before_fullscreen.y);
      SDL_GetWindowSize(S.window, &S.before_fullscreen.w, &S.before_fullscreen.h);
      SDL_SetWindowPosition(S.window, display.x, display.y);
      SDL_SetWindowSize(S.window, display.w, display.h);
      SDL_RaiseWindow(S.window);
      S.own_fullscreen = true;
    }
    S.fullscreen = true;
  } else {
    if (S.own_fullscreen) {
      SDL_SetWindowSize(S.window, S.before_fullscreen.w, S.before_fullscreen.h);
      SDL_SetWindowPosition(S.window, S.before_fullscreen.x, S.before_fullscreen.y);
      S.own_fullscreen = false;
    } else {
      SDL_SetWindowFullscreen(S.window, 0);
    }
    S.fullscreen = false;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  // The server has carried the move out before the size is asked again.
  if (S.x11_display) XSync(S.x11_display, False);
#endif
  redraw_all();
}

// ---- Events ----

void move_pointer(int wx, int wy) {
  // Window coordinates to the surface's pixels, then to the picture.
  int64_t ox = int64_t(wx) * S.out_w / S.win_w, oy = int64_t(wy) * S.out_h / S.win_h;
  bool inside = ox >= S.dest.x && ox < S.dest.x + S.dest.w && oy >= S.dest.y && oy < S.dest.y + S.dest.h;
  const int sw = fbm::screen.w, sh = fbm::screen.h;
  int64_t x = (ox - S.dest.x) * sw / S.dest.w, y = (oy - S.dest.y) * sh / S.dest.h;
  fbm::input_pointer(int(x < 0 ? 0 : (x > sw - 1 ? sw - 1 : x)), int(y < 0 ? 0 : (y > sh - 1 ? sh - 1 : y)));
  fbm::input_pointer_over(inside);
  if (inside != S.cursor_hidden) {
    SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
    S.cursor_hidden = inside;
  }
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      fbm::input_quit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          fbm::input_quit();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          sdl_keyboard_release_all(&S.keyboard);
          fbm::input_shift(S.keyboard.shift);
          S.buttons = 0;
          fbm::input_buttons(0);
          break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          S.visible = false;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The surface still holds the picture: only the display needs it again.
          S.visible = true;
          if (S.surface && !S.full_redraw)
            SDL_UpdateWindowSurface(S.window);
          else
            redraw_all();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          S.visible = true;
          redraw_all();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (S.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
          S.cursor_hidden = false;
          fbm::input_pointer_over(false);  // back with the next motion over the picture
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
        if (!e.key.repeat) toggle_fullscreen();
        break;
      }
      uint16_t word = sdl_keyboard_event(&S.keyboard, e.key, now_us());
      fbm::input_shift(S.keyboard.shift);
      if (word) fbm::input_key(word);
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
      fbm::input_buttons(S.buttons);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL counts a turn away from the user as positive. A desktop set to
      // "natural" scrolling has already flipped the sign; it is left so,
      // and the list moves the way every other list on that desktop does.
      if (e.wheel.y) fbm::input_wheel(-e.wheel.y);
      break;
    }
    default:
      break;
  }
}

// Window events, key repeats, signals and the presents of a program that
// only polls; every SERVICE_EVERY_US unless forced.
void pump(bool force) {
  uint64_t now = now_us();
  if (signals_seen > 0 && !signal_reported) {
    signal_reported = true;
    fbm::input_quit();
  }
  if (!force && now < S.next_service) return;
  S.next_service = now + SERVICE_EVERY_US;
  if (S.video_up) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }
  while (uint16_t w = sdl_keyboard_repeat(&S.keyboard, now)) fbm::input_key(w);
  if (S.window && S.visible && now - S.last_present >= PERIOD_US &&
      (S.present_pending || fbm::frame_changed_lately()))
    present_now();
}

}  // namespace

// ---- The backend ----

namespace fbm {

uint64_t backend_now() { return now_us(); }

void backend_pump() { pump(false); }

void backend_wait(uint64_t deadline) {
  pump(true);
  uint64_t now = now_us();
  uint64_t until = deadline;
  uint64_t rep = sdl_keyboard_next_repeat(&S.keyboard);
  if (rep < until) until = rep;
  // A present held back for the retrace period is due then (a hidden
  // window shows nothing, so it waits for the window to come back).
  if (S.present_pending && S.visible && S.last_present + PERIOD_US < until)
    until = S.last_present + PERIOD_US;
  if (until <= now) return;
  if (signals_seen > 0) return;
  if (S.video_up && S.x11_fd >= 0) {
    // On X11 the wait is on the connection itself, to the microsecond. (SDL's
    // own wait wakes itself with messages to the window through a second
    // connection, and one that reaches the window as it is destroyed ends
    // the program in the X library.) Events the library has already read
    // (a present reads the connection too) are taken first: the connection
    // does not show them any more.
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
      handle(e);
      any = true;
    }
    if (any) return;
    struct pollfd p{S.x11_fd, POLLIN, 0};
    uint64_t us = until - now;
    struct timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
    if (ppoll(&p, 1, &ts, nullptr) > 0) pump(true);
    return;
  }
  // SDL waits in whole milliseconds: the whole ones with SDL, listening for
  // events, the rest (a retrace lasts only 1.56 ms) by sleeping.
  uint64_t ms = (until - now) / 1000;
  if (S.video_up && ms > 0) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, int(ms))) handle(e);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(until - now));
  }
}

bool backend_open_display(char* why, size_t why_size) { return open_window(why, why_size); }

void backend_close_display() { close_window(); }

void backend_show(SHOW_WHY why) {
  if (!S.window) return;
  switch (why) {
    case SHOW_MODE:
    case SHOW_RETRACE:
      present_now();
      break;
    case SHOW_PRESENT:
    case SHOW_WAIT:
      // At most once per retrace period; a present asked for sooner is
      // made when the period is over.
      if (now_us() - S.last_present >= PERIOD_US)
        present_now();
      else
        S.present_pending = true;
      break;
  }
}

bool backend_wants_frames() { return true; }

bool backend_has_mouse() { return true; }

void backend_set_title(const char*) {
  if (S.window) SDL_SetWindowTitle(S.window, window_title());
}

void backend_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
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

void backend_date(int* year, int* month, int* day, int* weekday) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *year = tm.tm_year + 1900;
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
  *weekday = tm.tm_wday;
}

void backend_leave(int status) {
  close_window();
  SDL_Quit();
  // A program that a signal asked to leave ends as that signal once its
  // window is closed and the machine put back, so that whoever started it
  // (a shell loop, a service manager) sees it was interrupted.
  if (signals_seen > 0 && first_signal > 0) {
    signal(first_signal, SIG_DFL);
    raise(first_signal);
  }
  std::exit(status);
}

}  // namespace fbm
