// Network names on a scripted network: the requests made at each level, the
// lists built from what the platform delivers, the resolver's two lookups, and
// the reason a caller reads after a failure.
#include "WIN32API_Library/network_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"
#include "tests/support/scripted_network.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using namespace std::string_literals;
using checks::List;
using checks::Printable;
using checks::ScriptedNetworkOs;
using Kind = ScriptedNetworkOs::Entry::Kind;
using Pair = std::pair<std::string, std::string>;
using platform::Fault;
using platform::FaultKind;
using platform::RecordingOs;
using platform::ScopedOs;
namespace win32 = platform::win32;

// The platform's answers that the scripted network gives and a caller reads.
constexpr std::uint32_t kBadNetName = 67;
constexpr std::uint32_t kMoreData = 234;
constexpr std::uint32_t kUnexpectedNetworkError = 59;

// Two providers:
//   NetA   WORKGROUP (\\PC1, \\PC2), DOMAIN1 (\\SRV), \\SRV (its shares)
//   NetB   OTHERS (\\BOX), \\SRV (its shares as NetB sees them)
void ScriptTwoProviders(ScriptedNetworkOs& net) {
  auto named = [](std::initializer_list<const char*> names) {
    std::vector<ScriptedNetworkOs::Entry> out;
    for (const char* n : names) out.push_back(ScriptedNetworkOs::Named(n));
    return ScriptedNetworkOs::Listing{out};
  };
  net.listings[{"", ""}] = named({"NetA", "NetB"});
  net.listings[{"NetA", ""}] = named({"WORKGROUP", "DOMAIN1"});
  net.listings[{"NetB", ""}] = named({"OTHERS"});
  net.listings[{"NetA", "WORKGROUP"}] = named({"\\\\PC1", "\\\\PC2"});
  net.listings[{"NetA", "DOMAIN1"}] = named({"\\\\SRV"});
  net.listings[{"NetB", "OTHERS"}] = named({"\\\\BOX"});
  net.listings[{"NetA", "\\\\SRV"}] = named({"\\\\SRV\\data", "\\\\SRV\\docs"});
  net.listings[{"NetB", "\\\\SRV"}] = named({"\\\\SRV\\pub"});
}

TEST(EnumNetworkNames, ListsEveryLevelInTheOrderOfProvidersAndContainers) {
  ScriptedNetworkOs net;
  ScriptTwoProviders(net);
  ScopedOs use(net);
  std::u16string providers, domains;

  const std::u16string servers = EnumNetworkNames(providers, domains);

  EXPECT_EQ(Printable(providers), Printable(List({u"NetA", u"NetB"})));
  EXPECT_EQ(Printable(domains), Printable(List({u"WORKGROUP", u"DOMAIN1", u"OTHERS"})));
  EXPECT_EQ(Printable(servers), Printable(List({u"\\\\PC1", u"\\\\PC2", u"\\\\SRV", u"\\\\BOX"})));
  // Every provider with every container of the combined list, the first provider's first.
  EXPECT_EQ(net.OpenedRequests(), (std::vector<Pair>{{"", ""},
                                                     {"NetA", ""},
                                                     {"NetB", ""},
                                                     {"NetA", "WORKGROUP"},
                                                     {"NetA", "DOMAIN1"},
                                                     {"NetA", "OTHERS"},
                                                     {"NetB", "WORKGROUP"},
                                                     {"NetB", "DOMAIN1"},
                                                     {"NetB", "OTHERS"}}));
}

