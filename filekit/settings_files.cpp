#include "WIN32API_Library/settings_files.h"

#include <algorithm>
#include <initializer_list>

#include "WIN32API_Library/path_parts.h"
#include "filekit/settings_values.h"
#include "platform/allocation_failure.h"
#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/program_path.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::ToAnsi;
namespace win32 = platform::win32;

// The platform fills it with at most 254 code units of value and a NUL.
constexpr std::uint32_t kReadBufferSize = 255;
// What a text read holds at most, counted in the ANSI code page, as the files
// are.
constexpr std::size_t kReadAnsiBytes = kReadBufferSize - 1;

using filekit::NumberOfValue;
using filekit::TextOfValue;

// How many bytes the code page spells `text` in; none when it cannot.
std::optional<std::size_t> AnsiLength(std::u16string_view text) {
  const std::optional<std::string> ansi = CurrentOs().AnsiFromText(text);
  if (!ansi) return std::nullopt;
  return ansi->size();
}

// The longest start of `text`, in whole characters, that the code page spells
// in at most `bytes` bytes: where a value is cut, as the files count it. A
// text the code page cannot spell stays as the wide call read it.
std::u16string CutToAnsiBytes(std::u16string text, std::size_t bytes) {
  const std::optional<std::size_t> whole = AnsiLength(text);
  if (!whole || *whole <= bytes) return text;
  std::size_t fits = 0, tooLong = text.size();  // lengths in code units
  while (tooLong - fits > 1) {
    std::size_t middle = fits + (tooLong - fits) / 2;
    // Never between the two halves of a surrogate pair.
    if (text[middle - 1] >= 0xD800 && text[middle - 1] < 0xDC00) --middle;
    if (middle <= fits) break;
    const std::optional<std::size_t> length = AnsiLength(std::u16string_view(text).substr(0, middle));
    (length && *length <= bytes ? fits : tooLong) = middle;
  }
  text.resize(fits);
  return text;
}

// Whether the file begins with a UTF-16 byte order mark (FF FE), the form in
// which the private-profile calls keep every character. Any other file keeps
// its texts in the ANSI code page. Looking leaves no reason behind.
bool HoldsUtf16(const std::u16string& file) {
  const platform::LastErrorKept kept;
  const platform::UniqueFile opened(CurrentOs().CreateFileW(
      file.c_str(), win32::kGenericRead,
      win32::kFileShareRead | win32::kFileShareWrite | win32::kFileShareDelete, 0,
      win32::kOpenExisting, 0, 0));
  if (!opened.valid()) return false;
  unsigned char mark[2] = {};
  std::uint32_t read = 0;
  return CurrentOs().ReadFile(opened.get(), mark, 2, &read) && read == 2 && mark[0] == 0xFF &&
         mark[1] == 0xFE;
}

// What a settings file is before anything of it is read: a file on a disk,
// or not there yet (a write makes one, which the calls make ANSI; a read
// gives the default).
enum class FileFound { OnADisk, NotThere };

// Looks at the file through a handle that reads nothing (attributes only),
// so that nothing is read from a device or waited on. Anything but a file on
// a disk or none is refused, leaving the reason: ERROR_BAD_FILE_TYPE for what
// is no file on a disk (a pipe, a device by another name), the open's own
// where it fails otherwise (a folder is refused access). Looking at a file
// that is taken leaves no reason behind.
std::optional<FileFound> LookAt(const std::u16string& file) {
  const std::uint32_t before = CurrentOs().LastError();
  const platform::UniqueFile opened(CurrentOs().CreateFileW(
      file.c_str(), win32::kFileReadAttributes,
      win32::kFileShareRead | win32::kFileShareWrite | win32::kFileShareDelete, 0,
      win32::kOpenExisting, 0, 0));
  if (!opened.valid()) {
    const std::uint32_t reason = CurrentOs().LastError();
    if (reason != win32::kErrorFileNotFound && reason != win32::kErrorPathNotFound) {
      return std::nullopt;
    }
    platform::SetLastError(before);
    return FileFound::NotThere;
  }
  const std::uint32_t type = CurrentOs().GetFileType(opened.get());
  if (type == win32::kFileTypeDisk) {
    platform::SetLastError(before);
    return FileFound::OnADisk;
  }
  // A kind the system fails to tell keeps the reason it gives.
  if (type != 0 || CurrentOs().LastError() == win32::kErrorSuccess) {
    platform::SetLastError(win32::kErrorBadFileType);
  }
  return std::nullopt;
}

// A settings file as the private-profile calls take it, and the form its
// texts are kept in.
struct SettingsFile {
  std::u16string path;
  bool utf16 = false;
};

