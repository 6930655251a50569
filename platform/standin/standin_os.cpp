#include "platform/standin/standin_os.h"

#include <algorithm>
#include <cstring>

namespace WIN32API_Library::platform {
namespace {

std::string Text(const char* s) { return s ? std::string(s) : std::string("(null)"); }

// A wide text as UTF-8, so that recorded calls compare with plain literals.
std::string Text(const char16_t* s) {
  if (s == nullptr) return "(null)";
  std::string out;
  for (; *s != 0; ++s) {
    std::uint32_t c = *s;
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*++s - 0xDC00);
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
std::string Num(std::uint64_t n) { return std::to_string(n); }

}  // namespace

std::optional<FaultKind> RecordingOs::Enter(const char* function,
                                            std::initializer_list<std::string> args) {
  const int nth = seen_[function]++;
  const int index = int(calls_.size());
  calls_.push_back({function, args, false});
  for (const Fault& f : faults_) {
    const bool anyFunction = f.function.empty();
    if (!anyFunction && f.function != function) continue;
    const int position = anyFunction ? index : nth;
    if (f.occurrence == -1 || f.occurrence == position) {
      calls_.back().failed = true;
      return f.kind;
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

std::uint32_t RecordingOs::GetShortPathNameA(const char* p, char* b, std::uint32_t s) {
  if (Enter(__func__, {Text(p), Num(s)})) return 0;
  return ForwardingOs::GetShortPathNameA(p, b, s);
}
std::uint32_t RecordingOs::GetLongPathNameA(const char* p, char* b, std::uint32_t s) {
  if (Enter(__func__, {Text(p), Num(s)})) return 0;
  return ForwardingOs::GetLongPathNameA(p, b, s);
}
std::uint32_t RecordingOs::GetLogicalDrives() {
  if (Enter(__func__, {})) return 0;
  return ForwardingOs::GetLogicalDrives();
}
std::uint32_t RecordingOs::GetDriveTypeA(const char* r) {
  if (Enter(__func__, {Text(r)})) return 0;
  return ForwardingOs::GetDriveTypeA(r);
}
std::uint32_t RecordingOs::GetFileAttributesA(const char* p) {
  if (Enter(__func__, {Text(p)})) return kInvalidFileAttributes;
  return ForwardingOs::GetFileAttributesA(p);
}
bool RecordingOs::GetFileAttributesExA(const char* p, FileAttributeData* d) {
  if (Enter(__func__, {Text(p)})) return false;
  return ForwardingOs::GetFileAttributesExA(p, d);
}
std::uint32_t RecordingOs::PathIsDirectoryA(const char* p) {
  if (Enter(__func__, {Text(p)})) return 0;
  return ForwardingOs::PathIsDirectoryA(p);
}
bool RecordingOs::CreateDirectoryA(const char* p) {
  if (Enter(__func__, {Text(p)})) return false;
  return ForwardingOs::CreateDirectoryA(p);
}
Handle RecordingOs::CreateFileA(const char* p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                                std::uint32_t f) {
  if (Enter(__func__, {Text(p), Num(a), Num(s), Num(d), Num(f)})) return kInvalidHandle;
  return ForwardingOs::CreateFileA(p, a, s, d, f);
}
bool RecordingOs::ReadFile(Handle h, void* b, std::uint32_t n, std::uint32_t* r) {
  auto fault = Enter(__func__, {Num(n)});
  if (fault == FaultKind::Fail) return *r = 0, false;
  if (fault == FaultKind::Short && n > 0) --n;
  return ForwardingOs::ReadFile(h, b, n, r);
}
bool RecordingOs::WriteFile(Handle h, const void* b, std::uint32_t n, std::uint32_t* w) {
  auto fault = Enter(__func__, {Num(n)});
  if (fault == FaultKind::Fail) return *w = 0, false;
  if (fault == FaultKind::Short && n > 0) --n;
  return ForwardingOs::WriteFile(h, b, n, w);
}
bool RecordingOs::FlushFileBuffers(Handle h) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::FlushFileBuffers(h);
}
bool RecordingOs::CloseHandle(Handle h) {
  // A failed close still releases the handle, as on Windows for a valid one.
  bool failed = Enter(__func__, {}).has_value();
  bool ok = ForwardingOs::CloseHandle(h);
  return failed ? false : ok;
}
bool RecordingOs::GetFileTime(Handle h, FileTime* c, FileTime* a, FileTime* w) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::GetFileTime(h, c, a, w);
}
bool RecordingOs::SetFileTime(Handle h, const FileTime* c, const FileTime* a, const FileTime* w) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::SetFileTime(h, c, a, w);
}
bool RecordingOs::DeleteFileA(const char* p) {
  if (Enter(__func__, {Text(p)})) return false;
  return ForwardingOs::DeleteFileA(p);
}
bool RecordingOs::MoveFileA(const char* f, const char* t) {
  if (Enter(__func__, {Text(f), Text(t)})) return false;
  return ForwardingOs::MoveFileA(f, t);
}
bool RecordingOs::SetFilePointerEx(Handle h, std::int64_t d, std::uint32_t m) {
  if (Enter(__func__, {std::to_string(d), Num(m)})) return false;
  return ForwardingOs::SetFilePointerEx(h, d, m);
}
Handle RecordingOs::CreateFileW(const char16_t* p, std::uint32_t a, std::uint32_t s,
                                std::uint32_t d, std::uint32_t f) {
  if (Enter(__func__, {Text(p), Num(a), Num(s), Num(d), Num(f)})) return kInvalidHandle;
  return ForwardingOs::CreateFileW(p, a, s, d, f);
}
bool RecordingOs::GetFileAttributesExW(const char16_t* p, FileAttributeData* d) {
  if (Enter(__func__, {Text(p)})) return false;
  return ForwardingOs::GetFileAttributesExW(p, d);
}
bool RecordingOs::DeleteFileW(const char16_t* p) {
  if (Enter(__func__, {Text(p)})) return false;
  return ForwardingOs::DeleteFileW(p);
}
bool RecordingOs::MoveFileExW(const char16_t* f, const char16_t* t, std::uint32_t x) {
  if (Enter(__func__, {Text(f), Text(t), Num(x)})) return false;
  return ForwardingOs::MoveFileExW(f, t, x);
}
bool RecordingOs::CreateHardLinkW(const char16_t* l, const char16_t* e) {
  if (Enter(__func__, {Text(l), Text(e)})) return false;
  return ForwardingOs::CreateHardLinkW(l, e);
}
bool RecordingOs::CopyFileW(const char16_t* f, const char16_t* t, bool x) {
  if (Enter(__func__, {Text(f), Text(t), Num(x)})) return false;
  return ForwardingOs::CopyFileW(f, t, x);
}
bool RecordingOs::FileTimeToSystemTime(const FileTime* i, SystemTime* o) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::FileTimeToSystemTime(i, o);
}
bool RecordingOs::SystemTimeToFileTime(const SystemTime* i, FileTime* o) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::SystemTimeToFileTime(i, o);
}
bool RecordingOs::FileTimeToLocalFileTime(const FileTime* i, FileTime* o) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::FileTimeToLocalFileTime(i, o);
}
bool RecordingOs::LocalFileTimeToFileTime(const FileTime* i, FileTime* o) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::LocalFileTimeToFileTime(i, o);
}
Handle RecordingOs::CreateFileFullA(const char* p, std::uint32_t a, std::uint32_t s,
                                    std::intptr_t sa, std::uint32_t d, std::uint32_t f, Handle t) {
  if (Enter(__func__, {Text(p), Num(a), Num(s), Num(std::uint64_t(sa)), Num(d), Num(f),
                       Num(std::uint64_t(t))})) {
    return kInvalidHandle;
  }
  return ForwardingOs::CreateFileFullA(p, a, s, sa, d, f, t);
}
void RecordingOs::ShowMessage(WindowHandle, std::u16string_view t, std::u16string_view) {
  Enter(__func__, {});
  messages_.emplace_back(t);
  if (onMessage) onMessage(t);
}
void RecordingOs::ProcessPendingEvents() {
  Enter(__func__, {});
  ForwardingOs::ProcessPendingEvents();
}
int RecordingOs::ShowMessageBox(WindowHandle, std::u16string_view t, std::u16string_view,
                                std::uint32_t s) {
  Enter(__func__, {Num(s)});
  messages_.emplace_back(t);
  if (onMessage) onMessage(t);
  return 1;  // IDOK
}

