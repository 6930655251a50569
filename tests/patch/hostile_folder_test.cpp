// The patch run in a folder that others may write: links planted at the names
// it writes, a virus scanner holding its fresh files, a run cut off at any
// moment. Whatever is there, no file outside the folder is written, deleted or
// moved, Tav.exe stays whole, and the next press finishes the work.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/player_folder.h"
#include "tests/patch/player_fixture.h"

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
// the link; a rename onto a link replaces the link; a copy or hard link onto
// an existing name is refused.
class WindowsLinksOs : public platform::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;

  void Link(const std::u16string& at, const std::u16string& target) {
    HANDLE h = ::CreateFileW(Wide(at), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    links_[Key(at.c_str())] = target;
  }

  platform::Handle CreateFileW(const char16_t* path, std::uint32_t access, std::uint32_t share,
                               std::intptr_t security, std::uint32_t disposition,
                               std::uint32_t flags, platform::Handle templ) override {
    const auto link = links_.find(Key(path));
    if (link == links_.end()) {
      return ForwardingOs::CreateFileW(path, access, share, security, disposition, flags, templ);
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
      return ForwardingOs::CreateFileW(link->second.c_str(), access, share, security, disposition,
                                       flags, templ);
    }
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return platform::kInvalidHandle;
    }
    const platform::Handle h =
        ForwardingOs::CreateFileW(path, access, share, security, disposition, flags, templ);
    if (h != platform::kInvalidHandle) linkHandles_[h] = link->first;
    return h;
  }
  std::uint32_t GetFileAttributesW(const char16_t* path) override {
    const std::uint32_t bits = ForwardingOs::GetFileAttributesW(path);
    return links_.count(Key(path)) ? bits | FILE_ATTRIBUTE_REPARSE_POINT : bits;
  }
  bool GetFileAttributesByHandle(platform::Handle h, std::uint32_t* bits) override {
    if (!ForwardingOs::GetFileAttributesByHandle(h, bits)) return false;
    if (linkHandles_.count(h)) *bits |= FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
  }
  bool DeleteFileByHandle(platform::Handle h) override {
    if (!ForwardingOs::DeleteFileByHandle(h)) return false;
    if (const auto link = linkHandles_.find(h); link != linkHandles_.end()) {
      links_.erase(link->second);
    }
    return true;
  }
  bool MoveFileByHandle(platform::Handle h, const char16_t* to, bool replace) override {
    if (!ForwardingOs::MoveFileByHandle(h, to, replace)) return false;
    links_.erase(Key(to));  // a link there was replaced
    if (const auto link = linkHandles_.find(h); link != linkHandles_.end()) {
      links_[Key(to)] = links_[link->second];
      links_.erase(link->second);
    }
    return true;
  }
  bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) override {
    const auto link = links_.find(Key(to));
    if (link != links_.end() && !failIfExists) {
      return ForwardingOs::CopyFileW(Followed(from).c_str(), link->second.c_str(), false);
    }
    return ForwardingOs::CopyFileW(Followed(from).c_str(), to, failIfExists);
  }
  bool CloseHandle(platform::Handle h) override {
    linkHandles_.erase(h);
    return ForwardingOs::CloseHandle(h);
  }

 private:
  // Paths compared as the run writes them: the name in the folder as named,
  // or in its real place, letter case ignored.
  static std::u16string Key(const char16_t* path) {
    std::u16string key = path;
    if (key.starts_with(u"\\\\?\\")) key.erase(0, 4);
    for (char16_t& c : key) c = c < 0x80 ? char16_t(std::tolower(c)) : c;
    return key;
  }
  std::u16string Followed(const char16_t* path) const {
    const auto link = links_.find(Key(path));
    return link == links_.end() ? std::u16string(path) : link->second;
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
    std::u16string told;  // the message's end
  };
  const Case cases[] = {
      // The temporary file and the new backup are made new: a link at either
      // name stops the run, touching nothing.
      {u"Tav.exe.tmp", false, kWriteFailed},
      {u"Tav.exe.tmp", true, kWriteFailed},
      {u"Tav.exe.OLD.tmp", false, kWriteFailed},
      {u"Tav.exe.OLD.tmp", true, kWriteFailed},
      // The backup's name is replaced by a rename, which replaces a link
      // there, never what it names.
      {u"Tav.exe.OLD", false, u"3" + kApplied},
      {u"Tav.exe.OLD", true, u"3" + kApplied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + (c.dangling ? ", dangling" : ", to a file outside"));
    Outside outside;
    outside.Plant();
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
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

// Runs a Linux command: Wine starts a Unix program named by its path. Wine 8
// cannot make a symbolic link from a Windows program, so the test makes one
// through `ln`, and waits for the mark the command leaves when done.
void RunUnix(const std::string& command) {
  const std::wstring line = L"/bin/sh -c \"" + std::wstring(command.begin(), command.end()) +
                            L" && touch /tmp/tav-unix-done\"";
  DeleteFileW(L"Z:\\tmp\\tav-unix-done");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = line;
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", mutableLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process))
      << GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int tries = 0; GetFileAttributesW(L"Z:\\tmp\\tav-unix-done") == INVALID_FILE_ATTRIBUTES;
       ++tries) {
    ASSERT_LT(tries, 1000) << command;
    Sleep(10);
  }
  DeleteFileW(L"Z:\\tmp\\tav-unix-done");
}