// The settings file a name gives. A name without a drive or server root is a
// name in the program's folder. None, with the reason left, where the
// platform cannot tell that folder (the name would otherwise land at the root
// of the current drive); where the name is too long for the calls, which have
// no long form of a path (under Wine the write would report success and write
// nothing); where it is written in the long form and its ordinary form would
// name another place (the calls make every name full as an ordinary path, so
// \\?\C:\dir\a.ini. would reach a.ini); where the system reads its last name as
// a device (nul.ini, com1, aux.txt: ERROR_INVALID_NAME); and where it is there
// but no file on a disk (LookAt). Nothing of it is read before.
std::optional<SettingsFile> FindSettingsFile(std::u16string_view fileName) {
  std::u16string file(fileName);
  if (SplitPath(fileName).RootName.empty()) {
    const std::u16string folder = platform::ProgramFolder();
    if (folder.empty()) return std::nullopt;
    file = folder + u"\\" + file;
  }
  std::optional<std::u16string> ordinary = platform::OrdinaryPath(file);
  if (!ordinary) return std::nullopt;
  if (platform::DeviceNamedLast(*ordinary)) {
    platform::SetLastError(win32::kErrorInvalidName);
    return std::nullopt;
  }
  const std::optional<FileFound> found = LookAt(*ordinary);
  if (!found) return std::nullopt;
  const bool utf16 = found == FileFound::OnADisk && HoldsUtf16(*ordinary);
  return SettingsFile{std::move(*ordinary), utf16};
}

// Whether the file can hold these texts: a UTF-16 file any; an ANSI file
// those its code page spells, refusing the others with
// ERROR_NO_UNICODE_TRANSLATION.
bool FileCanHold(bool utf16, std::initializer_list<std::u16string_view> texts) {
  if (utf16) return true;
  for (std::u16string_view t : texts) {
    if (!ToAnsi(t)) return false;
  }
  return true;
}

}  // namespace

// An ANSI file keeps its texts in the code page: a section, key or value that
// the code page cannot spell is never written as another text; the write
// refuses with ERROR_NO_UNICODE_TRANSLATION. A UTF-16 file takes every text.
// The file itself is reached by its real name, and keeps its form.
std::int32_t WriteIniValue(TextView fileName, TextView section,
                           TextView key, const Value& value) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    if (fileName.empty()) {
      platform::SetLastError(win32::kErrorInvalidParameter);
      return 0;
    }
    const std::optional<SettingsFile> file = FindSettingsFile(fileName);
    const std::u16string ownSection(section), ownKey(key);
    const std::u16string text = std::visit(TextOfValue{}, value.storage());
    if (!file || !FileCanHold(file->utf16, {ownSection, ownKey, text})) return 0;
    return CurrentOs().WritePrivateProfileStringW(ownSection.c_str(), ownKey.c_str(), text.c_str(),
                                                  file->path.c_str())
               ? 1
               : 0;
  });
}

// A section or key the code page cannot spell is in no ANSI file: the read
// gives the default. A text read from an ANSI file stops at 254 bytes of the
// code page, from a UTF-16 file at 254 code units.
std::variant<std::int32_t, std::u16string> ReadIniValue(TextView fileName,
                                                         TextView section,
                                                         TextView key,
                                                         const Value& fallback, bool asNumber) {
  using Read = std::variant<std::int32_t, std::u16string>;
  return platform::AtEdge(asNumber ? Read(std::int32_t(0)) : Read(std::u16string()), [&]() -> Read {
    const std::optional<SettingsFile> file = FindSettingsFile(fileName);
    const std::u16string ownSection(section), ownKey(key);
    const bool utf16 = file && file->utf16;
    const bool readable = file && FileCanHold(utf16, {ownSection, ownKey});
    if (asNumber) {
      const std::int32_t number = std::visit(NumberOfValue{}, fallback.storage());
      if (!readable) return number;
      return std::int32_t(CurrentOs().GetPrivateProfileIntW(ownSection.c_str(), ownKey.c_str(),
                                                            number, file->path.c_str()));
    }
    const std::u16string fallbackText = std::visit(TextOfValue{}, fallback.storage());
    if (!readable) return fallbackText;
    std::u16string buffer(kReadBufferSize, u'\0');
    // The count copied is not needed: the buffer ends at its first NUL.
    (void)CurrentOs().GetPrivateProfileStringW(ownSection.c_str(), ownKey.c_str(),
                                               fallbackText.c_str(), buffer.data(), kReadBufferSize,
                                               file->path.c_str());
    buffer.resize(buffer.find(u'\0') == std::u16string::npos ? buffer.size() : buffer.find(u'\0'));
    // A full buffer may end between the two halves of a character beyond 16
    // bits (the platform cuts by code units): the whole character is left out.
    if (buffer.size() == kReadBufferSize - 1 && buffer.back() >= 0xD800 && buffer.back() < 0xDC00) {
      buffer.pop_back();
    }
    return utf16 ? buffer : CutToAnsiBytes(std::move(buffer), kReadAnsiBytes);
  });
}

}  // namespace WIN32API_Library
