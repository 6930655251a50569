// Names that the code page cannot spell, on a stand-in machine whose ANSI
// conversion turns them into look-alikes without saying so (as a best-fit
// conversion does) and that holds the look-alikes too: every procedure that
// hands a name to the system reaches the real one through the wide calls and
// answers for it; where the contract is about the code page's bytes, the
// procedure refuses with ERROR_NO_UNICODE_TRANSLATION. The look-alike never
// reaches the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/file_times.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_creation.h"
#include "WIN32API_Library/name_filters.h"
#include "WIN32API_Library/settings_files.h"
#include "WIN32API_Library/system_probes.h"
#include "platform/program_path.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using platform::Handle;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;

constexpr std::uint32_t kFolder = 0x10;
constexpr std::uint32_t kFile = 0x20;
constexpr std::uint32_t kNoUnicodeTranslation = 1113;
constexpr std::uint32_t kEarlierReason = 183;

// Spells "é" as "e" and says nothing. Holds C:\dir with the folder café, the
// file café.dat and, beside them, their look-alikes cafe and cafe.dat; a
// settings file café.ini holding s/k = "stored"; a library café.dll that
// exports Run.
class LookAlikeMachine : public ScriptedOs {
 public:
  LookAlikeMachine() {
    driveMask = 1u << 2;
    for (const char* folder : {"C:\\dir", "C:\\dir\\caf\xC3\xA9", "C:\\dir\\cafe"}) Add(folder, kFolder);
    for (const char* file : {"C:\\dir\\caf\xC3\xA9.dat", "C:\\dir\\cafe.dat"}) Add(file, kFile);
    moduleFileName = u"C:\\dir\\caf\u00E9\\tool.exe";
    profile["C:\\dir\\caf\xC3\xA9.ini|s|k"] = u"stored";
  }

  std::optional<std::string> AnsiFromText(std::u16string_view t) override {
    std::u16string bestFit(t);
    std::replace(bestFit.begin(), bestFit.end(), u'\u00E9', u'e');
    return ScriptedOs::AnsiFromText(bestFit);
  }

  bool CreateDirectoryW(const char16_t* p) override {
    Add(Key(p), kFolder);
    return true;
  }
  Handle CreateFileW(const char16_t* p, std::uint32_t, std::uint32_t, std::intptr_t,
                     std::uint32_t, std::uint32_t, Handle) override {
    return attributes.count(Key(p)) ? 0x44 : NotFound(platform::kInvalidHandle);
  }
  bool SetFileTime(Handle, const platform::FileTime*, const platform::FileTime*,
                   const platform::FileTime*) override {
    return true;
  }
  bool CloseHandle(Handle) override { return true; }
  bool FileTimeToLocalFileTime(const platform::FileTime* in, platform::FileTime* out) override {
    *out = *in;
    return true;
  }
  bool LocalFileTimeToFileTime(const platform::FileTime* in, platform::FileTime* out) override {
    *out = *in;
    return true;
  }
  bool FileTimeToSystemTime(const platform::FileTime*, platform::SystemTime* out) override {
    *out = {1601, 1, 1, 1, 0, 0, 0, 0};
    return true;
  }
  bool SystemTimeToFileTime(const platform::SystemTime*, platform::FileTime* out) override {
    *out = {};
    return true;
  }
  bool WritePrivateProfileStringW(const char16_t* s, const char16_t* k, const char16_t* v,
                                  const char16_t* f) override {
    profile[Key(f) + "|" + Key(s) + "|" + Key(k)] = v;
    return true;
  }
  std::uint32_t GetPrivateProfileStringW(const char16_t* s, const char16_t* k, const char16_t* d,
                                         char16_t* b, std::uint32_t n, const char16_t* f) override {
    const auto it = profile.find(Key(f) + "|" + Key(s) + "|" + Key(k));
    const std::u16string answer = it == profile.end() ? std::u16string(d) : it->second;
    const std::size_t copied = std::min<std::size_t>(answer.size(), n - 1);
    std::copy_n(answer.begin(), copied, b);
    b[copied] = 0;
    return std::uint32_t(copied);
  }
  std::uint32_t GetPrivateProfileIntW(const char16_t* s, const char16_t* k, std::int32_t d,
                                      const char16_t* f) override {
    return profile.count(Key(f) + "|" + Key(s) + "|" + Key(k)) ? 77u : std::uint32_t(d);
  }
  Handle LoadLibraryW(const char16_t* f) override {
    return Key(f) == "C:\\dir\\caf\xC3\xA9.dll" ? 0x1000 : NotFound(Handle(0));
  }
  std::uintptr_t GetProcAddress(Handle, const char* r) override {
    return std::string(r) == "Run" ? 0x2000 : NotFound(std::uintptr_t(0));
  }
  bool FreeLibrary(Handle) override { return true; }
  Handle FindFirstFileW(const char16_t*, platform::FindDataW* d) override {
    d->fileName = u"caf\u00E9.dat";
    return 0x55;
  }

