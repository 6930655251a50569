// The find-file emulation on a scripted machine: the system's route with the
// pattern it is handed, the emulated levels of the network, the stack of open
// emulated searches, and the reason a caller reads after each failure.
#include "WIN32API_Library/find_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32_values.h"
#include "tests/support/large_allocations.h"
#include "tests/support/printable.h"
#include "tests/support/scripted_network.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using checks::ScriptedNetworkOs;
using platform::Fault;
using platform::RecordingOs;
using platform::ScopedOs;
namespace win32 = platform::win32;

constexpr std::uint32_t kFolder = 0x10;
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;
// What the last error holds before a step that must leave none of its own.
constexpr std::uint32_t kUnset = 0xDEAD;

std::u16string Padded(std::u16string_view text, size_t width) {
  std::u16string out(text);
  out.resize(width, u' ');
  return out;
}
std::u16string NameOf(const FindData& d) { return {d.cFileName, std::size(d.cFileName)}; }
std::u16string AlternateOf(const FindData& d) {
  return {d.cAlternateFileName, std::size(d.cAlternateFileName)};
}
// A record filled with a marker, to show whether a call wrote it.
FindData Marked() {
  FindData d;
  std::memset(static_cast<void*>(&d), 0x5A, sizeof d);
  return d;
}
bool IsMarked(const FindData& d) {
  const FindData m = Marked();
  return std::memcmp(&d, &m, sizeof d) == 0;
}

// The network of the stand-in, its system search and attributes:
//   NetA  WORKGROUP (\\PC1, \\pc2, \\PC3 unreachable), MY.GROUP
//         \\SRV: data.old, docs, dump (unreachable), xtra
struct Machine : ScriptedNetworkOs {
  Machine() {
    auto named = [](std::initializer_list<const char*> names) {
      Listing l;
      for (const char* n : names) l.entries.push_back(Named(n));
      return l;
    };
    listings[{"", ""}] = named({"NetA"});
    listings[{"NetA", ""}] = named({"WORKGROUP", "my.group"});
    listings[{"NetA", "WORKGROUP"}] = named({"\\\\PC1", "\\\\pc2", "\\\\PC3"});
    listings[{"NetA", "\\\\SRV"}] =
        named({"\\\\SRV\\data.old", "\\\\SRV\\docs", "\\\\SRV\\dump", "\\\\SRV\\xtra"});
    attributes["\\\\SRV\\data.old"] = kFolder;
    attributes["\\\\SRV\\docs"] = kFolder | 0x1;
    attributes["\\\\SRV\\xtra"] = kFolder;
    attributes["\\\\PC1"] = kFolder;
    attributes["\\\\pc2"] = kFolder;
  }

  // The system's own search: one scripted answer, the patterns it was handed.
  // It leaves the reasons the system leaves: nothing found, no more names, a
  // handle it does not know.
  std::vector<std::u16string> patterns;
  std::vector<platform::Handle> nextCalls, closeCalls;
  platform::Handle systemHandle = platform::kInvalidHandle;
  std::vector<std::u16string> systemNames;
  size_t systemNext = 0;

  platform::Handle FindFirstFileW(const char16_t* pattern, platform::FindDataW* data) override {
    patterns.emplace_back(pattern);
    if (systemHandle == platform::kInvalidHandle || systemNames.empty())
      return NotFound(platform::kInvalidHandle);
    systemNext = 1;
    data->fileName = systemNames[0];
    data->alternateFileName = u"SHORT~1.TXT";
    data->attributes = 0x20;
    data->sizeLow = 123;
    return systemHandle;
  }
  bool FindNextFileW(platform::Handle h, platform::FindDataW* data) override {
    nextCalls.push_back(h);
    if (h != systemHandle) return Refused(win32::kErrorInvalidHandle);
    if (systemNext >= systemNames.size()) return Refused(win32::kErrorNoMoreFiles);
    *data = {};
    data->fileName = systemNames[systemNext++];
    return true;
  }
  bool FindClose(platform::Handle h) override {
    closeCalls.push_back(h);
    return h == systemHandle || Refused(win32::kErrorInvalidHandle);
  }

 private:
  bool Refused(std::uint32_t reason) {
    SetLastError(reason);
    return false;
  }
};

// Every test leaves the table with its anchor alone.
class FindItems : public ::testing::Test {
 protected:
  void TearDown() override {
    const std::optional<std::vector<FindData>> t = FindTable();
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->size(), 1u);
    EXPECT_EQ((*t)[0].nFileSizeLow, 0u);
    EXPECT_EQ((*t)[0].nFileSizeHigh, 0u);
  }
  Machine machine;
};

