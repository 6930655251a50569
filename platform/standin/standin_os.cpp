#include "platform/standin/standin_os.h"

#include <algorithm>
#include <cstring>

namespace WIN32API_Library::platform {

std::string Utf8(std::u16string_view text) { return WIN32API_Library::detail::Utf8FromText(text); }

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

std::string Described(const char16_t* text) { return text ? Utf8(text) : "(null)"; }
std::string Described(char16_t*) { return "(buffer)"; }
std::string Described(const char* text) { return text ? std::string(text) : "(null)"; }
std::string Described(char*) { return "(buffer)"; }
std::string Described(std::u16string_view text) { return Utf8(text); }
std::string Described(std::string_view bytes) { return std::string(bytes); }
std::string Described(const NetResourceW* request) {
  if (request == nullptr) return "(null)";
  return Described(static_cast<const char16_t*>(request->lpProvider)) + "|" +
         Described(static_cast<const char16_t*>(request->lpRemoteName));
}
std::string Described(const BrowseInfoW& info) { return Utf8(info.title); }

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
  if (file == kInvalidHandle) return false;
  std::uint32_t attributes = 0;
  const bool readOnly = target().GetFileAttributesByHandle(file, &attributes) &&
                        (attributes & win32::kFileAttributeReadOnly) != 0;
  (void)target().CloseHandle(file);
  if (readOnly) SetLastError(win32::kErrorAccessDenied);
  return readOnly;
}

bool ReadOnlyRulesOs::MoveFileByHandle(Handle file, Handle folder, const char16_t* name,
                                       bool replaceExisting) {
  if (replaceExisting && RefusesToReplace(folder, name)) return false;
  return ForwardingOs::MoveFileByHandle(file, folder, name, replaceExisting);
}

bool ReadOnlyRulesOs::LinkFileByHandle(Handle file, Handle folder, const char16_t* name,
                                       bool replaceExisting) {
  if (replaceExisting && RefusesToReplace(folder, name)) return false;
  return ForwardingOs::LinkFileByHandle(file, folder, name, replaceExisting);
}

// ---- WindowsLengthRulesOs -------------------------------------------------------

namespace {
constexpr std::size_t kLongestPath = 259;
constexpr std::size_t kLongestFolder = 247;
bool IsLongForm(std::u16string_view path) { return path.starts_with(u"\\\\?\\"); }
std::u16string FromBytes(const char* path) { return std::u16string(path, path + std::strlen(path)); }
}  // namespace

bool WindowsLengthRulesOs::Refuses(std::u16string_view path, std::size_t longest,
                                   bool hasLongForm) {
  const bool refused = IsLongForm(path) ? !hasLongForm : path.size() > longest;
  if (refused) {
    ++refusals_;
    SetLastError(win32::kErrorFilenameExceedsRange);
  }
  return refused;
}

