// The decoder's source under other names (see fli_check.h); its inline
// helpers are the same code either way.
#define open_fli check_open_fli
#define next_fli_frame check_next_fli_frame
#define read_fli_frame check_read_fli_frame
#define decode_fli_frame check_decode_fli_frame
#define fcuncomp check_fcuncomp
#define unlccomp check_unlccomp
#define unbrun check_unbrun
#define unrun check_unrun
#define unsbsrsccomp check_unsbsrsccomp
#include "lib/fliread.cpp"  // NOLINT(bugprone-suspicious-include)
