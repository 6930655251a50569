#include "platform/standin/standin_os.h"

#include <algorithm>
#include <cstring>

namespace WIN32API_Library::platform {

std::string Utf8(std::u16string_view text) { return WIN32API_Library::detail::Utf8FromText(text); }

// The lead byte alone decides how many bytes follow, and each following byte adds its low six
// bits. For "é" (C3 A9): C3 gives length 2 and c = 0x03, then (0x03 << 6) | 0x29 = 0xE9. A
// sequence cut short at the end keeps only the bits read so far.
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += size_t(length);
    // Code points from 0x10000 up become a surrogate pair. For U+1F600: 0xF600 >> 10 = 0x3D gives
    // 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

namespace standin {

// Overload resolution splits pointers by constness. A const pointer is an input text and is
// printed. A non-const pointer is an output buffer, whose contents may not be written yet, so only
// "(buffer)" is recorded.
std::string Described(const char16_t* text) { return text ? Utf8(text) : "(null)"; }
std::string Described(char16_t*) { return "(buffer)"; }
std::string Described(const char* text) { return text ? std::string(text) : "(null)"; }
std::string Described(char*) { return "(buffer)"; }
std::string Described(std::u16string_view text) { return Utf8(text); }
std::string Described(std::string_view bytes) { return std::string(bytes); }
// A network request is recorded by its provider and remote name only; either one may be null and
// then reads "(null)".
std::string Described(const NetResourceW* request) {
  if (request == nullptr) return "(null)";
  return Described(static_cast<const char16_t*>(request->lpProvider)) + "|" +
         Described(static_cast<const char16_t*>(request->lpRemoteName));
}
std::string Described(const BrowseInfoW& info) { return Utf8(info.title); }

// For a size of 0, nothing is written and the answer is 0. A path of 8 units with size 5 copies 4
// units and a NUL and answers 5, which CallWithRoomCutting reads as cut. With size 9 it writes all
// 8 units and answers 8.
std::uint32_t AnswerModuleFileName(std::u16string_view path, char16_t* buffer,
                                   std::uint32_t size) {
  if (size == 0) return 0;
  if (path.size() >= size) {  // cut to fit, as the platform does
    std::copy_n(path.begin(), size - 1, buffer);
    buffer[size - 1] = 0;
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  return std::uint32_t(path.size());
}

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t UpperLetter(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// The names of `rest`, "." dropped and ".." taking away the one before.
std::vector<std::u16string> NormalNames(std::u16string_view rest) {
  std::vector<std::u16string> names;
  std::size_t start = 0;
  // The loop runs while start <= size, so a name after a trailing separator is still visited.
  // Empty names and "." are skipped. A ".." with nothing before it is dropped, so the path never
  // climbs above its root: "a\.\b\..\c" gives a, c.
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::u16string_view name = rest.substr(start, end - start);
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != u".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

// The root of a UNC path (\\server\share) and where the rest begins.
std::pair<std::u16string, std::size_t> UncRoot(std::u16string_view path) {
  // The scan starts past the two leading separators and takes at most two names: "\\srv\sh\x"
  // gives root "\\srv\sh" and 9, where x begins. "\\srv" alone gives "\\srv" and 5.
  std::size_t end = 2;
  std::u16string root = u"\\\\";
  for (int part = 0; part < 2 && end < path.size(); ++part) {
    std::size_t start = end;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (part == 1) root += u'\\';
    root += path.substr(start, end - start);
    if (end < path.size()) ++end;  // past the separator
  }
  return {root, end};
}

}  // namespace

std::u16string FullPathOf(std::u16string_view path, std::u16string_view current,
                          const std::map<char16_t, std::u16string>& driveFolders) {
  std::u16string root;
  std::u16string_view rest;
  const PathForm form = FormOf(path);
  // A last name that the system reads as a device replaces the whole path, except in the long and
  // local-device forms, where names are kept as written.
  if (form != PathForm::Long && form != PathForm::LocalDevice) {
    if (const std::optional<std::u16string_view> device = DeviceNamedLast(path)) {
      return u"\\\\.\\" + std::u16string(*device);
    }
  }
  switch (form) {
    case PathForm::Long:
      return std::u16string(path);
    case PathForm::Relative:
      // With a full current folder, the joined path comes back as drive-absolute or UNC, so the
      // recursion ends after one step.
      return FullPathOf(std::u16string(current) + u"\\" + std::u16string(path), current,
                        driveFolders);
    case PathForm::DriveRelative: {
      // The base for "D:x" is chosen in this order: the current folder if it is on D, then D's own
      // folder from driveFolders, then the bare "D:". The last case yields "D:\x".
      const char16_t letter = UpperLetter(path[0]);
      std::u16string base;
      if (current.size() >= 2 && current[1] == u':' && UpperLetter(current[0]) == letter) {
        base = current;
      } else if (const auto it = driveFolders.find(letter); it != driveFolders.end()) {
        base = it->second;
      } else {
        base = std::u16string{letter, u':'};
      }
      return FullPathOf(base + u"\\" + std::u16string(path.substr(2)), current, driveFolders);
    }
    case PathForm::Rooted: {
      // A path rooted with a separator, such as "\x", takes the current folder's drive ("C:") or
      // its UNC root ("\\srv\sh").
      const bool onDrive = current.size() >= 2 && current[1] == u':';
      const std::u16string currentRoot =
          onDrive ? std::u16string(current.substr(0, 2)) : UncRoot(current).first;
      return FullPathOf(currentRoot + std::u16string(path), current, driveFolders);
    }
    case PathForm::DriveAbsolute:
      root = std::u16string(path.substr(0, 2));
      // The drive-absolute form has its separator at index 2, so the names start at 3.
      rest = path.substr(3);
      break;
    case PathForm::Unc: {
      const auto [uncRoot, restStart] = UncRoot(path);
      root = uncRoot;
      rest = path.substr(std::min(restStart, path.size()));
      break;
    }
    case PathForm::LocalDevice:
    case PathForm::RootLocalDevice:
      // The prefix keeps its third character ('.' or '?'), and the names start after the fourth.
      root = std::u16string{u'\\', u'\\', path[2]};
      rest = path.substr(std::min<std::size_t>(4, path.size()));
      break;
  }
  std::u16string full = root;
  const std::vector<std::u16string> names = NormalNames(rest);
  for (const std::u16string& name : names) full += u"\\" + name;
  // A drive's or device's root keeps its separator, and so does a path
  // written with one at its end.
  const bool endsWithSeparator = !path.empty() && IsSeparator(path.back());
  // "C:\a\.." leaves no names and so becomes "C:\". A bare UNC root such as "\\srv\sh" gets no
  // separator added unless it was written with one.
  if (endsWithSeparator || (names.empty() && FormOf(path) != PathForm::Unc)) full += u'\\';
  return full;
}

}  // namespace standin

// ---- RelocatedProgramOs, ReadOnlyRulesOs --------------------------------------

std::uint32_t RelocatedProgramOs::GetModuleFileNameW(char16_t* buffer, std::uint32_t size) {
  return standin::AnswerModuleFileName(programPath_, buffer, size);
}

bool ReadOnlyRulesOs::RefusesToReplace(Handle folder, const char16_t* name) {
  // What the name leads to, as Wine shows the attribute of a link's target.
  const Handle file = target().CreateFileInFolder(
      folder, name, win32::kFileReadAttributes,
      win32::kFileShareRead | win32::kFileShareWrite | win32::kFileShareDelete,
      win32::kOpenExisting, win32::kFileFlagBackupSemantics);
  // A name that leads to nothing blocks no replacement, and the call is passed on.
  if (file == kInvalidHandle) return false;
  FileInformation information;
  // A failed information query counts as not read-only.
  const bool readOnly = target().GetFileInformationByHandle(file, &information) &&
                        (information.attributes & win32::kFileAttributeReadOnly) != 0;
  (void)target().CloseHandle(file);
  // The reason is set after CloseHandle, so the close cannot overwrite it.
  if (readOnly) SetLastError(win32::kErrorAccessDenied);
  return readOnly;
}

bool ReadOnlyRulesOs::MoveFileByHandle(Handle file, Handle folder, const char16_t* name,
                                       bool replaceExisting) {
  // Only replacing calls are checked; a call that does not replace is passed on as it is.
  if (replaceExisting && RefusesToReplace(folder, name)) return false;
  return ForwardingOs::MoveFileByHandle(file, folder, name, replaceExisting);
}

bool ReadOnlyRulesOs::LinkFileByHandle(Handle file, Handle folder, const char16_t* name,
                                       bool replaceExisting) {
  if (replaceExisting && RefusesToReplace(folder, name)) return false;
  return ForwardingOs::LinkFileByHandle(file, folder, name, replaceExisting);
}

// ---- WindowsLengthRulesOs -------------------------------------------------------

bool WindowsLengthRulesOs::Refuses(std::u16string_view path, const standin::PathRule& rule) {
  // A long-form path is measured only against whether the call takes that form. An ordinary path
  // is measured by its full length as the target would make it, so a relative name is judged with
  // the current folder in front of it.
  const bool refused = FormOf(path) == PathForm::Long
                           ? rule.longForm == LongForm::NotTaken
                           : FullLength(path, rule.longest, &target()) > rule.longest;
  if (refused) {
    ++refusals_;
    SetLastError(win32::kErrorFilenameExceedsRange);
  }
  return refused;
}

std::u16string WindowsLengthRulesOs::PathText(const char* path) {
  // The ANSI conversion may change the target's last error, so the caller's reason is put back
  // before the path is judged. If conversion fails, each byte is widened as it stands.
  const std::uint32_t reason = target().LastError();
  const std::optional<std::u16string> text = target().TextFromAnsi(path);
  target().SetLastError(reason);
  return text ? *text : std::u16string(path, path + std::strlen(path));
}

// ---- RecordingOs -------------------------------------------------------------

std::optional<Fault> RecordingOs::Enter(const char* function, std::vector<std::string> args,
                                        bool canFail) {
  // nth counts earlier calls of this function, and index counts all earlier calls. Both advance
  // even for calls that cannot fail, so positions match the recorded list.
  const int nth = seen_[function]++;
  const int index = int(calls_.size());
  calls_.push_back({function, std::move(args), false});
  if (!canFail) return std::nullopt;
  // Faults are tried in the order they were added, and the first match wins. For example,
  // {"ReadFile", 1} fails the second ReadFile. {"", 2, onward} fails call 2 of the run and every
  // call after it.
  for (const Fault& f : faults_) {
    const bool anyFunction = f.function.empty();
    if (!anyFunction && f.function != function) continue;
    const int position = anyFunction ? index : nth;
    if (f.occurrence == -1 || f.occurrence == position ||
        (f.onward && position > f.occurrence)) {
      calls_.back().failed = true;
      return f;
    }
  }
  return std::nullopt;
}

std::vector<std::string> RecordingOs::CallNames() const {
  std::vector<std::string> names;
  for (const auto& c : calls_) names.push_back(c.function);
  return names;
}

std::vector<RecordedCall> RecordingOs::CallsOf(std::string_view function) const {
  std::vector<RecordedCall> out;
  for (const auto& c : calls_)
    if (c.function == function) out.push_back(c);
  return out;
}

int RecordingOs::MessageCatcher::MessageBoxW(WindowHandle, const char16_t* text, const char16_t*,
                                             std::uint32_t) {
  // The box is answered OK without reaching the target, so no window ever appears.
  owner_.messages_.emplace_back(text);
  return win32::kIdOk;
}

// ---- ScriptedOs --------------------------------------------------------------

std::string ScriptedOs::Key(const char16_t* path) { return Utf8(path); }

std::optional<std::string> ScriptedOs::AnsiFromText(std::u16string_view t) {
  std::string out;
  for (char16_t c : t) {
    // Below 0x80 is always one byte. With wideAnsi, U+3042 becomes lead byte 0x80 | 0x30 = 0xB0,
    // then 0x42.
    if (c < 0x80 || (!wideAnsi && c <= 0xFF)) {
      out += char(c);
    } else if (wideAnsi && c < 0x8000) {
      out += char(0x80 | (c >> 8 & 0x7F));  // lead byte
      out += char(c & 0xFF);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::u16string> ScriptedOs::TextFromAnsi(std::string_view a) {
  std::u16string out;
  for (size_t i = 0; i < a.size(); ++i) {
    auto b = static_cast<unsigned char>(a[i]);
    // This is the reverse of AnsiFromText: B0 42 gives (0x30 << 8) | 0x42 = 0x3042. Without
    // wideAnsi, each byte is its own code unit.
    if (wideAnsi && b >= 0x80) {
      if (i + 1 == a.size()) return std::nullopt;
      out += char16_t(((b & 0x7F) << 8) | static_cast<unsigned char>(a[++i]));
    } else {
      out += char16_t(b);
    }
  }
  return out;
}

int ScriptedOs::lstrcmpiW(const char16_t* a, const char16_t* b) {
  const auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? int(c) + ('a' - 'A') : int(c);
  };
  // The walk stops at the first difference or at the end of a. If b ends first, its 0 against a
  // letter makes the difference nonzero. "ABC" against "abd" gives 'c' - 'd' = -1.
  for (;; ++a, ++b) {
    const int d = lower(*a) - lower(*b);
    if (d != 0 || *a == 0) return d;
  }
}

// The scripted name of a path in the toy code page, with its count: the length
// when it fits the buffer, else the size needed, NUL included.
std::uint32_t ScriptedOs::AnswerAnsi(const std::map<std::string, Name>& names, const char* path,
                                     char* buffer, std::uint32_t size) {
  // The stand-in's own spelling, whatever a subclass makes of ANSI texts.
  const std::optional<std::u16string> widePath = ScriptedOs::TextFromAnsi(path);
  // An ANSI path the toy code page cannot read finds no name.
  const auto it = widePath ? names.find(Utf8(*widePath)) : names.end();
  if (it == names.end()) return NotFound(0u);
  const std::optional<std::string> name = ScriptedOs::AnsiFromText(Utf16(it->second.name));
  if (!name) return NotFound(0u);
  std::uint32_t count;
  // A name fits only if it is shorter than the buffer, which leaves room for the NUL. "C:\A~1" (6
  // bytes) with size 7 is copied and answers 6. With size 6 the buffer is untouched and the answer
  // is 7.
  if (name->size() < size) {
    std::memcpy(buffer, name->c_str(), name->size() + 1);
    count = std::uint32_t(name->size());
  } else {
    count = std::uint32_t(name->size() + 1);
  }
  // A scripted `returns` replaces the count even after the name was written, so a test can feign
  // any answer.
  return it->second.returns.value_or(count);
}

std::uint32_t ScriptedOs::AnswerWide(const std::map<std::string, Name>& names,
                                     const char16_t* path, char16_t* buffer, std::uint32_t size) {
  // Same contract as AnswerAnsi, but the path is keyed directly and the name is copied as UTF-16.
  const auto it = names.find(Key(path));
  if (it == names.end()) return NotFound(0u);
  const std::u16string name = Utf16(it->second.name);
  std::uint32_t count;
  if (name.size() < size) {
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    count = std::uint32_t(name.size());
  } else {
    count = std::uint32_t(name.size() + 1);
  }
  return it->second.returns.value_or(count);
}

std::uint32_t ScriptedOs::GetShortPathNameA(const char* p, char* b, std::uint32_t s) {
  return AnswerAnsi(shortNames, p, b, s);
}
std::uint32_t ScriptedOs::GetLongPathNameA(const char* p, char* b, std::uint32_t s) {
  return AnswerAnsi(longNames, p, b, s);
}
std::uint32_t ScriptedOs::GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  return AnswerWide(shortNames, p, b, s);
}
std::uint32_t ScriptedOs::GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  return AnswerWide(longNames, p, b, s);
}

std::uint32_t ScriptedOs::GetFileAttributesW(const char16_t* p) {
  const auto it = attributes.find(Key(p));
  // An unknown path answers kInvalidFileAttributes, as the system's failure value.
  return it == attributes.end() ? NotFound(kInvalidFileAttributes) : it->second;
}

bool ScriptedOs::GetFileAttributesExW(const char16_t* p, FileAttributeData* d) {
  const auto it = attributes.find(Key(p));
  if (it == attributes.end()) return NotFound(false);
  *d = {};
  d->attributes = it->second;
  return true;
}

std::uint32_t ScriptedOs::PathIsDirectoryW(const char16_t* p) {
  // Only the folders set is consulted, not the directory bit in attributes.
  return folders.count(Key(p)) ? 0x10u : NotFound(0u);
}

std::uint32_t ScriptedOs::GetFullPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  const PathForm form = FormOf(p);
  const bool needsCurrentFolder = form == PathForm::Relative ||
                                  form == PathForm::DriveRelative || form == PathForm::Rooted;
  // RefusingOs answers 0 and leaves ERROR_CALL_NOT_IMPLEMENTED.
  if (currentFolder.empty() && needsCurrentFolder) return RefusingOs::GetFullPathNameW(p, b, s);
  const std::u16string full = standin::FullPathOf(p, currentFolder, driveFolders);
  // Too small a buffer is left untouched and gets the size needed with the NUL: "C:\work\a" (9
  // units) with s = 9 answers 10.
  if (full.size() >= s) return std::uint32_t(full.size() + 1);
  std::copy(full.begin(), full.end(), b);
  b[full.size()] = 0;
  return std::uint32_t(full.size());
}

std::uint32_t ScriptedOs::GetModuleFileNameW(char16_t* b, std::uint32_t n) {
  return standin::AnswerModuleFileName(moduleFileName, b, n);
}

bool ScriptedOs::SHGetSpecialFolderPathW(WindowHandle, char16_t* b, int f, bool) {
  const auto it = specialFolders.find(f);
  if (it == specialFolders.end()) return NotFound(false);
  // No size is passed, so the caller's buffer must hold the path and its NUL.
  const std::u16string folder = Utf16(it->second);
  std::copy(folder.begin(), folder.end(), b);
  b[folder.size()] = 0;
  return true;
}

int ScriptedOs::MessageBoxW(WindowHandle, const char16_t* text, const char16_t*, std::uint32_t) {
  // The message is recorded and answered OK; no window is shown.
  messages.emplace_back(text);
  return win32::kIdOk;
}

}  // namespace WIN32API_Library::platform
