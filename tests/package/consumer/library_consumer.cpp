// A program outside the tree: it knows the library only through the target
// WIN32API_Library::WIN32API_Library, in the build tree or installed. It checks
// a few procedures' results, through the pure path logic and through the
// operating system, and that nothing of the library's internals is in reach.
#include <cstdio>
#include <string>

#include "WIN32API_Library.h"

#if __has_include("platform/os.h") || __has_include("pathkit/text_helpers.h")
#error "the seam and the kits' helpers are internal to the library, yet in reach"
#endif

namespace lib = WIN32API_Library;

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    ++failures;
  }
}

void PathParts() {
  const lib::PathParts parts = lib::SplitPath(u"C:\\dir\\archive.tar.gz");
  Expect(parts.RootName == u"C:", "SplitPath's root");
  Expect(parts.FolderPath == u"C:\\dir\\", "SplitPath's folder");
  Expect(parts.FileName == u"archive.tar.gz", "SplitPath's file name");
  Expect(parts.BaseName == u"archive.tar" && parts.Extension == u"gz", "SplitPath's base name");
  Expect(lib::GetServerName(u"\\\\srv\\share\\a") == u"\\\\srv", "GetServerName");
  Expect(lib::MatchNameFilter(u"a.txt", u"*.txt;*.ini", u"") &&
             !lib::MatchNameFilter(u"a.txt", u"*.txt", u"a.*"),
         "MatchNameFilter");
  Expect(lib::ReplaceChars(u"a/b:c", u"/:", u"__") == u"a__b__c", "ReplaceChars");
}

void DatesAndFileTimes() {
  // 1 January 2000, 00:00 UTC.
  const lib::FileTime millennium{0x256D4000u, 0x01BF53EBu};
  Expect(lib::FileTimeToDate(millennium) == 36526.0, "FileTimeToDate");
  Expect(lib::UtcDateToLocalDate(lib::LocalDateToUtcDate(36526.25)) == 36526.25,
         "local and UTC dates");
}

void ThroughTheSystem() {
  Expect(lib::GetExistingPath(u"C:\\windows", true) == u"C:\\windows\\", "GetExistingPath");
  Expect(lib::GetExistingPath(u"C:\\no such folder", false).empty(), "GetExistingPath of none");
  try {
    lib::GetFileDate(u"C:\\no such file");
    Expect(false, "GetFileDate raises for a missing file");
  } catch (const lib::Error& error) {
    Expect(error.number() == lib::kFileNotFoundError, "GetFileDate's error number");
  }
}

}  // namespace

int main() {
  PathParts();
  DatesAndFileTimes();
  ThroughTheSystem();
  std::printf("%s\n", failures ? "library consumer: FAILED" : "library consumer: passed");
  return failures ? 1 : 0;
}