  std::map<std::string, std::u16string> profile;  // "file|section|key" -> value

 private:
  void Add(const std::string& path, std::uint32_t kind) {
    attributes[path] = kind;
    if (kind == kFolder) folders.insert(path);
    shortNames[path] = {path, std::nullopt};
    longNames[path] = {path, std::nullopt};
  }
};

std::string Described(const std::function<std::string()>& call) {
  try {
    return call();
  } catch (const Error& e) {
    return "Error " + std::to_string(e.number());
  }
}

std::string Text(const std::u16string& t) { return Printable(t); }
std::string Number(std::int64_t n) { return std::to_string(n); }

// Every argument of every call the platform saw, in one text per call.
std::vector<std::string> Handed(const RecordingOs& recording) {
  std::vector<std::string> out;
  for (const platform::RecordedCall& call : recording.calls()) {
    std::string line = call.function;
    for (const std::string& arg : call.args) line += " " + arg;
    out.push_back(line);
  }
  return out;
}

// A call that acts on a look-alike. The conversion's own round trip is where a
// look-alike is caught, so it does not count.
bool NamesALookAlike(const std::string& handed) {
  if (handed.starts_with("AnsiFromText ") || handed.starts_with("TextFromAnsi ")) return false;
  return handed.find("cafe") != std::string::npos || handed.find("CAFE") != std::string::npos;
}

const std::u16string kFolderName = u"C:\\dir\\caf\u00E9";
const std::u16string kFileName = u"C:\\dir\\caf\u00E9.dat";

