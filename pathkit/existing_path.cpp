#include "WIN32API_Library/existing_path.h"

#include "WIN32API_Library/path_parts.h"
#include "pathkit/resolver_handover.h"
#include "pathkit/text_helpers.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::FromAnsi;
using platform::ToAnsi;

constexpr std::uint32_t kPathBufferSize = 260;

std::u16string PairwiseCodeUnits(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  out.reserve((bytes.size() + 1) / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint8_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    out += char16_t(bytes[i] | high << 8);
  }
  return out;
}

std::u16string FromAnsiBytes(std::span<const std::uint8_t> bytes) {
  return FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Cleaning of the resolver: NUL cut, blanks, one pair of quotes, then trailing
// separators with the blanks they uncover.
std::u16string_view CleanForResolver(std::u16string_view s) {
  s = text::StripBlanks(text::CutAtNul(s));
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') {
    s = text::StripBlanks(s.substr(1, s.size() - 2));
  }
  while (!s.empty() && text::IsSeparator(s.back())) {
    s.remove_suffix(1);
    s = text::StripBlanks(s);
  }
  return s;
}

bool DriveIsPresent(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = char16_t(letter - u'a' + u'A');
  return (CurrentOs().GetLogicalDrives() >> (letter - u'A') & 1u) != 0;
}

using NameCall = std::uint32_t (platform::Os::*)(const char*, char*, std::uint32_t);

// GetShortPath and GetLongPath: one call with 260 bytes, a second with the size
// the platform asked for when that did not fit.
std::u16string ConvertedPath(std::u16string_view path, NameCall call) {
  const std::u16string_view cleaned = text::StripBlanks(text::CutAtNul(path));
  if (cleaned.empty()) return {};
  const std::string ansi = ToAnsi(cleaned);
  std::string buffer(kPathBufferSize, '\0');
  const std::uint32_t count = (CurrentOs().*call)(ansi.c_str(), buffer.data(), kPathBufferSize);
  if (count == 0) return {};
  if (count > kPathBufferSize) {
    buffer.assign(count, '\0');
    (CurrentOs().*call)(ansi.c_str(), buffer.data(), count);
  }
  return BufferToText(FromAnsi(buffer));
}

// ShortPathName and LongPathName: the platform's count, the buffer as written.
std::int32_t RawPathName(std::u16string_view path, std::u16string& buffer,
                         std::int32_t bufferLength, NameCall call) {
  const std::string ansiPath = ToAnsi(path);
  const std::uint32_t firstSize = bufferLength > 0 ? std::uint32_t(bufferLength) : 0;
  std::string ansiBuffer(firstSize, '\0');
  std::uint32_t count =
      (CurrentOs().*call)(ansiPath.c_str(), ansiBuffer.data(), firstSize);
  if (count > 0) {
    // One more place than reported, whether or not the first call fitted.
    ansiBuffer.assign(size_t(count) + 1, '\0');
    count = (CurrentOs().*call)(ansiPath.c_str(), ansiBuffer.data(), count + 1);
  }
  buffer = FromAnsi(ansiBuffer);
  return std::int32_t(count);
}

}  // namespace

std::u16string BufferToText(std::u16string_view text) { return std::u16string(text::CutAtNul(text)); }

std::u16string BufferToText(std::u16string_view text, std::int32_t length) {
  if (length < 0) {
    std::vector<std::uint8_t> stored;
    stored.reserve(text.size() * 2);
    for (char16_t c : text) {
      stored.push_back(std::uint8_t(c & 0xFF));
      stored.push_back(std::uint8_t(c >> 8));
    }
    return FromAnsiBytes(stored);
  }
  return std::u16string(text.substr(0, size_t(length)));
}

std::u16string BufferToText(std::span<const std::uint8_t> bytes) { return PairwiseCodeUnits(bytes); }

std::u16string BufferToText(std::span<const std::uint8_t> bytes, std::int32_t length) {
  if (length < 0) return FromAnsiBytes(bytes);
  return PairwiseCodeUnits(bytes.first(std::min(bytes.size(), size_t(length))));
}

std::u16string BufferToText(const Value& value, std::optional<std::int32_t> length) {
  if (const auto* t = value.Text())
    return length ? BufferToText(std::u16string_view(*t), *length) : BufferToText(*t);
  if (const auto* b = std::get_if<Value::Bytes>(&value.storage())) {
    const std::span<const std::uint8_t> bytes(*b);
    return length ? BufferToText(bytes, *length) : BufferToText(bytes);
  }
  return {};
}

std::u16string GetShortPath(std::u16string_view path) {
  return ConvertedPath(path, &platform::Os::GetShortPathNameA);
}

std::u16string GetLongPath(std::u16string_view path) {
  return ConvertedPath(path, &platform::Os::GetLongPathNameA);
}

std::int32_t ShortPathName(std::u16string_view path, std::u16string& buffer,
                           std::int32_t bufferLength) {
  return RawPathName(path, buffer, bufferLength, &platform::Os::GetShortPathNameA);
}

std::int32_t LongPathName(std::u16string_view path, std::u16string& buffer,
                          std::int32_t bufferLength) {
  return RawPathName(path, buffer, bufferLength, &platform::Os::GetLongPathNameA);
}

std::int32_t IsFolder(std::u16string_view path) {
  return std::int32_t(CurrentOs().PathIsDirectoryA(ToAnsi(path).c_str()));
}

std::u16string GetExistingPath(std::u16string_view path, bool withTrailingSeparator,
                               WindowHandle windowHandle) {
  std::u16string s(CleanForResolver(path));
  if (s.empty()) return {};

  std::u16string r;
  if (windowHandle != 0) r = detail::ReadSpecialFolderName(windowHandle, s);

  const bool driveRooted = !GetRootName(s).empty() && GetServerName(s).empty();
  if (driveRooted && GetDriveName(s) == s) {
    if (DriveIsPresent(s[0])) r = s;
  } else if (driveRooted) {
    // A path that cannot be given its short form counts as missing.
    s = GetShortPath(s);
    r = GetLongPath(s);
  } else if (!GetShareName(s).empty()) {
    if (CurrentOs().GetFileAttributesA(ToAnsi(s).c_str()) != platform::kInvalidFileAttributes) r = s;
  } else if (!GetServerName(s).empty()) {
    detail::LookUpServerName(s, r);
  } else {
    detail::LookUpProviderOrDomain(s, r);
  }
  if (r.empty()) return {};

  if (!withTrailingSeparator) return std::u16string(text::StripTrailingSeparators(r));
  if (IsFolder(r) != 0 && !text::IsSeparator(r.back())) r += text::SeparatorFor(r);
  return r;
}

}  // namespace WIN32API_Library
