// The byte scan of the patch: every x86 push of one code page number (opcode
// 0x68 and a 32-bit immediate, low byte first) becomes a push of the other.
#pragma once

#include <cstdint>
#include <span>

namespace tav {

// The code page that a press asks for: 932 turns pushes of 949 into pushes of
// 932, 949 the reverse. Any other number matches nothing. Returns the number of
// places changed; the buffer is changed in place.
std::int32_t PatchCodePagePushes(std::span<std::uint8_t> buffer, std::int32_t codePage);

}  // namespace tav
