// The seam's calls that reach a file by its name in an open folder, on real
// files (Windows builds, run under Wine): a creation or open answers as
// CreateFileW answers for the same file, a flag the call does not carry out
// is refused rather than left undone, and only one name is taken.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/os.h"
#include "platform/unique.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
namespace platform = WIN32API_Library::platform;

class Folder {
 public:
  Folder() {
    // The process id and a per-process counter make the name unique, so runs in parallel processes
    // and successive cases in one run each get a folder of their own.
    path_ = checks::TempFolder() + u"tav-in-folder-" +
            checks::Widen(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter_++));
    EXPECT_TRUE(checks::FreshFolder(path_));
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all; this handle is the
    // folder that the calls under test resolve names against.
    handle_ = CreateFileW(Wide(path_ + u"\\"), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~Folder() {
    // The handle is closed before the tree is removed: it was opened without FILE_SHARE_DELETE, so
    // the folder cannot be removed while it stays open.
    CloseHandle(handle_);
    checks::RemoveTree(path_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // The Folder keeps ownership and closes the raw handle in its destructor, so what this returns
  // must not be used after the Folder is gone.
  platform::Handle handle() const { return platform::Handle(handle_); }
  std::u16string Path(const std::u16string& name) const { return path_ + u"\\" + name; }

 private:
  // Incremented once per Folder and never reset, so no two Folders in one process share a path.
  static inline int counter_ = 0;
  std::u16string path_;
  HANDLE handle_;
};

// What an open answered: whether it gave a handle, and the reason left.
struct Answer {
  bool opened;
  DWORD reason;
  friend bool operator==(const Answer&, const Answer&) = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.opened ? "opened" : "refused") << ", reason " << a.reason;
}

// The last error is read before CloseHandle, which may overwrite it. Closing matters because the
// opens ask for no sharing, so a handle left open would make the second way of a case fail.
Answer Kept(HANDLE h) {
  const Answer answer{h != INVALID_HANDLE_VALUE, GetLastError()};
  if (answer.opened) CloseHandle(h);
  return answer;
}

TEST(FolderRelativeCalls, CreateAnswersAsCreateFileWAnswers) {
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
  };
  const Case cases[] = {
      {"a new file", false, CREATE_NEW},
      {"a name taken, to be made new", true, CREATE_NEW},
      {"a name taken, opened or made", true, OPEN_ALWAYS},
      {"a free name, opened or made", false, OPEN_ALWAYS},
      {"a name taken, made anew", true, CREATE_ALWAYS},
      {"a free name, made anew", false, CREATE_ALWAYS},
      {"a free name, opened", false, OPEN_EXISTING},
      {"a name taken, opened", true, OPEN_EXISTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    Answer answers[2];
    for (int way = 0; way < 2; ++way) {
      // The file is set up again before each way because the first open may have made or emptied
      // it. Both calls must meet the same starting state.
      if (c.exists) {
        ASSERT_TRUE(checks::WriteContents(f.Path(u"a.txt"), "a"));
      } else {
        DeleteFileW(Wide(f.Path(u"a.txt")));
      }
      // A marker value, so a call that leaves the last error untouched shows as 12345. The
      // comparison then also checks which reason each call sets; for example, OPEN_ALWAYS on a
      // name that is taken succeeds with ERROR_ALREADY_EXISTS.
      SetLastError(12345);
      answers[way] =
          way == 0 ? Kept(CreateFileW(Wide(f.Path(u"a.txt")), GENERIC_WRITE, 0, nullptr,
                                      c.disposition, FILE_ATTRIBUTE_ARCHIVE, nullptr))
                   : Kept(reinterpret_cast<HANDLE>(platform::RealOs().CreateFileInFolder(
                         f.handle(), u"a.txt", GENERIC_WRITE, 0, c.disposition,
                         FILE_ATTRIBUTE_ARCHIVE)));
    }
    EXPECT_EQ(answers[1], answers[0]) << "CreateFileW's answer first";
  }
}

TEST(FolderRelativeCalls, RefusesWhatItDoesNotCarryOut) {
  struct Case {
    const char* name;
    const char16_t* file;
    std::uint32_t flags;
    DWORD reason;
  };
  const Case cases[] = {
      {"delete on close", u"a.txt", FILE_FLAG_DELETE_ON_CLOSE, ERROR_INVALID_PARAMETER},
      {"overlapped", u"a.txt", FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
      {"write through", u"a.txt", FILE_FLAG_WRITE_THROUGH, ERROR_INVALID_PARAMETER},
      {"a path", u"sub\\a.txt", 0, ERROR_INVALID_NAME},
      {"a step up", u"..", FILE_FLAG_BACKUP_SEMANTICS, ERROR_INVALID_NAME},
      {"a stream", u"a.txt:s", 0, ERROR_INVALID_NAME},
      {"a trailing dot, which Win32 would drop", u"a.txt.", 0, ERROR_INVALID_NAME},
      {"a trailing blank", u"a.txt ", 0, ERROR_INVALID_NAME},
      {"a wildcard", u"a*.txt", 0, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    // The subfolder exists so that "sub\\a.txt" is refused for being a path, not for lacking a
    // parent folder.
    CreateDirectoryW(Wide(f.Path(u"sub")), nullptr);
    // Cleared so that the reason compared below can only come from this call.
    SetLastError(0);
    const Answer answer = Kept(reinterpret_cast<HANDLE>(platform::RealOs().CreateFileInFolder(
        f.handle(), c.file, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE | c.flags)));
    EXPECT_EQ(answer, (Answer{false, c.reason}));
    // Checked under both names, so a refused call that still made a file in the folder or in its
    // subfolder is caught.
    EXPECT_EQ(GetFileAttributesW(Wide(f.Path(u"a.txt"))), INVALID_FILE_ATTRIBUTES)
        << "nothing made";
    EXPECT_EQ(GetFileAttributesW(Wide(f.Path(u"sub\\a.txt"))), INVALID_FILE_ATTRIBUTES);
  }
}

}  // namespace
}  // namespace WIN32API_Library
