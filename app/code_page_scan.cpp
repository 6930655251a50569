#include "app/code_page_scan.h"

#include <cstring>

namespace tav {
namespace {

constexpr std::uint8_t kPush = 0x68;
constexpr std::uint8_t kPush932[4] = {0xA4, 0x03, 0x00, 0x00};
constexpr std::uint8_t kPush949[4] = {0xB5, 0x03, 0x00, 0x00};

}  // namespace

std::int32_t PatchCodePagePushes(std::span<std::uint8_t> buffer, std::int32_t codePage) {
  const std::uint8_t* sought;
  const std::uint8_t* written;
  if (codePage == 932) {
    sought = kPush949;
    written = kPush932;
  } else if (codePage == 949) {
    sought = kPush932;
    written = kPush949;
  } else {
    return 0;
  }
  if (buffer.size() < 5) return 0;

  std::int32_t changed = 0;
  std::uint8_t* const data = buffer.data();
  // Start offsets 0 .. n-5; memchr finds the next opcode byte much faster than
  // a byte loop. A written immediate holds no 0x68, so going on at k + 1 sees
  // exactly what a byte-by-byte pass would.
  const size_t lastStart = buffer.size() - 5;
  size_t k = 0;
  while (k <= lastStart) {
    const void* hit = std::memchr(data + k, kPush, lastStart - k + 1);
    if (hit == nullptr) break;
    k = size_t(static_cast<const std::uint8_t*>(hit) - data);
    if (std::memcmp(data + k + 1, sought, 4) == 0) {
      data[k + 1] = written[0];
      data[k + 2] = written[1];
      ++changed;
    }
    ++k;
  }
  return changed;
}

}  // namespace tav
