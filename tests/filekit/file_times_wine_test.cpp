// File times by path against the real file system (Windows builds, run under
// Wine), with the recording stand-in over the real platform for the calls made
// and for failures Wine cannot produce (a failing SetFileTime or conversion).
// Wine keeps no creation time of its own (it reports the last-write time and
// ignores a new creation time), so what is written as the creation time is
// checked at the SetFileTime call.
#include "WIN32API_Library/file_times.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "WIN32API_Library/date_conversion.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
using checks::Printable;
using platform::Fault;
using platform::RecordedCall;
using platform::RecordingOs;
using platform::ScopedOs;

double Time(int hour, int minute, int second) {
  return double(hour * 3600 + minute * 60 + second) / 86400.0;
}

struct Times {
  FileTime creation, lastAccess, lastWrite;
  friend bool operator==(const Times&, const Times&) = default;
};

FileTime From(const ::FILETIME& t) { return {t.dwLowDateTime, t.dwHighDateTime}; }

// The times as the platform reports them, read through the wide call.
Times TimesOf(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) << Printable(path);
  return {From(data.ftCreationTime), From(data.ftLastAccessTime), From(data.ftLastWriteTime)};
}

bool Exists(const std::u16string& path) {
  return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

// The error number raised by `call`, 0 when it returns.
int ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

// Passes every call to the real platform and keeps the three times of each
// SetFileTime call.
class TimeCapturingOs : public platform::ForwardingOs {
 public:
  TimeCapturingOs() : ForwardingOs(platform::RealOs()) {}
  std::vector<Times> set;
  bool SetFileTime(platform::Handle h, const FileTime* c, const FileTime* a,
                   const FileTime* w) override {
    set.push_back({*c, *a, *w});
    return ForwardingOs::SetFileTime(h, c, a, w);
  }
};

// A folder of the test's own in the temporary folder, with a file and a
// folder whose times the tests set:
//   TavFileTimes <pid>\a.txt
//   TavFileTimes <pid>\sub
class FileTimes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    const std::string pid = std::to_string(GetCurrentProcessId());
    root_ = reinterpret_cast<const char16_t*>(temp) + std::u16string(u"TavFileTimes ") +
            std::u16string(pid.begin(), pid.end());
    file_ = root_ + u"\\a.txt";
    folder_ = root_ + u"\\sub";
    missing_ = root_ + u"\\missing.txt";
    ASSERT_TRUE(CreateDirectoryW(Wide(root_), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_), nullptr));
    HANDLE h = CreateFileW(Wide(file_), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "data", 4, &written, nullptr);
    CloseHandle(h);
  }
  static void TearDownTestSuite() {
    DeleteFileW(Wide(missing_));
    DeleteFileW(Wide(file_));
    RemoveDirectoryW(Wide(folder_));
    RemoveDirectoryW(Wide(root_));
  }

  static std::u16string root_, file_, folder_, missing_;
};
std::u16string FileTimes::root_, FileTimes::file_, FileTimes::folder_, FileTimes::missing_;

// A date set with one flag reads back unchanged with the same flag, on a file
// and on a folder, and the time not selected stays as it was. The file system
// under Wine here (ext4) keeps times from 13 December 1901 on, so the earliest
// date is in 1902; one after 2038 is included.
TEST_F(FileTimes, SetThenGetRoundTripsOnFilesAndFolders) {
  struct Row {
    const char* name;
    std::int32_t flags;
    double date;
  };
  const Row kRows[] = {
      {"last write", LastWriteTimeFlag, 38472 + Time(12, 34, 56)},
      {"last access", LastAccessTimeFlag, 36585 + Time(23, 59, 59)},
      {"last write in 1902", LastWriteTimeFlag, 1000 + Time(6, 30, 15)},
      {"last access after 2038", LastAccessTimeFlag, 60000 + Time(1, 2, 3)},
      {"both, other bits ignored", LastWriteTimeFlag | LastAccessTimeFlag | 0x100,
       45000 + Time(10, 0, 0)},
  };
  for (const std::u16string& path : {file_, folder_}) {
    for (const Row& r : kRows) {
      SCOPED_TRACE(testing::Message() << Printable(path) << ": " << r.name);
      const Times before = TimesOf(path);
      ASSERT_NE(SetFileTimeDate(path, r.date, r.flags), 0);
      const Times after = TimesOf(path);
      if (r.flags & LastWriteTimeFlag) {
        EXPECT_EQ(GetFileDate(path), r.date);
        double read = 0;
        GetFileTimeDate(path, read, LastWriteTimeFlag);
        EXPECT_EQ(read, r.date);
      } else {
        EXPECT_EQ(after.lastWrite, before.lastWrite);
      }
      if (r.flags & LastAccessTimeFlag) {
        double read = 0;
        GetFileTimeDate(path, read, LastAccessTimeFlag);
        EXPECT_EQ(read, r.date);
      } else {
        EXPECT_EQ(after.lastAccess, before.lastAccess);
      }
    }
  }
}