TEST(EnumNetworkNames, MakesEveryRequestAsTheNetworkExpectsIt) {
  ScriptedNetworkOs net;
  ScriptTwoProviders(net);
  ScopedOs use(net);
  std::u16string providers, domains;
  EnumNetworkNames(providers, domains);

  ASSERT_FALSE(net.opens.empty());
  for (const auto& o : net.opens) {
    SCOPED_TRACE(o.provider + " / " + o.remoteName);
    EXPECT_EQ(o.scope, 2u);  // RESOURCE_GLOBALNET
    EXPECT_EQ(o.type, 0u);   // RESOURCETYPE_ANY
    EXPECT_EQ(o.usage, 0u);  // every kind of entry
    ASSERT_TRUE(o.hasRequest);
    EXPECT_EQ(o.record.dwScope, 2u);
    EXPECT_EQ(o.record.dwType, 0u);
    EXPECT_EQ(o.record.dwDisplayType, 1u);  // RESOURCEDISPLAYTYPE_DOMAIN
    EXPECT_EQ(o.record.dwUsage, 2u);        // RESOURCEUSAGE_CONTAINER
    EXPECT_EQ(o.record.lpLocalName, nullptr);
    EXPECT_EQ(o.record.lpComment, nullptr);
    // Empty names travel as empty strings, never as null pointers.
    EXPECT_NE(o.record.lpProvider, nullptr);
    EXPECT_NE(o.record.lpRemoteName, nullptr);
  }
  // One entry at a time, in 16 KiB: room for any entry the ANSI record's
  // 1000 bytes held, and far longer ones.
  for (const auto& r : net.enumRequests) {
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.size, 16384u);
  }
  // One request per entry and one that ends each of the six opened listings
  // (three pairs of level 3 are not scripted and refused).
  EXPECT_EQ(net.enumRequests.size(), 9u + 6u);
  EXPECT_EQ(net.closes, 6);
  EXPECT_EQ(net.openHandles, 0) << "every opened listing is closed";
}

TEST(EnumNetworkNames, GivenLevelsKeepTheirFirstNameAndAreNotListed) {
  struct Case {
    const char* what;
    std::u16string providers, domains;
    std::u16string wantProviders, wantDomains, wantResult;
    std::vector<Pair> wantOpens;
    std::uint32_t reason = 0;  // what the caller reads when the result is empty
  };
  const Case cases[] = {
      {"a list of providers keeps only its first",
       List({u"NetA", u"NetB"}),
       u"",
       List({u"NetA"}),
       List({u"WORKGROUP", u"DOMAIN1"}),
       List({u"\\\\PC1", u"\\\\PC2", u"\\\\SRV"}),
       {{"NetA", ""}, {"NetA", "WORKGROUP"}, {"NetA", "DOMAIN1"}}},
      {"both given: one container under one provider",
       u"NetA",
       u"WORKGROUP",
       List({u"NetA"}),
       List({u"WORKGROUP"}),
       List({u"\\\\PC1", u"\\\\PC2"}),
       {{"NetA", "WORKGROUP"}}},
      {"a given container list keeps only its first",
       u"NetB",
       List({u"OTHERS", u"WORKGROUP"}),
       List({u"NetB"}),
       List({u"OTHERS"}),
       List({u"\\\\BOX"}),
       {{"NetB", "OTHERS"}}},
      {"a server as the container: its shares under each provider",
       u"",
       u"\\\\SRV",
       List({u"NetA", u"NetB"}),
       List({u"\\\\SRV"}),
       List({u"\\\\SRV\\data", u"\\\\SRV\\docs", u"\\\\SRV\\pub"}),
       {{"", ""}, {"NetA", "\\\\SRV"}, {"NetB", "\\\\SRV"}}},
      {"a provider the network does not know",
       u"NetZ",
       u"",
       List({u"NetZ"}),
       u"",
       u"",
       {{"NetZ", ""}},
       kBadNetName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    ScriptTwoProviders(net);
    ScopedOs use(net);
    net.SetLastError(kNoReasonLeft);
    std::u16string providers = c.providers, domains = c.domains;
    const std::u16string result = EnumNetworkNames(providers, domains);
    if (c.wantResult.empty()) {
      EXPECT_EQ(net.LastError(), c.reason);
    }
    EXPECT_EQ(Printable(providers), Printable(c.wantProviders));
    EXPECT_EQ(Printable(domains), Printable(c.wantDomains));
    EXPECT_EQ(Printable(result), Printable(c.wantResult));
    EXPECT_EQ(net.OpenedRequests(), c.wantOpens);
  }
}

TEST(EnumNetworkNames, WithoutProvidersNothingElseIsListedAndDomainsStayAsGiven) {
  struct Case {
    const char* what;
    bool network;  // false: no network at all; true: the top listing is refused
    std::uint32_t reason;
  };
  for (const Case c : {Case{"nothing scripted", false, kBadNetName},
                       Case{"top of the network refused", true, win32::kErrorNoNetwork}}) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    if (c.network) {
      ScriptTwoProviders(net);
      net.listings[{"", ""}].refuseOpen = true;
    }
    ScopedOs use(net);
    std::u16string providers, domains;
    EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(u""));
    EXPECT_EQ(net.LastError(), c.reason);
    EXPECT_EQ(Printable(providers), Printable(u""));
    EXPECT_EQ(Printable(domains), Printable(u""));

    std::u16string given = u"X\0Y"s, none;
    net.SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(EnumNetworkNames(none, given)), Printable(u""));
    EXPECT_EQ(net.LastError(), c.reason);
    EXPECT_EQ(Printable(given), Printable(u"X\0Y"s)) << "no NUL appended, nothing cut";
    EXPECT_EQ(net.closes, 0) << "a refused open has nothing to close";
  }
}

