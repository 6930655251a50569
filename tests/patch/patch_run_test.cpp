// The patch run against real files under Wine, with the OS seam wrapped so that
// chosen calls fail: whatever fails, Tav.exe stands either as it was or fully
// patched, and success is told only in the second case.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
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
    for (const char* name : {"Tav.exe", "Tav.exe.tmp", "Tav.exe.OLD"}) {
      SetFileAttributesA(Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(Path(name).c_str());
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
    if (c.function == "CreateFileA") opens.push_back(c.args);
  const std::string target = f.Path("Tav.exe");
  // path, access, share mode, disposition, attributes
  EXPECT_EQ(opens, (std::vector<std::vector<std::string>>{
                       {target, "2147483648", "0", "3", "32"},
                       {target + ".tmp", "1073741824", "0", "2", "32"}}));
}

// Every call of a run fails in turn: Tav.exe is never missing or partial.
TEST(PatchRun, AnySingleFailureLeavesOriginalOrPatchedTarget) {
  size_t callCount;
  {
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", {1, 2, 3});
    callCount = PatchWith(f, {}).calls.size();
  }
  ASSERT_GT(callCount, 15u);
  RecordProperty("calls", int(callCount));
  for (size_t point = 0; point < callCount; ++point) {
    PlayerFolder f;
    f.Write("Tav.exe", Original());
    f.Write("Tav.exe.OLD", {1, 2, 3});
    RunOutcome run = PatchWith(f, {{"", int(point)}});
    const std::string failed = run.calls.at(point).function;
    SCOPED_TRACE(std::to_string(point) + " " + failed);
    const Bytes target = f.Read("Tav.exe");
    const bool patched = target == Patched();
    EXPECT_TRUE(patched || target == Original());
    ASSERT_FALSE(run.messages.empty());
    const bool toldSuccess = run.messages.back().ends_with(kApplied);
    EXPECT_EQ(toldSuccess, patched);
    if (patched) {
      EXPECT_EQ(f.Read("Tav.exe.OLD"), Original());
    }
    if (failed != "DeleteFileA") {
      EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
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
      {"open", {{"CreateFileA", 0}}, {{"Tav.exe", openFailed}, {"Tav.exe", readFailed}}, false},
      {"length query", {{"GetFileAttributesExA", 0}}, {{"Tav.exe", readFailed}}, false},
      {"length query after the read", {{"GetFileAttributesExA", 1}}, {{"Tav.exe", readFailed}}, false},
      {"read", {{"ReadFile", 0}}, {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}}, false},
      {"short read", {{"ReadFile", 0, FaultKind::Short}}, {{"Tav.exe", readFailed}}, false},
      // The file is read again from its start once the temporary file exists.
      {"rewind", {{"SetFilePointerEx", 0}}, {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}},
       false},
      {"read into the temporary file", {{"ReadFile", 1}},
       {{"Tav.exe", readFailed}, {"Tav.exe", readFailed}}, false},
      {"short read into the temporary file", {{"ReadFile", 1, FaultKind::Short}},
       {{"Tav.exe", readFailed}}, false},
      {"temporary create", {{"CreateFileA", 1}}, {{"Tav.exe.tmp", openFailed}}, false},
      {"write", {{"WriteFile", 0}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"short write", {{"WriteFile", 0, FaultKind::Short}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"flush once", {{"FlushFileBuffers", 0}}, {{"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"flush always", {{"FlushFileBuffers", -1}}, {{"Tav.exe.tmp", writeFailed}}, false},
      {"set time", {{"SetFileTime", 0}}, {{"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"old backup delete", {{"DeleteFileA", 0}}, {{"Tav.exe", writeFailed}}, false},
      // The older backup was deleted to make room; the target stays as it was.
      {"rename to backup", {{"MoveFileA", 0}}, {{"Tav.exe", writeFailed}}, false,
       FaultCase::NoBackup},
      {"rename into place", {{"MoveFileA", 1}}, {{"Tav.exe", writeFailed}}, false,
       FaultCase::NoBackup},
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
    EXPECT_FALSE(f.Exists("Tav.exe.tmp"));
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