// The read flags on a real file whose last-access and last-write times
// differ: 3 reads the access time, 7 and 4 the write time, 0 and 8 nothing.
TEST_F(FileTimes, ReadFlagsOnARealFile) {
  const double access = 39000 + Time(4, 5, 6);
  const double write = 41000 + Time(7, 8, 9);
  ASSERT_NE(SetFileTimeDate(file_, access, LastAccessTimeFlag), 0);
  ASSERT_NE(SetFileTimeDate(file_, write, LastWriteTimeFlag), 0);
  const double kept = 5.5;
  const struct {
    std::int32_t flags;
    double want;
  } kRows[] = {{2, access}, {3, access}, {4, write}, {7, write}, {0, kept}, {8, kept}};
  for (const auto& r : kRows) {
    double date = kept;
    GetFileTimeDate(file_, date, r.flags);
    EXPECT_EQ(date, r.want) << "flags " << r.flags;
  }
}

// What SetFileTime is given: the selected times hold the new time, the others
// the values read first, written back unchanged; the calls in their order.
TEST_F(FileTimes, SetWritesTheSelectedTimesAndWritesTheOthersBack) {
  const double date = 40000 + Time(8, 9, 10);
  const FileTime newTime = LocalDateToFileTime(date);
  for (std::int32_t flags = 1; flags <= 7; ++flags) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    ASSERT_NE(SetFileTimeDate(file_, 30000.5, LastWriteTimeFlag | LastAccessTimeFlag), 0);
    const Times before = TimesOf(file_);
    TimeCapturingOs capture;
    RecordingOs os(capture);
    {
      ScopedOs installed(os);
      EXPECT_EQ(SetFileTimeDate(file_, date, flags), 1);
    }
    ASSERT_EQ(capture.set.size(), 1u);
    const Times want{flags & CreationTimeFlag ? newTime : before.creation,
                     flags & LastAccessTimeFlag ? newTime : before.lastAccess,
                     flags & LastWriteTimeFlag ? newTime : before.lastWrite};
    EXPECT_EQ(capture.set[0], want);

    std::vector<std::string> calls = {"GetFileAttributesExA"};
    for (std::int32_t bit : {1, 2, 4}) {
      if (flags & bit) {
        calls.push_back("SystemTimeToFileTime");
        calls.push_back("LocalFileTimeToFileTime");
      }
    }
    for (const char* call : {"GetFileAttributesA", "CreateFileFullA", "SetFileTime", "CloseHandle"})
      calls.push_back(call);
    EXPECT_EQ(os.CallNames(), calls);
    // Opened for writing, without sharing, as an existing file with the
    // archive attribute; no security attributes, no template.
    const std::vector<RecordedCall> opens = os.CallsOf("CreateFileFullA");
    ASSERT_EQ(opens.size(), 1u);
    const std::vector<std::string> openArgs(opens[0].args.begin() + 1, opens[0].args.end());
    EXPECT_EQ(openArgs, (std::vector<std::string>{"1073741824", "0", "0", "3", "32", "0"}));
  }
}

