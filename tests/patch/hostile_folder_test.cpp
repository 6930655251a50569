// The patch run in a folder that others may write: links planted at the names
// it writes, a virus scanner holding its fresh files, a run cut off at any
// moment. Whatever is there, no file outside the folder is written, deleted or
// moved, Tav.exe stays whole, and the next press finishes the work.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/holds.h"
#include "app/player_folder.h"
#include "tests/patch/player_fixture.h"
#include "tests/support/unix_links.h"

namespace tav {
namespace {

using namespace players;  // NOLINT: the fixture is this file's vocabulary

const std::u16string kWriteFailed = u"ファイル書き込み失敗";
const std::u16string kNothingToChange = u"変更箇所はありません。";

// The names the run writes.
const char16_t* const kWrittenNames[] = {u"Tav.exe.tmp", u"Tav.exe.OLD.tmp", u"Tav.exe.OLD"};

// A file outside the player's folder that a link may name, and the bytes it
// holds; a dangling link names one that does not exist.
class Outside {
 public:
  Outside() : folder_(u"-outside") {}
  ~Outside() {
    for (const char16_t* name : {u"victim", u"missing"}) {
      SetFileAttributesW(Wide(folder_.Path(name)), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Wide(folder_.Path(name)));
    }
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;
  std::u16string Victim() const { return folder_.Path(u"victim"); }
  std::u16string Missing() const { return folder_.Path(u"missing"); }
  void Plant() const { folder_.Write(u"victim", Bytes{'v', 'i', 'c', 't', 'i', 'm'}); }
  // The victim as it was, and nothing made beside it.
  void ExpectUntouched() const {
    EXPECT_EQ(folder_.Read(u"victim"), (Bytes{'v', 'i', 'c', 't', 'i', 'm'}));
    EXPECT_EQ(GetFileAttributesW(Wide(folder_.Path(u"victim"))), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(folder_.Exists(u"missing"));
  }
  const ScratchPlayer& folder() const { return folder_; }

 private:
  ScratchPlayer folder_;
};

// ---- Windows' link rules, on a stand-in ---------------------------------------

// Symbolic links as Windows has them, over real files: a link is a small file
// at its name that the stand-in marks a link to its target. Opening the name
// follows the link unless the open asks for the name itself; the name itself
// shows the reparse attribute; deleting or renaming a link's handle acts on
// the link; a rename or a link onto a link's name replaces the link.
class WindowsLinksOs : public platform::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;

  void Link(const std::u16string& at, const std::u16string& target) {
    HANDLE h = ::CreateFileW(Wide(at), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    links_[Key(at)] = target;
  }

  platform::Handle CreateFileInFolder(platform::Handle folder, const char16_t* name,
                                      std::uint32_t access, std::uint32_t share,
                                      std::uint32_t disposition, std::uint32_t flags) override {
    const auto link = links_.find(KeyIn(folder, name));
    if (link == links_.end()) {
      return ForwardingOs::CreateFileInFolder(folder, name, access, share, disposition, flags);
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
      return ForwardingOs::CreateFileW(link->second.c_str(), access, share, 0, disposition, flags,
                                       0);
    }
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return platform::kInvalidHandle;
    }
    const platform::Handle h =
        ForwardingOs::CreateFileInFolder(folder, name, access, share, disposition, flags);
    if (h != platform::kInvalidHandle) linkHandles_[h] = link->first;
    return h;
  }
  std::uint32_t GetFileAttributesW(const char16_t* path) override {
    const std::uint32_t bits = ForwardingOs::GetFileAttributesW(path);
    return links_.count(Key(path)) ? bits | FILE_ATTRIBUTE_REPARSE_POINT : bits;
  }
  bool GetFileInformationByHandle(platform::Handle h,
                                  platform::FileInformation* information) override {
    if (!ForwardingOs::GetFileInformationByHandle(h, information)) return false;
    if (linkHandles_.count(h)) information->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
  }
  bool DeleteFileByHandle(platform::Handle h) override {
    if (!ForwardingOs::DeleteFileByHandle(h)) return false;
    if (const auto link = linkHandles_.find(h); link != linkHandles_.end()) {
      links_.erase(link->second);
    }
    return true;
  }
  bool MoveFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    if (!ForwardingOs::MoveFileByHandle(h, folder, name, replace)) return false;
    Named(h, KeyIn(folder, name), true);
    return true;
  }
  bool LinkFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    if (!ForwardingOs::LinkFileByHandle(h, folder, name, replace)) return false;
    Named(h, KeyIn(folder, name), false);
    return true;
  }
  bool CloseHandle(platform::Handle h) override {
    linkHandles_.erase(h);
    return ForwardingOs::CloseHandle(h);
  }