// ---- Wide calls of the library ------------------------------------------
Handle RecordingOs::FindFirstFileW(const char16_t* p, FindDataW* d) {
  if (Enter(__func__, {Text(p)})) return kInvalidHandle;
  return ForwardingOs::FindFirstFileW(p, d);
}
bool RecordingOs::FindNextFileW(Handle h, FindDataW* d) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::FindNextFileW(h, d);
}
bool RecordingOs::PathMatchSpecW(const char16_t* n, const char16_t* s) {
  if (Enter(__func__, {Text(n), Text(s)})) return false;
  return ForwardingOs::PathMatchSpecW(n, s);
}
std::uint32_t RecordingOs::GetModuleFileNameW(char16_t* b, std::uint32_t n) {
  if (Enter(__func__, {Num(n)})) return 0;
  return ForwardingOs::GetModuleFileNameW(b, n);
}
bool RecordingOs::SHGetPathFromIDListW(const void* l, char16_t* b) {
  if (Enter(__func__, {})) return false;
  return ForwardingOs::SHGetPathFromIDListW(l, b);
}
bool RecordingOs::SHGetSpecialFolderPathW(WindowHandle o, char16_t* b, int f, bool c) {
  if (Enter(__func__, {Num(std::uint64_t(o)), Num(std::uint64_t(f)), Num(c)})) return false;
  return ForwardingOs::SHGetSpecialFolderPathW(o, b, f, c);
}
std::uint32_t RecordingOs::GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  if (Enter(__func__, {Text(p), Num(s)})) return 0;
  return ForwardingOs::GetShortPathNameW(p, b, s);
}
std::uint32_t RecordingOs::GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  if (Enter(__func__, {Text(p), Num(s)})) return 0;
  return ForwardingOs::GetLongPathNameW(p, b, s);
}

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

