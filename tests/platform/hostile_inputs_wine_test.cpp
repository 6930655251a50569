// What a hostile caller hands the library, on the real system (Windows
// builds, run under Wine): each test runs in a process of its own (see
// CMakeLists.txt), since before the library refused these inputs one waited
// for ever on a device and another ended the program.
//   - settings files named as devices (aux.ini, com1.ini, con.ini, nul.ini,
//     ..., in any letter case, with or without an extension, in the long form
//     too), and a named pipe: refused before anything is opened, read or
//     written;
//   - a name in the long form whose ordinary form is another file (a.ini.);
//   - paths whose full form cannot be made;
//   - find handles below 64 KiB that are no open search;
//   - folders made in the long form with a trailing blank;
//   - a drive named by a digit.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "WIN32API_Library.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Contents;
using checks::Printable;
using checks::Wide;
using checks::Widen;
using Read = std::variant<std::int32_t, std::u16string>;

constexpr char kStored[] = "[s]\r\nk=old\r\n";

// A folder of the test's own under the temporary folder.
class HostileInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = checks::TempFolder() + u"TavHostile " + Widen(std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(checks::FreshFolder(folder_));
  }
  void TearDown() override { checks::RemoveTree(u"\\\\?\\" + folder_); }
  std::u16string operator/(std::u16string_view name) const {
    return folder_ + u"\\" + std::u16string(name);
  }
  std::u16string folder_;
};

// The names the system reads as devices, in letter cases and with endings a
// program may write.
const std::u16string kDeviceNames[] = {
    u"aux.ini", u"com1.ini", u"con.ini", u"nul.ini", u"prn.ini",  u"lpt1.ini",
    u"AUX",     u"Com1",     u"CON",     u"NuL.txt", u"com9.cfg", u"LPT3",
    u"con .ini", u"aux.a.b", u"com\u00B9.ini", u"conin$",
};