TEST(EnumNetworkNames, AListingEndsAtTheFirstRequestThatDeliversNoEntry) {
  using N = ScriptedNetworkOs;
  // 300 katakana: 600 bytes in a double-byte code page, over a name buffer of
  // 512 places.
  std::string katakana;
  for (int i = 0; i < 300; ++i) katakana += "\xE3\x82\xA2";
  const std::string longName = "\\\\" + katakana;
  // The longest name whose entry fits the 16 KiB handed over.
  const size_t fitting = (16384 - sizeof(platform::NetResourceW)) / 2 - 1;
  struct Case {
    const char* what;
    std::vector<N::Entry> entries;
    std::u16string want;
    size_t wantRequests;
    std::uint32_t reason = 0;  // what the caller reads when `want` is empty
  };
  const Case cases[] = {
      // "More data" in no more than the buffer holds: nothing to ask again in.
      {"more data in a size the buffer already has",
       {N::Named("\\\\A"), N::Answer(Kind::TooLarge), N::Named("\\\\B")},
       List({u"\\\\A"}),
       2},
      {"success with a count of 0",
       {N::Named("\\\\A"), N::Answer(Kind::EmptySuccess), N::Named("\\\\B")},
       List({u"\\\\A"}),
       2},
      {"a failure", {N::Answer(Kind::Failure), N::Named("\\\\B")}, u"", 1, kUnexpectedNetworkError},
      {"an empty container", {}, u"", 1, win32::kErrorNoMoreItems},
      {"nothing but more data in a size the buffer has", {N::Answer(Kind::TooLarge)}, u"", 1,
       kMoreData},
      // Wine's answer for an entry too large: read as the end of the listing.
      {"nothing but success with a count of 0", {N::Answer(Kind::EmptySuccess)}, u"", 1,
       win32::kErrorNoMoreItems},
      {"an entry without a remote name adds an empty item",
       {N::Answer(Kind::NoName), N::Named("\\\\B")},
       List({u"", u"\\\\B"}),
       3},
      // The wide call gives the names as the network holds them: no character
      // stands for another, so every name is listed as written.
      {"names the code page cannot spell and a question mark are listed as written",
       {N::Named("\\\\A"), N::Named("\\\\카페"), N::Named("\\\\?X"), N::Named("\\\\🎵"),
        N::Named("\\\\café")},
       List({u"\\\\A", u"\\\\\uCE74\uD398", u"\\\\?X", u"\\\\\U0001F3B5", u"\\\\caf\u00E9"}),
       6},
      {"a long name is taken whole",
       {N::Named(longName)},
       List({platform::Utf16(longName)}),
       2},
      {"a name that fills the whole entry buffer",
       {N::Named(std::string(fitting, 'F'))},
       List({std::u16string(fitting, u'F')}),
       2},
      // Longer, the platform says the size it needs: asked again in that
      // size, the name is taken whole, and so is every one after it.
      {"a name one code unit longer is asked again in the size it needs",
       {N::Named(std::string(fitting + 1, 'F')), N::Named("\\B")},
       List({std::u16string(fitting + 1, u'F'), u"\\B"}),
       4},
      // The names the ANSI record's 1000 bytes held (511 bytes), and one the
      // earlier decision takes whole (600 bytes): twice the bytes when wide.
      {"names of 511 and 600 bytes in the ANSI record",
       {N::Named(std::string(511, 'a')), N::Named(std::string(600, 'b')), N::Named("\\B")},
       List({std::u16string(511, u'a'), std::u16string(600, u'b'), u"\\B"}),
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    net.listings[{"NetA", "WORKGROUP"}] = {c.entries};
    net.listings[{"NetA", "DOMAIN1"}] = {{ScriptedNetworkOs::Named("\\\\NEXT")}};
    ScopedOs use(net);
    net.SetLastError(kNoReasonLeft);
    std::u16string providers = u"NetA", domains = List({u"WORKGROUP"});
    EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(c.want));
    if (c.want.empty()) {
      EXPECT_EQ(net.LastError(), c.reason);
    }
    EXPECT_EQ(net.enumRequests.size(), c.wantRequests);
    EXPECT_EQ(net.openHandles, 0);

    // The next container is listed as if nothing had happened.
    std::u16string next = u"DOMAIN1";
    providers = u"NetA";
    EXPECT_EQ(Printable(EnumNetworkNames(providers, next)), Printable(List({u"\\\\NEXT"})));
  }
}

