// The program's messages sent nowhere while a fuzz input runs: the
// converter flushes its standard output after every line, and a write to
// the terminal (or /dev/null) per message was a good part of a short run.
// Sanitizer reports and libFuzzer's own output do not go through these
// streams and still arrive.
#pragma once

// Standard output and error swapped for streams that take and drop
// everything, until fuzz_quiet_end puts them back.
void fuzz_quiet_begin();
void fuzz_quiet_end();
