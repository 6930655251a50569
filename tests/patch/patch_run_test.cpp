// The patch run against real files under Wine, with the OS seam wrapped so that
// chosen calls fail: whatever fails, Tav.exe stands either as it was or fully
// patched, and success is told only in the second case. Read-only files are
// guarded as Windows guards them, which Wine run by root does not.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/patch/player_fixture.h"

namespace tav {
namespace {

using namespace players;  // NOLINT: the fixture is this file's vocabulary

TEST(PatchRun, CleanRunPatchesAndKeepsBackup) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", u"3" + kApplied)});
  EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
  EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
  EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
}

// The file calls are wide: the patch finds Tav.exe, writes beside it and names
// it in its message in a folder of any name, whether the system code page can
// spell it or not.
TEST(PatchRun, FolderOfAnyName) {
  // The harness picks the system code page through the locale it names.
  const std::string locale = std::getenv("TAV_WINE_LOCALE") ? std::getenv("TAV_WINE_LOCALE") : "";
  if (locale.starts_with("ja_JP")) {
    EXPECT_EQ(GetACP(), 932u);
  }
  if (locale.starts_with("ko_KR")) {
    EXPECT_EQ(GetACP(), 949u);
  }
  const std::u16string inCodePage = GetACP() == 932   ? u"プレーヤー"
                                    : GetACP() == 949 ? u"플레이어"
                                                      : u"Pl\u00e4yer";
  const std::u16string names[] = {
      inCodePage,
      u"탭플레이어",  // Hangul, which the Japanese code page lacks
      u"込み",        // a kanji the Korean code page lacks
      u"caf\u00e9",   // accented Latin, which look-alikes would flatten
      u"\U0001F3B5",  // outside the 16-bit range
  };
  for (const std::u16string& name : names) {
    SCOPED_TRACE(Utf8(name));
    ScratchPlayer f(u"-" + name);
    f.Write(u"Tav.exe", Original());
    RunOutcome run = PatchWith(f, {});
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find(name + u"\\Tav.exe"), std::u16string::npos);
    EXPECT_EQ(run.messages[0], Message(f, u"Tav.exe", u"3" + kApplied));
    EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
    EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
  }
}

// The folder's path is read once, as the program starts: the folder is opened
// by it, and from then on every call names a file by its name in the held
// folder, or works on an open file, never a path. Every open of a name asks
// for the name itself, never what a link there names; the target's read and
// the temporary file's creation are as the run needs them.
TEST(PatchRun, FileCallsTakeTheirArguments) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  f.Write(u"Tav.exe.OLD", {1, 2, 3});
  RunOutcome run = PatchWith(f, {});
  ExpectEveryFileNamedInTheHeldFolder(run.calls);
  const std::vector<std::string> folder = {
      Utf8(f.dir()) + "\\",
      std::to_string(FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES), "3", "0", "3",
      std::to_string(FILE_FLAG_BACKUP_SEMANTICS), "0"};
  EXPECT_EQ(run.calls.size() > 0 ? run.CallsOf("CreateFileW").at(0).args : std::vector<std::string>{},
            folder);
  // name, access, share mode, disposition, flags (the folder's handle left out)
  std::vector<std::vector<std::string>> opens;
  for (const auto& c : run.CallsOf("CreateFileInFolder")) {
    opens.push_back({c.args.begin() + 1, c.args.end()});
  }
  const std::string theNameItself =
      std::to_string(FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  const std::vector<std::string> read = {
      "Tav.exe", std::to_string(GENERIC_READ | FILE_WRITE_ATTRIBUTES),
      std::to_string(FILE_SHARE_DELETE), "3", theNameItself};
  // GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES; CREATE_NEW; archive, the name itself.
  const std::vector<std::string> temporary = {
      "Tav.exe.tmp", std::to_string(GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES), "0", "1",
      std::to_string(FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_OPEN_REPARSE_POINT)};
  EXPECT_EQ(std::count(opens.begin(), opens.end(), read), 1);
  EXPECT_EQ(std::count(opens.begin(), opens.end(), temporary), 1);
  for (size_t i = 0; i < opens.size(); ++i) {
    if (opens[i] == temporary) continue;
    SCOPED_TRACE(opens[i][0]);
    EXPECT_EQ(opens[i][3], "3");  // OPEN_EXISTING
    EXPECT_EQ(opens[i][4], theNameItself);
  }
  // The backup is the target by a second name, made through its open handle.
  EXPECT_EQ(run.CallsOf("LinkFileByHandle").size(), 1u);
  EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
}

