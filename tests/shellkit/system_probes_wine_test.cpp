// The system probes against the real system (Windows builds, run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WIN32API_Library/system_probes.h"
#include "platform/standin/standin_os.h"

namespace WIN32API_Library {
namespace {

// Records every successful load and every free on the way to the real system.
class LoadRecorder : public platform::ForwardingOs {
 public:
  LoadRecorder() : ForwardingOs(platform::RealOs()) {}
  platform::Handle LoadLibraryA(const char* file) override {
    const platform::Handle module = ForwardingOs::LoadLibraryA(file);
    if (module != 0) loaded.push_back(module);
    return module;
  }
  bool FreeLibrary(platform::Handle module) override {
    freed.push_back(module);
    return ForwardingOs::FreeLibrary(module);
  }
  std::vector<platform::Handle> loaded, freed;
};

TEST(DllHasRoutine, TellsWhetherALibraryExportsARoutineAndFreesEveryLoad) {
  struct Case {
    const char16_t* library;
    const char16_t* routine;
    bool has;
  };
  const Case kCases[] = {
      {u"kernel32.dll", u"GetTickCount", true},
      {u"kernel32", u"CreateFileA", true},
      {u"kernel32.dll", u"NoSuchRoutine", false},
      {u"kernel32.dll", u"", false},
      {u"no-such-library.dll", u"GetTickCount", false},
      // Not loaded by this program otherwise, so its unloading shows below.
      {u"cabinet.dll", u"FDICreate", true},
      {u"cabinet.dll", u"NoSuchRoutine", false},
  };
  for (const Case& c : kCases) {
    const std::u16string library = c.library;
    SCOPED_TRACE(std::string(library.begin(), library.end()));
    LoadRecorder recorder;
    platform::ScopedOs use(recorder);
    EXPECT_EQ(DllHasRoutine(c.library, c.routine), c.has);
    EXPECT_EQ(recorder.freed, recorder.loaded) << "every successful load is freed, once";
  }
  EXPECT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr) << "the library is unloaded again";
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
