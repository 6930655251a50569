// The patch run against real files under Wine, with the OS seam wrapped so that
// chosen calls fail: whatever fails, Tav.exe stands either as it was or fully
// patched, and success is told only in the second case.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/patch_code_page.h"
#include "platform/standin/standin_os.h"

namespace tav {
namespace {

namespace platform = WIN32API_Library::platform;
using Bytes = std::vector<std::uint8_t>;

const std::u16string kApplied = u"箇所に変更を適用しました。";

// A player folder of its own for each run: Tav.exe and whatever else a case needs.
class PlayerFolder {
 public:
  explicit PlayerFolder(std::string dir = "") {
    if (dir.empty()) {
      char temp[MAX_PATH];
      GetTempPathA(MAX_PATH, temp);
      dir = std::string(temp) + "tav-patch-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter_++);
    }
    dir_ = dir;
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  ~PlayerFolder() {
    for (const char* name : {"Tav.exe", "Tav.exe.tmp", "Tav.exe.OLD", "Tav.exe.OLD.tmp"}) {
      SetFileAttributesA(Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(Path(name).c_str());
      RemoveDirectoryA(Path(name).c_str());
    }
    RemoveDirectoryA(dir_.c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  const std::string& dir() const { return dir_; }

  void Write(const std::string& name, const Bytes& b) const {
    HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, b.data(), DWORD(b.size()), &n, nullptr);
    CloseHandle(h);
    ASSERT_EQ(n, b.size());
  }
  // The year of the file's last-write time (UTC); 0 when it cannot be read.
  int LastWriteYear(const std::string& name) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME fields{};
    if (!GetFileAttributesExA(Path(name).c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &fields)) {
      return 0;
    }
    return fields.wYear;
  }
  bool Exists(const std::string& name) const {
    return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  Bytes Read(const std::string& name) const {
    HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    Bytes b(GetFileSize(h, nullptr));
    DWORD n = 0;
    if (!b.empty()) ReadFile(h, b.data(), DWORD(b.size()), &n, nullptr);
    CloseHandle(h);
    return b;
  }

 private:
  static inline int counter_ = 0;
  std::string dir_;
};

// The program seems to run from the player folder; the clock runs a second a
// call, so the bounded flush retry ends at once.
class PlayerOs : public platform::ForwardingOs {
 public:
  PlayerOs(const PlayerFolder& folder)
      : ForwardingOs(platform::RealOs()), module_(folder.Path("TavCodePagePatch.exe")) {}
  // The length written, or `n` when the path does not fit, as the system answers.
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override {
    const int written = MultiByteToWideChar(CP_ACP, 0, module_.c_str(), -1,
                                            reinterpret_cast<wchar_t*>(b), int(n));
    return written > 0 ? std::uint32_t(written - 1) : n;
  }
  std::uint64_t GetTickCount64() override { return ticks_ += 1000; }

 private:
  std::string module_;
  std::uint64_t ticks_ = 0;
};

// Three pushes of 949 in code-like surroundings, a push of 932 and near misses.
Bytes Original() {
  Bytes b = {'M', 'Z', 0x90, 0x00};
  const Bytes push949 = {0x68, 0xB5, 0x03, 0x00, 0x00};
  const Bytes push932 = {0x68, 0xA4, 0x03, 0x00, 0x00};
  const Bytes nearMiss1 = {0x68, 0xB5, 0x03, 0x00, 0x01};
  const Bytes nearMiss2 = {0x68, 0xB5, 0x04, 0x00, 0x00};
  for (const Bytes* part : {&push949, &nearMiss1, &push932, &push949, &nearMiss2, &push949}) {
    b.insert(b.end(), part->begin(), part->end());
    b.insert(b.end(), {0xFF, 0x15, 0x10, 0x20, 0x40, 0x00});  // call [imm32]
  }
  return b;
}

Bytes Patched() {
  Bytes b = Original();
  for (size_t k = 0; k + 5 <= b.size(); ++k)
    if (b[k] == 0x68 && b[k + 1] == 0xB5 && b[k + 2] == 0x03 && b[k + 3] == 0 && b[k + 4] == 0)
      b[k + 1] = 0xA4;
  return b;
}

std::u16string FromAnsi(const std::string& s) {
  std::u16string out(s.size(), u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()),
                                    reinterpret_cast<wchar_t*>(out.data()), int(out.size()));
  out.resize(size_t(n));
  return out;
}

std::string ToAnsi(const std::u16string& s) {
  std::string out(s.size() * 2, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(s.data()),
                                    int(s.size()), out.data(), int(out.size()), nullptr, nullptr);
  out.resize(size_t(n));
  return out;
}

std::u16string Message(const PlayerFolder& f, const std::string& name, std::u16string text) {
  return FromAnsi(f.Path(name)) + u"\t\r\n\r\n" + text;
}

struct RunOutcome {
  std::vector<std::u16string> messages;
  std::vector<platform::RecordedCall> calls;
};

RunOutcome PatchWith(const PlayerFolder& folder, std::vector<platform::Fault> faults, int codePage = 932) {
  PlayerOs player(folder);
  platform::RecordingOs recording(player);
  for (auto& f : faults) recording.AddFault(f);
  {
    platform::ScopedOs use(recording);
    PatchCodePage(codePage, 0);
  }
  return {recording.messages(), recording.calls()};
}

TEST(PatchRun, CleanRunPatchesAndKeepsBackup) {
  PlayerFolder f;
  f.Write("Tav.exe", Original());
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, "Tav.exe", u"3" + kApplied)});
  EXPECT_EQ(f.Read("Tav.exe"), Patched());
  EXPECT_EQ(f.Read("Tav.exe.OLD"), Original());
  EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
}

// The file calls take the path in the system code page; the message shows it
// whole, through the Unicode message box. The folder name is one that the
// system code page can hold.
TEST(PatchRun, FolderWithNameInSystemCodePage) {
  // The harness picks the system code page through the locale it names.
  const std::string locale = std::getenv("TAV_WINE_LOCALE") ? std::getenv("TAV_WINE_LOCALE") : "";
  if (locale.starts_with("ja_JP")) {
    EXPECT_EQ(GetACP(), 932u);
  }
  if (locale.starts_with("ko_KR")) {
    EXPECT_EQ(GetACP(), 949u);
  }
  const std::u16string name = GetACP() == 932   ? u"プレーヤー"
                              : GetACP() == 949 ? u"플레이어"
                                                : u"Pl\u00e4yer";
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  PlayerFolder f(temp + ToAnsi(name) + std::to_string(GetCurrentProcessId()));
  f.Write("Tav.exe", Original());
  RunOutcome run = PatchWith(f, {});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_NE(run.messages[0].find(u"\\" + name), std::u16string::npos);
  EXPECT_EQ(run.messages[0], Message(f, "Tav.exe", u"3" + kApplied));
  EXPECT_EQ(f.Read("Tav.exe"), Patched());
}

TEST(PatchRun, FileCallsTakeTheirArguments) {
  PlayerFolder f;
  f.Write("Tav.exe", Original());
  RunOutcome run = PatchWith(f, {});
  std::vector<std::vector<std::string>> opens;
  for (const auto& c : run.calls)
    if (c.function == "CreateFileW") opens.push_back(c.args);
  const std::string target = f.Path("Tav.exe");
  // path, access, share mode, disposition, attributes
  EXPECT_EQ(opens, (std::vector<std::vector<std::string>>{
                       {target, "2147483648", "0", "3", "32"},
                       {target + ".tmp", "1073741824", "0", "2", "32"}}));
}

// What any run must leave, whatever failed: Tav.exe whole (the original or
// the patched file) with a sane last-write time, success told exactly when it
// is patched, the original in the backup once it is, and the older backup or
// a whole new one otherwise. Leftover files only where removing them failed.
void ExpectSoundOutcome(const PlayerFolder& f, const RunOutcome& run, const Bytes& olderBackup,
                        bool aDeletionFailed) {
  const Bytes target = f.Read("Tav.exe");
  const bool patched = target == Patched();
  EXPECT_TRUE(patched || target == Original());
  EXPECT_GE(f.LastWriteYear("Tav.exe"), 2000);
  ASSERT_FALSE(run.messages.empty());
  const bool toldSuccess = run.messages.back().ends_with(kApplied);
  EXPECT_EQ(toldSuccess, patched);
  const Bytes backup = f.Read("Tav.exe.OLD");
  if (patched) {
    EXPECT_EQ(backup, Original());
  } else {
    EXPECT_TRUE(backup == olderBackup || backup == Original());
  }
  if (!aDeletionFailed) {
    EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
    EXPECT_FALSE(f.Exists("Tav.exe.OLD.tmp"));
  }
}

// Every call of a run fails in turn.
TEST(PatchRun, AnySingleFailureLeavesOriginalOrPatchedTarget) {
  const Bytes olderBackup = {1, 2, 3};
  size_t callCount;
  {
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", olderBackup);
    callCount = PatchWith(f, {}).calls.size();
  }
  ASSERT_GT(callCount, 15u);
  RecordProperty("calls", int(callCount));
  for (size_t point = 0; point < callCount; ++point) {
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", olderBackup);
    RunOutcome run = PatchWith(f, {{"", int(point)}});
    const std::string failed = run.calls.at(point).function;
    SCOPED_TRACE(std::to_string(point) + " " + failed);
    ExpectSoundOutcome(f, run, olderBackup, failed == "DeleteFileW");
  }
}

// The steps that name files: deletions, the link or copy of the backup, the
// renames. `failing` are the positions, among those steps in the run, of the
// ones that fail.
class NameStepFaults : public platform::ForwardingOs {
 public:
  NameStepFaults(platform::Os& target, std::set<int> failing)
      : ForwardingOs(target), failing_(std::move(failing)) {}
  int steps() const { return step_; }
  bool aDeletionFailed() const { return deletionFailed_; }