 private:
  // Paths compared as the file system compares them: the path in its real
  // place, letter case ignored.
  static std::u16string Key(std::u16string path) {
    if (path.starts_with(u"\\\\?\\")) path.erase(0, 4);
    for (char16_t& c : path) c = c < 0x80 ? char16_t(std::tolower(c)) : c;
    return path;
  }
  static std::u16string KeyIn(platform::Handle folder, const char16_t* name) {
    wchar_t buffer[1024];
    const DWORD n = ::GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(folder), buffer, 1024, 0);
    std::u16string path(reinterpret_cast<const char16_t*>(buffer), n);
    if (!path.ends_with(u'\\')) path += u'\\';
    return Key(path + name);
  }
  // `h` now stands at `key` too (or only, when it was moved there): a link
  // that stood there is gone, and the link `h` is, if any, stands there.
  void Named(platform::Handle h, const std::u16string& key, bool moved) {
    links_.erase(key);
    if (const auto link = linkHandles_.find(h); link != linkHandles_.end()) {
      links_[key] = links_[link->second];
      if (moved) links_.erase(link->second);
    }
  }
  std::map<std::u16string, std::u16string> links_;
  std::map<platform::Handle, std::u16string> linkHandles_;
};

// Tav.exe as it was, or patched with the original as its backup; never a
// half. What a planted name stops leaves the target the original.
void ExpectTargetWhole(const ScratchPlayer& f) {
  const Bytes target = f.Read(u"Tav.exe");
  EXPECT_TRUE(target == Original() || target == Patched());
  if (target == Patched()) {
    EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
  }
}

TEST(PlantedLinks, WindowsRulesNeverReachTheFileALinkNames) {
  struct Case {
    const char16_t* name;
    bool dangling;
    bool readOnlyTarget;  // backed up by a copy, which is staged
    std::u16string told;  // the message's end
  };
  const Case cases[] = {
      // The temporary file and a copy for the backup are made new: a link at
      // either name stops the run, touching nothing.
      {u"Tav.exe.tmp", false, false, kWriteFailed},
      {u"Tav.exe.tmp", true, false, kWriteFailed},
      {u"Tav.exe.OLD.tmp", false, true, kWriteFailed},
      {u"Tav.exe.OLD.tmp", true, true, kWriteFailed},
      // A plain target's backup is its second name: the staging name stays
      // as it is, link and all.
      {u"Tav.exe.OLD.tmp", false, false, u"3" + kApplied},
      // A link at the backup's name is no backup of the run's: the run stops,
      // touching nothing.
      {u"Tav.exe.OLD", false, false, kWriteFailed},
      {u"Tav.exe.OLD", true, false, kWriteFailed},
      {u"Tav.exe.OLD", false, true, kWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + (c.dangling ? ", dangling" : ", to a file outside") +
                 (c.readOnlyTarget ? ", read-only target" : ""));
    Outside outside;
    outside.Plant();
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    if (c.readOnlyTarget) f.SetAttributes(u"Tav.exe", FILE_ATTRIBUTE_READONLY);
    PlayerOs player(f);
    WindowsLinksOs links(player);
    links.Link(f.Path(c.name), c.dangling ? outside.Missing() : outside.Victim());
    RunOutcome run = PatchWith(links, {});
    const char16_t* about = std::u16string(c.name) == u"Tav.exe.tmp" ? u"Tav.exe.tmp" : u"Tav.exe";
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, about, c.told)});
    outside.ExpectUntouched();
    ExpectTargetWhole(f);
  }
}