// The Unix path of a Windows path, as Wine maps it.
std::string UnixPath(const std::u16string& path) {
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(Wide(path));
  if (name == nullptr) return {};
  std::string unix = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

// A Unix symbolic link, which Wine follows as Windows follows a file link but
// shows no reparse attribute for, and whose deletion by name deletes what it
// names: the run must tell it from a plain file by where a handle leads.
TEST(PlantedLinks, RealUnixLinksNeverReachTheFileTheyName) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  for (const char16_t* name : kWrittenNames) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(Utf8(name) + (dangling ? ", dangling" : ", to a file outside"));
      Outside outside;
      outside.Plant();
      ScratchPlayer f;
      f.Write(u"Tav.exe", Original());
      const std::u16string linked = dangling ? outside.Missing() : outside.Victim();
      RunUnix("ln -sfn '" + UnixPath(linked) + "' '" + UnixPath(f.Path(name)) + "'");
      RunOutcome run = PatchWith(f, {});
      ASSERT_EQ(run.messages.size(), 1u);
      outside.ExpectUntouched();
      ExpectTargetWhole(f);
      // A link at the backup's name is replaced by the backup.
      if (std::u16string(name) == u"Tav.exe.OLD") {
        EXPECT_EQ(run.messages[0], Message(f, u"Tav.exe", u"3" + kApplied));
      } else {
        EXPECT_TRUE(run.messages[0].ends_with(kWriteFailed));
        EXPECT_EQ(f.Read(u"Tav.exe"), Original());
      }
      RunUnix("rm -f '" + UnixPath(f.Path(name)) + "'");
    }
  }
}

// Tav.exe itself a link to a file elsewhere: it is read through the link, and
// its name replaced; the file it named is never written, nor its attributes.
TEST(PlantedLinks, ATargetThatIsALinkIsReadAndItsNameReplaced) {
  if (UnixPath(WIN32API_Library::checks::TempFolder()).empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    Outside outside;
    outside.folder().Write(u"victim", Original());
    if (readOnly) outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_READONLY);
    ScratchPlayer f;
    RunUnix("ln -sfn '" + UnixPath(outside.Victim()) + "' '" + UnixPath(f.Path(u"Tav.exe")) +
            "'");
    RunOutcome run = PatchWith(f, {});
    EXPECT_EQ(outside.folder().Read(u"victim"), Original());
    EXPECT_EQ(outside.folder().Attributes(u"victim") & FILE_ATTRIBUTE_READONLY,
              readOnly ? DWORD(FILE_ATTRIBUTE_READONLY) : 0u);
    // The stand-in's read-only rule reads the attribute through the link
    // (Wine shows no other), and refuses to replace the name: the run stops.
    if (!readOnly) {
      EXPECT_EQ(run.messages,
                std::vector<std::u16string>{Message(f, u"Tav.exe", u"3" + kApplied)});
      EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
    } else {
      EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", kWriteFailed)});
    }
    outside.folder().SetAttributes(u"victim", FILE_ATTRIBUTE_NORMAL);
    RunUnix("rm -f '" + UnixPath(f.Path(u"Tav.exe")) + "'");  // the link itself, if it stayed
  }
}