  bool DeleteFileW(const char16_t* p) override {
    if (Fails()) return !(deletionFailed_ = true);
    return ForwardingOs::DeleteFileW(p);
  }
  bool CreateHardLinkW(const char16_t* l, const char16_t* e) override {
    return !Fails() && ForwardingOs::CreateHardLinkW(l, e);
  }
  bool CopyFileW(const char16_t* from, const char16_t* to, bool x) override {
    return !Fails() && ForwardingOs::CopyFileW(from, to, x);
  }
  bool MoveFileExW(const char16_t* from, const char16_t* to, std::uint32_t x) override {
    return !Fails() && ForwardingOs::MoveFileExW(from, to, x);
  }

 private:
  bool Fails() { return failing_.count(step_++) > 0; }
  std::set<int> failing_;
  int step_ = 0;
  bool deletionFailed_ = false;
};

// Every pair of those steps fails together, and the run still leaves the
// folder sound.
TEST(PatchRun, AnyTwoFileNameStepsFailingTogether) {
  const Bytes olderBackup = {1, 2, 3};
  auto run = [&](const PlayerFolder& f, std::set<int> failing, int* steps, bool* deletionFailed) {
    PlayerOs player(f);
    NameStepFaults faults(player, std::move(failing));
    platform::RecordingOs recording(faults);
    {
      platform::ScopedOs use(recording);
      PatchCodePage(932, 0);
    }
    *steps = faults.steps();
    *deletionFailed = faults.aDeletionFailed();
    return RunOutcome{recording.messages(), recording.calls()};
  };
  // A failing step can bring cleanup steps of its own: look for the longest run.
  int mostSteps = 0;
  for (int first = -1; first < 8; ++first) {
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", olderBackup);
    int steps = 0;
    bool deletionFailed = false;
    run(f, {first}, &steps, &deletionFailed);
    mostSteps = std::max(mostSteps, steps);
  }
  ASSERT_GE(mostSteps, 4);
  RecordProperty("steps", mostSteps);
  for (int first = 0; first < mostSteps; ++first) {
    for (int second = first + 1; second < mostSteps; ++second) {
      SCOPED_TRACE(std::to_string(first) + " and " + std::to_string(second));
      PlayerFolder f;
      f.Write("Tav.exe", Original());
      f.Write("Tav.exe.OLD", olderBackup);
      int steps = 0;
      bool deletionFailed = false;
      RunOutcome outcome = run(f, {first, second}, &steps, &deletionFailed);
      ExpectSoundOutcome(f, outcome, olderBackup, deletionFailed);
    }
  }
}

struct FaultCase {
  const char* name;
  std::vector<platform::Fault> faults;
  std::vector<std::pair<const char*, std::u16string>> messages;  // file, message
  bool patched;
  enum { OlderBackup, NewBackup, NoBackup } backup = OlderBackup;
};

TEST(PatchRun, EachFileCallFailing) {
  using platform::FaultKind;
  const std::u16string openFailed = u"ファイルのオープン失敗";
  const std::u16string readFailed = u"ファイル読み込み失敗";
  const std::u16string writeFailed = u"ファイル書き込み失敗";
  const std::u16string applied = u"3" + kApplied;
  const FaultCase cases[] = {
      {"open", {{"CreateFileW", 0}}, {{"Tav.exe", openFailed}, {"Tav.exe", readFailed}}, false},
      {"length query", {{"GetFileAttributesExW", 0}}, {{"Tav.exe", readFailed}}, false},
      {"length query after the read", {{"GetFileAttributesExW", 1}}, {{"Tav.exe", readFailed}},
       false},
      {"read", {{"ReadFile", 0}}, {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}}, false},
      {"short read", {{"ReadFile", 0, FaultKind::Short}}, {{"Tav.exe", readFailed}}, false},
      // The file is read again from its start once the temporary file exists.
      {"rewind", {{"SetFilePointerEx", 0}}, {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}},
       false},
      {"read into the temporary file", {{"ReadFile", 1}},
       {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}}, false},
      {"short read into the temporary file", {{"ReadFile", 1, FaultKind::Short}},
       {{"Tav.exe", readFailed}}, false},
      {"temporary create", {{"CreateFileW", 1}}, {{"Tav.exe.tmp", openFailed}}, false},
      {"write", {{"WriteFile", 0}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"short write", {{"WriteFile", 0, FaultKind::Short}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"flush once", {{"FlushFileBuffers", 0}}, {{"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"flush always", {{"FlushFileBuffers", -1}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"target's times unread", {{"GetFileTime", 0}}, {{"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      {"time broken into fields", {{"FileTimeToSystemTime", 0}}, {{"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      {"set time", {{"SetFileTime", 0}}, {{"Tav.exe", applied}}, true, FaultCase::NewBackup},
      // Nothing was left from an earlier run to remove.
      {"leftover new backup delete", {{"DeleteFileW", 0}}, {{"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      // A volume without hard links: the backup is a copy.
      {"link", {{"CreateHardLinkW", 0}}, {{"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"link and copy", {{"CreateHardLinkW", 0}, {"CopyFileW", 0}}, {{"Tav.exe", writeFailed}},
       false},
      {"backup replaced", {{"MoveFileExW", 0}}, {{"Tav.exe", writeFailed}}, false},
      // The new backup stands; the target is still the original.
      {"patched file into place", {{"MoveFileExW", 1}}, {{"Tav.exe", writeFailed}}, false,
       FaultCase::NewBackup},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    // A read-only old backup cannot be deleted, so its delete failing is real too.
    f.Write("Tav.exe.OLD", {1, 2, 3});
    RunOutcome run = PatchWith(f, c.faults);
    std::vector<std::u16string> want;
    for (const auto& [file, text] : c.messages) want.push_back(Message(f, file, text));
    EXPECT_EQ(run.messages, want);
    EXPECT_EQ(f.Read("Tav.exe"), c.patched ? Patched() : Original());
    EXPECT_GE(f.LastWriteYear("Tav.exe"), 2000);
    EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
    EXPECT_FALSE(f.Exists("Tav.exe.OLD.tmp"));
    const Bytes backups[] = {{1, 2, 3}, Original(), {}};
    EXPECT_EQ(f.Read("Tav.exe.OLD"), backups[c.backup]);
  }
}

// The file moves through one buffer a chunk at a time: pushes on and across
// the chunk boundaries are found and changed once each, whatever the length.
struct ChunkCase {
  const char* name;
  size_t length;
  std::vector<size_t> pushes;  // offsets of the pushes of 949
};

TEST(PatchRun, PushesAroundChunkBoundaries) {
  const size_t chunk = kPatchChunkBytes;
  const ChunkCase cases[] = {
      {"a push across each boundary, split after each of its bytes", 4 * chunk + 100,
       {chunk - 4, 2 * chunk - 3, 3 * chunk - 2, 4 * chunk - 1}},
      {"pushes ending at a boundary and starting at it", 2 * chunk + 9,
       {chunk - 5, chunk, 2 * chunk - 5, 2 * chunk}},
      {"the only push is across the one boundary", chunk + 1, {chunk - 4}},
      {"a push in the last bytes of several chunks", 3 * chunk + 7, {3 * chunk + 2}},
      {"exactly one chunk, pushes at its start and end", chunk, {0, chunk - 5}},
      {"one byte more than a chunk, push ending in it", chunk + 1, {chunk - 4}},
      {"two chunks without a push", 2 * chunk, {}},
  };
  const Bytes push949 = {0x68, 0xB5, 0x03, 0x00, 0x00};
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes original(c.length);
    std::mt19937 rng(11);
    for (auto& b : original) b = std::uint8_t(rng());
    // Near misses across the boundaries stay as they are; pushes may cover them.
    for (size_t boundary = chunk; boundary + 3 < c.length; boundary += chunk) {
      const Bytes nearMiss = {0x68, 0xB5, 0x04, 0x00, 0x00};
      std::copy(nearMiss.begin(), nearMiss.end(), original.begin() + boundary - 2);
    }
    for (size_t at : c.pushes) std::copy(push949.begin(), push949.end(), original.begin() + at);
    Bytes patched = original;
    for (size_t at : c.pushes) patched[at + 1] = 0xA4;

    PlayerFolder f;
    f.Write("Tav.exe", original);
    RunOutcome run = PatchWith(f, {});
    const std::u16string told = c.pushes.empty()
                                    ? u"変更箇所はありません。"
                                    : std::u16string(1, char16_t(u'0' + c.pushes.size())) + kApplied;
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, "Tav.exe", told)});
    EXPECT_TRUE(f.Read("Tav.exe") == patched);
    EXPECT_TRUE(f.Read("Tav.exe.OLD") == (c.pushes.empty() ? Bytes{} : original));
    EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
  }
}

TEST(PatchRun, ReadOnlyOldBackupIsReportedNotHidden) {
  PlayerFolder f;
  f.Write("Tav.exe", Original());
  f.Write("Tav.exe.OLD", {1, 2, 3});
  SetFileAttributesA(f.Path("Tav.exe.OLD").c_str(), FILE_ATTRIBUTE_READONLY);
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, "Tav.exe", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read("Tav.exe"), Original());
  EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
}

// Refusals the file system itself makes, no stand-in involved: names taken by
// folders, a protected older backup.
TEST(PatchRun, RealRefusalsLeaveTheFolderSound) {
  const std::u16string writeFailed = u"ファイル書き込み失敗";
  struct Case {
    const char* name;
    std::function<void(const PlayerFolder&)> prepare;
    std::pair<const char*, std::u16string> message;  // file, message
    bool olderBackupKept;
  };
  const Bytes olderBackup = {1, 2, 3};
  const Case cases[] = {
      {"the backup name is a folder",
       [](const PlayerFolder& f) {
         DeleteFileA(f.Path("Tav.exe.OLD").c_str());
         CreateDirectoryA(f.Path("Tav.exe.OLD").c_str(), nullptr);
       },
       {"Tav.exe", writeFailed}, false},
      // Its deletion, the link and the copy all fail.
      {"the new backup's name is a folder",
       [](const PlayerFolder& f) { CreateDirectoryA(f.Path("Tav.exe.OLD.tmp").c_str(), nullptr); },
       {"Tav.exe", writeFailed}, true},
      {"the older backup is read-only",
       [](const PlayerFolder& f) {
         SetFileAttributesA(f.Path("Tav.exe.OLD").c_str(), FILE_ATTRIBUTE_READONLY);
       },
       {"Tav.exe", writeFailed}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", olderBackup);
    c.prepare(f);
    RunOutcome run = PatchWith(f, {});
    EXPECT_EQ(run.messages,
              std::vector<std::u16string>{Message(f, c.message.first, c.message.second)});
    EXPECT_EQ(f.Read("Tav.exe"), Original());
    if (c.olderBackupKept) {
      EXPECT_EQ(f.Read("Tav.exe.OLD"), olderBackup);
    }
    EXPECT_GE(f.LastWriteYear("Tav.exe"), 2000);
  }
}

// The older backup is open elsewhere without sharing, as a running copy of it
// would hold it: it cannot be replaced, and the target stays as it was.
TEST(PatchRun, OlderBackupHeldOpen) {
  PlayerFolder f;
  f.Write("Tav.exe", Original());
  f.Write("Tav.exe.OLD", {1, 2, 3});
  HANDLE held = CreateFileA(f.Path("Tav.exe.OLD").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunOutcome run = PatchWith(f, {});
  CloseHandle(held);
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, "Tav.exe", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read("Tav.exe"), Original());
  EXPECT_EQ(f.Read("Tav.exe.OLD"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
  EXPECT_FALSE(f.Exists("Tav.exe.OLD.tmp"));
}

// A player folder on a full volume (a small tmpfs the test script mounts).
TEST(DiskFull, WriteFailureLeavesTargetAlone) {
  const char* dir = std::getenv("TAV_DISKFULL_DIR");
  if (dir == nullptr) GTEST_SKIP() << "no small volume was mounted for this run";
  PlayerFolder f(dir);
  Bytes big(600 * 1024, 0x90);
  const Bytes push949 = {0x68, 0xB5, 0x03, 0x00, 0x00};
  std::copy(push949.begin(), push949.end(), big.begin() + 1000);
  f.Write("Tav.exe", big);
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, "Tav.exe.tmp", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read("Tav.exe"), big);
  EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
}

}  // namespace
}  // namespace tav