// A leftover the run recognises is a plain file of the folder, and only that
// is removed: the same name as a link (here, to the older backup) stays.
TEST(PlantedLinks, ALinkIsNoLeftover) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  f.Write(u"Tav.exe.OLD", {1, 2, 3});
  PlayerOs player(f);
  WindowsLinksOs links(player);
  links.Link(f.Path(u"Tav.exe.tmp"), f.Path(u"Tav.exe.OLD"));
  RunOutcome run = PatchWith(links, {});
  EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe.tmp", kWriteFailed)});
  EXPECT_EQ(f.Read(u"Tav.exe.OLD"), (Bytes{1, 2, 3}));
  EXPECT_TRUE(f.Exists(u"Tav.exe.tmp"));
  EXPECT_EQ(f.Read(u"Tav.exe"), Original());
}

// ---- Real links under Wine ------------------------------------------------------

using WIN32API_Library::checks::LinkAt;
using WIN32API_Library::checks::RemoveLink;
using WIN32API_Library::checks::RunUnix;
using WIN32API_Library::checks::UnixPath;

// Whether opening `path` reaches the file `target`, not a copy of it.
bool LeadsTo(const std::u16string& path, const std::u16string& target) {
  auto reached = [](const std::u16string& p) {
    HANDLE h = CreateFileW(Wide(p), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::wstring(L"(none)");
    wchar_t buffer[1024];
    const DWORD n = GetFinalPathNameByHandleW(h, buffer, 1024, 0);
    CloseHandle(h);
    return std::wstring(buffer, n < 1024 ? n : 0);
  };
  return reached(path) == reached(target);
}

// A Unix symbolic link, which Wine follows as Windows follows a file link but
// shows no reparse attribute for, and whose deletion by name deletes what it
// names: the run must tell it from a plain file by where a handle leads.
TEST(PlantedLinks, RealUnixLinksNeverReachTheFileTheyName) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  struct Case {
    const char16_t* name;
    bool dangling;
    bool patched;  // else the run stops, with a write failure
  };
  const Case cases[] = {
      {u"Tav.exe.tmp", false, false},
      {u"Tav.exe.tmp", true, false},  // Wine's CREATE_NEW refuses a dangling link
      // A plain target's backup is its second name, which never needs the
      // staging name: a link there stays as it is.
      {u"Tav.exe.OLD.tmp", false, true},
      {u"Tav.exe.OLD.tmp", true, true},
      // A link at the backup's name stops the run. Wine follows a dangling one
      // to nothing, and the name itself is replaced by the backup, never what
      // it names.
      {u"Tav.exe.OLD", false, false},
      {u"Tav.exe.OLD", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + (c.dangling ? ", dangling" : ", to a file outside"));
    Outside outside;
    outside.Plant();
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    const std::u16string linked = c.dangling ? outside.Missing() : outside.Victim();
    LinkAt(f.Path(c.name), UnixPath(linked));
    RunOutcome run = PatchWith(f, {});
    outside.ExpectUntouched();
    ExpectTargetWhole(f);
    const char16_t* about = std::u16string(c.name) == u"Tav.exe.tmp" ? u"Tav.exe.tmp" : u"Tav.exe";
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(
                                f, c.patched ? u"Tav.exe" : about, c.patched ? u"3" + kApplied : kWriteFailed)});
    EXPECT_EQ(f.Read(u"Tav.exe"), c.patched ? Patched() : Original());
    RemoveLink(f.Path(c.name));
  }
}

