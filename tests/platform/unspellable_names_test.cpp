// Every library procedure given a name that the code page cannot spell, on a
// stand-in machine whose conversion turns it into a look-alike without saying
// so (as a best-fit conversion does) and that holds the look-alike: the answer
// is the one for a missing path or a failed call, and the look-alike never
// reaches the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
using platform::ScopedOs;
using platform::ScriptedOs;

constexpr std::uint32_t kFolder = 0x10;

// Spells "é" as "e" and says nothing; answers for the look-alikes C:\dir\cafe
// (a folder), C:\dir\cafe.dat (a file) and C:\dir\cafe.ini (a settings file
// holding "stored"); notes every text handed to a call that takes one.
class LookAlikeMachine : public ScriptedOs {
 public:
  std::vector<std::string> handed;

  LookAlikeMachine() {
    driveMask = 1u << 2;
    for (const char* p : {"C:\\dir", "C:\\dir\\cafe"}) {
      attributes[p] = kFolder;
      folders.insert(p);
      shortNames[p] = {p, std::nullopt};
      longNames[p] = {p, std::nullopt};
    }
    attributes["C:\\dir\\cafe.dat"] = 0x20;
    shortNames["C:\\dir\\cafe.dat"] = {"C:\\dir\\cafe.dat", std::nullopt};
    longNames["C:\\dir\\cafe.dat"] = {"C:\\dir\\cafe.dat", std::nullopt};
  }

  std::optional<std::string> AnsiFromText(std::u16string_view t) override {
    std::u16string bestFit(t);
    for (char16_t& c : bestFit)
      if (c == u'\u00E9') c = u'e';
    return ScriptedOs::AnsiFromText(bestFit);
  }

  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override {
    return Note(p), ScriptedOs::GetShortPathNameA(p, b, s);
  }
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override {
    return Note(p), ScriptedOs::GetLongPathNameA(p, b, s);
  }
  std::uint32_t GetDriveTypeA(const char* r) override { return Note(r), 3; }
  std::uint32_t GetFileAttributesA(const char* p) override {
    return Note(p), ScriptedOs::GetFileAttributesA(p);
  }
  bool GetFileAttributesExA(const char* p, platform::FileAttributeData* d) override {
    Note(p);
    const std::uint32_t a = ScriptedOs::GetFileAttributesA(p);
    if (a == platform::kInvalidFileAttributes) return false;
    *d = {};
    d->attributes = a;
    return true;
  }
  std::uint32_t PathIsDirectoryA(const char* p) override {
    return Note(p), ScriptedOs::PathIsDirectoryA(p);
  }
  bool CreateDirectoryA(const char* p) override { return Note(p), true; }
  Handle CreateFileFullA(const char* p, std::uint32_t, std::uint32_t, std::intptr_t, std::uint32_t,
                         std::uint32_t, Handle) override {
    return Note(p), 0x44;
  }
  bool WritePrivateProfileStringA(const char* s, const char* k, const char* v,
                                  const char* f) override {
    Note(s), Note(k), Note(v), Note(f);
    return true;
  }
  std::uint32_t GetPrivateProfileStringA(const char* s, const char* k, const char* d, char* b,
                                         std::uint32_t n, const char* f) override {
    Note(s), Note(k), Note(d), Note(f);
    const std::string answer = std::string(f) == "C:\\dir\\cafe.ini" ? "stored" : d;
    std::strncpy(b, answer.c_str(), n);
    return std::uint32_t(answer.size());
  }
  std::uint32_t GetPrivateProfileIntA(const char* s, const char* k, std::int32_t d,
                                      const char* f) override {
    Note(s), Note(k), Note(f);
    return std::string(f) == "C:\\dir\\cafe.ini" ? 77u : std::uint32_t(d);
  }
  Handle LoadLibraryA(const char* f) override { return Note(f), 0x1000; }
  bool HasProcAddress(Handle, const char* r) override { return Note(r), true; }
  bool FreeLibrary(Handle) override { return true; }
  Handle FindFirstFileW(const char16_t* p, platform::FindDataW* d) override {
    wideHanded.emplace_back(p);
    d->fileName = u"caf\u00E9.dat";
    return 0x55;
  }
  std::vector<std::u16string> wideHanded;

