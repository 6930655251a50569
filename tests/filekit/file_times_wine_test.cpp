// File times by path against the real file system (Windows builds, run under
// Wine with the code pages 932 and 949), with the recording stand-in over the
// real platform for the calls made and for failures Wine cannot produce (a
// failing SetFileTime or conversion). Wine keeps no creation time of its own
// (it reports the last-write time and ignores a new creation time), so what
// is written as the creation time is checked at the SetFileTime call. After
// each failure the test reads the reason the caller reads: GetLastError.
#include "WIN32API_Library/file_times.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "WIN32API_Library/date_conversion.h"
#include "platform/standin/standin_os.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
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
    const std::string pid = std::to_string(GetCurrentProcessId());
    root_ = checks::TempFolder() + u"TavFileTimes " + std::u16string(pid.begin(), pid.end());
    file_ = root_ + u"\\a.txt";
    folder_ = root_ + u"\\sub";
    missing_ = root_ + u"\\missing.txt";
    ASSERT_TRUE(checks::FreshFolder(root_));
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

    std::vector<std::string> calls = {"GetFileAttributesExW"};
    for (std::int32_t bit : {1, 2, 4}) {
      if (flags & bit) {
        calls.push_back("SystemTimeToFileTime");
        calls.push_back("LocalFileTimeToFileTime");
      }
    }
    for (const char* call : {"GetFileAttributesW", "CreateFileW", "SetFileTime", "CloseHandle"})
      calls.push_back(call);
    EXPECT_EQ(os.CallNames(), calls);
    // Opened by its name, for writing, without sharing, as an existing file
    // with the archive attribute; no security attributes, no template.
    const std::vector<RecordedCall> opens = os.CallsOf("CreateFileW");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].args, (std::vector<std::string>{platform::Utf8(file_), "1073741824", "0",
                                                       "0", "3", "32", "0"}));
  }
}