// How many names the file at `path` has; 0 when it cannot be told.
DWORD NamesOf(const std::u16string& path) {
  HANDLE h = CreateFileW(Wide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  FILE_STANDARD_INFO info{};
  const bool told =
      h != INVALID_HANDLE_VALUE && GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return told ? info.NumberOfLinks : 0;
}

// The names a folder holds.
std::set<std::u16string> NamesIn(const ScratchPlayer& f) {
  std::set<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(Wide(f.Path(u"*")), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
    if (name != u"." && name != u"..") names.insert(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// Tav.exe itself a link, or a second name, of a file elsewhere that only an
// administrator may read, holding pushes: an administrator's read through it
// would hand the file to whoever made the link. The run reads nothing of it:
// it says it could not open Tav.exe, and no file of the folder but the link
// holds a byte of the file, which stays as it was.
TEST(PlantedLinks, ATargetThatLeadsElsewhereIsNeverRead) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  for (const bool hardLink : {false, true}) {
    for (const bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(hardLink ? "a second name" : "a symbolic link") +
                   (readOnly ? ", read-only" : ", writable"));
      Outside outside;
      outside.folder().Write(u"victim", Original());
      if (readOnly) outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_READONLY);
      ScratchPlayer f;
      if (hardLink) {
        ASSERT_TRUE(CreateHardLinkW(Wide(f.Path(u"Tav.exe")), Wide(outside.Victim()), nullptr));
      } else {
        LinkAt(f.Path(u"Tav.exe"), UnixPath(outside.Victim()));
      }
      RunOutcome run = PatchWith(f, {});
      EXPECT_EQ(run.messages,
                std::vector<std::u16string>{Message(f, u"Tav.exe", u"ファイルのオープン失敗")});
      EXPECT_EQ(NamesIn(f), std::set<std::u16string>{u"Tav.exe"});
      // Still the link, or still a second name of the file: a hard link's
      // path is the name it was opened by, its count of names tells it.
      if (hardLink) {
        EXPECT_EQ(NamesOf(outside.Victim()), 2u);
      } else {
        EXPECT_TRUE(LeadsTo(f.Path(u"Tav.exe"), outside.Victim()));
      }
      EXPECT_EQ(outside.folder().Read(u"victim"), Original());
      EXPECT_EQ(outside.folder().Attributes(u"victim") & FILE_ATTRIBUTE_READONLY,
                readOnly ? DWORD(FILE_ATTRIBUTE_READONLY) : 0u);
      outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_NORMAL);
      RemoveLink(f.Path(u"Tav.exe"));
    }
  }
}

// Tav.exe.OLD a link to Tav.exe: it leads to the original, but the name is
// the link's, and were it kept as the backup, the patched file would take
// Tav.exe's place and the original be gone. A symbolic link, relative or not,
// stops the run, touching nothing; a second name of Tav.exe (what a run cut
// after its backup's link leaves) is a true backup, kept.
TEST(PlantedLinks, ABackupThatIsALinkToTheTarget) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  enum class Kind { Relative, Absolute, SecondName };
  for (const Kind kind : {Kind::Relative, Kind::Absolute, Kind::SecondName}) {
    const char* names[] = {"a relative link", "an absolute link", "a second name"};
    SCOPED_TRACE(names[int(kind)]);
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    switch (kind) {
      case Kind::Relative:
        LinkAt(f.Path(u"Tav.exe.OLD"), "Tav.exe");
        break;
      case Kind::Absolute:
        LinkAt(f.Path(u"Tav.exe.OLD"), UnixPath(f.Path(u"Tav.exe")));
        break;
      case Kind::SecondName:
        ASSERT_TRUE(CreateHardLinkW(Wide(f.Path(u"Tav.exe.OLD")), Wide(f.Path(u"Tav.exe")), nullptr));
        break;
    }
    RunOutcome run = PatchWith(f, {});
    if (kind == Kind::SecondName) {
      EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", u"3" + kApplied)});
      EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
    } else {
      EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", kWriteFailed)});
      EXPECT_EQ(f.Read(u"Tav.exe"), Original());
      EXPECT_TRUE(LeadsTo(f.Path(u"Tav.exe.OLD"), f.Path(u"Tav.exe"))) << "the link stays";
    }
    EXPECT_EQ(NamesIn(f), (std::set<std::u16string>{u"Tav.exe", u"Tav.exe.OLD"}));
    RemoveLink(f.Path(u"Tav.exe.OLD"));
  }
}

// ---- A scanner's hold -------------------------------------------------------------

// A virus scanner that opens every file the run makes and holds it for
// `holdMs`: renaming, linking or deleting it is refused with a sharing
// violation meanwhile. The clock moves only while the run waits.
class ScannerOs : public platform::ForwardingOs {
 public:
  ScannerOs(platform::Os& target, std::uint64_t holdMs)
      : ForwardingOs(target), holdMs_(holdMs) {}
  std::uint64_t GetTickCount64() override { return now_; }
  void Sleep(std::uint32_t ms) override { now_ += ms; }
  void ProcessPendingEvents() override { ++eventRounds_; }
  std::uint64_t now() const { return now_; }
  int eventRounds() const { return eventRounds_; }

