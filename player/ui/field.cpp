// The text field: the line editor's keys and (below) the field gadget.
#include "player/ui/field.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/gadget.h"

// Edits one line of text in a caller-owned buffer and shows it in a gadget whose text pointer
// leads to the TEXT_FIELD. The editing functions change only the record and its buffers;
// edit_field waits for input, passes each key to field_key and redraws from the result. Length,
// cursor and first must agree with the buffer, so a text put there by other means needs
// field_reset before a key is applied. How an edit ended is left in field_state, since the return
// value alone doesn't tell a click from a page key or the wheel.
FIELD_STATE field_state = {FIELD_GOES_ON, 0};

void field_reset_state() { field_state = FIELD_STATE{FIELD_GOES_ON, 0}; }

void field_reset(TEXT_FIELD* f) {
  f->length = int(std::strlen(f->buffer));
  // The cursor goes to the end of the text or to the last visible cell, whichever comes first:
  // with 10 visible cells, a 12-character text puts it at 9.
  f->cursor = std::min(f->length, std::max(0, f->visible - 1));
  f->first = 0;
}

void field_set(TEXT_FIELD* f, const char* text) {
  // The whole buffer is kept for undo before the new text, cut to capacity, replaces it.
  if (f->prev) std::memcpy(f->prev, f->buffer, size_t(f->capacity) + 1);
  size_t n = std::min(std::strlen(text), size_t(f->capacity));
  std::memmove(f->buffer, text, n);
  f->buffer[n] = 0;
  field_reset(f);
}

void field_swap(TEXT_FIELD* f) {
  if (!f->prev) return;
  // Full capacity is exchanged because the two texts may differ in length; field_reset then
  // measures the one that came in.
  for (int i = 0; i < f->capacity; i++) std::swap(f->buffer[i], f->prev[i]);
  f->buffer[f->capacity] = 0;
  f->prev[f->capacity] = 0;
  field_reset(f);
}

namespace {

void cursor_left(TEXT_FIELD* f) {
  f->cursor--;
  // Scrolls by one when the cursor leaves the window on the left, which keeps first <= cursor.
  if (f->cursor < f->first) f->first--;
}

void cursor_right(TEXT_FIELD* f) {
  f->cursor++;
  if (f->cursor - f->first >= f->visible) f->first++;
}

}  // namespace

FIELD_OUTCOME field_key(TEXT_FIELD* f, uint16_t key) {
  // A zero low byte marks a key without a character, so those are told apart by the whole key
  // word.
  int c = key & 0xFF;
  if (c == 0) {
    switch (key) {
      case 0x4800:  // up: to the start
        f->cursor = 0;
        f->first = 0;
        break;
      case 0x5000:  // down: to the end
        f->cursor = f->length;
        // Leaves one free cell for the cursor after the text: length 12 with 10 visible gives
        // first 3 and the cursor in column 9.
        if (f->length >= f->visible) f->first = f->length - f->visible + 1;
        break;
      case 0x4B00:
        if (f->cursor > 0) cursor_left(f);
        break;
      case 0x4D00:
        if (f->cursor < f->length) cursor_right(f);
        break;
      case 0x4900:
      case 0x5100:
        return FIELD_PAGE;
      default:
        break;
    }
    return FIELD_GOES_ON;
  }
  char* b = f->buffer;
  switch (c) {
    case 8:  // backspace: the character before the cursor
      if (f->length > 0 && f->cursor > 0) {
        // The extra byte moves the terminator along with the tail.
        std::memmove(b + f->cursor - 1, b + f->cursor, size_t(f->length - f->cursor) + 1);
        f->length--;
        cursor_left(f);
      }
      return FIELD_GOES_ON;
    case 127:  // the character at the cursor, or the last one at the end
      if (f->length > 0) {
        if (f->cursor == f->length) {
          // The cursor stays at the end of the shorter text.
          b[f->length - 1] = 0;
          f->length--;
          cursor_left(f);
        } else {
          std::memmove(b + f->cursor, b + f->cursor + 1, size_t(f->length - f->cursor));
          f->length--;
        }
      }
      return FIELD_GOES_ON;
    case 9:
      return FIELD_TAB;
    case 13:
      return FIELD_ENTER;
    case 27:
      b[0] = 0;
      field_reset(f);
      return FIELD_EMPTIED;
    default:
      // A full field ignores the key; below capacity, the shifted terminator still fits in the
      // capacity + 1 bytes.
      if (f->length < f->capacity) {
        // Typed letters go in as capitals, as the interface shows them.
        c = upper_case(c);
        std::memmove(b + f->cursor + 1, b + f->cursor, size_t(f->length - f->cursor) + 1);
        b[f->cursor] = char(c);
        f->length++;
        cursor_right(f);
      }
      return FIELD_GOES_ON;
  }
}