TEST_F(FindItems, FolderPatternsGoToTheSystemWithDoubledBackslashesCollapsed) {
  struct Case {
    std::u16string path;
    std::u16string handedOver;
  };
  const Case cases[] = {
      {u"C:\\Windows\\*.exe", u"C:\\Windows\\*.exe"},
      {u"\\\\srv\\share\\*", u"\\\\srv\\share\\*"},
      {u"\\\\srv\\share\\\\x\\*", u"\\\\srv\\share\\x\\*"},
      {u"C:\\a\\\\\\b\\*", u"C:\\a\\\\b\\*"},  // pairs left to right: three become two
      {u"C:\\a\\\\\\\\b\\*.txt", u"C:\\a\\\\b\\*.txt"},
      {u"C://x//*", u"C://x//*"},  // "/" is not touched
  };
  ScopedOs use(machine);
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    machine.patterns.clear();
    FindData d = Marked();
    machine.SetLastError(0);
    EXPECT_EQ(FindFirstItem(c.path, d), -1);
    EXPECT_EQ(machine.LastError(), win32::kErrorFileNotFound) << "the system's reason";
    EXPECT_TRUE(IsMarked(d)) << "nothing found, nothing written";
    EXPECT_EQ(machine.patterns, std::vector<std::u16string>{c.handedOver});
  }
  // Something made the table exist for the tear-down's check.
  FindData d;
  const FindHandle h = FindFirstItem(u"WORKGROUP\\*", d);
  ASSERT_NE(h, -1);
  FindCloseItem(h);
}

TEST_F(FindItems, SystemHandlesPassThroughUnchanged) {
  // A handle of pointer width, as a 64-bit system gives it.
  machine.systemHandle = platform::Handle(sizeof(void*) == 8 ? 0x7FF612345678 : 0x12345678);
  machine.systemNames = {u"a.txt", u"b.txt"};
  ScopedOs use(machine);
  FindData d = Marked();
  const FindHandle h = FindFirstItem(u"C:\\dir\\*.txt", d);
  EXPECT_EQ(h, machine.systemHandle);
  EXPECT_EQ(Printable(std::u16string(d.cFileName)), Printable(u"a.txt"));
  EXPECT_EQ(Printable(std::u16string(d.cAlternateFileName)), Printable(u"SHORT~1.TXT"));
  EXPECT_EQ(d.dwFileAttributes, 0x20u);
  EXPECT_EQ(d.nFileSizeLow, 123u);
  EXPECT_EQ(d.cFileName[5], u'\0');
  EXPECT_EQ(d.cFileName[259], u'\0') << "the rest of the name field is NULs";

  EXPECT_NE(FindNextItem(h, d), 0);
  EXPECT_EQ(Printable(std::u16string(d.cFileName)), Printable(u"b.txt"));
  d = Marked();
  machine.SetLastError(0);
  EXPECT_EQ(FindNextItem(h, d), 0);
  EXPECT_EQ(machine.LastError(), win32::kErrorNoMoreFiles) << "the system's reason";
  EXPECT_TRUE(IsMarked(d));
  EXPECT_NE(FindCloseItem(h), 0);
  EXPECT_EQ(machine.nextCalls, (std::vector<platform::Handle>{h, h}));
  EXPECT_EQ(machine.closeCalls, std::vector<platform::Handle>{h});

  FindData e;
  const FindHandle made = FindFirstItem(u"WORKGROUP\\*", e);
  ASSERT_NE(made, -1);
  FindCloseItem(made);
}