// The read flags: the highest selected bit wins; with none of the three the
// variable keeps its value. Three distinct times, answered for one path over
// the real conversions.
TEST(FileTimeFlags, TheHighestSelectedTimeIsRead) {
  struct ThreeTimesOs : platform::ForwardingOs {
    ThreeTimesOs() : ForwardingOs(platform::RealOs()) {}
    platform::FileAttributeData data;
    bool GetFileAttributesExW(const char16_t* path, platform::FileAttributeData* d) override {
      if (std::u16string_view(path) != u"C:\\three times") {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
      }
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
// GetFileTimeDate, which leaves the variable as it was; -1 from the opener,
// with the reason of the attribute query that found nothing.
TEST_F(FileTimes, UnreadablePathsRaiseFileNotFound) {
  const struct {
    std::u16string path;
    DWORD reason;  // what the opener leaves
  } kPaths[] = {
      {missing_, ERROR_FILE_NOT_FOUND},
      {root_ + u"\\no folder\\a.txt", ERROR_PATH_NOT_FOUND},
      {root_ + u"\\bad<name>.txt", ERROR_INVALID_NAME},
      {u"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& [path, reason] : kPaths) {
    SCOPED_TRACE(Printable(path));
    EXPECT_EQ(ErrorNumberOf([&] { GetFileDate(path); }), 53);
    for (std::int32_t flags : {0, 4, 7, 8})
      EXPECT_EQ(ErrorNumberOf([&] { SetFileTimeDate(path, 38472.5, flags); }), 53) << flags;
    EXPECT_EQ(ErrorNumberOf([&] { SetFileTimeDate(path, -200000.0, 4); }), 53);
    double date = 7.25;
    EXPECT_EQ(ErrorNumberOf([&] { GetFileTimeDate(path, date, 7); }), 0);
    EXPECT_EQ(date, 7.25);
    SetLastError(0);
    EXPECT_EQ(OpenFileOrFolder(path, GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0), -1);
    EXPECT_EQ(GetLastError(), reason);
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
    EXPECT_EQ(os.CallNames(), std::vector<std::string>{"GetFileAttributesExW"});
    EXPECT_EQ(TimesOf(file_), before);
  }
}

// A file another handle holds open without sharing cannot be opened: 0 with
// the sharing violation as the reason, and nothing changed; the opener gives
// -1 with the same reason.
TEST_F(FileTimes, SetOnAFileHeldOpenReturnsZero) {
  const Times before = TimesOf(file_);
  HANDLE held = CreateFileW(Wide(file_), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (std::int32_t flags : {4, 7}) {
    SetLastError(0);
    EXPECT_EQ(SetFileTimeDate(file_, 50000.25, flags), 0) << flags;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION)) << flags;
  }
  SetLastError(0);
  EXPECT_EQ(OpenFileOrFolder(file_, GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(held);
  EXPECT_EQ(TimesOf(file_), before);
}

// The failures Wine cannot produce, through the stand-in over the real
// platform: SetFileTime fails (0, handle closed, its reason kept across the
// close), the file cannot be opened (0, nothing set, the open's reason), a
// conversion fails (error 5 before the file is opened), and a date value
// without a file time (error 5 before the file is opened).
TEST_F(FileTimes, FailuresOfTheSetter) {
  struct Row {
    const char* name;
    const char* failing;  // the function whose first call fails, or null
    DWORD code;           // the reason it fails with
    bool closeFails;      // the close after it fails too, with a reason of its own
    double date;
    int wantError;
    std::int32_t wantResult;
    std::vector<std::string> wantCalls;
  };
  const double date = 38472.5;
  const Row kRows[] = {
      {"SetFileTime fails", "SetFileTime", ERROR_ACCESS_DENIED, false, date, 0, 0,
       {"GetFileAttributesExW", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesW", "CreateFileW", "SetFileTime", "CloseHandle"}},
      {"SetFileTime fails, and so does the close", "SetFileTime", ERROR_ACCESS_DENIED, true, date,
       0, 0,
       {"GetFileAttributesExW", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesW", "CreateFileW", "SetFileTime", "CloseHandle"}},
      {"the file cannot be opened", "CreateFileW", ERROR_SHARING_VIOLATION, false, date, 0, 0,
       {"GetFileAttributesExW", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesW", "CreateFileW"}},
      {"the opener finds no attributes", "GetFileAttributesW", ERROR_NETNAME_DELETED, false, date,
       0, 0,
       {"GetFileAttributesExW", "SystemTimeToFileTime", "LocalFileTimeToFileTime",
        "GetFileAttributesW"}},
      {"the calendar conversion fails", "SystemTimeToFileTime", ERROR_INVALID_PARAMETER, false,
       date, 5, 0, {"GetFileAttributesExW", "SystemTimeToFileTime"}},
      {"the shift to UTC fails", "LocalFileTimeToFileTime", ERROR_INVALID_PARAMETER, false, date,
       5, 0, {"GetFileAttributesExW", "SystemTimeToFileTime", "LocalFileTimeToFileTime"}},
      {"a date before 1601", nullptr, 0, false, -200000.0, 5, 0,
       {"GetFileAttributesExW", "SystemTimeToFileTime"}},
      {"a date that is no number", nullptr, 0, false, std::numeric_limits<double>::quiet_NaN(), 5,
       0, {"GetFileAttributesExW"}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    const Times before = TimesOf(file_);
    RecordingOs os(platform::RealOs());
    if (r.failing) os.AddFault(Fault{r.failing, 0, platform::FaultKind::Fail, r.code});
    if (r.closeFails) {
      os.AddFault(Fault{"CloseHandle", 0, platform::FaultKind::Fail, ERROR_INVALID_HANDLE});
    }
    std::int32_t result = -1;
    DWORD reason = 0;
    {
      ScopedOs installed(os);
      EXPECT_EQ(ErrorNumberOf([&] {
                  result = SetFileTimeDate(file_, r.date, LastWriteTimeFlag);
                  reason = GetLastError();
                }),
                r.wantError);
    }
    if (r.wantError == 0) {
      EXPECT_EQ(result, r.wantResult);
      EXPECT_EQ(reason, r.code) << "the reason of the step that failed";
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
// path gives -1, "file not found", and leaves no file.
TEST_F(FileTimes, OpenerNeverCreatesAFile) {
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING}) {
    SCOPED_TRACE(disposition);
    RecordingOs os(platform::RealOs());
    {
      ScopedOs installed(os);
      SetLastError(0);
      EXPECT_EQ(OpenFileOrFolder(missing_, GENERIC_WRITE, 0, 0, disposition, 0, 0), -1);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(os.CallNames(), std::vector<std::string>{"GetFileAttributesW"});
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
    const std::vector<RecordedCall> opens = os.CallsOf("CreateFileW");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].args[0], platform::Utf8(r.path));
    EXPECT_EQ(opens[0].args[5], r.wantFlags);
    EXPECT_EQ(opens[0].args[3], std::to_string(securityAttributes));
  }
}

// A failure of the open reaches the caller of the opener with its reason.
TEST_F(FileTimes, OpenerLeavesTheReasonOfTheStepThatFailed) {
  const struct {
    const char* failing;
    DWORD code;
  } kRows[] = {{"GetFileAttributesW", ERROR_ACCESS_DENIED},
               {"CreateFileW", ERROR_SHARING_VIOLATION},
               {"CreateFileW", platform::kInjectedFailure}};
  for (const auto& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.failing << " " << r.code);
    RecordingOs os(platform::RealOs());
    os.AddFault(Fault{r.failing, 0, platform::FaultKind::Fail, r.code});
    ScopedOs installed(os);
    SetLastError(0);
    EXPECT_EQ(OpenFileOrFolder(file_, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0), -1);
    EXPECT_EQ(GetLastError(), r.code);
  }
}

// ---------------------------------------------------------------------------
// Names the code page cannot spell.

// Files and folders named with every kind of name a code page may lack, each
// beside its look-alike, which holds an old time that must stay:
//   TavNamedTimes <pid>\<name>.txt     TavNamedTimes <pid>\<look-alike>.txt
//   TavNamedTimes <pid>\<name>\a.txt   TavNamedTimes <pid>\<look-alike>\a.txt
class NamedTimes : public ::testing::Test {
 protected:
  static constexpr FILETIME kOld{0x12345600, 0x01C07368};  // early 2001

  static void SetUpTestSuite() {
    const std::string pid = std::to_string(GetCurrentProcessId());
    root_ = checks::TempFolder() + u"TavNamedTimes " + std::u16string(pid.begin(), pid.end());
    ASSERT_TRUE(checks::FreshFolder(root_));
    for (const checks::NameKind& kind : checks::NameKinds()) {
      for (const std::u16string& name : {kind.name, kind.lookAlike}) {
        if (name.empty()) continue;
        // The look-alike of a name with a currency sign is a path a level deeper.
        const std::u16string folder = root_ + u"\\" + name;
        const std::u16string parent = folder.substr(0, folder.find_last_of(u'\\'));
        CreateDirectoryW(Wide(parent), nullptr);
        ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr)) << Printable(folder);
        MakeOldFile(folder + u".txt");
        MakeOldFile(folder + u"\\a.txt");
        SetOld(folder);
      }
    }
  }
  static void TearDownTestSuite() { checks::RemoveTree(root_); }

  static void MakeOldFile(const std::u16string& path) {
    HANDLE h = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(path);
    SetFileTime(h, &kOld, &kOld, &kOld);
    CloseHandle(h);
  }
  static void SetOld(const std::u16string& folder) {
    HANDLE h = CreateFileW(Wide(folder), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(folder);
    SetFileTime(h, &kOld, &kOld, &kOld);
    CloseHandle(h);
  }

  // The three places of a name: the file so named, the folder, a file in it.
  static std::vector<std::u16string> Places(const std::u16string& name) {
    return {root_ + u"\\" + name + u".txt", root_ + u"\\" + name, root_ + u"\\" + name + u"\\a.txt"};
  }

  static std::u16string root_;
};
std::u16string NamedTimes::root_;

// The identity of the file a handle reaches: its index on the volume, which
// is the same for every place here. Read through the file information call
// alone: GetFileInformationByHandle also asks the volume for its serial
// number, and in the 32-bit run under qemu that question to Wine's mount
// manager breaks the process (a fault, a wait for ever, a serial of 0) once
// the process has a second thread, which the test framework starts at the
// first traced scope.
std::string IdentityOf(HANDLE h) {
  using QueryInformationFile = LONG(WINAPI*)(HANDLE, void* status, void* info, ULONG size, int kind);
  constexpr int kFileInternalInformation = 6;
  static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  struct {
    void* status;
    ULONG_PTR information;
  } ioStatus{};
  LARGE_INTEGER index{};
  if (query(h, &ioStatus, &index, sizeof index, kFileInternalInformation) != 0) return "(none)";
  return std::to_string(index.QuadPart);
}

std::string IdentityOf(const std::u16string& path) {
  HANDLE h = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::string identity = IdentityOf(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return identity;
}

// Every procedure reaches the real file or folder, under either code page:
// the time set reads back, the opener opens that very file, and the
// look-alike keeps its last-write time.
TEST_F(NamedTimes, TimesAreSetAndReadUnderTheRealName) {
  std::map<std::u16string, FileTime> lookAlikes;
  for (const checks::NameKind& kind : checks::NameKinds()) {
    if (kind.lookAlike.empty()) continue;
    for (const std::u16string& path : Places(kind.lookAlike)) {
      lookAlikes[path] = TimesOf(path).lastWrite;
    }
  }
  const double date = 41000 + Time(7, 8, 9);
  for (const checks::NameKind& kind : checks::NameKinds()) {
    for (const std::u16string& path : Places(kind.name)) {
      SCOPED_TRACE(testing::Message() << kind.what << ": " << Printable(path));
      ASSERT_EQ(SetFileTimeDate(path, date, LastWriteTimeFlag | LastAccessTimeFlag), 1);
      EXPECT_EQ(GetFileDate(path), date);
      double read = 0;
      GetFileTimeDate(path, read, LastAccessTimeFlag);
      EXPECT_EQ(read, date);

      const std::intptr_t opened = OpenFileOrFolder(
          path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
      ASSERT_NE(opened, -1);
      EXPECT_EQ(IdentityOf(reinterpret_cast<HANDLE>(opened)), IdentityOf(path));
      CloseHandle(reinterpret_cast<HANDLE>(opened));
    }
  }
  for (const auto& [path, lastWrite] : lookAlikes) {
    EXPECT_EQ(TimesOf(path).lastWrite, lastWrite) << "the look-alike " << Printable(path);
    EXPECT_EQ(lastWrite, From(kOld));
  }
}

}  // namespace
}  // namespace WIN32API_Library