  bool MoveFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    return !Held() && ForwardingOs::MoveFileByHandle(h, folder, name, replace);
  }
  bool DeleteFileByHandle(platform::Handle h) override {
    return !Held() && ForwardingOs::DeleteFileByHandle(h);
  }
  bool LinkFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    return !Held() && ForwardingOs::LinkFileByHandle(h, folder, name, replace);
  }

 private:
  // The hold starts at the first name step and lasts `holdMs_`.
  bool Held() {
    if (!holdStart_) holdStart_ = now_;
    if (now_ - *holdStart_ >= holdMs_) return false;
    SetLastError(ERROR_SHARING_VIOLATION);
    return true;
  }
  std::uint64_t holdMs_;
  std::uint64_t now_ = 1'000'000;
  std::optional<std::uint64_t> holdStart_;
  int eventRounds_ = 0;
};

TEST(ScannerHold, AShortHoldIsWaitedOutALongOneEndsWithinTheBound) {
  struct Case {
    const char* name;
    std::uint64_t holdMs;
    bool patched;
  };
  const Case cases[] = {
      {"a hold of 1.5 s", 1500, true},
      {"a hold of 9.9 s", 9900, true},
      {"a hold that lasts", 3'600'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    f.Write(u"Tav.exe.OLD", {1, 2, 3});
    PlayerOs player(f);
    ScannerOs scanner(player, c.holdMs);
    RunOutcome run = PatchWith(scanner, {});
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(
                                f, u"Tav.exe", c.patched ? u"3" + kApplied : kWriteFailed)});
    EXPECT_EQ(f.Read(u"Tav.exe"), c.patched ? Patched() : Original());
    EXPECT_EQ(f.Read(u"Tav.exe.OLD"), c.patched ? Original() : Bytes({1, 2, 3}));
    EXPECT_GT(scanner.eventRounds(), 10) << "the window answers while the run waits";
    if (!c.patched) {
      // The first refused step gives up at the bound.
      EXPECT_LE(scanner.now() - 1'000'000, kHoldWaitMilliseconds + kRetryPauseMilliseconds);
      EXPECT_GE(scanner.now() - 1'000'000, kHoldWaitMilliseconds);
    }
  }
}

// ---- A cut run ---------------------------------------------------------------------

// What the folder holds before a press that is cut off.
struct CutStart {
  const char* name;
  DWORD attributes;                 // of Tav.exe
  std::optional<Bytes> olderBackup;
  bool leftovers;  // a temporary file, and a second name of Tav.exe at the staging name
};

void Prepare(const ScratchPlayer& f, const CutStart& start) {
  f.Write(u"Tav.exe", Original());
  if (start.olderBackup) f.Write(u"Tav.exe.OLD", *start.olderBackup);
  if (start.leftovers) {
    f.Write(u"Tav.exe.tmp", {9, 9, 9});
    ASSERT_TRUE(CreateHardLinkW(Wide(f.Path(u"Tav.exe.OLD.tmp")), Wide(f.Path(u"Tav.exe")), nullptr));
  }
  f.SetAttributes(u"Tav.exe", start.attributes);
}

