// The reason of a failure, as a caller reads it with GetLastError() after a
// library procedure reports failure (Windows builds, run under Wine):
// - on real files in failing situations (missing, held elsewhere, a library
//   or routine that is not there, a text the code page cannot hold);
// - with every call of the OS seam failing in turn, each with a reason of the
//   test's choosing, which the caller then reads, or the library's own where
//   it says more.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "WIN32API_Library.h"
#include "app/patch_code_page.h"
#include "platform/standin/standin_os.h"
#include "platform/unique.h"
#include "tests/support/printable.h"
#include "tests/support/real_os_for_this_width.h"
#include "tests/support/scratch_files.h"
#include "tests/support/scripted_network.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using checks::RemoveTree;
using checks::TempFolder;
using checks::Wide;
using checks::Widen;
namespace platform = WIN32API_Library::platform;


std::string ReadWhole(const std::u16string& path) {
  if (GetFileAttributesW(Wide(path)) == INVALID_FILE_ATTRIBUTES) return "(missing)";
  return checks::Contents(path);
}

std::string Shown(const std::u16string& text) { return Printable(text); }
std::string Number(std::int64_t n) { return std::to_string(n); }

// A folder of its own for each case: a.txt, a folder sub, a settings file, and
// a player's Tav.exe with pushes of 949 in it.
class Scratch {
 public:
  Scratch() {
    path_ = TempFolder() + u"TavReasons " + Widen(std::to_string(GetCurrentProcessId())) + u"-" +
            Widen(std::to_string(counter_++));
    EXPECT_TRUE(checks::FreshFolder(path_));
    CreateDirectoryW(Wide(path_ + u"\\sub"), nullptr);
    EXPECT_TRUE(checks::WriteContents(path_ + u"\\a.txt", "text"));
    EXPECT_TRUE(checks::WriteContents(path_ + u"\\s.ini", "[s]\r\nk=stored\r\n"));
    EXPECT_TRUE(checks::WriteContents(path_ + u"\\Tav.exe", Player()));
  }
  ~Scratch() { RemoveTree(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::u16string operator/(std::u16string_view name) const {
    return path_ + u"\\" + std::u16string(name);
  }
  const std::u16string& path() const { return path_; }

  static std::string Player() {
    std::string b = "MZ";
    for (int i = 0; i < 3; ++i) b += std::string("\x68\xB5\x03\x00\x00\xFF\x15", 7);
    return b;
  }

 private:
  static inline int counter_ = 0;
  std::u16string path_;
};

// Holds a file open without sharing for as long as it lives.
class Held {
 public:
  explicit Held(const std::u16string& path)
      : h_(CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  HANDLE h_;
};

std::string Described(const std::function<std::string()>& call) {
  try {
    return call();
  } catch (const Error& e) {
    return "Error " + std::to_string(e.number());
  }
}

// ---- Real files in failing situations ----------------------------------------

// The reason the system itself leaves for a call, which is what the library
// passes on where that call is the step that failed: Windows and Wine do not
// always agree (a file in a missing folder is 3 on Windows, 2 for Wine's
// short name).
template <class Call>
DWORD SystemReason(Call call) {
  SetLastError(0);
  call();
  return GetLastError();
}

TEST(FailureReasons, OnRealFilesTellWhatFailed) {
  Scratch f;
  struct Case {
    const char* situation;
    std::function<std::string()> call;
    std::string outcome;
    DWORD reason;
  };
  wchar_t shortName[MAX_PATH];
  const std::u16string missing = f / u"missing.txt";
  const std::u16string inMissingFolder = f / u"no folder\\x.txt";
  const std::u16string held = f / u"a.txt";
  const Case cases[] = {
      {"GetExistingPath, a missing file", [&] { return Shown(GetExistingPath(missing, true)); },
       Shown(u""), ERROR_FILE_NOT_FOUND},
      {"GetExistingPath, in a missing folder",
       [&] { return Shown(GetExistingPath(inMissingFolder, true)); }, Shown(u""),
       SystemReason([&] { GetShortPathNameW(Wide(inMissingFolder), shortName, MAX_PATH); })},
      {"GetExistingPath, a drive that is not there",
       [&] { return Shown(GetExistingPath(u"Q:", true)); }, Shown(u""), ERROR_INVALID_DRIVE},
      {"GetExistingPath, nothing but blanks",
       [&] { return Shown(GetExistingPath(u"  \"  \"  ", true)); }, Shown(u""),
       ERROR_INVALID_PARAMETER},
      {"GetLongPath, a missing file", [&] { return Shown(GetLongPath(missing)); }, Shown(u""),
       ERROR_FILE_NOT_FOUND},
      {"IsFolder, a file", [&] { return Number(IsFolder(held)); }, "0", ERROR_DIRECTORY},
      {"MakeFolder, on a drive that is not there", [&] { return Shown(MakeFolder(u"Q:\\x")); },
       Shown(u""), ERROR_INVALID_DRIVE},
      {"GetPathKind, in a missing folder", [&] { return Number(GetPathKind(inMissingFolder)); },
       "0", SystemReason([&] { GetFileAttributesW(Wide(inMissingFolder)); })},
      {"OpenFileOrFolder, a missing file",
       [&] { return Number(OpenFileOrFolder(missing, GENERIC_READ, 7, 0, OPEN_EXISTING, 0, 0)); },
       "-1", ERROR_FILE_NOT_FOUND},
      {"OpenFileOrFolder, held elsewhere without sharing",
       [&] {
         const Held other(held);
         return Number(OpenFileOrFolder(held, GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0));
       },
       "-1", ERROR_SHARING_VIOLATION},
      {"SetFileTimeDate, held elsewhere without sharing",
       [&] {
         const Held other(held);
         return Number(SetFileTimeDate(held, 40000.5, LastWriteTimeFlag));
       },
       "0", ERROR_SHARING_VIOLATION},
      {"FindFirstItem, in a missing folder",
       [&] {
         FindData d;
         return Number(FindFirstItem(f / u"no folder\\*", d));
       },
       "-1", ERROR_PATH_NOT_FOUND},
      {"FindFirstItem, nothing matches",
       [&] {
         FindData d;
         return Number(FindFirstItem(f / u"*.none", d));
       },
       "-1", ERROR_FILE_NOT_FOUND},
      {"FindNextItem, after the last entry",
       [&] {
         FindData d;
         const FindHandle h = FindFirstItem(f / u"a.txt", d);
         const std::int32_t next = FindNextItem(h, d);
         const DWORD reason = GetLastError();
         (void)FindCloseItem(h);
         SetLastError(reason);
         return Number(next);
       },
       "0", ERROR_NO_MORE_FILES},
      {"WriteIniValue, a value the code page cannot hold",
       [&] { return Number(WriteIniValue(f / u"s.ini", u"s", u"k", Value(u"\U0001F3B5"))); },
       "0", ERROR_NO_UNICODE_TRANSLATION},
      {"WriteIniValue, no file name",
       [&] { return Number(WriteIniValue(u"", u"s", u"k", Value(u"v"))); }, "0",
       ERROR_INVALID_PARAMETER},
      {"ShortPathName, a name the code page cannot hold",
       [&] {
         std::u16string buffer;
         return Number(ShortPathName(f / u"\U0001F3B5.txt", buffer, 260));
       },
       "0", ERROR_NO_UNICODE_TRANSLATION},
      {"DllHasRoutine, a missing library",
       [&] { return Number(DllHasRoutine(f / u"missing.dll", u"Probe")); }, "0",
       ERROR_MOD_NOT_FOUND},
      {"DllHasRoutine, a missing routine",
       [&] { return Number(DllHasRoutine(u"kernel32.dll", u"NoSuchRoutine")); }, "0",
       ERROR_PROC_NOT_FOUND},
      {"BufferToText, bytes that are no text",
       [&] {
         const std::uint8_t leadByteAlone[] = {'a', 0x82};
         return Shown(BufferToText(std::span<const std::uint8_t>(leadByteAlone), -1));
       },
       Shown(u""), ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    SetLastError(183);
    EXPECT_EQ(Described(c.call), c.outcome);
    EXPECT_EQ(GetLastError(), c.reason);
  }
}

// ---- Every call of the seam failing ------------------------------------------

// What the caller reads: the reason the failing call left, one of the
// library's own, or nothing promised where the procedure reports no failure
// or raises an error, whose number tells.
struct Reason {
  enum class Kind { Injected, Own, NotPromised } kind = Kind::Injected;
  DWORD code = 0;
};
constexpr Reason kInjected{};
constexpr Reason Own(DWORD code) { return {Reason::Kind::Own, code}; }
constexpr Reason kNoFailure{Reason::Kind::NotPromised, 0};
constexpr Reason kRaised{Reason::Kind::NotPromised, 0};

constexpr DWORD kFirstReason = ERROR_SHARING_VIOLATION;
constexpr DWORD kSecondReason = ERROR_ACCESS_DENIED;

// The real system, with the program seeming to run from the case's folder, a
// clock that runs a second a call (a retry's bound passes at once), a dialog
// that answers with the folder without showing itself, and a scripted network
// (Wine's refuses the request for the top of the network that the lookups
// make): the provider TavNet, its workgroup GROUP, the server \\SRV there.
class Machine : public platform::ForwardingOs {
 public:
  explicit Machine(const Scratch& folder)
      : ForwardingOs(checks::RealOsForThisWidth()), program_(folder / u"tool.exe"),
        folder_(folder.path()) {
    using Network = checks::ScriptedNetworkOs;
    network_.listings[{"", ""}] = {{Network::Named("TavNet")}};
    network_.listings[{"TavNet", ""}] = {{Network::Named("GROUP")}};
    network_.listings[{"TavNet", "GROUP"}] = {{Network::Named("\\\\SRV")}};
  }
  std::uint32_t WNetOpenEnumW(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                              const platform::NetResourceW* request,
                              platform::Handle* enumeration) override {
    return network_.WNetOpenEnumW(scope, type, usage, request, enumeration);
  }
  std::uint32_t WNetEnumResourceW(platform::Handle enumeration, std::uint32_t* count,
                                  void* buffer, std::uint32_t* size) override {
    return network_.WNetEnumResourceW(enumeration, count, buffer, size);
  }
  std::uint32_t WNetCloseEnum(platform::Handle enumeration) override {
    return network_.WNetCloseEnum(enumeration);
  }
  std::uint32_t GetModuleFileNameW(char16_t* buffer, std::uint32_t size) override {
    if (program_.size() >= size) return size;
    std::copy(program_.begin(), program_.end(), buffer);
    buffer[program_.size()] = 0;
    return std::uint32_t(program_.size());
  }
  std::uint64_t GetTickCount64() override { return ticks_ += 1000; }
  void Sleep(std::uint32_t) override {}  // the clock above runs by itself
  void* SHBrowseForFolderW(const platform::BrowseInfoW&) override {
    PIDLIST_ABSOLUTE chosen = nullptr;
    return SUCCEEDED(SHParseDisplayName(Wide(folder_), nullptr, &chosen, 0, nullptr)) ? chosen
                                                                                     : nullptr;
  }

 private:
  std::u16string program_, folder_;
  std::uint64_t ticks_ = 0;
  checks::ScriptedNetworkOs network_;
};

struct FaultCase {
  const char* failing;  // the call failed with kFirstReason
  int occurrence;       // which of its calls (0 the first, -1 every one)
  const char* procedure;
  std::function<std::string(const Scratch&)> call;
  std::string outcome;
  Reason reason;
  std::optional<platform::Fault> also = std::nullopt;  // a second fault, kSecondReason
  std::function<void(const Scratch&)> prepare = nullptr;  // before the case runs
};

constexpr char16_t kOpenFailed[] = u"ファイルのオープン失敗";
constexpr char16_t kReadFailed[] = u"ファイル読み込み失敗";
constexpr char16_t kWriteFailed[] = u"ファイル書き込み失敗";

// What a patch run tells, as Patched reports it: each message about a file of
// the case's folder, written "<folder>", then whether Tav.exe is the original
// or patched.
std::string Told(std::initializer_list<std::pair<const char16_t*, const char16_t*>> messages,
                 const char* target) {
  std::string out;
  for (const auto& [file, message] : messages) {
    out += Printable(u"<folder>\\" + std::u16string(file) + u"\t\r\n\r\n" + message) + " ";
  }
  return out + target;
}
const std::string kApplied = Told({{u"Tav.exe", u"3箇所に変更を適用しました。"}}, "patched");

// The run's messages, the folder's path written "<folder>", then whether
// Tav.exe is the original or patched.
std::string Patched(const Scratch& f, platform::RecordingOs& recording) {
  tav::PatchCodePage(932, tav::HoldProgramFolder(), 0);
  std::string out;
  for (std::u16string m : recording.messages()) {
    if (m.starts_with(f.path())) m.replace(0, f.path().size(), u"<folder>");
    out += Printable(m) + " ";
  }
  const std::string now = ReadWhole(f / u"Tav.exe");
  return out + (now == Scratch::Player() ? "original" : now == "(missing)" ? "missing" : "patched");
}

TEST(SeamFaults, EveryCallFailingLeavesTheReasonACallerReads) {
  const FILETIME someTime{0x12345600, 0x01C07368};
  const FileTime fileTime{someTime.dwLowDateTime, someTime.dwHighDateTime};
  platform::RecordingOs* current = nullptr;  // the case's recording, for the patch cases
  // A patch run on the case's folder, as Patched tells it.
  const auto patchRun = [&](const Scratch& f) { return Patched(f, *current); };
  const FaultCase cases[] = {
      // Texts.
      {"AnsiFromText", 0, "WriteIniValue",
       [](const Scratch& f) { return Number(WriteIniValue(f / u"s.ini", u"s", u"k", Value(u"v"))); },
       "0", Own(ERROR_NO_UNICODE_TRANSLATION)},
      {"TextFromAnsi", 0, "ShortPathName",
       [](const Scratch& f) {
         std::u16string buffer;
         return Number(ShortPathName(f / u"a.txt", buffer, 260));
       },
       "0", Own(ERROR_NO_UNICODE_TRANSLATION)},
      {"lstrcmpiW", -1, "GetExistingPath, a server of the network",
       [](const Scratch&) { return Shown(GetExistingPath(u"\\\\SRV", false)); }, Shown(u""),
       Own(ERROR_BAD_NETPATH)},
      {"PathMatchSpecW", 0, "MatchNameFilter",
       [](const Scratch&) { return Number(MatchNameFilter(u"a.txt", u"*.txt", u"")); }, "0",
       kInjected},
      // Files.
      {"GetShortPathNameA", 0, "ShortPathName",
       [](const Scratch& f) {
         std::u16string buffer;
         return Number(ShortPathName(f / u"a.txt", buffer, 260));
       },
       "0", kInjected},
      {"GetLongPathNameA", 0, "LongPathName",
       [](const Scratch& f) {
         std::u16string buffer;
         return Number(LongPathName(f / u"a.txt", buffer, 260));
       },
       "0", kInjected},
      {"GetShortPathNameW", 0, "GetExistingPath",
       [](const Scratch& f) { return Shown(GetExistingPath(f / u"a.txt", true)); }, Shown(u""),
       kInjected},
      {"GetLongPathNameW", 0, "GetExistingPath",
       [](const Scratch& f) { return Shown(GetExistingPath(f / u"a.txt", true)); }, Shown(u""),
       kInjected},
      // A path too long for the ordinary form whose full form cannot be made
      // is refused, never handed on as written.
      {"GetFullPathNameW", 0, "GetExistingPath, a long missing path",
       [](const Scratch& f) { return Shown(GetExistingPath(f / std::u16string(300, u'x'), true)); },
       Shown(u""), kInjected},
      {"GetLogicalDrives", 0, "GetExistingPath, a drive",
       [](const Scratch&) { return Shown(GetExistingPath(u"C:", true)); }, Shown(u""), kInjected},
      {"GetDriveTypeW", 0, "GetPathKind: the drive reads as not fixed",
       [](const Scratch& f) { return Number(GetPathKind(f.path())); }, "-2", kNoFailure},
      {"GetFileAttributesW", 0, "OpenFileOrFolder",
       [](const Scratch& f) {
         return Number(OpenFileOrFolder(f / u"a.txt", GENERIC_READ, 7, 0, OPEN_EXISTING, 0, 0));
       },
       "-1", kInjected},
      {"GetFileAttributesExW", 0, "GetFileDate",
       [](const Scratch& f) { return std::to_string(GetFileDate(f / u"a.txt")); }, "Error 53",
       kRaised},
      {"PathIsDirectoryW", 0, "IsFolder",
       [](const Scratch& f) { return Number(IsFolder(f / u"sub")); }, "0", kInjected},
      {"CreateDirectoryW", 0, "MakeFolder",
       [](const Scratch& f) { return Shown(MakeFolder(f / u"new")); }, Shown(u""), kInjected},
      {"CreateFileW", 0, "OpenFileOrFolder",
       [](const Scratch& f) {
         return Number(OpenFileOrFolder(f / u"a.txt", GENERIC_READ, 7, 0, OPEN_EXISTING, 0, 0));
       },
       "-1", kInjected},
      {"ReadFile", 0, "ReadFileBytes",
       [](const Scratch& f) {
         const platform::UniqueFile file(
             OpenFileOrFolder(f / u"a.txt", GENERIC_READ, 7, 0, OPEN_EXISTING, 0, 0));
         char buffer[8];
         std::uint32_t read = 99;
         const std::int32_t result = ReadFileBytes(file.get(), buffer, 4, read);
         return Number(result) + " " + Number(read);
       },
       "0 0", kInjected},
      {"WriteFile", 0, "WriteFileBytes",
       [](const Scratch& f) {
         const platform::UniqueFile file(
             OpenFileOrFolder(f / u"a.txt", GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0));
         std::uint32_t written = 99;
         const std::int32_t result = WriteFileBytes(file.get(), "data", 4, written);
         return Number(result) + " " + Number(written);
       },
       "0 0", kInjected},
      {"FlushFileBuffers", -1, "the patch: a flush that never succeeds", patchRun,
       Told({{u"Tav.exe.tmp", kWriteFailed}}, "original"), kNoFailure},
      {"GetFileTime", 0, "the patch: the target's times unread", patchRun, kApplied, kNoFailure},
      {"SetFileTime", 0, "SetFileTimeDate",
       [](const Scratch& f) { return Number(SetFileTimeDate(f / u"a.txt", 40000.5, 4)); }, "0",
       kInjected},
      // The read that never ran fails and leaves the length untold: twice.
      {"SetFilePointerEx", 0, "the patch: the second pass cannot start", patchRun,
       Told({{u"Tav.exe", kReadFailed}, {u"Tav.exe", kReadFailed}}, "original"), kNoFailure},
      {"GetFinalPathNameByHandleW", 0, "the patch: the folder's real place cannot be told",
       patchRun, Told({{u"Tav.exe", kOpenFailed}}, "original"), kNoFailure},
      {"CreateFileInFolder", -1, "the patch: no file of the folder opens", patchRun,
       Told({{u"Tav.exe", kOpenFailed}, {u"Tav.exe", kReadFailed}}, "original"), kNoFailure},
      // A Tav.exe that cannot be told the folder's own is not read.
      {"GetFileInformationByHandle", -1, "the patch: no file can be looked at", patchRun,
       Told({{u"Tav.exe", kOpenFailed}}, "original"), kNoFailure},
      {"CompareStringOrdinal", 2, "the patch: the temporary file cannot be told its own",
       patchRun, Told({{u"Tav.exe.tmp", kWriteFailed}}, "original"), kNoFailure},
      {"SetFileAttributesByHandle", 0, "the patch: a read-only Tav.exe whose copy stays writable",
       patchRun, Told({{u"Tav.exe", kWriteFailed}}, "original"), kNoFailure, std::nullopt,
       [](const Scratch& f) { SetFileAttributesW(Wide(f / u"Tav.exe"), FILE_ATTRIBUTE_READONLY); }},
      // The name steps wait out a sharing violation, the first reason here:
      // failing every time, they fail; once, they succeed when tried again.
      {"DeleteFileByHandle", -1, "the patch: a leftover temporary file cannot be removed",
       patchRun, Told({{u"Tav.exe.tmp", kWriteFailed}}, "original"), kNoFailure, std::nullopt,
       [](const Scratch& f) { ASSERT_TRUE(checks::WriteContents(f / u"Tav.exe.tmp", "left")); }},
      {"MoveFileByHandle", -1, "the patch: the patched file cannot be put in place", patchRun,
       Told({{u"Tav.exe", kWriteFailed}}, "original"), kNoFailure},
      {"LinkFileByHandle", 0, "the patch: the backup's link refused once", patchRun, kApplied,
       kNoFailure},
      {"FindFirstFileW", 0, "FindFirstItem",
       [](const Scratch& f) {
         FindData d;
         return Number(FindFirstItem(f / u"*.txt", d));
       },
       "-1", kInjected},
      {"FindNextFileW", 0, "FindNextItem",
       [](const Scratch& f) {
         FindData d;
         const FindHandle h = FindFirstItem(f / u"*", d);
         const std::int32_t next = FindNextItem(h, d);
         const platform::LastErrorKept reason;
         (void)FindCloseItem(h);
         return Number(next);
       },
       "0", kInjected},
      {"GetFileType", 0, "WriteIniValue: the settings file's kind cannot be told",
       [](const Scratch& f) { return Number(WriteIniValue(f / u"s.ini", u"s", u"k", Value(u"v"))); },
       "0", kInjected},
      {"GetModuleFileNameW", 0, "WriteIniValue, a name in the program's folder",
       [](const Scratch&) { return Number(WriteIniValue(u"s.ini", u"s", u"k", Value(u"v"))); },
       "0", kInjected},
      // Time.
      {"FileTimeToSystemTime", 0, "FileTimeToDate",
       [&](const Scratch&) { return std::to_string(FileTimeToDate(fileTime)); }, "Error 5",
       kRaised},
      {"SystemTimeToFileTime", 0, "LocalDateToFileTime",
       [](const Scratch&) { return Number(LocalDateToFileTime(40000).dwLowDateTime); }, "Error 5",
       kRaised},
      {"FileTimeToLocalFileTime", 0, "FileTimeToLocalDate",
       [&](const Scratch&) { return std::to_string(FileTimeToLocalDate(fileTime)); }, "Error 5",
       kRaised},
      {"LocalFileTimeToFileTime", 0, "LocalDateToFileTime",
       [](const Scratch&) { return Number(LocalDateToFileTime(40000).dwLowDateTime); }, "Error 5",
       kRaised},
      // Settings files.
      {"GetPrivateProfileStringW", 0, "ReadIniValue, a text",
       [](const Scratch& f) {
         return Shown(std::get<std::u16string>(
             ReadIniValue(f / u"s.ini", u"s", u"k", Value(u"dflt"), false)));
       },
       Shown(u""), kInjected},
      {"GetPrivateProfileIntW", 0, "ReadIniValue, a number: the default",
       [](const Scratch& f) {
         return Number(std::get<std::int32_t>(ReadIniValue(f / u"s.ini", u"s", u"k", Value(7), true)));
       },
       "7", kInjected},
      {"WritePrivateProfileStringW", 0, "WriteIniValue",
       [](const Scratch& f) { return Number(WriteIniValue(f / u"s.ini", u"s", u"k", Value(u"v"))); },
       "0", kInjected},
      // Modules.
      {"LoadLibraryW", 0, "DllHasRoutine",
       [](const Scratch&) { return Number(DllHasRoutine(u"kernel32.dll", u"GetACP")); }, "0",
       kInjected},
      {"GetProcAddress", 0, "DllHasRoutine",
       [](const Scratch&) { return Number(DllHasRoutine(u"kernel32.dll", u"GetACP")); }, "0",
       kInjected},
      // The network.
      {"WNetOpenEnumW", 0, "EnumNetworkNames",
       [](const Scratch&) {
         std::u16string providers, domains;
         return Shown(EnumNetworkNames(providers, domains) + providers + domains);
       },
       Shown(u""), kInjected},
      {"WNetEnumResourceW", 0, "EnumNetworkNames",
       [](const Scratch&) {
         std::u16string providers, domains;
         return Shown(EnumNetworkNames(providers, domains) + providers + domains);
       },
       Shown(u""), kInjected},
      // The shell.
      {"SHGetSpecialFolderPathW", 0, "GetSpecialFolder",
       [](const Scratch&) { return Shown(GetSpecialFolder(0, u"DESKTOP")); }, Shown(u""),
       kInjected},
      {"SHBrowseForFolderW", 0, "BrowseForFolder: a dialog that cannot show reads as cancelled",
       [](const Scratch& f) { return Shown(BrowseForFolder(0, u"t", f.path(), 0)); }, Shown(u""),
       Own(ERROR_CANCELLED)},
      {"SHGetPathFromIDListW", 0, "BrowseForFolder",
       [](const Scratch& f) { return Shown(BrowseForFolder(0, u"t", f.path(), 0)); }, Shown(u""),
       kInjected},
      {"CreateAutomationObject", 0, "MakeShortcut",
       [](const Scratch& f) { return Shown(MakeShortcut(f / u"a.txt", f / u"a.lnk")); },
       Shown(u""), kInjected},
      // The window system.
      {"SendMessageW", 0, "BrowseCallback: the dialog's answer is not examined",
       [](const Scratch&) { return Number(BrowseCallback(0, 1, 0, 0)); }, "0", kNoFailure},
      {"MessageBoxW", 0, "MakeShortcut: the reason of the failure, not of its box",
       [](const Scratch& f) { return Shown(MakeShortcut(f / u"a.txt", f / u"a.lnk")); },
       Shown(u""), Own(kSecondReason), platform::Fault{"CreateAutomationObject", 0}},
      // Releases: what failed first stays the reason.
      {"CloseHandle", 0, "SetFileTimeDate",
       [](const Scratch& f) { return Number(SetFileTimeDate(f / u"a.txt", 40000.5, 4)); }, "0",
       Own(kSecondReason), platform::Fault{"SetFileTime", 0}},
      {"FindClose", 0, "FindCloseItem",
       [](const Scratch& f) {
         FindData d;
         return Number(FindCloseItem(FindFirstItem(f / u"*", d)));
       },
       "0", kInjected},
      {"WNetCloseEnum", -1, "GetExistingPath, a server the network does not list",
       [](const Scratch&) { return Shown(GetExistingPath(u"\\\\NOSUCH", false)); },
       Shown(u""), Own(ERROR_BAD_NETPATH)},
      {"FreeLibrary", 0, "DllHasRoutine, a missing routine",
       [](const Scratch&) { return Number(DllHasRoutine(u"kernel32.dll", u"NoSuchRoutine")); },
       "0", Own(ERROR_PROC_NOT_FOUND)},
  };

  std::set<std::string> failed;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + ", " + c.procedure);
    Scratch f;
    if (c.prepare) c.prepare(f);
    Machine machine(f);
    platform::RecordingOs recording(machine);
    current = &recording;
    recording.AddFault({c.failing, c.occurrence, platform::FaultKind::Fail, kFirstReason});
    if (c.also) {
      // The second fault is the one that came first: its reason must stay.
      recording.AddFault({c.also->function, c.also->occurrence, platform::FaultKind::Fail,
                          kSecondReason});
    }
    std::string outcome;
    DWORD reason = 0;
    {
      platform::ScopedOs use(recording);
      SetLastError(183);
      outcome = Described([&] { return c.call(f); });
      reason = GetLastError();
    }
    EXPECT_EQ(outcome, c.outcome);
    switch (c.reason.kind) {
      case Reason::Kind::Injected:
        EXPECT_EQ(reason, kFirstReason);
        break;
      case Reason::Kind::Own:
        EXPECT_EQ(reason, c.reason.code);
        break;
      case Reason::Kind::NotPromised:
        break;
    }
    bool reached = false;
    for (const platform::RecordedCall& call : recording.CallsOf(c.failing)) reached |= call.failed;
    EXPECT_TRUE(reached) << "the call was made and failed";
    failed.insert(c.failing);
  }

  // Every call of the seam has a case, but those that cannot fail.
  const std::set<std::string> cannotFail(std::begin(platform::kOsSureCallNames),
                                         std::end(platform::kOsSureCallNames));
  for (const char* call : platform::kOsCallNames) {
    EXPECT_TRUE(failed.count(call) || cannotFail.count(call)) << call << " has no case";
  }
}

}  // namespace
}  // namespace WIN32API_Library
