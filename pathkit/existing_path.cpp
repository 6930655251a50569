#include "WIN32API_Library/existing_path.h"

#include "WIN32API_Library/path_parts.h"
#include "pathkit/resolver_handover.h"
#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"
#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/path_queries.h"
#include "platform/sized_text.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::FromAnsi;
using platform::SetLastError;
using platform::ToAnsi;
namespace win32 = platform::win32;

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

// Bytes that are no text in the code page give the empty text.
std::u16string FromAnsiBytes(std::span<const std::uint8_t> bytes) {
  return FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .value_or(std::u16string());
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

// A drive that is not there leaves ERROR_INVALID_DRIVE as the reason; only a
// letter names one.
bool DriveIsPresent(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = char16_t(letter - u'a' + u'A');
  if (letter < u'A' || letter > u'Z') {
    SetLastError(win32::kErrorInvalidDrive);
    return false;
  }
  const std::uint32_t drives = CurrentOs().GetLogicalDrives();
  if (drives == 0) return false;  // its reason stands
  if ((drives >> (letter - u'A') & 1u) != 0) return true;
  SetLastError(win32::kErrorInvalidDrive);
  return false;
}

// A name call of the platform in its ANSI form, and its wide twin.
struct NameCall {
  std::uint32_t (platform::Os::*ansi)(const char*, char*, std::uint32_t);
  std::uint32_t (platform::Os::*wide)(const char16_t*, char16_t*, std::uint32_t);
};
constexpr NameCall kShortName{&platform::Os::GetShortPathNameA, &platform::Os::GetShortPathNameW};
constexpr NameCall kLongName{&platform::Os::GetLongPathNameA, &platform::Os::GetLongPathNameW};

// Whether the ANSI answer, read back as text, is the real name: the system's
// own conversion in the ANSI call puts look-alikes ("cafe" for "café") where
// the code page cannot spell a name, which no test of the bytes can see, so
// the wide twin must give the very same name.
bool IsTheRealName(std::u16string_view path, NameCall call, std::u16string_view answer) {
  const std::u16string widePath(path);
  std::u16string wideAnswer(answer.size() + 1, u'\0');
  const std::uint32_t n = (CurrentOs().*call.wide)(widePath.c_str(), wideAnswer.data(),
                                                   std::uint32_t(wideAnswer.size()));
  return n == answer.size() && std::u16string_view(wideAnswer).substr(0, n) == answer;
}

// GetShortPath and GetLongPath, through the wide call: a buffer of 260 code
// units, and a second call with the size the platform asked for when that did
// not fit. The answer is the text the call says it wrote.
std::u16string ConvertedPath(std::u16string_view path, NameCall call) {
  const std::u16string cleaned(text::StripBlanks(text::CutAtNul(path)));
  if (cleaned.empty()) {
    SetLastError(win32::kErrorInvalidParameter);
    return {};
  }
  const std::optional<std::u16string> asked = platform::SystemPath(cleaned);
  if (!asked) return {};
  std::optional<std::u16string> answer =
      platform::CallWithRoom(kPathBufferSize, [&](char16_t* buffer, std::uint32_t size) {
        return (CurrentOs().*call.wide)(asked->c_str(), buffer, size);
      }).Text();
  if (!answer) return {};
  return platform::CallerPath(std::move(*answer), cleaned);
}

// ShortPathName and LongPathName: the platform's count of bytes in the ANSI
// code page, the buffer as written. A path the code page cannot spell, and an
// answer that does not spell the real name, are answered as a failed call: 0,
// the buffer all NULs, ERROR_NO_UNICODE_TRANSLATION.
std::int32_t RawPathName(std::u16string_view path, std::u16string& buffer,
                         std::int32_t bufferLength, NameCall call) {
  const std::uint32_t firstSize = bufferLength > 0 ? std::uint32_t(bufferLength) : 0;
  buffer.assign(firstSize, u'\0');
  // The ANSI calls have no long form.
  const std::optional<std::u16string> ordinary = platform::OrdinaryPath(path);
  if (!ordinary) return 0;
  path = *ordinary;
  const std::optional<std::string> ansiPath = ToAnsi(path);
  if (!ansiPath) return 0;
  std::string ansiBuffer(firstSize, '\0');
  std::uint32_t count =
      (CurrentOs().*call.ansi)(ansiPath->c_str(), ansiBuffer.data(), firstSize);
  if (count > 0) {
    // One more place than reported, whether or not the first call fitted.
    ansiBuffer.assign(size_t(count) + 1, '\0');
    count = (CurrentOs().*call.ansi)(ansiPath->c_str(), ansiBuffer.data(), count + 1);
  }
  std::optional<std::u16string> written = platform::NameFromAnsi(ansiBuffer);
  if (!written) return 0;
  if (count > 0 && !IsTheRealName(path, call, BufferToText(*written))) {
    SetLastError(win32::kErrorNoUnicodeTranslation);
    return 0;
  }
  buffer = std::move(*written);
  return std::int32_t(count);
}

// The folder test of the shell's path calls, which have no long form: for a
// path that needs it, or is written in it, the attribute query's answer, as
// the shell gives it.
std::uint32_t FolderBits(const std::u16string& path) {
  const std::optional<std::u16string> asked = platform::SystemPath(path);
  if (!asked) return 0;
  if (platform::FormOf(path) != platform::PathForm::Long && *asked == path) {
    return CurrentOs().PathIsDirectoryW(path.c_str());
  }
  const std::uint32_t attributes = CurrentOs().GetFileAttributesW(asked->c_str());
  return attributes != platform::kInvalidFileAttributes ? attributes & win32::kFileAttributeDirectory
                                                        : 0;
}

}  // namespace