// A run cut off at any call, as by a power cut: that call and every later one
// fail, and no cleanup takes effect. Each kind of start is walked to its own
// last call. Whatever a cut left, Tav.exe is whole with its attributes, or
// Tav.exe.OLD holds the original with them; the older backup, where it still
// stands, is whole; and the next press finishes the work: it patches, or
// finds nothing to change, and removes what the cut run left.
TEST(CutRun, TheNextPressFinishesTheWork) {
  constexpr DWORD kPlain = FILE_ATTRIBUTE_ARCHIVE;
  constexpr DWORD kReadOnly = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
  const Bytes olderBackup = {1, 2, 3};
  const CutStart starts[] = {
      {"plain target", kPlain, std::nullopt, false},
      {"read-only target", kReadOnly, std::nullopt, false},
      {"with an older backup", kPlain, olderBackup, false},
      {"read-only target, with an older backup", kReadOnly, olderBackup, false},
      {"with what a cut run leaves", kPlain, olderBackup, true},
  };
  for (const CutStart& start : starts) {
    SCOPED_TRACE(start.name);
    size_t callCount;
    {
      ScratchPlayer f;
      Prepare(f, start);
      const RunOutcome clean = PatchWith(f, {});
      ASSERT_EQ(clean.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", u"3" + kApplied)});
      callCount = clean.calls.size();
    }
    for (size_t cut = 0; cut < callCount; ++cut) {
      ScratchPlayer f;
      Prepare(f, start);
      platform::Fault powerCut{"", int(cut)};
      powerCut.onward = true;
      RunOutcome cutRun = PatchWith(f, {powerCut});
      SCOPED_TRACE("cut at " + std::to_string(cut) + " " + cutRun.calls.at(cut).function);
      ExpectEveryFileNamedInTheHeldFolder(cutRun.calls);
      const Bytes target = f.Read(u"Tav.exe");
      ASSERT_TRUE(target == Original() || target == Patched());
      const bool backupHoldsTheOriginal =
          f.Read(u"Tav.exe.OLD") == Original() && f.Attributes(u"Tav.exe.OLD") == start.attributes;
      const bool targetWhole = target == Original() && f.Attributes(u"Tav.exe") == start.attributes;
      EXPECT_TRUE(targetWhole || backupHoldsTheOriginal);
      if (!backupHoldsTheOriginal && f.Exists(u"Tav.exe.OLD")) {
        EXPECT_EQ(f.Read(u"Tav.exe.OLD"), start.olderBackup.value_or(Bytes{}));
      }

      RunOutcome next = PatchWith(f, {});
      const std::u16string told = target == Patched() ? kNothingToChange : u"3" + kApplied;
      EXPECT_EQ(next.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", told)});
      EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
      EXPECT_EQ(f.Attributes(u"Tav.exe.OLD"), start.attributes);
      EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
      EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
    }
  }
}

// ---- Names that change under a run ---------------------------------------------------

using platform::ActingAfterCall;

// Another player's Tav.exe: other bytes, with pushes of its own.
Bytes OtherOriginal() {
  Bytes b = Original();
  b.insert(b.end(), {'o', 't', 'h', 'e', 'r', 0x68, 0xB5, 0x03, 0x00, 0x00});
  return b;
}
Bytes OtherPatched() {
  Bytes b = OtherOriginal();
  b[b.size() - 4] = 0xA4;
  for (size_t k = 0; k + 5 <= b.size() - 10; ++k)
    if (b[k] == 0x68 && b[k + 1] == 0xB5 && b[k + 2] == 0x03 && b[k + 3] == 0 && b[k + 4] == 0)
      b[k + 1] = 0xA4;
  return b;
}

// Two player folders side by side, and a link on the way to them (a
// junction, as a standard user may make and change one, stands for it here),
// through which the tool was started; the link leads to the first.
class TwoPlayers {
 public:
  TwoPlayers() : base_(u"-two") {
    CreateDirectoryW(Wide(base_.Path(u"first")), nullptr);
    CreateDirectoryW(Wide(base_.Path(u"second")), nullptr);
    first_.emplace(u"", base_.Path(u"first"));
    second_.emplace(u"", base_.Path(u"second"));
    first_->Write(u"Tav.exe", Original());
    second_->Write(u"Tav.exe", OtherOriginal());
    PointAt("first");
  }
  ~TwoPlayers() {
    RemoveLink(base_.Path(u"link"));
    first_.reset();
    second_.reset();
  }
  TwoPlayers(const TwoPlayers&) = delete;
  TwoPlayers& operator=(const TwoPlayers&) = delete;

  void PointAt(const std::string& folder) {
    LinkAt(base_.Path(u"link"), folder);
  }
  const ScratchPlayer& first() const { return *first_; }
  const ScratchPlayer& second() const { return *second_; }
  std::u16string Link() const { return base_.Path(u"link"); }

 private:
  ScratchPlayer base_;
  std::optional<ScratchPlayer> first_, second_;
};

// Whether a player folder holds just its Tav.exe as it was.
bool Untouched(const ScratchPlayer& f, const Bytes& original) {
  return f.Read(u"Tav.exe") == original && !f.Exists(u"Tav.exe.OLD") &&
         !f.Exists(u"Tav.exe.tmp") && !f.Exists(u"Tav.exe.OLD.tmp");
}

// The link on the way to the folder is pointed at another player's folder
// right after each call of a press in turn. The run works in the folder it
// opened, whatever the path names meanwhile: the other player is never
// touched, and the message tells what was done.
TEST(NamesChangingMidRun, TheFolderIsTheOneTheRunOpened) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  auto press = [](const TwoPlayers& players, std::optional<size_t> changeAfter) {
    PlayerOs started(players.Link());
    ActingAfterCall changing(started, changeAfter.value_or(SIZE_MAX),
                             [&] { const_cast<TwoPlayers&>(players).PointAt("second"); });
    return PatchWith(changing, {});
  };
  size_t callCount;
  {
    TwoPlayers players;
    callCount = press(players, std::nullopt).calls.size();
  }
  for (size_t at = 0; at < callCount; ++at) {
    SCOPED_TRACE("the link changed after call " + std::to_string(at));
    TwoPlayers players;
    const RunOutcome run = press(players, at);
    ExpectEveryFileNamedInTheHeldFolder(run.calls);
    // The folder the run opened is patched, whole; the other is as it was.
    const bool firstPatched = players.first().Read(u"Tav.exe") == Patched();
    const std::u16string pushes = firstPatched ? u"3" : u"4";
    EXPECT_EQ(run.messages, std::vector<std::u16string>{
                                players.Link() + u"\\Tav.exe\t\r\n\r\n" + pushes + kApplied});
    if (firstPatched) {
      EXPECT_EQ(players.first().Read(u"Tav.exe.OLD"), Original());
      EXPECT_TRUE(Untouched(players.second(), OtherOriginal()));
    } else {
      EXPECT_TRUE(Untouched(players.first(), Original()));
      EXPECT_EQ(players.second().Read(u"Tav.exe"), OtherPatched());
      EXPECT_EQ(players.second().Read(u"Tav.exe.OLD"), OtherOriginal());
    }
    for (const ScratchPlayer* f : {&players.first(), &players.second()}) {
      EXPECT_FALSE(f->Exists(u"Tav.exe.tmp"));
      EXPECT_FALSE(f->Exists(u"Tav.exe.OLD.tmp"));
    }
  }
}

// Tav.exe is replaced by a link to a file the user could not read otherwise,
// right after each call of a press in turn. From the moment the run has
// opened Tav.exe, it reads and backs up that open file alone: the linked file
// never reaches Tav.exe.OLD or Tav.exe, and is never written.
TEST(NamesChangingMidRun, TheTargetIsTheFileTheRunOpened) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  Bytes secret = Original();
  secret.insert(secret.end(), {'s', 'e', 'c', 'r', 'e', 't'});
  auto press = [](const ScratchPlayer& f, const Outside& outside, std::optional<size_t> at) {
    PlayerOs player(f);
    ActingAfterCall changing(player, at.value_or(SIZE_MAX), [&] {
      LinkAt(f.Path(u"Tav.exe"), UnixPath(outside.Victim()));
    });
    return PatchWith(changing, {});
  };
  size_t callCount = 0;
  size_t targetOpened = 0;
  {
    Outside outside;
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    const RunOutcome clean = press(f, outside, std::nullopt);
    callCount = clean.calls.size();
    // The open that reads it.
    const std::string toRead = std::to_string(GENERIC_READ | FILE_WRITE_ATTRIBUTES);
    while (targetOpened < callCount &&
           !(clean.calls[targetOpened].function == "CreateFileInFolder" &&
             clean.calls[targetOpened].args.at(1) == "Tav.exe" &&
             clean.calls[targetOpened].args.at(2) == toRead)) {
      ++targetOpened;
    }
    ASSERT_LT(targetOpened, callCount);
  }
  for (size_t at = targetOpened; at < callCount; ++at) {
    Outside outside;
    outside.folder().Write(u"victim", secret);
    outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_READONLY);
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    f.Write(u"Tav.exe.OLD", {1, 2, 3});
    const RunOutcome run = press(f, outside, at);
    SCOPED_TRACE("Tav.exe became a link after call " + std::to_string(at) + " " +
                 run.calls.at(at).function);
    EXPECT_EQ(outside.folder().Read(u"victim"), secret);
    EXPECT_NE(outside.folder().Attributes(u"victim") & FILE_ATTRIBUTE_READONLY, 0u);
    // Never a copy of the linked file: Windows links through the handle the
    // file the handle holds. Wine makes that link by the name the file was
    // opened by, so there a link put at the name since is what it links: the
    // backup may come out a second name of that link, which leads to the
    // linked file as the link itself does, and copies nothing.
    const Bytes backup = f.Read(u"Tav.exe.OLD");
    EXPECT_TRUE(backup == Original() || backup == Bytes({1, 2, 3}) ||
                (backup == secret && LeadsTo(f.Path(u"Tav.exe.OLD"), outside.Victim())));
    const Bytes target = f.Read(u"Tav.exe");
    EXPECT_TRUE(target == Patched() ||
                (target == secret && LeadsTo(f.Path(u"Tav.exe"), outside.Victim())))
        << "the link, as it was put there";
    EXPECT_EQ(run.messages.size(), 1u);
    outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_NORMAL);
    // Links themselves, where they stayed: deleting one from Windows' side
    // would delete what it names.
    RunUnix("rm -f '" + UnixPath(f.Path(u"Tav.exe")) + "' '" + UnixPath(f.Path(u"Tav.exe.OLD")) +
            "'");
  }
}

