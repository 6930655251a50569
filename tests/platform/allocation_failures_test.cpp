// A failed allocation anywhere inside a procedure: at every call of the seam
// that a procedure makes, in turn, the call throws std::bad_alloc, as an
// allocation inside it would. No exception reaches the caller: the procedure
// the program called fails, with ERROR_NOT_ENOUGH_MEMORY as the reason, also
// where the allocation failed inside another procedure it called (the
// resolver inside the find emulation or the folder maker, the network listing
// inside the resolver).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "WIN32API_Library.h"
#include "platform/win32_values.h"
#include "tests/support/reasons.h"
#include "tests/support/scripted_network.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::ScriptedNetworkOs;
using platform::Fault;
using platform::FaultKind;
using platform::RecordingOs;
using platform::ScopedOs;
namespace win32 = platform::win32;

// A machine where the procedures get some way: a drive, files and folders with
// short and long names, a program folder, a network with a share.
struct Machine : ScriptedNetworkOs {
  Machine() {
    driveMask = 1u << ('C' - 'A');
    attributes["C:\\dir"] = 0x10;
    attributes["C:\\dir\\a.txt"] = 0x20;
    attributes["\\\\SRV\\share"] = 0x10;
    folders.insert("C:\\dir");
    for (const char* path : {"C:\\dir", "C:\\dir\\a.txt"}) {
      shortNames[path] = {path, std::nullopt};
      longNames[path] = {path, std::nullopt};
    }
    moduleFileName = u"C:\\dir\\tool.exe";
    specialFolders[5] = "C:\\dir";
    listings[{"", ""}] = {{Named("NetA")}};
    listings[{"NetA", ""}] = {{Named("WORKGROUP")}};
    listings[{"NetA", "WORKGROUP"}] = {{Named("\\\\SRV")}};
    listings[{"NetA", "\\\\SRV"}] = {{Named("\\\\SRV\\share")}};
  }
};

// A procedure called as a program calls it; true when it reported failure.
struct Row {
  const char* what;
  std::function<bool()> failed;
};

bool FindFails(std::u16string_view pattern) {
  FindData found;
  const FindHandle search = FindFirstItem(pattern, found);
  if (search == -1) return true;
  (void)FindCloseItem(search);
  return false;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"GetExistingPath, a drive path", [] { return GetExistingPath(u"C:\\dir\\a.txt", true).empty(); }},
      {"GetExistingPath, a share", [] { return GetExistingPath(u"\\\\SRV\\share", true).empty(); }},
      {"GetExistingPath, a server", [] { return GetExistingPath(u"\\\\SRV", false).empty(); }},
      {"GetExistingPath, a container", [] { return GetExistingPath(u"workgroup", false).empty(); }},
      {"GetShortPath", [] { return GetShortPath(u"C:\\dir").empty(); }},
      {"GetLongPath", [] { return GetLongPath(u"C:\\dir").empty(); }},
      {"ShortPathName",
       [] {
         std::u16string buffer;
         return ShortPathName(u"C:\\dir", buffer, 260) == 0;
       }},
      {"IsFolder", [] { return IsFolder(u"C:\\dir") == 0; }},
      {"MakeFolder", [] { return MakeFolder(u"C:\\dir\\new").empty(); }},
      {"GetPathKind", [] { return GetPathKind(u"C:\\dir") == 0; }},
      {"EnumNetworkNames",
       [] {
         std::u16string providers, domains;
         return EnumNetworkNames(providers, domains).empty();
       }},
      {"GetSpecialFolder", [] { return GetSpecialFolder(0, 5).empty(); }},
      {"MatchNameFilter", [] { return !MatchNameFilter(u"a.txt", u"*.txt", u""); }},
      {"FindFirstItem, a folder", [] { return FindFails(u"C:\\dir\\*"); }},
      {"FindFirstItem, a server's shares", [] { return FindFails(u"\\\\SRV\\*"); }},
      {"FindFirstItem, a container", [] { return FindFails(u"WORKGROUP\\*"); }},
      {"OpenFileOrFolder",
       [] { return OpenFileOrFolder(u"C:\\dir\\a.txt", win32::kGenericRead, 0, 0, 3, 0, 0) == -1; }},
      {"WriteIniValue", [] { return WriteIniValue(u"s.ini", u"s", u"k", Value(u"v")) == 0; }},
      {"ReadIniValue",
       [] {
         return std::get<std::u16string>(ReadIniValue(u"s.ini", u"s", u"k", Value(u"d"), false)) !=
                u"v";
       }},
      {"BrowseForFolder", [] { return BrowseForFolder(0, u"t", u"C:\\dir", 0).empty(); }},
      {"MakeShortcut", [] { return MakeShortcut(u"C:\\dir\\a.txt", u"C:\\dir\\a.lnk").empty(); }},
      {"DllHasRoutine", [] { return !DllHasRoutine(u"C:\\dir\\p.dll", u"Probe"); }},
  };
  return rows;
}

// How many calls of the seam a clean run of the row makes.
std::size_t CallsOfACleanRun(const Row& row) {
  Machine machine;
  RecordingOs os(machine);
  ScopedOs use(os);
  (void)row.failed();
  return os.calls().size();
}

TEST(AllocationFailures, AnyFailedAllocationFailsTheProcedureWithItsReason) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    const std::size_t calls = CallsOfACleanRun(row);
    ASSERT_GT(calls, 0u) << "the row reaches the seam";
    for (std::size_t n = 0; n < calls; ++n) {
      SCOPED_TRACE(n);
      Machine machine;
      RecordingOs os(machine);
      os.AddFault(Fault{"", int(n), FaultKind::NoMemory});
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      bool failed = false;
      EXPECT_NO_THROW(failed = row.failed());
      // A call that releases allocates nothing: the stand-in runs it.
      if (n < os.calls().size() && os.calls()[n].failed) {
        SCOPED_TRACE(os.calls()[n].function);
        EXPECT_TRUE(failed) << "the procedure the program called fails as a whole";
        EXPECT_EQ(os.LastError(), win32::kErrorNotEnoughMemory);
      }
    }
  }
  // The emulated searches that failed left no search open.
  const std::optional<std::vector<FindData>> table = FindTable();
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->size(), 1u);
}

}  // namespace
}  // namespace WIN32API_Library
