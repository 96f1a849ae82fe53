// The one-line text field and its line editor.
//
// The editing is a plain function, "apply this key to this field", that
// leaves the drawing to the editor loop around it.
#pragma once

#include <cstdint>

struct GADGET;

struct TEXT_FIELD {
  int16_t x_off, y_off;  // text position inside the gadget
  int16_t visible;       // characters shown at once
  int capacity;          // longest text; buffer and prev hold capacity + 1 bytes
  int length;
  char* buffer;
  char* prev;  // the previous text (undo), or null
  int cursor;  // insertion point, 0 .. length
  int first;   // first visible character
};

// What a key did to the field.
enum FIELD_OUTCOME {
  FIELD_GOES_ON,  // edited (or ignored); editing goes on
  FIELD_EMPTIED,  // Esc: the text is gone; editing goes on
  FIELD_ENTER,    // Enter ends the editing
  FIELD_TAB,      // Tab ends it and moves on to the next field
  FIELD_PAGE,     // PgUp or PgDn: not the field's; the editing stops for it
  FIELD_WHEEL,    // the wheel turned: not the field's either (mouse_wheel holds it)
};

// How the last edit_field ended: the outcome of the key that ended it, or
// FIELD_GOES_ON when a click outside the field did.
struct FIELD_STATE {
  FIELD_OUTCOME ended_by;
  // Set by a caller that opens the same edit again after a page key: the
  // undo text stays the one from before the first opening. Cleared by
  // edit_field.
  int keep_prev;
};
extern FIELD_STATE field_state;
void field_reset_state();

void field_reset(TEXT_FIELD* f);
void field_set(TEXT_FIELD* f, const char* text);
// Applies one BIOS key word to the field.
FIELD_OUTCOME field_key(TEXT_FIELD* f, uint16_t key);
// Puts the cursor under a click dx pixels right of the text's start.
void field_click(TEXT_FIELD* f, int dx);
// Exchanges the text with the previous one.
void field_swap(TEXT_FIELD* f);

// ---- Gadgets: `text` points at the TEXT_FIELD ----
void draw_field(GADGET* g);
void field_undo(GADGET* clicked, GADGET* field_gadget);
// Returns 1 when ended by Enter or Tab, 0 when ended by a click outside
// the field (the click is left for the dialog), by PgUp or PgDn (key_hit
// and key_code still hold the key, for the caller to hand on) or by a turn
// of the wheel (mouse_wheel holds the notches).
int edit_field(GADGET* field_gadget);