// A provider is another maker's DLL: the size it says an entry needs is taken
// up to 1 MiB, the largest entry taken, and the entry asked again in that
// size; a larger answer (any up to 4 GiB - 1, which a 32-bit size would wrap
// round) ends that container's listing with the provider's own answer, the
// names listed before it kept, and the next container is listed as ever.
TEST(EnumNetworkNames, TakesTheSizeAProviderAsksForUpToTheLargestEntry) {
  using N = ScriptedNetworkOs;
  constexpr std::uint32_t kLargestEntry = 1024 * 1024;
  constexpr std::uint32_t kHandedOver = 16 * 1024;
  // The longest name whose entry needs the largest size taken, and no more.
  const size_t largestName = (kLargestEntry - sizeof(platform::NetResourceW)) / 2 - 1;
  struct Case {
    const char* what;
    N::Entry entry;
    std::vector<std::uint32_t> wantSizesHandedOver;  // for the entry, in order
    bool taken;
  };
  constexpr std::uint32_t H = kHandedOver, L = kLargestEntry;
  const std::uint32_t overByTwo = H + 2;
  const size_t overByTwoName = (H - sizeof(platform::NetResourceW)) / 2;
  // The sizes handed over in the requests of the container, \\A's first.
  const Case cases[] = {
      {"two bytes over the buffer", N::Named(std::string(overByTwoName, 'a')),
       {H, H, overByTwo, overByTwo, overByTwo}, true},
      {"the largest entry taken", N::Named(std::string(largestName, 'L')), {H, H, L, L, L}, true},
      {"one code unit more", N::Named(std::string(largestName + 1, 'L')), {H, H}, false},
      {"a provider asking for the largest size, always", N::Needing(L), {H, H, L}, false},
      {"a provider asking for one byte more", N::Needing(L + 1), {H, H}, false},
      {"a provider asking for 2 GiB", N::Needing(0x80000000u), {H, H}, false},
      {"a provider asking for 4 GiB - 1", N::Needing(0xFFFFFFFFu), {H, H}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    net.listings[{"NetA", "WORKGROUP"}] = {{N::Named("\\\\A"), c.entry, N::Named("\\\\B")}};
    net.listings[{"NetA", "DOMAIN1"}] = {{N::Named("\\\\NEXT")}};
    net.listings[{"NetA", ""}] = {{N::Named("WORKGROUP"), N::Named("DOMAIN1")}};
    ScopedOs use(net);
    std::u16string providers = u"NetA", domains;
    const std::u16string listed = EnumNetworkNames(providers, domains);

    std::vector<std::uint32_t> sizes;
    for (const auto& request : net.enumRequests) {
      if (request.container == Pair{"NetA", "WORKGROUP"}) sizes.push_back(request.size);
    }
    EXPECT_EQ(sizes, c.wantSizesHandedOver);
    const std::u16string taken =
        c.taken ? List({u"\\\\A", platform::Utf16(c.entry.name), u"\\\\B"}) : List({u"\\\\A"});
    // Compared whole, shown short: the names run to half a million units.
    EXPECT_TRUE(listed == taken + List({u"\\\\NEXT"}))
        << listed.size() << " units listed, ending " << Printable(listed.substr(listed.size() - 10));
    EXPECT_EQ(net.openHandles, 0);
    if (!c.taken) {
      // The listing of that container alone: it ends with the provider's answer.
      ScriptedNetworkOs alone;
      alone.listings[{"NetA", "WORKGROUP"}] = {{N::Named("\\\\A"), c.entry}};
      ScopedOs useAlone(alone);
      std::u16string p = u"NetA", d = u"WORKGROUP";
      alone.SetLastError(kNoReasonLeft);
      EXPECT_EQ(Printable(EnumNetworkNames(p, d)), Printable(List({u"\\\\A"})));
      EXPECT_EQ(alone.LastError(), kMoreData);
    }
  }
}

// A provider is another maker's DLL, and what it writes is read within the
// bytes it was handed alone: a name its record puts outside them, or one
// that runs to their end without its NUL, is not taken, and ends that
// container's listing with ERROR_INVALID_DATA; the names listed before stay,
// and the next container is listed as ever. A name whose NUL is the last
// code unit handed over is taken whole. (The stand-in's buffer is exactly
// what the library allocated: a read past it is the sanitizer's to catch.)
TEST(EnumNetworkNames, ReadsAProvidersNamesWithinTheBytesItWasHanded) {
  using N = ScriptedNetworkOs;
  const std::size_t lastUnits =
      (16 * 1024 - sizeof(platform::NetResourceW)) / sizeof(char16_t) - 1;
  const struct {
    const char* what;
    Kind kind;
    std::u16string taken;  // the faulty entry's name, when it is taken
    std::uint32_t reason;  // what the caller of that container alone reads
  } cases[] = {
      {"a name that runs to the end without its NUL", Kind::Unterminated, u"",
       win32::kErrorInvalidData},
      {"a name outside the buffer", Kind::PointsOutside, u"", win32::kErrorInvalidData},
      {"a name at the last byte", Kind::AtTheLastByte, u"", win32::kErrorInvalidData},
      {"a name whose NUL ends the bytes", Kind::NulAtTheEnd, std::u16string(lastUnits, u'U'),
       win32::kErrorNoMoreItems},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    net.listings[{"NetA", ""}] = {{N::Named("WORKGROUP"), N::Named("DOMAIN1")}};
    net.listings[{"NetA", "WORKGROUP"}] = {{N::Named("\\\\A"), N::Answer(c.kind), N::Named("\\\\B")}};
    net.listings[{"NetA", "DOMAIN1"}] = {{N::Named("\\\\NEXT")}};
    ScopedOs use(net);
    std::u16string providers = u"NetA", domains;
    const std::u16string want = c.taken.empty()
                                    ? List({u"\\\\A", u"\\\\NEXT"})
                                    : List({u"\\\\A", c.taken, u"\\\\B", u"\\\\NEXT"});
    EXPECT_TRUE(EnumNetworkNames(providers, domains) == want);
    EXPECT_EQ(net.openHandles, 0);

    std::u16string p = u"NetA", d = u"WORKGROUP";
    net.SetLastError(kNoReasonLeft);
    (void)EnumNetworkNames(p, d);
    EXPECT_EQ(net.LastError(), c.reason);
  }
}

// A provider that answers "more data" with a larger size each time is asked
// again once, in the size it named, and then ends that container's listing
// with its own answer: no provider makes the listing ask without end.
TEST(EnumNetworkNames, AnEntryIsAskedAgainOnceInTheSizeTheProviderNames) {
  using N = ScriptedNetworkOs;
  constexpr std::uint32_t H = 16 * 1024;
  ScriptedNetworkOs net;
  net.listings[{"NetA", "WORKGROUP"}] = {
      {N::Named("\\\\A"), N::Answer(Kind::Growing), N::Named("\\\\B")}};
  ScopedOs use(net);
  std::u16string providers = u"NetA", domains = u"WORKGROUP";
  net.SetLastError(kNoReasonLeft);
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(List({u"\\\\A"})));
  EXPECT_EQ(net.LastError(), kMoreData);
  std::vector<std::uint32_t> sizes;
  for (const auto& request : net.enumRequests) sizes.push_back(request.size);
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{H, H, H + 2}));
  EXPECT_EQ(net.openHandles, 0);
}