TEST_F(FindItems, EmulatedLevelsGatherTheirItems) {
  struct Item {
    std::u16string name, alternate;
    std::uint32_t attributes;
  };
  struct Case {
    std::u16string path;
    std::vector<Item> want;
  };
  const Case cases[] = {
      // A server's shares that match the pattern and that the resolver finds,
      // by base name, the alternate name as it is.
      {u"\\\\SRV\\D*", {{u"data", u"data", kFolder}, {u"docs", u"docs", kFolder | 0x1}}},
      {u"\\\\SRV\\*",
       {{u"data", u"data", kFolder},
        {u"docs", u"docs", kFolder | 0x1},
        {u"xtra", u"xtra", kFolder}}},
      // Every listed server the resolver finds (it finds every listed server):
      // a bare server has no base name.
      {u"*", {{u"", u"", kFolder}, {u"", u"", kFolder}, {u"", u"", kInvalidAttributes}}},
      // A container: its servers as listed, the alternate name in capitals; the
      // pattern plays no part and the resolver is not asked.
      {u"WORKGROUP\\*",
       {{u"\\\\PC1", u"\\\\PC1", kFolder},
        {u"\\\\pc2", u"\\\\PC2", kFolder},
        {u"\\\\PC3", u"\\\\PC3", kInvalidAttributes}}},
      {u"WORKGROUP\\abc",
       {{u"\\\\PC1", u"\\\\PC1", kFolder},
        {u"\\\\pc2", u"\\\\PC2", kFolder},
        {u"\\\\PC3", u"\\\\PC3", kInvalidAttributes}}},
      // A provider: its containers by base name, in capitals.
      {u"NetA\\*",
       {{u"WORKGROUP", u"WORKGROUP", kInvalidAttributes}, {u"my", u"MY", kInvalidAttributes}}},
  };
  ScopedOs use(machine);
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    std::vector<FindData> got(1);
    const FindHandle h = FindFirstItem(c.path, got[0]);
    ASSERT_EQ(h, 1) << "the first emulated search";
    for (FindData d; FindNextItem(h, d) != 0;) got.push_back(d);
    EXPECT_EQ(FindCloseItem(h), 0);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Printable(NameOf(got[i])), Printable(Padded(c.want[i].name, 260)));
      EXPECT_EQ(Printable(AlternateOf(got[i])), Printable(Padded(c.want[i].alternate, 14)));
      EXPECT_EQ(got[i].dwFileAttributes, c.want[i].attributes);
      EXPECT_EQ(got[i].nFileSizeLow | got[i].nFileSizeHigh | got[i].dwReserved0 |
                    got[i].dwReserved1 | got[i].ftLastWriteTime.dwLowDateTime,
                0u);
    }
  }
  EXPECT_TRUE(machine.patterns.empty()) << "no emulated level reaches the system's search";
}

TEST_F(FindItems, AnEmptySearchReturnsMinusOneAndLeavesTheTableAsItWas) {
  ScopedOs use(machine);
  FindData first;
  const FindHandle open = FindFirstItem(u"WORKGROUP\\*", first);
  ASSERT_EQ(open, 1);
  ASSERT_EQ(FindNextItem(open, first), 2);
  const std::vector<FindData> before = *FindTable();

  // Names listed but none matching leave "not found"; a request the network
  // refuses, its reason (the stand-in's 67, ERROR_BAD_NET_NAME).
  const struct {
    std::u16string path;
    std::uint32_t reason;
  } kEmpty[] = {{u"\\\\SRV", win32::kErrorFileNotFound},
                {u"\\\\SRV\\q*", win32::kErrorFileNotFound},
                {u"\\\\NOSUCH\\*", 67},
                {u"NOSUCH\\*", 67}};
  for (const auto& [path, reason] : kEmpty) {
    SCOPED_TRACE(Printable(path));
    FindData d = Marked();
    machine.SetLastError(0);
    EXPECT_EQ(FindFirstItem(path, d), -1);
    EXPECT_EQ(machine.LastError(), reason);
    EXPECT_TRUE(IsMarked(d));
    const std::vector<FindData> after = *FindTable();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(FindData)), 0);
  }
  // The open search goes on where it stood.
  FindData d;
  EXPECT_EQ(FindNextItem(open, d), 3);
  EXPECT_EQ(Printable(NameOf(d)), Printable(Padded(u"\\\\PC3", 260)));
  EXPECT_EQ(FindCloseItem(open), 0);
}

