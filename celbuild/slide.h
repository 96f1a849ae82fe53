// Slides and slide library entries, drawn into scrbuf.
#pragma once

// Reads and draws one slide: "NAME.SLD" or "LIB(NAME)". The text is changed
// in place. 1 on success; 0 with brokmsg pointing at the message.
int slider(char* name);
void ucase(char* text);

extern const char* brokmsg;
extern int broken;