// The read flags: the highest selected bit wins; with none of the three the
// variable keeps its value. Three distinct times, answered for one path over
// the real conversions.
TEST(FileTimeFlags, TheHighestSelectedTimeIsRead) {
  struct ThreeTimesOs : platform::ForwardingOs {
    ThreeTimesOs() : ForwardingOs(platform::RealOs()) {}
    platform::FileAttributeData data;
    bool GetFileAttributesExA(const char* path, platform::FileAttributeData* d) override {
      if (std::string(path) != "C:\\three times") return false;
      *d = data;
      return true;
    }
  } os;
  const double creation = 30000 + Time(1, 1, 1);
  const double access = 31000 + Time(2, 2, 2);
  const double write = 32000 + Time(3, 3, 3);
  os.data.attributes = FILE_ATTRIBUTE_ARCHIVE;
  os.data.creation = LocalDateToFileTime(creation);
  os.data.lastAccess = LocalDateToFileTime(access);
  os.data.lastWrite = LocalDateToFileTime(write);
  ScopedOs installed(os);

  const double kept = 12345.5;
  struct Row {
    std::int32_t flags;
    double want;
  };
  const Row kRows[] = {{0, kept},      {1, creation}, {2, access},    {3, access},
                       {4, write},     {5, write},    {6, write},     {7, write},
                       {8, kept},      {9, creation}, {-8, kept},     {-1, write}};
  for (const Row& r : kRows) {
    double date = kept;
    GetFileTimeDate(u"C:\\three times", date, r.flags);
    EXPECT_EQ(date, r.want) << "flags " << r.flags;
  }
  EXPECT_EQ(GetFileDate(u"C:\\three times"), write);
  // A path without attributes leaves the variable alone, for any flags.
  for (std::int32_t flags : {0, 4, 7}) {
    double date = kept;
    EXPECT_EQ(ErrorNumberOf([&] { GetFileTimeDate(u"C:\\other", date, flags); }), 0);
    EXPECT_EQ(date, kept);
  }
}

// A path that cannot be read: error 53 from GetFileDate and SetFileTimeDate,
// whatever the flags and even with a date that has no file time; nothing from
// GetFileTimeDate, which leaves the variable as it was.
TEST_F(FileTimes, UnreadablePathsRaiseFileNotFound) {
  const std::u16string kPaths[] = {missing_, root_ + u"\\no folder\\a.txt",
                                   root_ + u"\\bad<name>.txt", u""};
  for (const std::u16string& path : kPaths) {
    SCOPED_TRACE(Printable(path));
    EXPECT_EQ(ErrorNumberOf([&] { GetFileDate(path); }), 53);
    for (std::int32_t flags : {0, 4, 7, 8})
      EXPECT_EQ(ErrorNumberOf([&] { SetFileTimeDate(path, 38472.5, flags); }), 53) << flags;
    EXPECT_EQ(ErrorNumberOf([&] { SetFileTimeDate(path, -200000.0, 4); }), 53);
    double date = 7.25;
    EXPECT_EQ(ErrorNumberOf([&] { GetFileTimeDate(path, date, 7); }), 0);
    EXPECT_EQ(date, 7.25);
  }
  EXPECT_FALSE(Exists(missing_));
}

// No time selected: 1, after the path was found, without opening the file.
TEST_F(FileTimes, SetWithNoTimeSelectedOnlyReadsTheAttributes) {
  for (std::int32_t flags : {0, 8, 0x7FFFFFF8}) {
    SCOPED_TRACE(flags);
    const Times before = TimesOf(file_);
    RecordingOs os(platform::RealOs());
    {
      ScopedOs installed(os);
      EXPECT_EQ(SetFileTimeDate(file_, 38472.5, flags), 1);
    }
    EXPECT_EQ(os.CallNames(), std::vector<std::string>{"GetFileAttributesExA"});
    EXPECT_EQ(TimesOf(file_), before);
  }
}