namespace {
std::uint32_t AnswerName(const std::map<std::string, ScriptedOs::Name>& names, const char* path,
                         char* buffer, std::uint32_t size) {
  auto it = names.find(path);
  if (it == names.end()) return 0;
  const std::string& name = it->second.name;
  std::uint32_t count;
  if (name.size() < size) {
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    count = std::uint32_t(name.size());
  } else {
    count = std::uint32_t(name.size() + 1);  // the size needed, NUL included
  }
  return it->second.returns.value_or(count);
}
}  // namespace

std::uint32_t ScriptedOs::GetShortPathNameA(const char* p, char* b, std::uint32_t s) {
  return AnswerName(shortNames, p, b, s);
}
std::uint32_t ScriptedOs::GetLongPathNameA(const char* p, char* b, std::uint32_t s) {
  return AnswerName(longNames, p, b, s);
}
std::uint32_t ScriptedOs::WideName(const std::map<std::string, Name>& names, const char16_t* path,
                                   char16_t* buffer, std::uint32_t size) {
  // The stand-in's own spelling, whatever a subclass makes of ANSI texts.
  const std::optional<std::string> ansiPath = ScriptedOs::AnsiFromText(path);
  if (!ansiPath) return 0;
  const auto it = names.find(*ansiPath);
  if (it == names.end()) return 0;
  const std::optional<std::u16string> name = ScriptedOs::TextFromAnsi(it->second.name);
  if (!name) return 0;
  if (name->size() >= size) return std::uint32_t(name->size() + 1);  // the size needed
  std::copy(name->begin(), name->end(), buffer);
  buffer[name->size()] = 0;
  return std::uint32_t(name->size());
}
std::uint32_t ScriptedOs::GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  return WideName(shortNames, p, b, s);
}
std::uint32_t ScriptedOs::GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) {
  return WideName(longNames, p, b, s);
}

std::uint32_t ScriptedOs::GetFileAttributesA(const char* p) {
  auto it = attributes.find(p);
  return it == attributes.end() ? kInvalidFileAttributes : it->second;
}
std::uint32_t ScriptedOs::GetModuleFileNameW(char16_t* b, std::uint32_t n) {
  if (n == 0) return 0;
  if (moduleFileName.size() >= n) {  // cut to fit, as the platform does
    std::copy_n(moduleFileName.begin(), n - 1, b);
    b[n - 1] = 0;
    return n;
  }
  std::copy(moduleFileName.begin(), moduleFileName.end(), b);
  b[moduleFileName.size()] = 0;
  return std::uint32_t(moduleFileName.size());
}
bool ScriptedOs::SHGetSpecialFolderPathW(WindowHandle, char16_t* b, int f, bool) {
  auto it = specialFolders.find(f);
  if (it == specialFolders.end()) return false;
  const std::optional<std::u16string> folder = ScriptedOs::TextFromAnsi(it->second);
  if (!folder) return false;
  std::copy(folder->begin(), folder->end(), b);
  b[folder->size()] = 0;
  return true;
}
int ScriptedOs::lstrcmpiA(const char* a, const char* b) {
  const auto lower = [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c);
  };
  for (;; ++a, ++b) {
    const int d = lower(static_cast<unsigned char>(*a)) - lower(static_cast<unsigned char>(*b));
    if (d != 0 || *a == 0) return d;
  }
}

}  // namespace WIN32API_Library::platform
