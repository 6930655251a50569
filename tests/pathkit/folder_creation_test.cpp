// Folder creation and path kinds on a scripted machine: which folders are
// made in which order, the six outcomes of GetPathKind with the drive type and
// attributes behind each, when PathUsable changes, and the reason a caller
// reads after a failure.
#include "WIN32API_Library/folder_creation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::Printable;
using platform::FaultKind;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::Utf8;
namespace win32 = platform::win32;

constexpr std::uint32_t kFixed = 3, kCdRom = 5, kNoRoot = 1;
constexpr std::uint32_t kNormal = 0x80, kReadOnly = 0x01, kFolder = 0x10;
constexpr std::uint32_t kErrorAlreadyExists = 183;

std::string WithoutTrailingSeparators(std::string s) {
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

// Drives C: (fixed) and R: (CD-ROM). A folder made by CreateDirectoryW exists
// from then on; the call fails when the folder above it (cut at the last
// separator of either kind) does not exist, or when the name is taken, with
// the file system's reasons.
class Machine : public ScriptedOs {
 public:
  Machine() {
    driveMask = 1u << ('C' - 'A') | 1u << ('R' - 'A');
    driveTypes = {{"C:\\", kFixed}, {"R:\\", kCdRom}};
    folders.insert("C:");
    folders.insert("R:");
  }
  void AddFolder(const std::string& path) {
    const std::string name = WithoutTrailingSeparators(path);
    shortNames[name] = {name, std::nullopt};
    longNames[name] = {name, std::nullopt};
    folders.insert(name);
    attributes[name] = kFolder;
  }
  void AddFile(const std::string& path) {
    shortNames[path] = {path, std::nullopt};
    longNames[path] = {path, std::nullopt};
    attributes[path] = kNormal;
  }
  std::uint32_t GetDriveTypeW(const char16_t* root) override {
    const auto it = driveTypes.find(Key(root));
    return it == driveTypes.end() ? kNoRoot : it->second;
  }
  bool CreateDirectoryW(const char16_t* path) override {
    const std::string name = WithoutTrailingSeparators(Key(path));
    const auto cut = name.find_last_of("\\/");
    if (cut == std::string::npos || !folders.count(name.substr(0, cut))) {
      SetLastError(win32::kErrorPathNotFound);
      return false;
    }
    if (folders.count(name) || attributes.count(name)) {
      SetLastError(kErrorAlreadyExists);
      return false;
    }
    AddFolder(name);
    return true;
  }

  std::map<std::string, std::uint32_t> driveTypes;
};

std::vector<std::string> CreatedFolders(const RecordingOs& os) {
  std::vector<std::string> made;
  for (const auto& call : os.CallsOf("CreateDirectoryW")) made.push_back(call.args[0]);
  return made;
}

TEST(MakeFolder, MakesEveryMissingLevelFromTheTopDown) {
  const struct {
    std::u16string in;
    std::u16string want;
    std::vector<std::string> created;  // the CreateDirectoryW arguments, in order
    std::uint32_t reason = 0;          // what the caller reads when `want` is empty
  } cases[] = {
      {uR"(C:\a\b\c)", uR"(C:\a\b\c\)", {R"(C:\a\b\)", R"(C:\a\b\c)"}},
      {uR"(C:\a\b\c\)", uR"(C:\a\b\c\)", {R"(C:\a\b\)", R"(C:\a\b\c\)"}},
      {uR"(C:\x\y\z)", uR"(C:\x\y\z\)", {R"(C:\x\)", R"(C:\x\y\)", R"(C:\x\y\z)"}},
      // Names the code page cannot spell are made under their real names.
      {u"C:\\a\\\uCE74\uD398\\\U0001F3B5", u"C:\\a\\\uCE74\uD398\\\U0001F3B5\\",
       {Utf8(u"C:\\a\\\uCE74\uD398\\"), Utf8(u"C:\\a\\\uCE74\uD398\\\U0001F3B5")}},
      // Existing: the argument exactly as passed.
      {uR"(c:\A\)", uR"(c:\A\)", {}},
      {uR"(C:\a)", uR"(C:\a)", {}},
      {uR"(C:\a\file.txt)", uR"(C:\a\file.txt)", {}},
      // A drive that does not exist, and a relative name: nothing to stand on.
      // The reason is the resolver's for the top of the walk.
      {uR"(Q:\a\b)", u"", {}, win32::kErrorInvalidDrive},
      {u"rel\\b", u"", {}, win32::kErrorCallNotImplemented},  // this machine has no network
      {u"", u"", {}, win32::kErrorInvalidParameter},
      // The parent is cut at the last "\": C:\ exists, so C:\a/b is made in one
      // call, which fails while C:\q is missing.
      {uR"(C:\q/b)", u"", {R"(C:\q/b)"}, win32::kErrorPathNotFound},
      // Below a file nothing can be made.
      {uR"(C:\a\file.txt\sub)", u"", {R"(C:\a\file.txt\sub)"}, win32::kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    Machine machine;
    machine.AddFolder(R"(C:\a)");
    machine.AddFolder(R"(c:\A)");
    machine.AddFile(R"(C:\a\file.txt)");
    RecordingOs os(machine);
    ScopedOs use(os);
    os.SetLastError(kNoReasonLeft);
    EXPECT_EQ(MakeFolder(c.in), c.want);
    EXPECT_EQ(CreatedFolders(os), c.created);
    if (c.want.empty()) {
      EXPECT_EQ(os.LastError(), c.reason);
    }
  }
}

TEST(MakeFolder, AFailurePartWayKeepsTheFoldersAlreadyMade) {
  Machine machine;
  RecordingOs os(machine);
  os.AddFault({"CreateDirectoryW", 1, FaultKind::Fail, win32::kErrorAccessDenied});
  ScopedOs use(os);
  EXPECT_EQ(MakeFolder(uR"(C:\x\y\z)"), u"");
  EXPECT_EQ(os.LastError(), win32::kErrorAccessDenied);
  EXPECT_EQ(CreatedFolders(os), (std::vector<std::string>{R"(C:\x\)", R"(C:\x\y\)"}));
  EXPECT_TRUE(machine.folders.count(R"(C:\x)"));
  EXPECT_FALSE(machine.folders.count(R"(C:\x\y)"));
}

TEST(MakeFolder, AFolderMadeButNotFoundGivesTheResolversReason) {
  Machine machine;
  machine.AddFolder(R"(C:\a)");
  RecordingOs os(machine);
  // The third short-name query is the one after the folder was made.
  constexpr std::uint32_t kNotReady = 21;
  os.AddFault({"GetShortPathNameW", 2, FaultKind::Fail, kNotReady});
  ScopedOs use(os);
  EXPECT_EQ(MakeFolder(uR"(C:\a\new)"), u"");
  EXPECT_EQ(os.LastError(), kNotReady);
  EXPECT_EQ(CreatedFolders(os), std::vector<std::string>{R"(C:\a\new)"});
  EXPECT_TRUE(machine.folders.count(R"(C:\a\new)"));
}

TEST(GetPathKind, SixOutcomesAndTheFlag) {
  const struct {
    const char* what;
    std::u16string in;
    bool usableBefore;
    std::int32_t want;
    bool usableAfter;
    std::vector<std::string> driveTypeRoots;  // the GetDriveTypeW arguments
    std::uint32_t reason = 0;                 // what the caller reads when `want` is 0
  } cases[] = {
      {"empty, flag true", u"", true, 0, true, {}, win32::kErrorInvalidParameter},
      {"empty, flag false", u"", false, 0, false, {}, win32::kErrorInvalidParameter},
      {"exists, fixed", uR"(C:\a\file.txt)", false, -1, true, {R"(C:\)"}},
      {"exists, CD-ROM, flag false", uR"(R:\disc)", false, -2, false, {R"(R:\)"}},
      {"exists, CD-ROM, flag true", uR"(R:\disc)", true, -2, true, {R"(R:\)"}},
      {"exists, bare drive", u"R:", true, -2, true, {"R:"}},
      {"exists, a name the code page cannot spell", u"C:\\\uCE74\uD398", false, -1, true,
       {R"(C:\)"}},
      {"not found, readable, fixed", uR"(C:\device)", false, 1, true, {R"(C:\)"}},
      {"not found, readable, CD-ROM", uR"(R:\device)", false, 2, true, {R"(R:\)"}},
      {"not found, read-only", uR"(C:\locked)", true, 0, false, {}, win32::kErrorAccessDenied},
      {"not found, unreadable", uR"(C:\missing)", true, 0, false, {}, win32::kErrorFileNotFound},
      // Without a root: in the program's folder, C:\prog.
      {"relative", u"data", false, -1, true, {R"(C:\)"}},
      {"single separator", u"\\data", false, -1, true, {R"(C:\)"}},
      {"relative, a name the code page cannot spell", u"\U0001F3B5", false, -1, true, {R"(C:\)"}},
      {"relative, missing", u"nothing", true, 0, false, {}, win32::kErrorFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    machine.moduleFileName = uR"(C:\prog\tool.exe)";
    machine.AddFolder(R"(C:\a)");
    machine.AddFile(R"(C:\a\file.txt)");
    machine.AddFolder(R"(R:\disc)");
    machine.AddFolder(R"(C:\prog\data)");
    machine.AddFolder(R"(C:\prog\\data)");
    machine.AddFolder(Utf8(u"C:\\\uCE74\uD398"));
    machine.AddFolder(Utf8(u"C:\\prog\\\U0001F3B5"));
    // Readable attributes that the resolver does not find (no short form).
    machine.attributes[R"(C:\device)"] = kNormal;
    machine.attributes[R"(R:\device)"] = 0;
    machine.attributes[R"(C:\locked)"] = kReadOnly | kNormal;
    RecordingOs os(machine);
    ScopedOs use(os);
    // The flag is set the only way it can be: by GetPathKind itself.
    GetPathKind(c.usableBefore ? uR"(C:\a)" : uR"(C:\missing)");
    ASSERT_EQ(PathUsable, c.usableBefore);
    const auto before = os.CallsOf("GetDriveTypeW").size();

    os.SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetPathKind(c.in), c.want);
    EXPECT_EQ(PathUsable, c.usableAfter);
    if (c.want == 0) {
      EXPECT_EQ(os.LastError(), c.reason);
    }
    std::vector<std::string> roots;
    const auto calls = os.CallsOf("GetDriveTypeW");
    for (auto i = before; i < calls.size(); ++i) roots.push_back(calls[i].args[0]);
    EXPECT_EQ(roots, c.driveTypeRoots);
  }
}

// The attribute query that decides between 0 and a positive kind leaves its
// own reason.
TEST(GetPathKind, AFailedAttributeQueryGivesItsReason) {
  Machine machine;
  machine.attributes[R"(C:\device)"] = kNormal;
  RecordingOs os(machine);
  os.AddFault({"GetFileAttributesW", 0, FaultKind::Fail, win32::kErrorSharingViolation});
  ScopedOs use(os);
  EXPECT_EQ(GetPathKind(uR"(C:\device)"), 0);
  EXPECT_EQ(os.LastError(), win32::kErrorSharingViolation);
  EXPECT_FALSE(PathUsable);
}

// A program at a drive root: its folder is C:, and a relative name joins it
// with one separator.
TEST(GetPathKind, AProgramAtADriveRootJoinsWithOneSeparator) {
  Machine machine;
  machine.moduleFileName = uR"(C:\tool.exe)";
  machine.AddFolder(R"(C:\data)");
  RecordingOs os(machine);
  ScopedOs use(os);
  EXPECT_EQ(GetPathKind(u"data"), -1);
  ASSERT_FALSE(os.CallsOf("GetShortPathNameW").empty());
  EXPECT_EQ(os.CallsOf("GetShortPathNameW")[0].args[0], R"(C:\data)");
}

}  // namespace
}  // namespace WIN32API_Library