std::uint32_t WindowsLengthRulesOs::GetShortPathNameA(const char* p, char* b, std::uint32_t s) {
  if (Refuses(FromBytes(p), kLongestPath, false)) return 0;
  return ForwardingOs::GetShortPathNameA(p, b, s);
}
std::uint32_t WindowsLengthRulesOs::GetLongPathNameA(const char* p, char* b, std::uint32_t s) {
  if (Refuses(FromBytes(p), kLongestPath, false)) return 0;
  return ForwardingOs::GetLongPathNameA(p, b, s);
}
std::uint32_t WindowsLengthRulesOs::GetShortPathNameW(const char16_t* p, char16_t* b,
                                                      std::uint32_t s) {
  if (Refuses(p, kLongestPath, true)) return 0;
  return ForwardingOs::GetShortPathNameW(p, b, s);
}
std::uint32_t WindowsLengthRulesOs::GetLongPathNameW(const char16_t* p, char16_t* b,
                                                     std::uint32_t s) {
  if (Refuses(p, kLongestPath, true)) return 0;
  return ForwardingOs::GetLongPathNameW(p, b, s);
}
std::uint32_t WindowsLengthRulesOs::GetFileAttributesW(const char16_t* p) {
  if (Refuses(p, kLongestPath, true)) return kInvalidFileAttributes;
  return ForwardingOs::GetFileAttributesW(p);
}
bool WindowsLengthRulesOs::GetFileAttributesExW(const char16_t* p, FileAttributeData* d) {
  return !Refuses(p, kLongestPath, true) && ForwardingOs::GetFileAttributesExW(p, d);
}
std::uint32_t WindowsLengthRulesOs::PathIsDirectoryW(const char16_t* p) {
  if (Refuses(p, kLongestPath, false)) return 0;
  return ForwardingOs::PathIsDirectoryW(p);
}
bool WindowsLengthRulesOs::CreateDirectoryW(const char16_t* p) {
  return !Refuses(p, kLongestFolder, true) && ForwardingOs::CreateDirectoryW(p);
}
Handle WindowsLengthRulesOs::CreateFileW(const char16_t* p, std::uint32_t access,
                                         std::uint32_t share, std::intptr_t security,
                                         std::uint32_t disposition, std::uint32_t flags,
                                         Handle templateFile) {
  if (Refuses(p, kLongestPath, true)) return kInvalidHandle;
  return ForwardingOs::CreateFileW(p, access, share, security, disposition, flags, templateFile);
}
Handle WindowsLengthRulesOs::FindFirstFileW(const char16_t* pattern, FindDataW* data) {
  if (Refuses(pattern, kLongestPath, true)) return kInvalidHandle;
  return ForwardingOs::FindFirstFileW(pattern, data);
}
std::uint32_t WindowsLengthRulesOs::GetPrivateProfileStringW(
    const char16_t* section, const char16_t* key, const char16_t* fallback, char16_t* buffer,
    std::uint32_t size, const char16_t* file) {
  if (Refuses(file, kLongestPath, false)) {
    if (size > 0) *buffer = 0;
    return 0;
  }
  return ForwardingOs::GetPrivateProfileStringW(section, key, fallback, buffer, size, file);
}
std::uint32_t WindowsLengthRulesOs::GetPrivateProfileIntW(const char16_t* section,
                                                          const char16_t* key,
                                                          std::int32_t fallback,
                                                          const char16_t* file) {
  if (Refuses(file, kLongestPath, false)) return std::uint32_t(fallback);
  return ForwardingOs::GetPrivateProfileIntW(section, key, fallback, file);
}
bool WindowsLengthRulesOs::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                      const char16_t* value,
                                                      const char16_t* file) {
  return !Refuses(file, kLongestPath, false) &&
         ForwardingOs::WritePrivateProfileStringW(section, key, value, file);
}
Handle WindowsLengthRulesOs::LoadLibraryW(const char16_t* file) {
  if (Refuses(file, kLongestPath, false)) return 0;
  return ForwardingOs::LoadLibraryW(file);
}

// ---- RecordingOs -------------------------------------------------------------

std::optional<Fault> RecordingOs::Enter(const char* function, std::vector<std::string> args,
                                        bool canFail) {
  const int nth = seen_[function]++;
  const int index = int(calls_.size());
  calls_.push_back({function, std::move(args), false});
  if (!canFail) return std::nullopt;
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
  owner_.messages_.emplace_back(text);
  return win32::kIdOk;
}

// ---- ScriptedOs --------------------------------------------------------------

std::string ScriptedOs::Key(const char16_t* path) { return Utf8(path); }

std::optional<std::string> ScriptedOs::AnsiFromText(std::u16string_view t) {
  std::string out;
  for (char16_t c : t) {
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
  const auto it = widePath ? names.find(Utf8(*widePath)) : names.end();
  if (it == names.end()) return NotFound(0u);
  const std::optional<std::string> name = ScriptedOs::AnsiFromText(Utf16(it->second.name));
  if (!name) return NotFound(0u);
  std::uint32_t count;
  if (name->size() < size) {
    std::memcpy(buffer, name->c_str(), name->size() + 1);
    count = std::uint32_t(name->size());
  } else {
    count = std::uint32_t(name->size() + 1);
  }
  return it->second.returns.value_or(count);
}

std::uint32_t ScriptedOs::AnswerWide(const std::map<std::string, Name>& names,
                                     const char16_t* path, char16_t* buffer, std::uint32_t size) {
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
  return folders.count(Key(p)) ? 0x10u : NotFound(0u);
}

std::uint32_t ScriptedOs::GetModuleFileNameW(char16_t* b, std::uint32_t n) {
  return standin::AnswerModuleFileName(moduleFileName, b, n);
}

bool ScriptedOs::SHGetSpecialFolderPathW(WindowHandle, char16_t* b, int f, bool) {
  const auto it = specialFolders.find(f);
  if (it == specialFolders.end()) return NotFound(false);
  const std::u16string folder = Utf16(it->second);
  std::copy(folder.begin(), folder.end(), b);
  b[folder.size()] = 0;
  return true;
}

int ScriptedOs::MessageBoxW(WindowHandle, const char16_t* text, const char16_t*, std::uint32_t) {
  messages.emplace_back(text);
  return win32::kIdOk;
}

}  // namespace WIN32API_Library::platform