// A failed allocation while the network is listed makes the listing fail as a
// whole, with ERROR_NOT_ENOUGH_MEMORY: nothing is thrown to the caller and
// the enumeration is closed; the next call lists as ever.
TEST(EnumNetworkNames, AFailedAllocationFailsTheListingWithItsReason) {
  using N = ScriptedNetworkOs;
  ScriptedNetworkOs net;
  net.listings[{"NetA", ""}] = {{N::Named("WORKGROUP"), N::Named("DOMAIN1")}};
  net.listings[{"NetA", "WORKGROUP"}] = {
      {N::Named("\\\\A"), N::Answer(Kind::NoMemory), N::Named("\\\\B")}};
  net.listings[{"NetA", "DOMAIN1"}] = {{N::Named("\\\\NEXT")}};
  ScopedOs use(net);
  std::u16string providers = u"NetA", domains;
  net.SetLastError(kNoReasonLeft);
  std::u16string listed = u"unset";
  EXPECT_NO_THROW(listed = EnumNetworkNames(providers, domains));
  EXPECT_EQ(Printable(listed), Printable(u""));
  EXPECT_EQ(net.LastError(), win32::kErrorNotEnoughMemory);
  EXPECT_EQ(net.openHandles, 0);

  providers = u"NetA";
  domains = u"DOMAIN1";
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(List({u"\\\\NEXT"})));
}

