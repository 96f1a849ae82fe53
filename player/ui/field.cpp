// The text field: the line editor's keys and (below) the field gadget.
#include "player/ui/field.h"

#include <algorithm>
#include <cstring>

FIELD_STATE field_state = {FIELD_GOES_ON};

void field_reset_state() { field_state = FIELD_STATE{FIELD_GOES_ON}; }

void field_reset(TEXT_FIELD* f) {
  f->length = int(std::strlen(f->buffer));
  f->cursor = std::min(f->length, std::max(0, f->visible - 1));
  f->first = 0;
}

void field_set(TEXT_FIELD* f, const char* text) {
  if (f->prev) std::memcpy(f->prev, f->buffer, size_t(f->capacity) + 1);
  size_t n = std::min(std::strlen(text), size_t(f->capacity));
  std::memmove(f->buffer, text, n);
  f->buffer[n] = 0;
  field_reset(f);
}

void field_swap(TEXT_FIELD* f) {
  if (!f->prev) return;
  for (int i = 0; i < f->capacity; i++) std::swap(f->buffer[i], f->prev[i]);
  f->buffer[f->capacity] = 0;
  f->prev[f->capacity] = 0;
  field_reset(f);
}

namespace {

void cursor_left(TEXT_FIELD* f) {
  f->cursor--;
  if (f->cursor < f->first) f->first--;
}

void cursor_right(TEXT_FIELD* f) {
  f->cursor++;
  if (f->cursor - f->first >= f->visible) f->first++;
}

}  // namespace

FIELD_OUTCOME field_key(TEXT_FIELD* f, uint16_t key) {
  int c = key & 0xFF;
  if (c == 0) {
    switch (key) {
      case 0x4800:  // up: to the start
        f->cursor = 0;
        f->first = 0;
        break;
      case 0x5000:  // down: to the end
        f->cursor = f->length;
        if (f->length >= f->visible) f->first = f->length - f->visible + 1;
        break;
      case 0x4B00:
        if (f->cursor > 0) cursor_left(f);
        break;
      case 0x4D00:
        if (f->cursor < f->length) cursor_right(f);
        break;
      default:
        break;
    }
    return FIELD_GOES_ON;
  }
  char* b = f->buffer;
  switch (c) {
    case 8:  // backspace: the character before the cursor
      if (f->length > 0 && f->cursor > 0) {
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
      if (f->length < f->capacity) {
        // Typed letters go in as capitals, as the interface shows them.
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        std::memmove(b + f->cursor + 1, b + f->cursor, size_t(f->length - f->cursor) + 1);
        b[f->cursor] = char(c);
        f->length++;
        cursor_right(f);
      }
      return FIELD_GOES_ON;
  }
}

void field_click(TEXT_FIELD* f, int dx) {
  int c = f->first + std::max(0, dx) / 6;
  c = std::min(c, f->first + f->visible - 1);
  c = std::min(c, f->length);
  f->cursor = std::max(c, 0);
}