void field_click(TEXT_FIELD* f, int dx) {
  // Cells are 6 pixels wide: dx 20 with first 3 gives 3 + 3 = 6, then limited to the window and
  // the text's end.
  int c = f->first + std::max(0, dx) / 6;
  c = std::min(c, f->first + f->visible - 1);
  c = std::min(c, f->length);
  f->cursor = std::max(c, 0);
}

// ---- The field gadget ----

namespace {

TEXT_FIELD* field_of(const GADGET* g) { return static_cast<TEXT_FIELD*>(g->text); }

// The visible part of the text at column 0 of the field. The font shows
// it in capitals; a copy is drawn, so a name taken from the disk keeps its
// letters.
void draw_visible_text(const GADGET* g, const TEXT_FIELD* f) {
  // One zero byte beyond the visible count ends the copy even when strncpy fills every cell.
  std::vector<char> part(size_t(std::max<int>(f->visible, 0)) + 1, 0);
  const int from = std::min(f->first, f->length);
  std::strncpy(part.data(), f->buffer + from, size_t(std::max<int>(f->visible, 0)));
  draw_text(part.data(), g->x + f->x_off, g->y + f->y_off, ui_colours[UI_BLACK], expand_bits,
            ui_colours[UI_GREY]);
}

void cursor_line(const GADGET* g, const TEXT_FIELD* f, int colour) {
  vline(display_form.p, g->x + f->x_off + (f->cursor - f->first) * 6, g->y + 2, g->h - 3, colour);
}

void block_cursor(const GADGET* g, const TEXT_FIELD* f) {
  xor_box(display_form.p, g->x + f->x_off + (f->cursor - f->first) * 6, g->y + 2, 5, g->h - 4,
          ui_colours[UI_GREY] ^ ui_colours[UI_BLACK]);
}

}  // namespace

void draw_field(GADGET* g) {
  TEXT_FIELD* f = field_of(g);
  fill_box(display_form.p, g->x, g->y, g->w + 1, g->h + 1, ui_colours[UI_GREY]);
  frame_box(ui_colours[UI_DARK], g->x, g->y, g->x + g->w + 1, g->y + g->h + 1);
  draw_visible_text(g, f);
  cursor_line(g, f, ui_colours[UI_BLACK]);
}

// Swapping rather than copying means a second undo brings the newer text back.
void field_undo(GADGET* clicked, GADGET* field_gadget) {
  draw_pressed(clicked);
  field_swap(field_of(field_gadget));
  draw_gadget(field_gadget);
  wait_ticks(2);
  draw_gadget(clicked);
}

int edit_field(GADGET* g) {
  TEXT_FIELD* f = field_of(g);
  if (f->prev && !field_state.keep_prev) std::memcpy(f->prev, f->buffer, size_t(f->capacity) + 1);
  field_state.keep_prev = 0;
  cursor_line(g, f, ui_colours[UI_GREY]);
  field_state.ended_by = FIELD_GOES_ON;
  int result = 0;
  for (;;) {
    block_cursor(g, f);
    wait_input_or_wheel();
    // The same XOR again erases the block, so it must run before a click or key moves the cursor
    // or scrolls.
    block_cursor(g, f);
    if (new_press(1) || new_press(2)) {
      if (in_gadget(g)) {
        field_click(f, mouse_x - g->x - f->x_off);
        continue;
      }
      // Hands the click back so that the next wait loop meets it again.
      unget_input();
      break;
    }
    if (!key_hit && mouse_wheel) {
      field_state.ended_by = FIELD_WHEEL;
      break;
    }
    if (!key_hit) continue;
    FIELD_OUTCOME o = field_key(f, key_code);
    if (o == FIELD_ENTER || o == FIELD_TAB) {
      field_state.ended_by = o;
      result = 1;
      break;
    }
    if (o == FIELD_PAGE) {
      field_state.ended_by = o;
      break;
    }
    if (o == FIELD_EMPTIED)
      fill_box(display_form.p, g->x + 1, g->y + 1, g->w - 1, g->h - 1, ui_colours[UI_GREY]);
    // The cell after the text is cleared, then the visible text drawn.
    char space[2] = " ";
    // A key other than Esc shortens the visible text by at most one cell, so one blank is enough:
    // "ABC" cut to "AB" gives tail 2, and the blank covers the C.
    const int tail = int(std::strlen(f->buffer + std::min(f->first, f->length)));
    draw_text(space, g->x + f->x_off + 6 * std::min(tail, f->visible - 1), g->y + f->y_off,
              ui_colours[UI_BLACK], expand_bits, ui_colours[UI_GREY]);
    draw_visible_text(g, f);
  }
  cursor_line(g, f, ui_colours[UI_BLACK]);
  return result;
}
