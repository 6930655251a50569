// Network names through the platform's real network layer (Windows builds, run
// under Wine with the code pages 932 and 949), with the tests' own network
// provider registered by the fixture that runs first:
//   TavTestNet   TAVGROUP: \\TAVSRV, a server named by 300 katakana, \\TAVCAFÉ,
//                a server named in Hangul and an emoji, a server whose name
//                did not fit the ANSI record's 1000-byte entry, \\TAVNEVER
//                \\TAVSRV: \\TAVSRV\data, \\TAVSRV\docs (plain folders)
//                TAVFAULTY, TAVOUTSIDE, TAVGROWING: \\TAVGOOD, then an entry
//                written as a faulty provider writes it
#include <gtest/gtest.h>
#include <windows.h>
#include <winnetwk.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/network_names.h"
#include "platform/os.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;

// The seam's records are read where the platform wrote its own.
static_assert(sizeof(platform::NetResourceW) == sizeof(NETRESOURCEW));
static_assert(offsetof(platform::NetResourceW, lpRemoteName) ==
              offsetof(NETRESOURCEW, lpRemoteName));
static_assert(offsetof(platform::NetResourceW, lpProvider) == offsetof(NETRESOURCEW, lpProvider));
static_assert(sizeof(FindData) == sizeof(WIN32_FIND_DATAW));
static_assert(offsetof(FindData, nFileSizeLow) == offsetof(WIN32_FIND_DATAW, nFileSizeLow));
static_assert(offsetof(FindData, cFileName) == offsetof(WIN32_FIND_DATAW, cFileName));
static_assert(offsetof(FindData, cAlternateFileName) ==
              offsetof(WIN32_FIND_DATAW, cAlternateFileName));

using checks::Printable;

std::u16string List(std::initializer_list<std::u16string> items) {
  std::u16string out;
  for (const auto& item : items) out += item + u'\0';
  return out;
}

// 300 katakana: 600 bytes in the double-byte code pages 932 and 949.
const std::u16string kKatakanaServer = u"\\\\" + std::u16string(300, u'\u30A2');
// Servers whose names neither code page spells whole.
const std::u16string kAccentedServer = u"\\\\TAVCAF\u00C9";
const std::u16string kHangulServer = u"\\\\TAV\uCE74\uD398 \U0001F3B5";

TEST(RealNetwork, ListsContainersAndServersOfANamedProvider) {
  std::u16string providers = u"TavTestNet", domains;
  const std::u16string servers = EnumNetworkNames(providers, domains);
  EXPECT_EQ(Printable(providers), Printable(List({u"TavTestNet"})));
  EXPECT_EQ(Printable(domains), Printable(List({u"TAVGROUP"})));
  // Every name is taken whole, as the network holds it, the one of 1000
  // units too, and the listing goes on to its end.
  EXPECT_EQ(Printable(servers),
            Printable(List({u"\\\\TAVSRV", kKatakanaServer, kAccentedServer, kHangulServer,
                            u"\\\\" + std::u16string(1000, u'X'), u"\\\\TAVNEVER"})));
}

TEST(RealNetwork, AProviderTheNetworkDoesNotKnowListsNothingAndSaysWhy) {
  std::u16string providers = u"NoSuchNet", domains;
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(u""));
  EXPECT_EQ(Printable(domains), Printable(u""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PROVIDER));
}

// The resolver's lookups list the network from its top, a request with an
// empty provider name, which Wine refuses with 1204: every lookup finds
// nothing, and its caller reads the network's reason, not "not found". (The
// stand-in network shows what the lookups find.)
TEST(RealNetwork, TheLookupsGiveTheReasonOfTheRefusedTopListing) {
  const std::u16string paths[] = {u"\\\\TAVSRV",   kAccentedServer, kHangulServer,
                                 u"TAVGROUP",   u"TavTestNet",   u"\\\\TAVCAFE"};
  for (const std::u16string& path : paths) {
    SCOPED_TRACE(Printable(path));
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(GetExistingPath(path, false)), Printable(u""));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PROVIDER));
  }
}

// A reason given by a failing network call reaches the caller as it was.
TEST(RealNetwork, TheReasonOfTheFailedCallReachesTheCaller) {
  using platform::Fault;
  using platform::FaultKind;
  for (const std::u16string path : {u"\\\\TAVSRV", u"TAVGROUP"}) {
    SCOPED_TRACE(Printable(path));
    platform::RecordingOs os(platform::RealOs());
    os.AddFault({"WNetOpenEnumW", -1, FaultKind::Fail, ERROR_NO_NETWORK});
    platform::ScopedOs use(os);
    EXPECT_EQ(GetExistingPath(path, false), u"");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_NETWORK));
  }
  // The first entry of the provider's containers cannot be read.
  platform::RecordingOs os(platform::RealOs());
  os.AddFault({"WNetEnumResourceW", 0});
  platform::ScopedOs use(os);
  std::u16string providers = u"TavTestNet", domains;
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(u""));
  EXPECT_EQ(Printable(domains), Printable(u""));
  EXPECT_EQ(GetLastError(), platform::kInjectedFailure);
  EXPECT_EQ(os.CallsOf("WNetCloseEnum").size(), 1u) << "the opened listing is closed";
}

