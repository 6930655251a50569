// The system probes against the real system (Windows builds, run under Wine
// with the code pages 932 and 949): libraries of the system and the tests'
// own library in folders of every kind of name, the reason a failed probe
// leaves, and file bytes through real handles.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WIN32API_Library/system_probes.h"
#include "platform/standin/standin_os.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;

// Records every successful load and every free on the way to the real system.
class LoadRecorder : public platform::ForwardingOs {
 public:
  LoadRecorder() : ForwardingOs(platform::RealOs()) {}
  platform::Handle LoadLibraryW(const char16_t* file) override {
    const platform::Handle module = ForwardingOs::LoadLibraryW(file);
    if (module != 0) loaded.push_back(module);
    return module;
  }
  bool FreeLibrary(platform::Handle module) override {
    freed.push_back(module);
    return ForwardingOs::FreeLibrary(module);
  }
  std::vector<platform::Handle> loaded, freed;
};

// False with the reason of the step that failed: the load (126), the look-up
// (127, kept across the release), or a routine name the code page cannot
// spell (1113), which is never looked up as another.
TEST(DllHasRoutine, TellsWhetherALibraryExportsARoutineAndFreesEveryLoad) {
  struct Case {
    const char16_t* library;
    const char16_t* routine;
    bool has;
    DWORD reason;  // where it has not
  };
  const Case kCases[] = {
      {u"kernel32.dll", u"GetTickCount", true, 0},
      {u"kernel32", u"CreateFileA", true, 0},
      {u"kernel32.dll", u"NoSuchRoutine", false, ERROR_PROC_NOT_FOUND},
      {u"kernel32.dll", u"", false, ERROR_PROC_NOT_FOUND},
      {u"kernel32.dll", u"GetTickCount\U0001F3B5", false, ERROR_NO_UNICODE_TRANSLATION},
      {u"no-such-library.dll", u"GetTickCount", false, ERROR_MOD_NOT_FOUND},
      // Not loaded by this program otherwise, so its unloading shows below.
      {u"cabinet.dll", u"FDICreate", true, 0},
      {u"cabinet.dll", u"NoSuchRoutine", false, ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << Printable(c.library) << " " << Printable(c.routine));
    LoadRecorder recorder;
    platform::ScopedOs use(recorder);
    SetLastError(0);
    EXPECT_EQ(DllHasRoutine(c.library, c.routine), c.has);
    if (!c.has) {
      EXPECT_EQ(GetLastError(), c.reason);
    }
    EXPECT_EQ(recorder.freed, recorder.loaded) << "every successful load is freed, once";
  }
  EXPECT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr) << "the library is unloaded again";
}

// The tests' probe library, copied into a folder of every kind of name and under
// a file name of every kind; beside each real name its look-alike folder holds
// nothing. The probe loads the very file, under either code page, and frees it.
class NamedLibraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string probe = TAV_PROBE_LIBRARY;
    const std::wstring library(probe.begin(), probe.end());
    ASSERT_NE(GetFileAttributesW(library.c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"TavProbe " + std::to_wstring(GetCurrentProcessId());
    Made(root_);
    for (const checks::NameKind& kind : checks::NameKinds()) {
      const std::wstring name(kind.name.begin(), kind.name.end());
      Made(root_ + L"\\" + name);
      for (const std::wstring& copy : {root_ + L"\\" + name + L"\\probe.dll",
                                       root_ + L"\\" + name + L".dll"}) {
        ASSERT_TRUE(CopyFileW(library.c_str(), copy.c_str(), TRUE));
        files_.push_back(copy);
      }
      if (kind.lookAlike.empty()) continue;
      const std::wstring lookAlike = root_ + L"\\" +
                                     std::wstring(kind.lookAlike.begin(), kind.lookAlike.end());
      Made(lookAlike.substr(0, lookAlike.find_last_of(L'\\')));
      Made(lookAlike);
    }
  }
  static void TearDownTestSuite() {
    // Every copy goes: none may be left loaded by the probe, or behind.
    for (const std::wstring& file : files_) {
      EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
    }
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
  }
  // A folder made for the suite, removed at its end; one already there is left.
  static void Made(const std::wstring& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) folders_.push_back(folder);
  }

  static inline std::wstring root_;
  static inline std::vector<std::wstring> folders_, files_;
};