TEST(UnspellableNames, ReachTheSystemUnderTheirRealNames) {
  struct Case {
    const char* procedure;
    std::function<std::string()> call;
    std::string want;
    std::string realNameHandedTo;  // a call that must have received the real name
    std::string realName = "caf\xC3\xA9";
  };
  const Case cases[] = {
      {"GetExistingPath", [] { return Text(GetExistingPath(kFolderName, true)); },
       Text(kFolderName + u"\\"), "GetLongPathNameW"},
      {"GetExistingPath, share",
       [] { return Text(GetExistingPath(u"\\\\srv\\sh\\caf\u00E9", false)); }, Text(u""),
       "GetFileAttributesW"},
      {"GetShortPath", [] { return Text(GetShortPath(kFileName)); }, Text(kFileName),
       "GetShortPathNameW"},
      {"GetLongPath", [] { return Text(GetLongPath(kFileName)); }, Text(kFileName),
       "GetLongPathNameW"},
      {"IsFolder", [] { return Number(IsFolder(kFolderName)); }, "16", "PathIsDirectoryW"},
      {"MakeFolder", [] { return Text(MakeFolder(kFolderName + u"\\sub")); },
       Text(kFolderName + u"\\sub\\"), "CreateDirectoryW"},
      {"GetPathKind", [] { return Number(GetPathKind(kFolderName)); }, "-2", "GetLongPathNameW"},
      {"GetPathKind, a name in the program's folder", [] { return Number(GetPathKind(u"sub2")); },
       "0", "GetFileAttributesW"},
      {"GetFileTimeDate",
       [] {
         double date = 12.5;
         GetFileTimeDate(kFileName, date, LastWriteTimeFlag);
         return std::to_string(date);
       },
       std::to_string(-109205.0), "GetFileAttributesExW"},
      {"SetFileTimeDate", [] { return Number(SetFileTimeDate(kFileName, 40000, 7)); }, "1",
       "CreateFileW"},
      {"OpenFileOrFolder",
       [] { return Number(OpenFileOrFolder(kFileName, 0x80000000u, 0, 0, 3, 0, 0)); }, "68",
       "CreateFileW"},
      {"WriteIniValue, file name",
       [] { return Number(WriteIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"k2", Value(u"v"))); },
       "1", "WritePrivateProfileStringW"},
      {"WriteIniValue, a name in the program's folder",
       [] { return Number(WriteIniValue(u"tool.ini", u"s", u"k", Value(u"v"))); }, "1",
       "WritePrivateProfileStringW"},
      {"ReadIniValue, file name",
       [] {
         return Text(std::get<std::u16string>(
             ReadIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"k", Value(u"dflt"), false)));
       },
       Text(u"stored"), "GetPrivateProfileStringW"},
      {"ReadIniValue, file name, as number",
       [] {
         return Number(std::get<std::int32_t>(
             ReadIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"k", Value(5), true)));
       },
       "77", "GetPrivateProfileIntW"},
      {"ReadIniValue, a default the code page cannot spell, of a missing key",
       [] {
         return Text(std::get<std::u16string>(
             ReadIniValue(u"C:\\dir\\x.ini", u"s", u"k", Value(u"d\u00E9faut"), false)));
       },
       Text(u"d\u00E9faut"), "GetPrivateProfileStringW", "d\xC3\xA9" "faut"},
      {"DllHasRoutine", [] { return Number(DllHasRoutine(u"C:\\dir\\caf\u00E9.dll", u"Run")); },
       "1", "LoadLibraryW"},
      {"FindFirstItem",
       [] {
         FindData found;
         const FindHandle h = FindFirstItem(u"C:\\dir\\caf\u00E9*", found);
         return Number(h) + " " + Printable(std::u16string(found.cFileName));
       },
       "85 " + Printable(u"caf\u00E9.dat"), "FindFirstFileW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    LookAlikeMachine machine;
    RecordingOs recording(machine);
    ScopedOs use(recording);
    EXPECT_EQ(Described(c.call), c.want);
    bool realNameHanded = false;
    for (const std::string& handed : Handed(recording)) {
      EXPECT_FALSE(NamesALookAlike(handed)) << handed;
      realNameHanded |= handed.starts_with(c.realNameHandedTo + " ") &&
                        handed.find(c.realName) != std::string::npos;
    }
    EXPECT_TRUE(realNameHanded) << c.realNameHandedTo << " of the real name";
  }
}