// A file another handle holds open without sharing cannot be opened: 0, and
// nothing changed.
TEST_F(FileTimes, SetOnAFileHeldOpenReturnsZero) {
  const Times before = TimesOf(file_);
  HANDLE held = CreateFileW(Wide(file_), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (std::int32_t flags : {4, 7}) EXPECT_EQ(SetFileTimeDate(file_, 50000.25, flags), 0) << flags;
  CloseHandle(held);
  EXPECT_EQ(TimesOf(file_), before);
}

// The failures Wine cannot produce, through the stand-in over the real
// platform: SetFileTime fails (0, handle closed), the file cannot be opened
// (0, nothing set), a conversion fails (error 5 before the file is opened),
// and a date value without a file time (error 5 before the file is opened).
TEST_F(FileTimes, FailuresOfTheSetter) {
  struct Row {
    const char* name;
    const char* failing;  // the function whose first call fails, or null
    double date;
    int wantError;
    std::int32_t wantResult;
    std::vector<std::string> wantCalls;
  };
  const double date = 38472.5;
  const Row kRows[] = {
      {"SetFileTime fails", "SetFileTime", date, 0, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesA", "CreateFileFullA", "SetFileTime", "CloseHandle"}},
      {"the file cannot be opened", "CreateFileFullA", date, 0, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesA", "CreateFileFullA"}},
      {"the opener finds no attributes", "GetFileAttributesA", date, 0, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesA"}},
      {"the calendar conversion fails", "SystemTimeToFileTime", date, 5, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime"}},
      {"the shift to UTC fails", "LocalFileTimeToFileTime", date, 5, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime", "LocalFileTimeToFileTime"}},
      {"a date before 1601", nullptr, -200000.0, 5, 0,
       {"GetFileAttributesExA", "SystemTimeToFileTime"}},
      {"a date that is no number", nullptr, std::numeric_limits<double>::quiet_NaN(), 5, 0,
       {"GetFileAttributesExA"}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    const Times before = TimesOf(file_);
    RecordingOs os(platform::RealOs());
    if (r.failing) os.AddFault(Fault{r.failing, 0});
    std::int32_t result = -1;
    {
      ScopedOs installed(os);
      EXPECT_EQ(ErrorNumberOf([&] { result = SetFileTimeDate(file_, r.date, LastWriteTimeFlag); }),
                r.wantError);
    }
    if (r.wantError == 0) {
      EXPECT_EQ(result, r.wantResult);
    }
    EXPECT_EQ(os.CallNames(), r.wantCalls);
    EXPECT_EQ(TimesOf(file_), before);
    // Nothing keeps the file open: it opens again without sharing.
    HANDLE h = CreateFileW(Wide(file_), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
}

// The readers' conversion failures raise error 5.
TEST_F(FileTimes, FailuresOfTheReaders) {
  for (const char* failing : {"FileTimeToLocalFileTime", "FileTimeToSystemTime"}) {
    SCOPED_TRACE(failing);
    RecordingOs os(platform::RealOs());
    os.AddFault({failing, -1});
    ScopedOs installed(os);
    EXPECT_EQ(ErrorNumberOf([&] { GetFileDate(file_); }), 5);
    double date = 3.5;
    EXPECT_EQ(ErrorNumberOf([&] { GetFileTimeDate(file_, date, 7); }), 5);
    EXPECT_EQ(date, 3.5);
  }
}

// The opener never creates anything: a creating disposition on a missing
// path gives -1 and leaves no file.
TEST_F(FileTimes, OpenerNeverCreatesAFile) {
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING}) {
    SCOPED_TRACE(disposition);
    RecordingOs os(platform::RealOs());
    {
      ScopedOs installed(os);
      EXPECT_EQ(OpenFileOrFolder(missing_, GENERIC_WRITE, 0, 0, disposition, 0, 0), -1);
    }
    EXPECT_EQ(os.CallNames(), std::vector<std::string>{"GetFileAttributesA"});
    EXPECT_FALSE(Exists(missing_));
  }
}

// A folder opens with backup semantics added to the caller's flags, a file
// with the caller's flags alone; the caller's security attributes reach the
// platform (an inheritable handle) and so does its template.
TEST_F(FileTimes, OpenerOpensFilesAndFolders) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  struct Row {
    std::u16string path;
    DWORD flags;
    bool inherit;
    std::string wantFlags;
  };
  const Row kRows[] = {
      {folder_, 0, false, "33554432"},
      {folder_, FILE_ATTRIBUTE_NORMAL, true, "33554560"},
      {file_, FILE_ATTRIBUTE_NORMAL, false, "128"},
      {file_, FILE_FLAG_SEQUENTIAL_SCAN, true, "134217728"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << Printable(r.path) << " flags " << r.flags);
    RecordingOs os(platform::RealOs());
    const std::intptr_t securityAttributes =
        r.inherit ? reinterpret_cast<std::intptr_t>(&inheritable) : 0;
    std::intptr_t handle = -1;
    {
      ScopedOs installed(os);
      handle = OpenFileOrFolder(r.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                securityAttributes, OPEN_EXISTING, r.flags, 0);
    }
    ASSERT_NE(handle, -1);
    DWORD info = 0;
    EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(handle), &info));
    EXPECT_EQ((info & HANDLE_FLAG_INHERIT) != 0, r.inherit);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    const std::vector<RecordedCall> opens = os.CallsOf("CreateFileFullA");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].args[5], r.wantFlags);
    EXPECT_EQ(opens[0].args[3], std::to_string(securityAttributes));
  }
}

}  // namespace
}  // namespace WIN32API_Library