// ---- A scanner's hold -------------------------------------------------------------

// A virus scanner that opens every file the run makes and holds it for
// `holdMs`: renaming, linking, copying or deleting it is refused with a
// sharing violation meanwhile. The clock moves only while the run waits.
class ScannerOs : public platform::ForwardingOs {
 public:
  ScannerOs(platform::Os& target, std::uint64_t holdMs)
      : ForwardingOs(target), holdMs_(holdMs) {}
  std::uint64_t GetTickCount64() override { return now_; }
  void Sleep(std::uint32_t ms) override { now_ += ms; }
  void ProcessPendingEvents() override { ++eventRounds_; }
  std::uint64_t now() const { return now_; }
  int eventRounds() const { return eventRounds_; }

  bool MoveFileByHandle(platform::Handle h, const char16_t* to, bool replace) override {
    return !Held() && ForwardingOs::MoveFileByHandle(h, to, replace);
  }
  bool DeleteFileByHandle(platform::Handle h) override {
    return !Held() && ForwardingOs::DeleteFileByHandle(h);
  }
  bool CreateHardLinkW(const char16_t* link, const char16_t* existing) override {
    return !Held() && ForwardingOs::CreateHardLinkW(link, existing);
  }
  bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) override {
    return !Held() && ForwardingOs::CopyFileW(from, to, failIfExists);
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

// A run cut off at any call, as by a power cut: that call and every later one
// fail, and no cleanup takes effect. Whatever it left, Tav.exe is whole,
// Tav.exe.OLD whole where it stands, and the next press patches or finds
// nothing to change, and removes what the cut run left.
TEST(CutRun, TheNextPressFinishesTheWork) {
  struct Start {
    const char* name;
    DWORD attributes;
  };
  const Start starts[] = {{"plain target", FILE_ATTRIBUTE_ARCHIVE},
                          {"read-only target", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY}};
  const Bytes olderBackup = {1, 2, 3};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    size_t callCount;
    {
      ScratchPlayer f;
      f.Write(u"Tav.exe", Original());
      callCount = PatchWith(f, {}).calls.size();
    }
    for (size_t cut = 0; cut < callCount; ++cut) {
      ScratchPlayer f;
      f.Write(u"Tav.exe", Original());
      f.Write(u"Tav.exe.OLD", olderBackup);
      f.SetAttributes(u"Tav.exe", start.attributes);
      platform::Fault powerCut{"", int(cut)};
      powerCut.onward = true;
      RunOutcome cutRun = PatchWith(f, {powerCut});
      SCOPED_TRACE("cut at " + std::to_string(cut) + " " + cutRun.calls.at(cut).function);
      const Bytes target = f.Read(u"Tav.exe");
      ASSERT_TRUE(target == Original() || target == Patched());
      const Bytes backup = f.Read(u"Tav.exe.OLD");
      EXPECT_TRUE(backup == olderBackup || backup == Original());

      // A read-only target is backed up by a copy that keeps the attribute,
      // and a read-only backup is never replaced: cut off between putting
      // that copy in place and the target, the run leaves a protected backup
      // equal to the target, which the next press refuses to replace, as it
      // refuses any read-only backup, until its attribute is taken off.
      if (f.Attributes(u"Tav.exe.OLD") & FILE_ATTRIBUTE_READONLY && target == Original()) {
        RunOutcome refused = PatchWith(f, {});
        EXPECT_EQ(refused.messages,
                  std::vector<std::u16string>{Message(f, u"Tav.exe", kWriteFailed)});
        EXPECT_EQ(f.Read(u"Tav.exe"), Original());
        EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
        f.SetAttributes(u"Tav.exe.OLD", FILE_ATTRIBUTE_ARCHIVE);
      }
      RunOutcome next = PatchWith(f, {});
      ASSERT_EQ(next.messages.size(), 1u);
      const std::u16string told = target == Patched() ? kNothingToChange : u"3" + kApplied;
      EXPECT_EQ(next.messages[0], Message(f, u"Tav.exe", told));
      EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
      EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
      EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
    }
  }
}

}  // namespace
}  // namespace tav