 private:
  void Note(const char* text) { handed.emplace_back(text ? text : "(null)"); }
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

TEST(UnspellableNames, AreAnsweredAsMissingAndTheLookAlikeIsNeverNamed) {
  const std::u16string folder = u"C:\\dir\\caf\u00E9";
  const std::u16string file = u"C:\\dir\\caf\u00E9.dat";
  struct Case {
    const char* procedure;
    std::function<std::string()> call;
    std::string want;
  };
  const Case cases[] = {
      {"GetExistingPath", [&] { return Text(GetExistingPath(folder, true)); }, Text(u"")},
      {"GetExistingPath, share",
       [&] { return Text(GetExistingPath(u"\\\\srv\\sh\\caf\u00E9", false)); }, Text(u"")},
      {"GetShortPath", [&] { return Text(GetShortPath(file)); }, Text(u"")},
      {"GetLongPath", [&] { return Text(GetLongPath(file)); }, Text(u"")},
      {"ShortPathName",
       [&] {
         std::u16string buffer = u"before";
         const std::int32_t n = ShortPathName(file, buffer, 4);
         return Number(n) + " " + Text(buffer);
       },
       "0 " + Text(std::u16string(4, u'\0'))},
      {"LongPathName",
       [&] {
         std::u16string buffer;
         return Number(LongPathName(file, buffer, 0)) + " " + Text(buffer);
       },
       "0 " + Text(u"")},
      {"IsFolder", [&] { return Number(IsFolder(folder)); }, "0"},
      {"MakeFolder", [&] { return Text(MakeFolder(folder + u"\\sub")); }, Text(u"")},
      {"GetPathKind", [&] { return Number(GetPathKind(folder)) + " " + Number(PathUsable); },
       "0 0"},
      {"GetFileDate", [&] { return std::to_string(GetFileDate(file)); }, "Error 53"},
      {"GetFileTimeDate",
       [&] {
         double date = 12.5;
         GetFileTimeDate(file, date, LastWriteTimeFlag);
         return std::to_string(date);
       },
       std::to_string(12.5)},
      {"SetFileTimeDate", [&] { return Number(SetFileTimeDate(file, 40000, 7)); }, "Error 53"},
      {"OpenFileOrFolder",
       [&] { return Number(OpenFileOrFolder(file, 0x80000000u, 0, 0, 3, 0, 0)); }, "-1"},
      {"WriteIniValue, file",
       [&] { return Number(WriteIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"k", Value(u"v"))); },
       "0"},
      {"WriteIniValue, section",
       [&] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"caf\u00E9", u"k", Value(u"v"))); },
       "0"},
      {"WriteIniValue, key",
       [&] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"s", u"caf\u00E9", Value(u"v"))); },
       "0"},
      {"WriteIniValue, value",
       [&] { return Number(WriteIniValue(u"C:\\dir\\x.ini", u"s", u"k", Value(u"caf\u00E9"))); },
       "0"},
      {"ReadIniValue, file",
       [&] {
         return Text(std::get<std::u16string>(
             ReadIniValue(u"C:\\dir\\caf\u00E9.ini", u"s", u"k", Value(u"dflt"), false)));
       },
       Text(u"dflt")},
      {"ReadIniValue, key, as number",
       [&] {
         return Number(std::get<std::int32_t>(
             ReadIniValue(u"C:\\dir\\cafe.ini", u"s", u"caf\u00E9", Value(5), true)));
       },
       "5"},
      {"DllHasRoutine", [&] { return Number(DllHasRoutine(u"caf\u00E9.dll", u"Run")); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    LookAlikeMachine machine;
    ScopedOs use(machine);
    EXPECT_EQ(Described(c.call), c.want);
    for (const std::string& text : machine.handed) {
      EXPECT_EQ(text.find("cafe"), std::string::npos) << text;
    }
  }
}