// The program's folder cannot be told: no folder to look in, rather than the
// root of the current drive.
TEST(PatchRun, UnknownProgramFolderIsNotFound) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  platform::RelocatedProgramOs nowhere(platform::RealOs(), u"");
  RunOutcome run = PatchWith(nowhere, {});
  EXPECT_EQ(run.messages, std::vector<std::u16string>{u"\\Tav.exe\t\r\n\r\nファイルが見つかりません"});
  for (const auto& c : run.calls) {
    EXPECT_NE(c.function, "CreateFileW");
    EXPECT_NE(c.function, "GetShortPathNameW");
  }
}

// What the folder held before a run: the older backup, if any, and the
// target's attribute bits.
struct Before {
  std::optional<Bytes> olderBackup;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
};

void Prepare(const ScratchPlayer& f, const Before& before) {
  f.Write(u"Tav.exe", Original());
  if (before.olderBackup) f.Write(u"Tav.exe.OLD", *before.olderBackup);
  f.SetAttributes(u"Tav.exe", before.attributes);
}

// What any run must leave, whatever failed: Tav.exe whole (the original with
// its attributes as they were, or the patched file) with a sane last-write
// time, success told exactly when it is patched, the original with its
// attributes in the backup once it is, and the older backup or a whole new one
// otherwise. Leftover files only where removing them failed. A message box
// that the system could not show tells nothing.
void ExpectSoundOutcome(const ScratchPlayer& f, const RunOutcome& run, const Before& before,
                        bool aDeletionFailed, bool messageShown = true) {
  const Bytes target = f.Read(u"Tav.exe");
  const bool patched = target == Patched();
  EXPECT_TRUE(patched || target == Original());
  EXPECT_GE(f.LastWriteYear(u"Tav.exe"), 2000);
  if (messageShown) {
    ASSERT_FALSE(run.messages.empty());
    const bool toldSuccess = run.messages.back().ends_with(kApplied);
    EXPECT_EQ(toldSuccess, patched);
  }
  const Bytes backup = f.Read(u"Tav.exe.OLD");
  if (patched) {
    EXPECT_EQ(backup, Original());
    EXPECT_EQ(f.Attributes(u"Tav.exe.OLD"), before.attributes) << "the backup's attributes";
  } else {
    EXPECT_EQ(f.Attributes(u"Tav.exe"), before.attributes) << "the target's attributes";
    EXPECT_TRUE(backup == before.olderBackup.value_or(Bytes{}) || backup == Original());
  }
  if (!aDeletionFailed) {
    EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
    EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
  }
}

// The targets the walks start from: a plain one, and one that is read-only
// (as files copied from a CD are), hidden too, so that every attribute is
// seen to come back.
struct Start {
  const char* name;
  Before before;
};
const Start kStarts[] = {
    {"plain target", {Bytes{1, 2, 3}, FILE_ATTRIBUTE_ARCHIVE}},
    {"read-only target",
     {Bytes{1, 2, 3}, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}},
    {"read-only target, no older backup",
     {std::nullopt, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY}},
};