// The resolver's rows for a bare server name and for a name without a root.
TEST(NetworkLookups, ResolveNamesAsEachLookupSays) {
  struct Case {
    std::u16string path;
    std::u16string want;
    std::uint32_t reason = 0;  // what the caller reads when `want` is empty
  };
  const Case cases[] = {
      // A server: the text as typed when the network lists it in any case.
      {u"\\\\srv", u"\\\\srv"},
      {u"\\\\Pc2", u"\\\\Pc2"},
      {u"  \"\\\\BOX\\\" ", u"\\\\BOX"},
      {u"\\\\nosuch", u"", win32::kErrorBadNetPath},
      // A share is not looked up among names: its attributes decide.
      {u"\\\\SRV\\data", u"", win32::kErrorFileNotFound},
      // A provider: the text as typed; a container: as the network lists it.
      {u"neta", u"neta"},
      {u"workgroup", u"WORKGROUP"},
      {u"Others", u"OTHERS"},
      {u"dir\\file.txt", u"", win32::kErrorBadNetPath},
      {u"PC1", u"", win32::kErrorBadNetPath},  // a server is not a container
  };
  ScriptedNetworkOs net;
  ScriptTwoProviders(net);
  ScopedOs use(net);
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    net.SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(GetExistingPath(c.path, false)), Printable(c.want));
    if (c.want.empty()) {
      EXPECT_EQ(net.LastError(), c.reason);
    }
  }
  EXPECT_EQ(net.openHandles, 0);
}

// A network whose every name lies beyond the ANSI code page: the requests
// carry the names as written, and the lookups find them; a look-alike finds
// nothing.
TEST(NetworkLookups, NamesTheCodePageCannotSpellAreFound) {
  const std::string provider = "네트워크", group = "작업그룹", server = "\\\\카페 🎵";
  ScriptedNetworkOs net;
  net.listings[{"", ""}] = {{ScriptedNetworkOs::Named(provider)}};
  net.listings[{provider, ""}] = {{ScriptedNetworkOs::Named(group)}};
  net.listings[{provider, group}] = {
      {ScriptedNetworkOs::Named(server), ScriptedNetworkOs::Named("\\\\café")}};
  ScopedOs use(net);

  std::u16string providers, domains;
  EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)),
            Printable(List({platform::Utf16(server), u"\\\\caf\u00E9"})));
  EXPECT_EQ(net.OpenedRequests(), (std::vector<Pair>{{"", ""}, {provider, ""}, {provider, group}}));

  const struct {
    std::u16string path;
    std::u16string want;
  } cases[] = {
      {platform::Utf16(server), platform::Utf16(server)},
      {platform::Utf16(group), platform::Utf16(group)},
      {platform::Utf16(provider), platform::Utf16(provider)},
      {u"\\\\caf\u00E9", u"\\\\caf\u00E9"},
      {u"\\\\cafe", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    net.SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(GetExistingPath(c.path, false)), Printable(c.want));
    if (c.want.empty()) {
      EXPECT_EQ(net.LastError(), win32::kErrorBadNetPath);
    }
  }
}