// A default that the code page cannot spell is never handed over with
// substitutes, and still comes back exactly when the key is missing.
TEST(UnspellableNames, AnUnspellableDefaultComesBackOnlyForAMissingKey) {
  LookAlikeMachine machine;
  ScopedOs use(machine);
  const Value fallback(u"caf\u00E9");
  EXPECT_EQ(Printable(std::get<std::u16string>(
                ReadIniValue(u"C:\\dir\\x.ini", u"s", u"k", fallback, false))),
            Printable(u"caf\u00E9"));
  EXPECT_EQ(Printable(std::get<std::u16string>(
                ReadIniValue(u"C:\\dir\\cafe.ini", u"s", u"k", fallback, false))),
            Printable(u"stored"));
  for (const std::string& text : machine.handed) EXPECT_NE(text, "cafe");
}

// The system's ANSI answer can hold a look-alike where the code page cannot
// spell the real name (its own conversion puts "e" for "é"); the wide twin
// shows it, and such an answer is no answer.
TEST(UnspellableNames, AnAnsiAnswerThatIsNotTheRealNameIsNoAnswer) {
  struct Machine : LookAlikeMachine {
    std::uint32_t GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override {
      const std::u16string real = u"C:\\dir\\caf\u00E9.dat";
      if (std::u16string(p) != u"C:\\dir\\CAF_~1.DAT") return 0;
      if (real.size() >= s) return std::uint32_t(real.size() + 1);
      std::copy(real.begin(), real.end(), b);
      b[real.size()] = 0;
      return std::uint32_t(real.size());
    }
  } machine;
  const std::string shortName = "C:\\dir\\CAF_~1.DAT";
  machine.shortNames[shortName] = {shortName, std::nullopt};
  machine.longNames[shortName] = {"C:\\dir\\cafe.dat", std::nullopt};  // as the ANSI call answers
  ScopedOs use(machine);
  const std::u16string typed = u"C:\\dir\\CAF_~1.DAT";
  EXPECT_EQ(Printable(GetLongPath(typed)), Printable(u""));
  EXPECT_EQ(Printable(GetExistingPath(typed, false)), Printable(u""));
  std::u16string buffer;
  EXPECT_EQ(LongPathName(typed, buffer, 260), 0);
  EXPECT_EQ(buffer, std::u16string(260, u'\0'));
  EXPECT_EQ(Printable(GetShortPath(typed)), Printable(typed)) << "an answer the twin confirms";
}

// The system's search and the name filters take the caller's own text: the
// entries come back under their real names.
TEST(UnspellableNames, TheSystemsSearchGetsAndGivesRealNames) {
  LookAlikeMachine machine;
  ScopedOs use(machine);
  FindData found;
  ASSERT_EQ(FindFirstItem(u"C:\\dir\\caf\u00E9*", found), 0x55);
  EXPECT_EQ(machine.wideHanded, std::vector<std::u16string>{u"C:\\dir\\caf\u00E9*"});
  EXPECT_EQ(Printable(found.cFileName), Printable(u"caf\u00E9.dat"));
  EXPECT_TRUE(machine.handed.empty());
}

// The program's path is read through the wide call: a folder the code page
// cannot spell is the program's real folder, and names under it are refused,
// not looked for under the look-alike folder.
TEST(UnspellableNames, TheProgramFolderIsItsRealName) {
  LookAlikeMachine machine;
  machine.moduleFileName = u"C:\\dir\\caf\u00E9\\tool.exe";
  ScopedOs use(machine);
  EXPECT_EQ(Printable(platform::ProgramFolder()), Printable(u"C:\\dir\\caf\u00E9"));
  EXPECT_EQ(GetPathKind(u"data"), 0);
  EXPECT_EQ(WriteIniValue(u"tool.ini", u"s", u"k", Value(u"v")), 0);
  EXPECT_EQ(std::get<std::int32_t>(ReadIniValue(u"tool.ini", u"s", u"k", Value(9), true)), 9);
  EXPECT_TRUE(machine.handed.empty());
}

}  // namespace
}  // namespace WIN32API_Library