// Where the contract is about the bytes of the code page (a count of them, the
// texts an ANSI settings file holds, the names of a library's exports, bytes
// read as text), a text the code page cannot spell is refused, and the reason
// says so.
TEST(UnspellableNames, AreRefusedWhereTheContractIsAboutTheCodePagesBytes) {
  struct Case {
    const char* procedure;
    std::function<std::string()> call;
    std::string want;
  };
  const Case cases[] = {
      {"ShortPathName",
       [] {
         std::u16string buffer = u"before";
         const std::int32_t n = ShortPathName(kFileName, buffer, 4);
         return Number(n) + " " + Text(buffer);
       },
       "0 " + Text(std::u16string(4, u'\0'))},
      {"LongPathName",
       [] {
         std::u16string buffer;
         return Number(LongPathName(kFileName, buffer, 0)) + " " + Text(buffer);
       },
       "0 " + Text(u"")},
      {"WriteIniValue, section",
       [] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"caf\u00E9", u"k", Value(u"v"))); },
       "0"},
      {"WriteIniValue, key",
       [] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"s", u"caf\u00E9", Value(u"v"))); },
       "0"},
      {"WriteIniValue, value",
       [] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"s", u"k", Value(u"caf\u00E9"))); },
       "0"},
      {"ReadIniValue, key, as number",
       [] {
         return Number(std::get<std::int32_t>(
             ReadIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"caf\u00E9", Value(5), true)));
       },
       "5"},
      {"ReadIniValue, section",
       [] {
         return Text(std::get<std::u16string>(
             ReadIniValue(u"C:\\dir\\caf\u00E9.ini", u"caf\u00E9", u"k", Value(u"dflt"), false)));
       },
       Text(u"dflt")},
      {"DllHasRoutine, routine",
       [] { return Number(DllHasRoutine(u"C:\\dir\\caf\u00E9.dll", u"R\u00E9n")); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    LookAlikeMachine machine;
    RecordingOs recording(machine);
    ScopedOs use(recording);
    machine.SetLastError(kEarlierReason);
    EXPECT_EQ(Described(c.call), c.want);
    EXPECT_EQ(machine.LastError(), kNoUnicodeTranslation);
    for (const std::string& handed : Handed(recording)) {
      EXPECT_FALSE(NamesALookAlike(handed)) << handed;
      EXPECT_FALSE(handed.starts_with("WritePrivateProfileStringW")) << "nothing written";
      EXPECT_FALSE(handed.starts_with("LoadLibraryW")) << "nothing loaded";
    }
  }
}

// The system's ANSI answer can hold a look-alike where the code page cannot
// spell the real name (its own conversion puts "e" for "é"); the wide twin
// shows it, and the counting procedures take such an answer for none. The
// resolver asks the wide call itself and gets the real name.
TEST(UnspellableNames, AnAnsiAnswerThatIsNotTheRealNameIsNoAnswer) {
  LookAlikeMachine machine;
  const std::string shortName = "C:\\dir\\CAF_~1.DAT";
  machine.shortNames[shortName] = {shortName, std::nullopt};
  machine.longNames[shortName] = {"C:\\dir\\caf\xC3\xA9.dat", std::nullopt};
  // What the ANSI call answers: the look-alike, with nothing in the bytes to show it.
  struct AnsiLookAlike : public platform::ForwardingOs {
    using ForwardingOs::ForwardingOs;
    std::uint32_t GetLongPathNameA(const char*, char* b, std::uint32_t s) override {
      const std::string lookAlike = "C:\\dir\\cafe.dat";
      if (lookAlike.size() >= s) return std::uint32_t(lookAlike.size() + 1);
      std::copy(lookAlike.begin(), lookAlike.end(), b);
      b[lookAlike.size()] = 0;
      return std::uint32_t(lookAlike.size());
    }
  } os(machine);
  ScopedOs use(os);
  const std::u16string typed = u"C:\\dir\\CAF_~1.DAT";
  std::u16string buffer;
  machine.SetLastError(kEarlierReason);
  EXPECT_EQ(LongPathName(typed, buffer, 260), 0);
  EXPECT_EQ(buffer, std::u16string(260, u'\0'));
  EXPECT_EQ(machine.LastError(), kNoUnicodeTranslation);
  EXPECT_EQ(Printable(GetLongPath(typed)), Printable(kFileName));
  EXPECT_EQ(Printable(GetExistingPath(typed, false)), Printable(kFileName));
}

// The program's path is read through the wide call: a folder the code page
// cannot spell is the program's real folder, and names under it are the real
// ones.
TEST(UnspellableNames, TheProgramFolderIsItsRealName) {
  LookAlikeMachine machine;
  ScopedOs use(machine);
  EXPECT_EQ(Printable(platform::ProgramFolder()), Printable(kFolderName));
  ASSERT_EQ(WriteIniValue(u"tool.ini", u"s", u"k", Value(u"v")), 1);
  EXPECT_EQ(Printable(machine.profile.at("C:\\dir\\caf\xC3\xA9\\tool.ini|s|k")), Printable(u"v"));
}

}  // namespace
}  // namespace WIN32API_Library