// A failing network call hands its reason to the caller of the lookup; a
// failing close loses nothing and hides no reason.
TEST(NetworkLookups, TheReasonOfTheFailedCallReachesTheCaller) {
  const struct {
    const char* what;
    Fault fault;
    std::u16string path;
    std::u16string want;
    std::uint32_t reason;  // when `want` is empty
  } cases[] = {
      {"no network, a server", {"WNetOpenEnumW", -1, FaultKind::Fail, win32::kErrorNoNetwork},
       u"\\\\srv", u"", win32::kErrorNoNetwork},
      {"no network, a container", {"WNetOpenEnumW", -1, FaultKind::Fail, win32::kErrorNoNetwork},
       u"workgroup", u"", win32::kErrorNoNetwork},
      {"the top listing fails", {"WNetEnumResourceW", 0}, u"\\\\srv", u"",
       platform::kInjectedFailure},
      {"the top listing fails, a container", {"WNetEnumResourceW", 0}, u"workgroup", u"",
       platform::kInjectedFailure},
      {"every close fails, a server", {"WNetCloseEnum", -1}, u"\\\\srv", u"\\\\srv", 0},
      {"every close fails, a container", {"WNetCloseEnum", -1}, u"workgroup", u"WORKGROUP", 0},
      {"every close fails, nothing found", {"WNetCloseEnum", -1}, u"\\\\nosuch", u"",
       win32::kErrorBadNetPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    ScriptTwoProviders(net);
    RecordingOs os(net);
    os.AddFault(c.fault);
    ScopedOs use(os);
    os.SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(GetExistingPath(c.path, false)), Printable(c.want));
    if (c.want.empty()) {
      EXPECT_EQ(os.LastError(), c.reason);
    }
    EXPECT_EQ(net.openHandles, 0) << "every opened listing is closed";
  }
}

TEST(NetworkLookups, TheFirstMatchWinsProviderByProviderEachNameBeforeItsContainers) {
  ScriptedNetworkOs net;
  ScriptTwoProviders(net);
  net.listings[{"NetA", ""}].entries.push_back(ScriptedNetworkOs::Named("Shared"));
  net.listings[{"NetB", ""}].entries.push_back(ScriptedNetworkOs::Named("SHARED"));
  net.listings[{"NetA", ""}].entries.push_back(ScriptedNetworkOs::Named("NETB"));
  ScopedOs use(net);
  // A container of both providers: as the first lists it.
  EXPECT_EQ(Printable(GetExistingPath(u"shared", false)), Printable(u"Shared"));
  // The first provider's container comes before the second provider's own name.
  EXPECT_EQ(Printable(GetExistingPath(u"netb", false)), Printable(u"NETB"));
}

TEST(NetworkLookups, ComparesThroughThePlatform) {
  // The comparison is the platform's: a platform that tells two names apart
  // leaves them unmatched.
  struct ExactOs : ScriptedNetworkOs {
    int lstrcmpiW(const char16_t* a, const char16_t* b) override {
      return std::u16string_view(a).compare(b);
    }
  } net;
  ScriptTwoProviders(net);
  net.folders.insert("\\\\SRV");
  ScopedOs use(net);
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\srv", false)), Printable(u""));
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\SRV", false)), Printable(u"\\\\SRV"));
  // A server that reads as a folder gets its separator like any folder.
  EXPECT_EQ(Printable(GetExistingPath(u"\\\\SRV", true)), Printable(u"\\\\SRV\\"));
}

}  // namespace
}  // namespace WIN32API_Library
