// A player folder for a patch run against real files under Wine, the machine
// the run sees there (the program beside Tav.exe, read-only files guarded as
// on Windows, a clock that runs a second a call), the bytes of a small player
// and one press recorded.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/patch_code_page.h"
#include "platform/standin/standin_os.h"
#include "tests/support/real_os_for_this_width.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace tav::players {

namespace platform = WIN32API_Library::platform;
using WIN32API_Library::checks::Wide;
using WIN32API_Library::checks::WriteContents;
using Bytes = std::vector<std::uint8_t>;

inline const std::u16string kApplied = u"箇所に変更を適用しました。";

// A player folder of its own for each run: Tav.exe and whatever else a case
// needs. Names are wide, as the patch's file calls are.
class ScratchPlayer {
 public:
  // A fresh folder under the temporary folder, its name ending in `suffix`;
  // or the folder `dir` when one is given.
  explicit ScratchPlayer(std::u16string suffix = u"", std::u16string dir = u"") {
    if (dir.empty()) {
      dir = WIN32API_Library::checks::TempFolder() + u"tav-patch-" +
            Number(GetCurrentProcessId()) + u"-" + Number(kStarted) + u"-" + Number(counter_++) +
            suffix;
    }
    dir_ = dir;
    CreateDirectoryW(Wide(dir_), nullptr);
  }
  ~ScratchPlayer() {
    for (const char16_t* name : {u"Tav.exe", u"Tav.exe.tmp", u"Tav.exe.OLD", u"Tav.exe.OLD.tmp"}) {
      SetFileAttributesW(Wide(Path(name)), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Wide(Path(name)));
      RemoveDirectoryW(Wide(Path(name)));
    }
    RemoveDirectoryW(Wide(dir_));
  }
  ScratchPlayer(const ScratchPlayer&) = delete;
  ScratchPlayer& operator=(const ScratchPlayer&) = delete;

  std::u16string Path(const std::u16string& name) const { return dir_ + u"\\" + name; }
  const std::u16string& dir() const { return dir_; }