// Runs a settings procedure and tells how long it took: none may wait.
template <class Call>
double Seconds(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every procedure refuses a device's name as a settings file at once, with
// ERROR_INVALID_NAME, whatever folder it is in: a read gives the default.
TEST_F(HostileInputs, DeviceNamesAreNoSettingsFiles) {
  for (const std::u16string& name : kDeviceNames) {
    // In a folder, and in the program's (a bare name).
    const std::u16string files[] = {*this / name, name};
    for (const std::u16string& file : files) {
      SCOPED_TRACE(Printable(file));
      DWORD reason = 0;
      std::int32_t written = -1;
      Read number, text;
      const double seconds = Seconds([&] {
        SetLastError(0);
        written = WriteIniValue(file, u"s", u"k", Value(u"new"));
        reason = GetLastError();
        number = ReadIniValue(file, u"s", u"k", 7, true);
        text = ReadIniValue(file, u"s", u"k", u"dflt", false);
      });
      EXPECT_EQ(written, 0);
      EXPECT_EQ(reason, DWORD(ERROR_INVALID_NAME));
      EXPECT_EQ(number, Read(7));
      EXPECT_EQ(text, Read(u"dflt"));
      EXPECT_LT(seconds, 5.0);
    }
  }
}

// A file of a device's name, made in the long form (as only the long form
// can), is written and read through no other name: the profile calls, which
// make every name full as an ordinary path, would reach the device, so the
// name is refused and the file keeps what it held. So is one whose ordinary
// form drops a trailing dot or blank, which would reach a.ini.
TEST_F(HostileInputs, LongFormsWhoseOrdinaryFormIsElsewhereAreRefused) {
  ASSERT_TRUE(checks::WriteContents(*this / u"a.ini", kStored));
  std::vector<std::u16string> names(std::begin(kDeviceNames), std::end(kDeviceNames));
  names.insert(names.end(), {u"a.ini.", u"a.ini ", u"a.ini. ."});
  for (const std::u16string& name : names) {
    const std::u16string longForm = u"\\\\?\\" + (*this / name);
    SCOPED_TRACE(Printable(longForm));
    ASSERT_TRUE(checks::WriteContents(longForm, kStored));
    SetLastError(0);
    EXPECT_EQ(WriteIniValue(longForm, u"s", u"k", Value(u"new")), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(ReadIniValue(longForm, u"s", u"k", u"dflt", false), Read(u"dflt"));
    EXPECT_EQ(Contents(longForm), kStored);
    EXPECT_EQ(Contents(*this / u"a.ini"), kStored) << "no other file is written";
  }
  // The ordinary form where it is the same file.
  EXPECT_EQ(WriteIniValue(u"\\\\?\\" + (*this / u"a.ini"), u"s", u"k", Value(u"new")), 1);
  EXPECT_EQ(ReadIniValue(*this / u"a.ini", u"s", u"k", u"dflt", false), Read(u"new"));
}

// A named pipe is no file on a disk: refused with ERROR_BAD_FILE_TYPE before
// anything is read from it, which would wait for the pipe's other end.
TEST_F(HostileInputs, ANamedPipeIsNoSettingsFile) {
  const std::u16string pipe =
      u"\\\\.\\pipe\\tav-settings-" + Widen(std::to_string(GetCurrentProcessId()));
  HANDLE server = CreateNamedPipeW(Wide(pipe), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 4096, 4096,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  DWORD reason = 0;
  std::int32_t written = -1;
  Read text;
  const double seconds = Seconds([&] {
    SetLastError(0);
    written = WriteIniValue(pipe, u"s", u"k", Value(u"new"));
    reason = GetLastError();
    text = ReadIniValue(pipe, u"s", u"k", u"dflt", false);
  });
  CloseHandle(server);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(reason, DWORD(ERROR_BAD_FILE_TYPE));
  EXPECT_EQ(text, Read(u"dflt"));
  EXPECT_LT(seconds, 5.0);
}

// A path whose full form cannot be made as a path (a relative name of 33,000
// units, longer in full than any path) is refused with a reason, never handed
// on as written; one whose full form is a device far shorter than the text
// written is handed on in that full form, never as the long text.
TEST_F(HostileInputs, PathsWhoseFullFormCannotBeMadeAreRefused) {
  const std::u16string tooLong(33000, u'x');
  SetLastError(0);
  EXPECT_EQ(GetLongPath(tooLong), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  SetLastError(0);
  EXPECT_EQ(GetShortPath(tooLong), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  SetLastError(0);
  EXPECT_EQ(IsFolder(tooLong), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  SetLastError(0);
  EXPECT_EQ(OpenFileOrFolder(tooLong, GENERIC_READ, 7, 0, OPEN_EXISTING, 0, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  FindData found;
  SetLastError(0);
  EXPECT_EQ(FindFirstItem(u"C:" + tooLong + u"\\*", found), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  SetLastError(0);
  EXPECT_EQ(MakeFolder(u"C:" + tooLong), u"");

  const std::u16string deviceInADeepFolder = u"C:\\" + std::u16string(1030, u'x') + u"\\nul";
  const std::u16string answers[] = {GetLongPath(deviceInADeepFolder),
                                    GetShortPath(deviceInADeepFolder),
                                    GetExistingPath(deviceInADeepFolder, false)};
  for (const std::u16string& answer : answers) {
    EXPECT_LT(answer.size(), 100u) << Printable(answer.substr(0, 40));
  }
}

// A number below 64 KiB that is no open emulated search never reaches the
// system's search (whose handles are addresses): each answers 0 with
// ERROR_INVALID_HANDLE.
TEST_F(HostileInputs, FindHandlesBelow64KiBThatAreNoSearchAreRefused) {
  const FindHandle numbers[] = {1, 2, 100, 4096, 65535};
  for (const FindHandle number : numbers) {
    SCOPED_TRACE(number);
    FindData found;
    SetLastError(0);
    EXPECT_EQ(FindNextItem(number, found), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(FindCloseItem(number), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
}

// The names a folder of the test's holds, as the system lists them.
std::vector<std::u16string> Listed(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(u"\\\\?\\" + folder + u"\\*"), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
    if (name != u"." && name != u"..") names.push_back(name);
  } while (FindNextFileW(h, &d));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// A folder in the long form is made under the very name written, a trailing
// blank too, and the answer is that folder: also where a folder of the name
// without the blank exists.
TEST_F(HostileInputs, MakeFolderTakesTheLongFormAsWritten) {
  ASSERT_TRUE(CreateDirectoryW(Wide(*this / u"d"), nullptr));
  const std::u16string inLongForm = u"\\\\?\\" + folder_;
  EXPECT_EQ(Printable(MakeFolder(inLongForm + u"\\q ")), Printable(inLongForm + u"\\q \\"));
  EXPECT_EQ(Printable(MakeFolder(inLongForm + u"\\d ")), Printable(inLongForm + u"\\d \\"));
  EXPECT_EQ(Printable(MakeFolder(inLongForm + u"\\n \\m")),
            Printable(inLongForm + u"\\n \\m\\"));
  EXPECT_EQ(Listed(folder_), (std::vector<std::u16string>{u"d", u"d ", u"n ", u"q "}));
  EXPECT_EQ(Listed(folder_ + u"\\n "), std::vector<std::u16string>{u"m"});
  // Made already: the path comes back as passed.
  EXPECT_EQ(Printable(MakeFolder(inLongForm + u"\\q ")), Printable(inLongForm + u"\\q "));
}

// A root such as "1:" names no drive: only a letter does.
TEST_F(HostileInputs, ADriveNamedByADigitIsNoDrive) {
  const char16_t* const paths[] = {u"1:\\", u"1:", u"1:\\dir", u"ab:\\x"};
  for (const char16_t* path : paths) {
    SCOPED_TRACE(Printable(path));
    SetLastError(0);
    EXPECT_EQ(Printable(GetExistingPath(path, false)), Printable(u""));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DRIVE));
    (void)GetPathKind(u"C:\\");  // PathUsable true
    SetLastError(0);
    EXPECT_EQ(GetPathKind(path), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DRIVE));
    EXPECT_FALSE(PathUsable);
    EXPECT_EQ(Printable(MakeFolder(path)), Printable(u""));
  }
}

}  // namespace
}  // namespace WIN32API_Library