TEST_F(FindItems, EmulatedSearchesFormAStack) {
  ScopedOs use(machine);
  FindData d;
  // The table: the anchor, search 1 with its three items at 2 to 4, then search 5.
  const FindHandle first = FindFirstItem(u"WORKGROUP\\*", d);
  ASSERT_EQ(first, 1);
  const std::vector<FindData> table = *FindTable();
  EXPECT_EQ(table[0].nFileSizeLow, 1u);
  EXPECT_EQ(table[0].nFileSizeHigh, 4u);
  EXPECT_EQ(Printable(NameOf(table[1])), Printable(Padded(u"WORKGROUP\\*", 260)));
  EXPECT_EQ(table[1].nFileSizeLow, 0u);
  EXPECT_EQ(table[1].nFileSizeHigh, 0u);
  EXPECT_EQ(table[1].dwReserved0, 1u);
  EXPECT_EQ(table[1].dwReserved1, 3u);

  const FindHandle second = FindFirstItem(u"\\\\SRV\\d*", d);
  ASSERT_EQ(second, 5);
  EXPECT_EQ(FindTable()->size(), 8u);
  EXPECT_EQ((*FindTable())[0].nFileSizeLow, 5u);
  EXPECT_EQ((*FindTable())[5].nFileSizeLow, 1u) << "the link to the search opened before";
  EXPECT_EQ((*FindTable())[5].nFileSizeHigh, 4u);

  // Only the newest open search is advanced; an older one delivers nothing,
  // "invalid handle"; at the end of the newest, "no more files".
  FindData untouched = Marked();
  machine.SetLastError(0);
  EXPECT_EQ(FindNextItem(first, untouched), 0);
  EXPECT_EQ(machine.LastError(), win32::kErrorInvalidHandle);
  EXPECT_TRUE(IsMarked(untouched));
  EXPECT_EQ(FindNextItem(second, d), 2);
  machine.SetLastError(0);
  EXPECT_EQ(FindNextItem(second, d), 0);
  EXPECT_EQ(machine.LastError(), win32::kErrorNoMoreFiles);

  // Closing the newest makes the older one the newest again; it goes on where
  // it stopped. The close answers the newest search left open, and is no
  // failure: it leaves no reason.
  machine.SetLastError(kUnset);
  EXPECT_EQ(FindCloseItem(second), 1);
  EXPECT_EQ(machine.LastError(), win32::kErrorSuccess);
  EXPECT_EQ((*FindTable())[0].nFileSizeHigh, 4u);
  EXPECT_EQ(FindNextItem(first, d), 2);
  EXPECT_EQ(Printable(NameOf(d)), Printable(Padded(u"\\\\pc2", 260)));
  EXPECT_EQ(FindNextItem(first, d), 3);
  EXPECT_EQ(FindNextItem(first, d), 0);

  // Closing an older search cuts the newer ones. Their handles, and those of
  // searches closed before, never reach the system's search (which would take
  // them for its own records): each answers 0, "invalid handle".
  const FindHandle third = FindFirstItem(u"NetA\\*", d);
  ASSERT_EQ(third, 5);
  EXPECT_EQ(FindCloseItem(first), 0);
  for (const FindHandle gone : {third, second, first, FindHandle(3)}) {
    SCOPED_TRACE(gone);
    FindData kept = Marked();
    machine.SetLastError(0);
    EXPECT_EQ(FindNextItem(gone, kept), 0);
    EXPECT_EQ(machine.LastError(), win32::kErrorInvalidHandle);
    EXPECT_TRUE(IsMarked(kept));
    machine.SetLastError(0);
    EXPECT_EQ(FindCloseItem(gone), 0);
    EXPECT_EQ(machine.LastError(), win32::kErrorInvalidHandle);
  }
  EXPECT_TRUE(machine.nextCalls.empty());
  EXPECT_TRUE(machine.closeCalls.empty());

  // With every search closed the numbering starts again; the close that
  // leaves none open answers 0 and still leaves no reason.
  const FindHandle again = FindFirstItem(u"\\\\SRV\\*", d);
  EXPECT_EQ(again, 1);
  machine.SetLastError(kUnset);
  EXPECT_EQ(FindCloseItem(again), 0);
  EXPECT_EQ(machine.LastError(), win32::kErrorSuccess);
  // -1 and 0 were never emulated handles.
  EXPECT_EQ(FindNextItem(-1, d), 0);
  EXPECT_EQ(FindCloseItem(0), 0);
}

// A number below 64 KiB is never a handle of the system's search (its
// handles are addresses): one that is no open emulated search, given out or
// not, never reaches the system, which would read it as its record's
// address. Each answers 0, "invalid handle", and writes nothing; the one
// open search answers as ever.
TEST_F(FindItems, ANumberBelow64KiBThatIsNoOpenSearchIsRefused) {
  ScopedOs use(machine);
  FindData d;
  const FindHandle open = FindFirstItem(u"WORKGROUP\\*", d);
  ASSERT_EQ(open, 1);
  for (const FindHandle number : {FindHandle(0), FindHandle(2), FindHandle(4), FindHandle(5),
                                  FindHandle(100), FindHandle(4096), FindHandle(65535)}) {
    SCOPED_TRACE(number);
    FindData kept = Marked();
    machine.SetLastError(0);
    EXPECT_EQ(FindNextItem(number, kept), 0);
    EXPECT_EQ(machine.LastError(), win32::kErrorInvalidHandle);
    EXPECT_TRUE(IsMarked(kept));
    machine.SetLastError(0);
    EXPECT_EQ(FindCloseItem(number), 0);
    EXPECT_EQ(machine.LastError(), win32::kErrorInvalidHandle);
  }
  EXPECT_TRUE(machine.nextCalls.empty());
  EXPECT_TRUE(machine.closeCalls.empty());
  EXPECT_EQ(FindNextItem(open, d), 2) << "the open search is untouched";
  EXPECT_EQ(FindCloseItem(open), 0);
  // From 64 KiB on, a number is the system's to judge.
  EXPECT_EQ(FindNextItem(65536, d), 0);
  EXPECT_EQ(machine.nextCalls, std::vector<platform::Handle>{65536});
}