  void Write(const std::u16string& name, const Bytes& b) const {
    ASSERT_TRUE(WriteContents(
        Path(name), std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
  }
  // The attribute bits; INVALID_FILE_ATTRIBUTES for a missing file.
  DWORD Attributes(const std::u16string& name) const {
    return GetFileAttributesW(Wide(Path(name)));
  }
  void SetAttributes(const std::u16string& name, DWORD attributes) const {
    ASSERT_TRUE(SetFileAttributesW(Wide(Path(name)), attributes));
  }
  // The year of the file's last-write time (UTC); 0 when it cannot be read.
  int LastWriteYear(const std::u16string& name) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME fields{};
    if (!GetFileAttributesExW(Wide(Path(name)), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &fields)) {
      return 0;
    }
    return fields.wYear;
  }
  bool Exists(const std::u16string& name) const {
    return Attributes(name) != INVALID_FILE_ATTRIBUTES;
  }
  Bytes Read(const std::u16string& name) const {
    HANDLE h = CreateFileW(Wide(Path(name)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    Bytes b(GetFileSize(h, nullptr));
    DWORD n = 0;
    if (!b.empty()) ReadFile(h, b.data(), DWORD(b.size()), &n, nullptr);
    CloseHandle(h);
    return b;
  }

 private:
  static std::u16string Number(unsigned long n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  // Wine's process numbers come round again: with the program's start time,
  // no name is one an earlier run that ended early left behind (a folder
  // holding a Unix link cannot be removed from Windows' side).
  static inline const unsigned long kStarted =
      static_cast<unsigned long>(GetTickCount64() % 100000000);
  static inline unsigned long counter_ = 0;  // one for every test file of the program
  std::u16string dir_;
};

// The player folder's machine: the program seems to run from the folder,
// read-only files are guarded as on Windows, and the clock runs a second a
// call, so that the bounded flush retry ends at once.
class PlayerOs : public platform::RelocatedProgramOs {
 public:
  explicit PlayerOs(const ScratchPlayer& folder) : PlayerOs(folder.dir()) {}
  // In the folder `dir` as a path names it (a link on its way, say).
  explicit PlayerOs(const std::u16string& dir)
      : RelocatedProgramOs(WindowsRules(), dir + u"\\TavCodePagePatch.exe") {}
  std::uint64_t GetTickCount64() override { return ticks_ += 1000; }
  void Sleep(std::uint32_t) override {}  // the clock above runs by itself

 private:
  static platform::Os& WindowsRules() {
    static platform::ReadOnlyRulesOs rules(WIN32API_Library::checks::RealOsForThisWidth());
    return rules;
  }
  std::uint64_t ticks_ = 0;
};

// Three pushes of 949 in code-like surroundings, a push of 932 and near misses.
inline Bytes Original() {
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

inline Bytes Patched() {
  Bytes b = Original();
  for (size_t k = 0; k + 5 <= b.size(); ++k)
    if (b[k] == 0x68 && b[k + 1] == 0xB5 && b[k + 2] == 0x03 && b[k + 3] == 0 && b[k + 4] == 0)
      b[k + 1] = 0xA4;
  return b;
}

inline std::u16string Message(const ScratchPlayer& f, const std::u16string& name, std::u16string text) {
  return f.Path(name) + u"\t\r\n\r\n" + text;
}

inline std::string Utf8(const std::u16string& text) { return platform::Utf8(text); }

struct RunOutcome {
  std::vector<std::u16string> messages;
  std::vector<platform::RecordedCall> calls;

  std::vector<platform::RecordedCall> CallsOf(std::string_view function) const {
    std::vector<platform::RecordedCall> of;
    for (const auto& c : calls)
      if (c.function == function) of.push_back(c);
    return of;
  }
};

// After the one open by a path, the folder's as the program starts, every call
// of a run works on an open file or names a file by its name in the held
// folder: none takes a path that a link on the way to the folder could lead
// elsewhere.
inline void ExpectEveryFileNamedInTheHeldFolder(const std::vector<platform::RecordedCall>& calls) {
  static const std::set<std::string, std::less<>> onOpenFilesOrNames = {
      "CreateFileInFolder", "ReadFile", "WriteFile", "SetFilePointerEx", "FlushFileBuffers",
      "GetFileTime", "SetFileTime", "GetFileInformationByHandle", "SetFileAttributesByHandle",
      "GetFinalPathNameByHandleW",
      "CompareStringOrdinal", "DeleteFileByHandle", "MoveFileByHandle", "LinkFileByHandle",
      "CloseHandle", "FileTimeToSystemTime", "SystemTimeToFileTime", "GetTickCount64", "Sleep",
      "ProcessPendingEvents", "MessageBoxW"};
  static const std::set<std::string, std::less<>> names = {"Tav.exe", "Tav.exe.tmp", "Tav.exe.OLD",
                                                           "Tav.exe.OLD.tmp"};
  const auto folder = std::find_if(calls.begin(), calls.end(),
                                   [](const auto& c) { return c.function == "CreateFileW"; });
  if (folder == calls.end()) return;  // the run ended before
  for (auto call = folder + 1; call != calls.end(); ++call) {
    SCOPED_TRACE(call->function);
    EXPECT_TRUE(onOpenFilesOrNames.count(call->function)) << "a call that takes a path";
    // The folder's handle, then the name; the open file first where it is renamed or linked.
    const bool opens = call->function == "CreateFileInFolder";
    const bool renames = call->function == "MoveFileByHandle" || call->function == "LinkFileByHandle";
    if (opens || renames) {
      const std::string& name = call->args.at(opens ? 1 : 2);
      EXPECT_TRUE(names.count(name)) << name;
    }
  }
}

// The program started, then one press, on `os` (the folder's machine unless
// told), with the faults.
inline RunOutcome PatchWith(platform::Os& os, std::vector<platform::Fault> faults, int codePage = 932) {
  platform::RecordingOs recording(os);
  for (auto& f : faults) recording.AddFault(f);
  {
    platform::ScopedOs use(recording);
    const ProgramFolder folder = HoldProgramFolder();
    PatchCodePage(codePage, folder, 0);
  }
  return {recording.messages(), recording.calls()};
}

inline RunOutcome PatchWith(const ScratchPlayer& folder, std::vector<platform::Fault> faults,
                     int codePage = 932) {
  PlayerOs player(folder);
  return PatchWith(player, std::move(faults), codePage);
}

}  // namespace tav::players