TEST(RealNetwork, ListsTheSharesOfAServerGivenAsTheContainer) {
  std::u16string providers = u"TavTestNet", domains = u"\\\\TAVSRV";
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)),
            Printable(List({u"\\\\TAVSRV\\data", u"\\\\TAVSRV\\docs"})));
  EXPECT_EQ(Printable(domains), Printable(List({u"\\\\TAVSRV"})));
}

std::vector<std::u16string> FoundNames(std::u16string_view pattern) {
  std::vector<std::u16string> names;
  FindData d;
  const FindHandle h = FindFirstItem(pattern, d);
  if (h == -1) return names;
  do names.emplace_back(d.cFileName);
  while (FindNextItem(h, d) != 0);
  EXPECT_NE(FindCloseItem(h), 0);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RealNetwork, AListedShareIsFoundByTheResolverAndListedByTheSystemSearch) {
  // (Wine's PathIsDirectoryW answers 0 for a \\server\share, so no separator is asked for.)
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\TAVSRV\\data", false)), Printable(u"\\\\TAVSRV\\data"));
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\TAVSRV\\data\\readme.txt", true)),
            Printable(u"\\\\TAVSRV\\data\\readme.txt"));
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\TAVSRV\\gone", false)), Printable(u""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Wine's folder query leaves no reason for a network path: the caller reads
  // the attribute query's.
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(IsFolder(u"\\\\TAVSRV\\gone"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  const std::vector<std::u16string> want = {u"notes.txt", u"readme.txt"};
  EXPECT_EQ(FoundNames(u"\\\\TAVSRV\\data\\*.txt"), want);
  EXPECT_EQ(FoundNames(u"\\\\TAVSRV\\data\\\\*.txt"), want);
  EXPECT_EQ(FoundNames(u"\\\\TAVSRV\\docs\\*.none"), std::vector<std::u16string>{});
}

// A provider writes into the buffer the network layer hands it, which is the
// library's: a name that runs to the buffer's end without its NUL, and a name
// the record puts outside the buffer, are not read, and end the listing of
// that container with ERROR_INVALID_DATA, the names before them kept. A
// provider that asks for more room each time is asked again once at most.
TEST(RealNetwork, AProvidersNamesAreReadWithinTheBufferItWasHanded) {
  for (const char16_t* container : {u"TAVFAULTY", u"TAVOUTSIDE"}) {
    SCOPED_TRACE(Printable(container));
    std::u16string providers = u"TavTestNet", domains = container;
    SetLastError(0);
    EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)),
              Printable(List({u"\\\\TAVGOOD"})));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  }
  // The provider is loaded into this process by the network layer.
  const HMODULE provider = GetModuleHandleW(L"test_network_provider.dll");
  ASSERT_NE(provider, nullptr);
  using Counter = LONG(WINAPI*)();
  const auto requests =
      reinterpret_cast<Counter>(reinterpret_cast<void*>(GetProcAddress(provider, "TavTestEntryRequests")));
  ASSERT_NE(requests, nullptr);
  const LONG before = requests();
  std::u16string providers = u"TavTestNet", domains = u"TAVGROWING";
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(List({u"\\\\TAVGOOD"})));
  EXPECT_GE(requests() - before, 1);
  EXPECT_LE(requests() - before, 2) << "the growing entry is asked again once at most";
}

TEST(RealNetwork, AProviderLevelListsItsContainers) {
  FindData d;
  const FindHandle h = FindFirstItem(u"TavTestNet\\*", d);
  ASSERT_EQ(h, 1);
  EXPECT_EQ(Printable(std::u16string(d.cFileName, 260)),
            Printable(u"TAVGROUP" + std::u16string(252, u' ')));
  EXPECT_EQ(Printable(std::u16string(d.cAlternateFileName, 14)), Printable(u"TAVGROUP      "));
  EXPECT_EQ(d.dwFileAttributes, INVALID_FILE_ATTRIBUTES) << "a container is no file";
  EXPECT_EQ(FindNextItem(h, d), 0);
  EXPECT_EQ(FindCloseItem(h), 0);
}

}  // namespace
}  // namespace WIN32API_Library