// Every call of a run fails in turn. A single failure leaves no file behind:
// what the run made is removed again, and a leftover it found is gone first.
TEST(PatchRun, AnySingleFailureLeavesOriginalOrPatchedTarget) {
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    size_t callCount;
    {
      ScratchPlayer f;
      Prepare(f, start.before);
      RunOutcome clean = PatchWith(f, {});
      ASSERT_EQ(f.Read(u"Tav.exe"), Patched());
      callCount = clean.calls.size();
    }
    ASSERT_GT(callCount, 15u);
    for (size_t point = 0; point < callCount; ++point) {
      ScratchPlayer f;
      Prepare(f, start.before);
      RunOutcome run = PatchWith(f, {{"", int(point)}});
      const std::string failed = run.calls.at(point).function;
      SCOPED_TRACE(std::to_string(point) + " " + failed);
      ExpectSoundOutcome(f, run, start.before, false, failed != "MessageBoxW");
      ExpectEveryFileNamedInTheHeldFolder(run.calls);
    }
  }
}

// The steps that name files: deletions, the files made new (the temporary
// file and a copy of the backup), the backup's second name, the renames.
// `failing` are the positions, among those steps in the run, of the ones that
// fail.
class NameStepFaults : public platform::ForwardingOs {
 public:
  NameStepFaults(platform::Os& target, std::set<int> failing)
      : ForwardingOs(target), failing_(std::move(failing)) {}
  int steps() const { return step_; }
  bool aDeletionFailed() const { return deletionFailed_; }

  bool DeleteFileByHandle(platform::Handle h) override {
    if (Fails()) return !(deletionFailed_ = true);
    return ForwardingOs::DeleteFileByHandle(h);
  }
  platform::Handle CreateFileInFolder(platform::Handle folder, const char16_t* name,
                                      std::uint32_t access, std::uint32_t share,
                                      std::uint32_t disposition, std::uint32_t flags) override {
    if (disposition == CREATE_NEW && Fails()) return platform::kInvalidHandle;
    return ForwardingOs::CreateFileInFolder(folder, name, access, share, disposition, flags);
  }
  bool LinkFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    return !Fails() && ForwardingOs::LinkFileByHandle(h, folder, name, replace);
  }
  bool MoveFileByHandle(platform::Handle h, platform::Handle folder, const char16_t* name,
                        bool replace) override {
    return !Fails() && ForwardingOs::MoveFileByHandle(h, folder, name, replace);
  }

 private:
  bool Fails() {
    if (failing_.count(step_++) == 0) return false;
    SetLastError(platform::kInjectedFailure);
    return true;
  }
  std::set<int> failing_;
  int step_ = 0;
  bool deletionFailed_ = false;
};

// Every pair of those steps fails together, and the run still leaves the
// folder sound.
TEST(PatchRun, AnyTwoFileNameStepsFailingTogether) {
  const Before before = {Bytes{1, 2, 3}};
  auto run = [&](const ScratchPlayer& f, std::set<int> failing, int* steps, bool* deletionFailed) {
    PlayerOs player(f);
    NameStepFaults faults(player, std::move(failing));
    RunOutcome outcome = PatchWith(faults, {});
    *steps = faults.steps();
    *deletionFailed = faults.aDeletionFailed();
    return outcome;
  };
  // A failing step can bring cleanup steps of its own: look for the longest run.
  int mostSteps = 0;
  for (int first = -1; first < 8; ++first) {
    ScratchPlayer f;
    Prepare(f, before);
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
      ScratchPlayer f;
      Prepare(f, before);
      int steps = 0;
      bool deletionFailed = false;
      RunOutcome outcome = run(f, {first, second}, &steps, &deletionFailed);
      ExpectSoundOutcome(f, outcome, before, deletionFailed);
    }
  }
}

struct FaultCase {
  const char* name;
  std::vector<platform::Fault> faults;
  std::vector<std::pair<const char16_t*, std::u16string>> messages;  // file, message
  bool patched;
  enum { OlderBackup, NewBackup, NoBackup } backup = OlderBackup;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // of the target before the run
};

