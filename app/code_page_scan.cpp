#include "app/code_page_scan.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TAV_SCAN_SSE2 1
#endif

namespace tav {
namespace {

constexpr std::uint8_t kPush = 0x68;
constexpr std::uint8_t kPush932[4] = {0xA4, 0x03, 0x00, 0x00};
constexpr std::uint8_t kPush949[4] = {0xB5, 0x03, 0x00, 0x00};

struct Rewrite {
  const std::uint8_t* sought;
  const std::uint8_t* written;
};

// The start `k` holds 0x68: when the sought immediate follows, it becomes the
// written one. A written immediate holds no 0x68, so it never starts a push
// that a later start would see.
bool PatchAt(std::uint8_t* data, size_t k, const Rewrite& r) {
  if (std::memcmp(data + k + 1, r.sought, 4) != 0) return false;
  data[k + 1] = r.written[0];
  data[k + 2] = r.written[1];
  return true;
}

// Starts `k` .. `lastStart`, one opcode byte at a time; memchr finds the next.
std::int32_t ScanBytes(std::uint8_t* data, size_t k, size_t lastStart, const Rewrite& r) {
  std::int32_t changed = 0;
  while (k <= lastStart) {
    const void* hit = std::memchr(data + k, kPush, lastStart - k + 1);
    if (hit == nullptr) break;
    k = size_t(static_cast<const std::uint8_t*>(hit) - data);
    changed += PatchAt(data, k, r);
    ++k;
  }
  return changed;
}

#ifdef TAV_SCAN_SSE2
// Sixteen starts at a time. A start is a candidate when it holds 0x68 and the
// next byte is the first byte of the sought immediate; in code, where 0x68 is
// frequent, that pair is still rare, so the full compare seldom runs. Every
// block reads 20 bytes from its first start. Returns the places changed and
// sets `next` to the first start not examined.
__attribute__((target("sse2"))) std::int32_t ScanBlocks(std::uint8_t* data, size_t size,
                                                        const Rewrite& r, size_t* next) {
  const __m128i opcode = _mm_set1_epi8(char(kPush));
  const __m128i immediate = _mm_set1_epi8(char(r.sought[0]));
  std::int32_t changed = 0;
  size_t k = 0;
  for (; k + 20 <= size; k += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k + 1));
    const __m128i both =
        _mm_and_si128(_mm_cmpeq_epi8(here, opcode), _mm_cmpeq_epi8(after, immediate));
    // A change touches only the two bytes after its start, which cannot be
    // candidates themselves, so the mask stays true for the starts after it.
    for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
      changed += PatchAt(data, k + size_t(__builtin_ctz(mask)), r);
    }
  }
  *next = k;
  return changed;
}

bool HasSse2() {
#ifdef __SSE2__
  return true;
#else
  return __builtin_cpu_supports("sse2");  // the 32-bit release runs on older processors too
#endif
}
#endif

}  // namespace

std::int32_t PatchCodePagePushes(std::span<std::uint8_t> buffer, std::int32_t codePage) {
  Rewrite rewrite;
  if (codePage == 932) {
    rewrite = {kPush949, kPush932};
  } else if (codePage == 949) {
    rewrite = {kPush932, kPush949};
  } else {
    return 0;
  }
  if (buffer.size() < 5) return 0;
  // Start offsets 0 .. n-5, each examined once, in increasing order.
  std::uint8_t* const data = buffer.data();
  size_t next = 0;
  std::int32_t changed = 0;
#ifdef TAV_SCAN_SSE2
  if (HasSse2()) changed = ScanBlocks(data, buffer.size(), rewrite, &next);
#endif
  return changed + ScanBytes(data, next, buffer.size() - 5, rewrite);
}

}  // namespace tav