// ---- Hard links ---------------------------------------------------------------------

// A hard link at a name the run writes, or at Tav.exe, to a file elsewhere:
// its path is the name it was opened by, only its count of names tells it. It
// is never taken for a file of the folder's own: it is never read, its
// attributes are never changed, it is never removed as a leftover nor
// replaced as a backup, and the file elsewhere keeps its bytes and its
// read-only attribute.
TEST(HardLinks, AFileWithANameElsewhereIsNeverTheRunsToChange) {
  struct Case {
    const char16_t* name;
    bool readOnly;       // the file elsewhere
    bool holdsOriginal;  // its bytes are Tav.exe's, else its own
    const char16_t* about;
    std::u16string told;
    bool readOnlyTarget = false;  // backed up by a copy, which is staged
  };
  const std::u16string applied = u"3" + kApplied;
  const std::u16string openFailed = u"ファイルのオープン失敗";
  const Case cases[] = {
      {u"Tav.exe.tmp", true, false, u"Tav.exe.tmp", kWriteFailed},
      {u"Tav.exe.OLD.tmp", true, false, u"Tav.exe", kWriteFailed, true},
      // A plain target's backup is its second name: the staging name stays.
      {u"Tav.exe.OLD.tmp", true, false, u"Tav.exe", applied},
      // Tav.exe is not read at all.
      {u"Tav.exe", true, true, u"Tav.exe", openFailed},
      {u"Tav.exe", false, true, u"Tav.exe", openFailed},
      // Not the run's backup to lose, whatever its attribute.
      {u"Tav.exe.OLD", true, false, u"Tav.exe", kWriteFailed},
      {u"Tav.exe.OLD", false, false, u"Tav.exe", kWriteFailed},
  };
  const Bytes own = {'e', 'l', 's', 'e', 'w', 'h', 'e', 'r', 'e'};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + (c.readOnly ? ", read-only" : ", writable") +
                 (c.readOnlyTarget ? ", read-only target" : ""));
    Outside outside;
    const Bytes bytes = c.holdsOriginal ? Original() : own;
    outside.folder().Write(u"victim", bytes);
    const DWORD attributes = c.readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
    outside.folder().SetAttributes(u"victim", attributes);
    ScratchPlayer f;
    if (std::u16string(c.name) != u"Tav.exe") f.Write(u"Tav.exe", Original());
    if (c.readOnlyTarget) f.SetAttributes(u"Tav.exe", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateHardLinkW(Wide(f.Path(c.name)), Wide(outside.Victim()), nullptr));
    const RunOutcome run = PatchWith(f, {});
    EXPECT_EQ(outside.folder().Read(u"victim"), bytes);
    EXPECT_EQ(outside.folder().Attributes(u"victim") & FILE_ATTRIBUTE_READONLY,
              attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, c.about, c.told)});
    const bool patched = c.told == applied;
    if (std::u16string(c.name) != u"Tav.exe") {
      EXPECT_EQ(f.Read(u"Tav.exe"), patched ? Patched() : Original());
    }
    if (patched) {
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
    }
    outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace tav
