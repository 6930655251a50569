// The attribute queries of a path, for callers holding a text view: the seam's
// calls want NUL-terminated texts, and a path of any length its long form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/long_paths.h"
#include "platform/os.h"

namespace WIN32API_Library::platform {

// The attribute bits, or kInvalidFileAttributes with the reason left (also
// for a path the system cannot make full).
inline std::uint32_t AttributesOf(std::u16string_view path) {
  const std::optional<std::u16string> asked = SystemPath(path);
  if (!asked) return kInvalidFileAttributes;
  return CurrentOs().GetFileAttributesW(asked->c_str());
}

// The attribute record (attributes, times, size); none, with the reason left,
// when the path cannot be read.
inline std::optional<FileAttributeData> AttributeRecordOf(std::u16string_view path) {
  const std::optional<std::u16string> asked = SystemPath(path);
  FileAttributeData data;
  if (!asked || !CurrentOs().GetFileAttributesExW(asked->c_str(), &data)) return std::nullopt;
  return data;
}

}  // namespace WIN32API_Library::platform