namespace detail {

bool RootNamesNoDrive(std::u16string_view path) {
  const bool driveRooted = !GetRootName(path).empty() && GetServerName(path).empty();
  return driveRooted && GetDriveName(path).empty();
}

}  // namespace detail

std::u16string BufferToText(TextView text) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    return std::u16string(text::CutAtNul(text));
  });
}

std::u16string BufferToText(TextView text, std::int32_t length) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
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
  });
}

std::u16string BufferToText(std::span<const std::uint8_t> bytes) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    return PairwiseCodeUnits(bytes);
  });
}

std::u16string BufferToText(std::span<const std::uint8_t> bytes, std::int32_t length) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    if (length < 0) return FromAnsiBytes(bytes);
    return PairwiseCodeUnits(bytes.first(std::min(bytes.size(), size_t(length))));
  });
}

std::u16string BufferToText(const Value& value, std::optional<std::int32_t> length) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    if (const auto* t = value.Text())
      return length ? BufferToText(std::u16string_view(*t), *length) : BufferToText(*t);
    if (const auto* b = std::get_if<Value::Bytes>(&value.storage())) {
      const std::span<const std::uint8_t> bytes(*b);
      return length ? BufferToText(bytes, *length) : BufferToText(bytes);
    }
    return {};
  });
}

std::u16string GetShortPath(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    return ConvertedPath(path, kShortName);
  });
}

std::u16string GetLongPath(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    return ConvertedPath(path, kLongName);
  });
}

std::int32_t ShortPathName(TextView path, std::u16string& buffer,
                           std::int32_t bufferLength) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    return RawPathName(path, buffer, bufferLength, kShortName);
  });
}

std::int32_t LongPathName(TextView path, std::u16string& buffer,
                          std::int32_t bufferLength) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    return RawPathName(path, buffer, bufferLength, kLongName);
  });
}

std::int32_t IsFolder(TextView path) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    const std::u16string ownPath(path);
    // The call leaves no reason for a path that is there but is no folder, nor
    // (under Wine) for a network path: cleared first, what it leaves is its own.
    SetLastError(win32::kErrorSuccess);
    const std::uint32_t folder = FolderBits(ownPath);
    if (folder != 0) return std::int32_t(folder);
    // The attribute query tells a path that is there but no folder apart (267);
    // for any other the call's own reason stands, or the attribute query's
    // where the call gave none.
    const std::uint32_t reason = CurrentOs().LastError();
    const std::uint32_t attributes = platform::AttributesOf(ownPath);
    if (attributes != platform::kInvalidFileAttributes &&
        (attributes & win32::kFileAttributeDirectory) == 0) {
      SetLastError(win32::kErrorDirectory);
    } else if (reason != win32::kErrorSuccess) {
      SetLastError(reason);
    }
    return 0;
  });
}

std::u16string GetExistingPath(TextView path, bool withTrailingSeparator,
                               WindowHandle windowHandle) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string s(CleanForResolver(path));
    if (s.empty()) {
      SetLastError(win32::kErrorInvalidParameter);
      return {};
    }

    std::u16string r;
    if (windowHandle != 0) r = detail::ReadSpecialFolderName(windowHandle, s);

    if (detail::RootNamesNoDrive(s)) {
      SetLastError(win32::kErrorInvalidDrive);
      return {};
    }
    const bool driveRooted = !GetRootName(s).empty() && GetServerName(s).empty();
    if (driveRooted && GetDriveName(s) == s) {
      if (DriveIsPresent(s[0])) r = s;
    } else if (driveRooted) {
      // A path that cannot be given its short form counts as missing; the long
      // form of nothing would be nothing, so the short form's reason stands.
      s = GetShortPath(s);
      r = s.empty() ? s : GetLongPath(s);
    } else if (!GetShareName(s).empty()) {
      if (platform::AttributesOf(s) != platform::kInvalidFileAttributes) r = s;
    } else if (!GetServerName(s).empty()) {
      detail::LookUpServerName(s, r);
    } else {
      detail::LookUpProviderOrDomain(s, r);
    }
    if (r.empty()) return {};

    if (!withTrailingSeparator) return std::u16string(text::StripTrailingSeparators(r));
    // The folder test itself: the reason IsFolder would find for a file is of no
    // use to a path that exists.
    if (FolderBits(r) != 0 && !text::IsSeparator(r.back())) {
      r += text::SeparatorFor(r);
    }
    return r;
  });
}

}  // namespace WIN32API_Library
