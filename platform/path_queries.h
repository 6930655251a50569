// The attribute queries of a path, for callers holding a text view: the seam's
// calls want NUL-terminated texts, and a path of any length its long form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/long_paths.h"
#include "platform/os.h"

namespace WIN32API_Library::platform {

// The attribute bits, or kInvalidFileAttributes with the reason left.
inline std::uint32_t AttributesOf(std::u16string_view path) {
  return CurrentOs().GetFileAttributesW(SystemPath(path).c_str());
}

// The attribute record (attributes, times, size); none, with the reason left,
// when the path cannot be read.
inline std::optional<FileAttributeData> AttributeRecordOf(std::u16string_view path) {
  FileAttributeData data;
  if (!CurrentOs().GetFileAttributesExW(SystemPath(path).c_str(), &data)) return std::nullopt;
  return data;
}

}  // namespace WIN32API_Library::platform