TEST_F(NamedLibraries, AreLoadedUnderTheirRealNames) {
  for (const checks::NameKind& kind : checks::NameKinds()) {
    const std::u16string root(root_.begin(), root_.end());
    for (const std::u16string& library :
         {root + u"\\" + kind.name + u"\\probe.dll", root + u"\\" + kind.name + u".dll"}) {
      SCOPED_TRACE(testing::Message() << kind.what << ": " << Printable(library));
      LoadRecorder recorder;
      platform::ScopedOs use(recorder);
      EXPECT_TRUE(DllHasRoutine(library, u"Probe"));
      SetLastError(0);
      EXPECT_FALSE(DllHasRoutine(library, u"NoSuchRoutine"));
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
      EXPECT_EQ(recorder.loaded.size(), 2u);
      EXPECT_EQ(recorder.freed, recorder.loaded);
      EXPECT_EQ(GetModuleHandleW(reinterpret_cast<const wchar_t*>(library.c_str())), nullptr)
          << "the library is unloaded again";
    }
    if (kind.lookAlike.empty()) continue;
    SCOPED_TRACE(testing::Message() << kind.what << ", the look-alike");
    SetLastError(0);
    EXPECT_FALSE(DllHasRoutine(root + u"\\" + kind.lookAlike + u"\\probe.dll", u"Probe"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << "nothing there";
  }
}

// A fresh file in the temporary folder, deleted at the end.
class TempFile {
 public:
  TempFile() {
    wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tav", 0, name);
    path_ = name;
  }
  ~TempFile() { DeleteFileW(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // A handle for reading or writing; the caller closes it.
  std::intptr_t Open(DWORD access) const {
    return reinterpret_cast<std::intptr_t>(CreateFileW(path_.c_str(), access,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                       OPEN_EXISTING, 0, nullptr));
  }

 private:
  std::wstring path_;
};

TEST(FileBytes, RoundTripThroughRealHandles) {
  TempFile file;
  std::vector<std::uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + 3);

  const std::intptr_t writer = file.Open(GENERIC_WRITE);
  ASSERT_NE(writer, -1);
  std::uint32_t written = 12345;
  EXPECT_NE(WriteFileBytes(writer, bytes.data(), std::uint32_t(bytes.size()), written), 0);
  EXPECT_EQ(written, bytes.size());
  CloseHandle(reinterpret_cast<HANDLE>(writer));

  const std::intptr_t reader = file.Open(GENERIC_READ);
  ASSERT_NE(reader, -1);
  std::vector<std::uint8_t> back(bytes.size() + 10, 0xEE);
  std::uint32_t read = 12345;
  EXPECT_NE(ReadFileBytes(reader, back.data(), std::uint32_t(back.size()), read), 0);
  EXPECT_EQ(read, bytes.size()) << "as many as the file holds";
  back.resize(read);
  EXPECT_EQ(back, bytes);
  // At the end of the file a read succeeds with nothing read.
  EXPECT_NE(ReadFileBytes(reader, back.data(), 1, read), 0);
  EXPECT_EQ(read, 0u);
  CloseHandle(reinterpret_cast<HANDLE>(reader));
}

TEST(FileBytes, FailOnAHandleOpenedForTheOtherDirection) {
  TempFile file;
  std::uint8_t buffer[16] = {1, 2, 3};

  const std::intptr_t reader = file.Open(GENERIC_READ);
  ASSERT_NE(reader, -1);
  std::uint32_t written = 99;
  SetLastError(0);
  EXPECT_EQ(WriteFileBytes(reader, buffer, sizeof buffer, written), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(written, 0u);
  CloseHandle(reinterpret_cast<HANDLE>(reader));

  const std::intptr_t writer = file.Open(GENERIC_WRITE);
  ASSERT_NE(writer, -1);
  std::uint32_t read = 99;
  SetLastError(0);
  EXPECT_EQ(ReadFileBytes(writer, buffer, sizeof buffer, read), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read, 0u);
  CloseHandle(reinterpret_cast<HANDLE>(writer));
}

}  // namespace
}  // namespace WIN32API_Library
