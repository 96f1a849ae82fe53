// Packets of delta chunks written with AVX-512's byte masks, where the
// processor has them: a packet of up to 64 pixels is one store of exactly
// its pixels, the run's byte or the literal bytes alike, so that neither
// its kind nor its length costs a jump. Short packets of random kinds and
// lengths otherwise cost a wrong guess about every other packet, and
// unlike the wide stores of the dense ways this writes nothing past the
// packet, so no copy of the picture is needed to put anything back.
//
// Only functions built for that target may call masked_put; they are
// called where masked_stores_there() says so.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FB_MASKED_STORES 1

#define FB_MASKED_TARGET gnu::target("avx512f,avx512bw,bmi2")

inline bool masked_stores_there() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
}

// The n pixels (at most 128) of a packet at d: n copies of s[0] (`run`), or
// the n bytes at s. Reads the 64 bytes at s, and the 64 after them when n
// is over 64, whatever the kind; writes only d[0] to d[n - 1].
[[gnu::always_inline, FB_MASKED_TARGET]] inline void masked_put(uint8_t* d, const uint8_t* s, size_t n, bool run) {
  const __mmask64 kind = _cvtu64_mask64(0 - uint64_t(run));
  const __m512i value = _mm512_set1_epi8(char(s[0]));
  // bzhi keeps the low n bits, all 64 for n of 64 or more.
  const __m512i first = _mm512_mask_blend_epi8(kind, _mm512_loadu_si512(s), value);
  _mm512_mask_storeu_epi8(d, _cvtu64_mask64(_bzhi_u64(~uint64_t(0), unsigned(n))), first);
  if (n > 64) {
    const __m512i second = _mm512_mask_blend_epi8(kind, _mm512_loadu_si512(s + 64), value);
    _mm512_mask_storeu_epi8(d + 64, _cvtu64_mask64(_bzhi_u64(~uint64_t(0), unsigned(n - 64))), second);
  }
}

// To be called before a function that used masked_put returns.
[[gnu::always_inline, FB_MASKED_TARGET]] inline void masked_stores_done() { _mm256_zeroupper(); }
#endif