TEST(PatchRun, EachFileCallFailing) {
  using platform::FaultKind;
  const std::u16string openFailed = u"ファイルのオープン失敗";
  const std::u16string readFailed = u"ファイル読み込み失敗";
  const std::u16string writeFailed = u"ファイル書き込み失敗";
  const std::u16string applied = u"3" + kApplied;
  constexpr DWORD readOnly = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
  // The file calls in the order of a run: the folder, a look for leftovers,
  // the target's open and read, the temporary file, the backup, the rename.
  const FaultCase cases[] = {
      {"the folder held", {{"CreateFileW", 0}}, {{u"Tav.exe", openFailed}}, false},
      {"the folder's real place", {{"GetFinalPathNameByHandleW", 0}}, {{u"Tav.exe", openFailed}},
       false},
      // The look whether Tav.exe is there, refused: the open that reads it
      // tells. Leftovers looked for and not found: there was nothing to remove.
      {"a look whether the target is there", {{"CreateFileInFolder", 0}},
       {{u"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"a look for a leftover temporary file", {{"CreateFileInFolder", 1}},
       {{u"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"open", {{"CreateFileInFolder", 3}}, {{u"Tav.exe", openFailed}, {u"Tav.exe", readFailed}},
       false},
      // A target that cannot be told the folder's own file is not read.
      {"the target's facts", {{"GetFileInformationByHandle", 1}}, {{u"Tav.exe", openFailed}},
       false},
      {"the target's place unknown", {{"GetFinalPathNameByHandleW", 2}},
       {{u"Tav.exe", openFailed}}, false},
      {"the target's place not compared", {{"CompareStringOrdinal", 1}},
       {{u"Tav.exe", openFailed}}, false},
      {"length query after the read", {{"GetFileInformationByHandle", 3}},
       {{u"Tav.exe", readFailed}}, false},
      {"read", {{"ReadFile", 0}}, {{u"Tav.exe", readFailed}, {u"Tav.exe", readFailed}}, false},
      {"short read", {{"ReadFile", 0, FaultKind::Short}}, {{u"Tav.exe", readFailed}}, false},
      // The file is read again from its start once the temporary file exists.
      {"rewind", {{"SetFilePointerEx", 0}}, {{u"Tav.exe", readFailed}, {u"Tav.exe", readFailed}},
       false},
      {"read into the temporary file", {{"ReadFile", 1}},
       {{u"Tav.exe", readFailed}, {u"Tav.exe", readFailed}}, false},
      {"short read into the temporary file", {{"ReadFile", 1, FaultKind::Short}},
       {{u"Tav.exe", readFailed}}, false},
      {"temporary create", {{"CreateFileInFolder", 4}}, {{u"Tav.exe.tmp", openFailed}}, false},
      // The file made new is the run's own wherever it landed: it is removed.
      {"the temporary's place unknown", {{"GetFinalPathNameByHandleW", 3}},
       {{u"Tav.exe.tmp", writeFailed}}, false},
      {"the temporary's facts unknown", {{"GetFileInformationByHandle", 2}},
       {{u"Tav.exe.tmp", writeFailed}}, false},
      {"the temporary's place not compared", {{"CompareStringOrdinal", 2}},
       {{u"Tav.exe.tmp", writeFailed}}, false},
      {"write", {{"WriteFile", 0}}, {{u"Tav.exe.tmp", writeFailed}}, false},
      {"short write", {{"WriteFile", 0, FaultKind::Short}}, {{u"Tav.exe.tmp", writeFailed}},
       false},
      {"flush once", {{"FlushFileBuffers", 0}}, {{u"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      {"flush always", {{"FlushFileBuffers", -1}}, {{u"Tav.exe.tmp", writeFailed}}, false},
      {"target's times unread", {{"GetFileTime", 0}}, {{u"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      {"time broken into fields", {{"FileTimeToSystemTime", 0}}, {{u"Tav.exe", applied}}, true,
       FaultCase::NewBackup},
      {"set time", {{"SetFileTime", 0}}, {{u"Tav.exe", applied}}, true, FaultCase::NewBackup},
      // An older backup that cannot be looked at may be anything: it stays, and
      // so does the target.
      {"the older backup's look", {{"CreateFileInFolder", 5}}, {{u"Tav.exe", writeFailed}},
       false},
      {"the older backup's place unknown", {{"GetFinalPathNameByHandleW", 4}},
       {{u"Tav.exe", writeFailed}}, false},
      // A volume without hard links: the backup is a copy.
      {"link", {{"LinkFileByHandle", 0}}, {{u"Tav.exe", applied}}, true, FaultCase::NewBackup},
      {"link and the copy's create", {{"LinkFileByHandle", 0}, {"CreateFileInFolder", 6}},
       {{u"Tav.exe", writeFailed}}, false},
      {"link and the copy's rename over the older backup",
       {{"LinkFileByHandle", 0}, {"MoveFileByHandle", 0}}, {{u"Tav.exe", writeFailed}}, false},
      // The new backup stands; the target is still the original.
      {"patched file into place", {{"MoveFileByHandle", 0}}, {{u"Tav.exe", writeFailed}}, false,
       FaultCase::NewBackup},
      // A read-only target is patched; its backup is a copy that keeps the
      // attribute, while the target's own is cleared for the replacing rename.
      {"none, read-only target", {}, {{u"Tav.exe", applied}}, true, FaultCase::NewBackup,
       readOnly},
      {"copy of a read-only target", {{"WriteFile", 1}}, {{u"Tav.exe", writeFailed}}, false,
       FaultCase::OlderBackup, readOnly},
      {"the copy's attributes", {{"SetFileAttributesByHandle", 0}}, {{u"Tav.exe", writeFailed}},
       false, FaultCase::OlderBackup, readOnly},
      {"read-only target's backup replaced", {{"MoveFileByHandle", 0}}, {{u"Tav.exe", writeFailed}},
       false, FaultCase::OlderBackup, readOnly},
      {"read-only attribute cleared", {{"SetFileAttributesByHandle", 1}},
       {{u"Tav.exe", writeFailed}}, false, FaultCase::NewBackup, readOnly},
      // The attribute comes back on the original.
      {"read-only target's patched file into place", {{"MoveFileByHandle", 1}},
       {{u"Tav.exe", writeFailed}}, false, FaultCase::NewBackup, readOnly},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    f.SetAttributes(u"Tav.exe", c.attributes);
    f.Write(u"Tav.exe.OLD", {1, 2, 3});
    RunOutcome run = PatchWith(f, c.faults);
    std::vector<std::u16string> want;
    for (const auto& [file, text] : c.messages) want.push_back(Message(f, file, text));
    EXPECT_EQ(run.messages, want);
    EXPECT_EQ(f.Read(u"Tav.exe"), c.patched ? Patched() : Original());
    EXPECT_GE(f.LastWriteYear(u"Tav.exe"), 2000);
    EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
    EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
    const Bytes backups[] = {{1, 2, 3}, Original(), {}};
    EXPECT_EQ(f.Read(u"Tav.exe.OLD"), backups[c.backup]);
    if (c.patched) {
      EXPECT_EQ(f.Attributes(u"Tav.exe.OLD"), c.attributes);
    } else {
      EXPECT_EQ(f.Attributes(u"Tav.exe"), c.attributes);
    }
  }
}

// The file moves through one buffer a chunk at a time, and each write leaves
// some bytes before the chunk's end for the next: pushes on and across the
// chunk boundaries and the ends of the writes are found and changed once each,
// whatever the length.
struct ChunkCase {
  std::string name;
  size_t length;
  size_t chunk;                // the chunk the run takes for that length
  std::vector<size_t> pushes;  // offsets of the pushes of 949
};

// Pushes back to back from `from` up to `to`.
std::vector<size_t> BackToBack(size_t from, size_t to) {
  std::vector<size_t> offsets;
  for (size_t at = from; at + 5 <= to; at += 5) offsets.push_back(at);
  return offsets;
}

TEST(PatchRun, PushesAroundChunkBoundaries) {
  const size_t small = kSmallestPatchChunk;  // for every file up to 64 of them
  std::vector<ChunkCase> cases = {
      {"a push across each boundary, split after each of its bytes", 4 * small + 100, small,
       {small - 4, 2 * small - 3, 3 * small - 2, 4 * small - 1}},
      {"pushes ending at a boundary and starting at it", 2 * small + 9, small,
       {small - 5, small, 2 * small - 5, 2 * small}},
      {"the only push is across the one boundary", small + 1, small, {small - 4}},
      {"a push in the last bytes of several chunks", 3 * small + 7, small, {3 * small + 2}},
      {"exactly one chunk, pushes at its start and end", small, small, {0, small - 5}},
      {"one byte more than a chunk, push ending in it", small + 1, small, {small - 4}},
      {"two chunks without a push", 2 * small, small, {}},
  };
  // Every byte of the last 8 KiB of a chunk and of the next chunk's start is
  // the first of a push in one of these, the second in another, and so on.
  for (size_t shift = 0; shift < 5; ++shift) {
    cases.push_back({"pushes back to back across a chunk's last 8 KiB and its end, from +" +
                         std::to_string(shift),
                     2 * small + 16, small, BackToBack(small - 8192 + shift, small + 16)});
  }
  // A larger file takes a larger chunk, here not a power of two.
  const size_t larger = (5u << 20) + 1234;
  const size_t big = PatchChunkBytes(std::uint32_t(larger));
  cases.push_back({"a larger chunk, a push across each boundary", larger, big,
                   {big - 4, 2 * big - 3, 3 * big - 2, 4 * big - 1, 5 * big - 8192 - 2}});
  const Bytes push949 = {0x68, 0xB5, 0x03, 0x00, 0x00};
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PatchChunkBytes(std::uint32_t(c.length)), c.chunk);
    Bytes original(c.length);
    std::mt19937 rng(11);
    for (auto& b : original) b = std::uint8_t(rng());
    // Near misses across the boundaries stay as they are; pushes may cover them.
    for (size_t boundary = c.chunk; boundary + 3 < c.length; boundary += c.chunk) {
      const Bytes nearMiss = {0x68, 0xB5, 0x04, 0x00, 0x00};
      std::copy(nearMiss.begin(), nearMiss.end(), original.begin() + boundary - 2);
    }
    for (size_t at : c.pushes) std::copy(push949.begin(), push949.end(), original.begin() + at);
    Bytes patched = original;
    for (size_t at : c.pushes) patched[at + 1] = 0xA4;

    ScratchPlayer f;
    f.Write(u"Tav.exe", original);
    RunOutcome run = PatchWith(f, {});
    const std::string count = std::to_string(c.pushes.size());
    const std::u16string told = c.pushes.empty() ? u"変更箇所はありません。"
                                                 : std::u16string(count.begin(), count.end()) + kApplied;
    EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", told)});
    EXPECT_TRUE(f.Read(u"Tav.exe") == patched);
    EXPECT_TRUE(f.Read(u"Tav.exe.OLD") == (c.pushes.empty() ? Bytes{} : original));
    EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
  }
}

TEST(PatchRun, ReadOnlyOldBackupIsReportedNotHidden) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  f.Write(u"Tav.exe.OLD", {1, 2, 3});
  f.SetAttributes(u"Tav.exe.OLD", FILE_ATTRIBUTE_READONLY);
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, u"Tav.exe", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read(u"Tav.exe"), Original());
  EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
}

// Refusals the file system itself makes (as Windows makes them), no fault
// injected: names taken by folders, a protected older backup.
TEST(PatchRun, RealRefusalsLeaveTheFolderSound) {
  const std::u16string writeFailed = u"ファイル書き込み失敗";
  struct Case {
    const char* name;
    std::function<void(const ScratchPlayer&)> prepare;
    std::pair<const char16_t*, std::u16string> message;  // file, message
    bool olderBackupKept;
  };
  const Bytes olderBackup = {1, 2, 3};
  const Case cases[] = {
      {"the backup name is a folder",
       [](const ScratchPlayer& f) {
         DeleteFileW(Wide(f.Path(u"Tav.exe.OLD")));
         CreateDirectoryW(Wide(f.Path(u"Tav.exe.OLD")), nullptr);
       },
       {u"Tav.exe", writeFailed}, false},
      // A read-only target's backup is a copy, staged under that name: the
      // folder is no leftover, and the copy cannot be made.
      {"the new backup's name is a folder",
       [](const ScratchPlayer& f) {
         CreateDirectoryW(Wide(f.Path(u"Tav.exe.OLD.tmp")), nullptr);
         f.SetAttributes(u"Tav.exe", FILE_ATTRIBUTE_READONLY);
       },
       {u"Tav.exe", writeFailed}, true},
      {"the older backup is read-only",
       [](const ScratchPlayer& f) {
         f.SetAttributes(u"Tav.exe.OLD", FILE_ATTRIBUTE_READONLY);
       },
       {u"Tav.exe", writeFailed}, true},
      {"the older backup and the target are read-only",
       [](const ScratchPlayer& f) {
         f.SetAttributes(u"Tav.exe.OLD", FILE_ATTRIBUTE_READONLY);
         f.SetAttributes(u"Tav.exe", FILE_ATTRIBUTE_READONLY);
       },
       {u"Tav.exe", writeFailed}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchPlayer f;
    f.Write(u"Tav.exe", Original());
    f.Write(u"Tav.exe.OLD", olderBackup);
    c.prepare(f);
    const DWORD attributes = f.Attributes(u"Tav.exe");
    RunOutcome run = PatchWith(f, {});
    EXPECT_EQ(run.messages,
              std::vector<std::u16string>{Message(f, c.message.first, c.message.second)});
    EXPECT_EQ(f.Read(u"Tav.exe"), Original());
    EXPECT_EQ(f.Attributes(u"Tav.exe"), attributes);
    if (c.olderBackupKept) {
      EXPECT_EQ(f.Read(u"Tav.exe.OLD"), olderBackup);
    }
    EXPECT_GE(f.LastWriteYear(u"Tav.exe"), 2000);
  }
}

// A read-only new backup that an interrupted run left (a copy of a read-only
// target) is removed like any other: it would refuse the copy that replaces it.
TEST(PatchRun, ReadOnlyLeftoverOfTheNewBackupIsRemoved) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  f.Write(u"Tav.exe.OLD.tmp", {4, 5, 6});
  f.SetAttributes(u"Tav.exe.OLD.tmp", FILE_ATTRIBUTE_READONLY);
  RunOutcome run = PatchWith(f, {{"LinkFileByHandle", 0}});  // a volume without hard links
  EXPECT_EQ(run.messages, std::vector<std::u16string>{Message(f, u"Tav.exe", u"3" + kApplied)});
  EXPECT_EQ(f.Read(u"Tav.exe"), Patched());
  EXPECT_EQ(f.Read(u"Tav.exe.OLD"), Original());
  EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
}

// The stand-in the runs above stand on refuses, as Windows does, to put
// another file or name in the place of a read-only one, and leaves the
// reason; what Windows allows it lets through.
TEST(ReadOnlyRules, RefuseToReplaceAReadOnlyName) {
  struct Case {
    const char* name;
    const char16_t* from;
    const char16_t* to;
    bool link;  // a further name rather than a rename
    bool replace;
    bool succeeds;
    DWORD reason;       // when it fails
    Bytes destination;  // afterwards
  };
  const Bytes a = {'a'};
  const Bytes b = {'b'};
  const Case cases[] = {
      {"rename replacing a read-only file", u"a", u"b", false, true, false, ERROR_ACCESS_DENIED, b},
      {"rename onto a read-only file without replacing", u"a", u"b", false, false, false,
       ERROR_ALREADY_EXISTS, b},
      {"link replacing a read-only file", u"a", u"b", true, true, false, ERROR_ACCESS_DENIED, b},
      {"link onto a read-only file without replacing", u"a", u"b", true, false, false,
       ERROR_ALREADY_EXISTS, b},
      {"rename of a read-only file to a free name", u"b", u"c", false, true, true, 0, {}},
      {"rename of a read-only file replacing a writable one", u"b", u"a", false, true, true, 0, {}},
      {"link replacing a writable file", u"a", u"c", true, true, true, 0, b},
  };
  platform::ReadOnlyRulesOs rules(platform::RealOs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchPlayer f;
    f.Write(u"a", a);
    f.Write(u"b", b);
    f.Write(u"c", {'c'});
    if (std::u16string(c.to) != u"c") DeleteFileW(Wide(f.Path(u"c")));
    f.SetAttributes(u"b", FILE_ATTRIBUTE_READONLY);
    HANDLE folder = CreateFileW(Wide(f.dir() + u"\\"), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    HANDLE h = CreateFileW(Wide(f.Path(c.from)), DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    rules.SetLastError(0);
    const bool done =
        c.link ? rules.LinkFileByHandle(platform::Handle(h), platform::Handle(folder), c.to, c.replace)
               : rules.MoveFileByHandle(platform::Handle(h), platform::Handle(folder), c.to, c.replace);
    const DWORD reason = rules.LastError();
    CloseHandle(h);
    CloseHandle(folder);
    EXPECT_EQ(done, c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(f.Read(u"b"), c.destination);
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      SetFileAttributesW(Wide(f.Path(name)), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Wide(f.Path(name)));
    }
  }
}

// The older backup is open elsewhere without sharing, as a running copy of it
// would hold it: it cannot be replaced, and the target stays as it was.
TEST(PatchRun, OlderBackupHeldOpen) {
  ScratchPlayer f;
  f.Write(u"Tav.exe", Original());
  f.Write(u"Tav.exe.OLD", {1, 2, 3});
  HANDLE held = CreateFileW(Wide(f.Path(u"Tav.exe.OLD")), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunOutcome run = PatchWith(f, {});
  CloseHandle(held);
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, u"Tav.exe", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read(u"Tav.exe"), Original());
  EXPECT_EQ(f.Read(u"Tav.exe.OLD"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
  EXPECT_FALSE(f.Exists(u"Tav.exe.OLD.tmp"));
}

// A player folder on a full volume (a small tmpfs the test script mounts).
TEST(DiskFull, WriteFailureLeavesTargetAlone) {
  const char* dir = std::getenv("TAV_DISKFULL_DIR");
  if (dir == nullptr) GTEST_SKIP() << "no small volume was mounted for this run";
  ScratchPlayer f(u"", std::u16string(dir, dir + std::strlen(dir)));
  Bytes big(600 * 1024, 0x90);
  const Bytes push949 = {0x68, 0xB5, 0x03, 0x00, 0x00};
  std::copy(push949.begin(), push949.end(), big.begin() + 1000);
  f.Write(u"Tav.exe", big);
  RunOutcome run = PatchWith(f, {});
  EXPECT_EQ(run.messages,
            std::vector<std::u16string>{Message(f, u"Tav.exe.tmp", u"ファイル書き込み失敗")});
  EXPECT_EQ(f.Read(u"Tav.exe"), big);
  EXPECT_FALSE(f.Exists(u"Tav.exe.tmp"));
}

}  // namespace
}  // namespace tav