// The table is a copy taken under its guard: a view kept while searches are
// opened stays as it was.
TEST_F(FindItems, TheTableIsACopyTakenAtOneMoment) {
  ScopedOs use(machine);
  FindData d;
  const FindHandle first = FindFirstItem(u"WORKGROUP\\*", d);
  ASSERT_EQ(first, 1);
  const std::vector<FindData> view = *FindTable();
  ASSERT_EQ(view.size(), 5u);
  for (int i = 0; i < 3; ++i) (void)FindFirstItem(u"WORKGROUP\\*", d);
  EXPECT_EQ(view.size(), 5u) << "the copy is left as it was";
  EXPECT_EQ(view[0].nFileSizeLow, 1u);
  EXPECT_EQ(FindTable()->size(), 5u + 3 * 4);
  EXPECT_EQ(FindCloseItem(first), 0);
}

// Searches opened one after another grow the table a few times in all, each
// time to at least twice its room, not once a search, which would copy the
// whole table each time: the allocations of 512 KiB or more (the table of
// more than 880 items) made while 1,000 searches are opened are counted.
TEST_F(FindItems, TheTableGrowsAFewTimesForManySearches) {
  ScopedOs use(machine);
  FindData d;
  const FindHandle first = FindFirstItem(u"WORKGROUP\\*", d);
  ASSERT_EQ(first, 1);
  const std::size_t before = checks::LargeAllocations();
  for (int i = 0; i < 1000; ++i) ASSERT_NE(FindFirstItem(u"WORKGROUP\\*", d), -1);
  const std::size_t grown = checks::LargeAllocations() - before;
  EXPECT_GT(grown, 0u);
  EXPECT_LT(grown, 12u) << "large allocations: " << grown;
  EXPECT_EQ(FindCloseItem(first), 0);
}

// A failure of any step of the system's search or of the network reaches the
// caller with its reason.
TEST_F(FindItems, AFailingStepLeavesItsReason) {
  struct Row {
    const char* what;
    Fault fault;
    // The result of the step the fault hits; any search it opens is closed.
    std::function<std::int64_t(FindData&)> step;
    std::int64_t result;
  };
  const Row kRows[] = {
      {"the system's search", Fault{"FindFirstFileW", 0, {}, win32::kErrorAccessDenied},
       [](FindData& d) { return FindFirstItem(u"C:\\dir\\*", d); }, -1},
      {"the system's next name", Fault{"FindNextFileW", 0},
       [](FindData& d) {
         const FindHandle h = FindFirstItem(u"C:\\dir\\*", d);
         const std::int32_t next = FindNextItem(h, d);
         const platform::LastErrorKept reason;
         FindCloseItem(h);
         return next;
       },
       0},
      {"the system's close", Fault{"FindClose", 0},
       [](FindData& d) { return FindCloseItem(FindFirstItem(u"C:\\dir\\*", d)); }, 0},
      {"the network's listing", Fault{"WNetOpenEnumW", -1, {}, win32::kErrorNoNetwork},
       [](FindData& d) { return FindFirstItem(u"WORKGROUP\\*", d); }, -1},
      {"the network's next entry", Fault{"WNetEnumResourceW", -1, {}, win32::kErrorNoNetwork},
       [](FindData& d) { return FindFirstItem(u"\\\\SRV\\*", d); }, -1},
  };
  machine.systemHandle = 0x7F4444;
  machine.systemNames = {u"a.txt", u"b.txt"};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    RecordingOs os(machine);
    os.AddFault(r.fault);
    ScopedOs use(os);
    os.SetLastError(kUnset);
    FindData d;
    EXPECT_EQ(r.step(d), r.result);
    EXPECT_EQ(os.LastError(), r.fault.code);
  }
}

}  // namespace
}  // namespace WIN32API_Library
