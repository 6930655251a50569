/*
 * Checks PatchCodePagePushes, which rewrites matching five-byte pushes in a buffer in place and
 * returns how many it changed. A table of edge cases fixes exact results. Random buffers are
 * compared with PatchByteByByte, a plain definition that tries one offset at a time. A run that
 * sets TAV_EXPECT_SSE2 confirms the processor it ran on, so the run is known to have taken the
 * block scan or the byte scan.
 */
#include "app/code_page_scan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The definition, one start offset at a time.
std::int32_t PatchByteByByte(Bytes& b, std::int32_t codePage) {
  std::uint8_t sought, written;
  // Code page 932 turns 0xB5 pushes into 0xA4 and 949 does the reverse; any other code page
  // matches nothing and returns 0.
  if (codePage == 932) {
    sought = 0xB5, written = 0xA4;
  } else if (codePage == 949) {
    sought = 0xA4, written = 0xB5;
  } else {
    return 0;
  }
  std::int32_t count = 0;
  // Testing k + 5 <= size rather than k < size - 5 keeps the whole pattern in bounds and avoids
  // unsigned underflow, so empty and four-byte buffers run no iteration.
  for (size_t k = 0; k + 5 <= b.size(); ++k) {
    // Once patched, b[k+1] no longer equals the sought byte, so overlapping offsets cannot match
    // the same push twice.
    if (b[k] == 0x68 && b[k + 1] == sought && b[k + 2] == 0x03 && b[k + 3] == 0 && b[k + 4] == 0) {
      b[k + 1] = written;
      b[k + 2] = 0x03;
      ++count;
    }
  }
  return count;
}

struct Case {
  const char* name;
  std::int32_t codePage;
  Bytes in;
  Bytes want;
  std::int32_t count;
};

TEST(CodePageScan, Patterns) {
  const Case cases[] = {
      {"empty", 932, {}, {}, 0},
      {"shorter than a push", 932, {0x68, 0xB5, 0x03, 0x00}, {0x68, 0xB5, 0x03, 0x00}, 0},
      {"exactly one push", 932, {0x68, 0xB5, 0x03, 0, 0}, {0x68, 0xA4, 0x03, 0, 0}, 1},
      {"push ending in the last byte", 932, {1, 2, 0x68, 0xB5, 0x03, 0, 0},
       {1, 2, 0x68, 0xA4, 0x03, 0, 0}, 1},
      {"opcode byte just before a push", 932, {0x68, 0x68, 0xB5, 0x03, 0, 0},
       {0x68, 0x68, 0xA4, 0x03, 0, 0}, 1},
      {"last immediate byte differs", 932, {0x68, 0xB5, 0x03, 0, 1}, {0x68, 0xB5, 0x03, 0, 1}, 0},
      {"second immediate byte differs", 932, {0x68, 0xB5, 0x04, 0, 0}, {0x68, 0xB5, 0x04, 0, 0},
       0},
      {"932 leaves pushes of 932 alone", 932, {0x68, 0xA4, 0x03, 0, 0, 0x68, 0xB5, 0x03, 0, 0},
       {0x68, 0xA4, 0x03, 0, 0, 0x68, 0xA4, 0x03, 0, 0}, 1},
      {"949 turns pushes of 932 back", 949, {0x68, 0xA4, 0x03, 0, 0, 0x68, 0xB5, 0x03, 0, 0},
       {0x68, 0xB5, 0x03, 0, 0, 0x68, 0xB5, 0x03, 0, 0}, 1},
      {"back to back pushes", 932, {0x68, 0xB5, 0x03, 0, 0, 0x68, 0xB5, 0x03, 0, 0},
       {0x68, 0xA4, 0x03, 0, 0, 0x68, 0xA4, 0x03, 0, 0}, 2},
      {"other code page matches nothing", 1252, {0x68, 0xB5, 0x03, 0, 0},
       {0x68, 0xB5, 0x03, 0, 0}, 0},
      {"immediate without the opcode", 932, {0x6A, 0xB5, 0x03, 0, 0}, {0x6A, 0xB5, 0x03, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches its own copy, since the call changes the buffer.
    Bytes b = c.in;
    EXPECT_EQ(PatchCodePagePushes(b, c.codePage), c.count);
    EXPECT_EQ(b, c.want);
  }
}

// Random buffers rich in the bytes that matter, against the definition.
TEST(CodePageScan, AgreesWithByteByByteDefinition) {
  // A fixed seed makes any failing round repeat exactly.
  std::mt19937 rng(12345);
  // Pattern bytes plus a few near misses, so that matches and partial matches come up often in
  // random buffers.
  const std::uint8_t alphabet[] = {0x68, 0xB5, 0xA4, 0x03, 0x00, 0x01, 0x04, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    Bytes b(std::uniform_int_distribution<size_t>(0, 200)(rng));
    for (auto& x : b) x = alphabet[rng() % sizeof(alphabet)];
    // Every third round uses 949 and the rest 932.
    const std::int32_t codePage = round % 3 == 0 ? 949 : 932;
    Bytes reference = b;
    const std::int32_t want = PatchByteByByte(reference, codePage);
    SCOPED_TRACE(round);
    ASSERT_EQ(PatchCodePagePushes(b, codePage), want);
    ASSERT_EQ(b, reference);
  }
}

// A run that names the processor's SSE2 (TAV_EXPECT_SSE2, 0 or 1) checks that
// it runs on such a processor, so that the cases above are known to have taken
// the block scan or the byte scan that the processor chooses at run time.
TEST(CodePageScan, RunsOnTheProcessorTheRunNames) {
  const char* expected = std::getenv("TAV_EXPECT_SSE2");
  // Without the variable, the test is skipped rather than passed.
  if (expected == nullptr) GTEST_SKIP() << "this run names no processor";
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(__builtin_cpu_supports("sse2") != 0, std::string(expected) == "1");
#endif
}

}  // namespace
}  // namespace tav
