// Network names on a scripted network: the requests made at each level, the
// lists built from what the platform delivers, and the resolver's two lookups.
#include "WIN32API_Library/network_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "tests/support/printable.h"
#include "tests/support/scripted_network.h"

namespace WIN32API_Library {
namespace {

using namespace std::string_literals;
using checks::List;
using checks::Printable;
using checks::ScriptedNetworkOs;
using Kind = ScriptedNetworkOs::Entry::Kind;
using Pair = std::pair<std::string, std::string>;
using platform::ScopedOs;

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
  for (const auto& r : net.enumRequests) {
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.size, 1000u);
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
       {{"NetZ", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    ScriptTwoProviders(net);
    ScopedOs use(net);
    std::u16string providers = c.providers, domains = c.domains;
    const std::u16string result = EnumNetworkNames(providers, domains);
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
  };
  for (const Case c : {Case{"no network", false}, Case{"top of the network refused", true}}) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    if (c.network) {
      ScriptTwoProviders(net);
      net.listings[{"", ""}].refuseOpen = true;
    }
    ScopedOs use(net);
    std::u16string providers, domains;
    EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(u""));
    EXPECT_EQ(Printable(providers), Printable(u""));
    EXPECT_EQ(Printable(domains), Printable(u""));

    std::u16string given = u"X\0Y"s, none;
    EXPECT_EQ(Printable(EnumNetworkNames(none, given)), Printable(u""));
    EXPECT_EQ(Printable(given), Printable(u"X\0Y"s)) << "no NUL appended, nothing cut";
    EXPECT_EQ(net.closes, 0) << "a refused open has nothing to close";
  }
}

TEST(EnumNetworkNames, AListingEndsAtTheFirstRequestThatDeliversNoEntry) {
  using N = ScriptedNetworkOs;
  const std::string longName = "\\\\" + std::string(600, 'L');  // over the 511-byte name buffer
  struct Case {
    const char* what;
    std::vector<N::Entry> entries;
    std::u16string want;
    size_t wantRequests;
  };
  const Case cases[] = {
      {"an entry too large for the buffer",
       {N::Named("\\\\A"), N::Answer(Kind::TooLarge), N::Named("\\\\B")},
       List({u"\\\\A"}),
       2},
      {"success with a count of 0",
       {N::Named("\\\\A"), N::Answer(Kind::EmptySuccess), N::Named("\\\\B")},
       List({u"\\\\A"}),
       2},
      {"a failure", {N::Answer(Kind::Failure), N::Named("\\\\B")}, u"", 1},
      {"an entry without a remote name adds an empty item",
       {N::Answer(Kind::NoName), N::Named("\\\\B")},
       List({u"", u"\\\\B"}),
       3},
      // "?" is the platform's mark for a character the code page cannot spell:
      // the name would be matched as a wildcard or looked up as another one.
      {"a name holding the substitute mark is left out, the listing goes on",
       {N::Named("\\\\A"), N::Named("\\\\?X"), N::Named("\\\\B")},
       List({u"\\\\A", u"\\\\B"}),
       4},
      {"a name longer than 511 bytes is taken whole",
       {N::Named(longName)},
       List({std::u16string(longName.begin(), longName.end())}),
       2},
      {"a name that fills the whole entry buffer",
       {N::Named(std::string(1000 - sizeof(platform::NetResourceA) - 1, 'F'))},
       List({std::u16string(1000 - sizeof(platform::NetResourceA) - 1, u'F')}),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetworkOs net;
    net.listings[{"NetA", "WORKGROUP"}] = {c.entries};
    net.listings[{"NetA", "DOMAIN1"}] = {{ScriptedNetworkOs::Named("\\\\NEXT")}};
    ScopedOs use(net);
    std::u16string providers = u"NetA", domains = List({u"WORKGROUP"});
    EXPECT_EQ(Printable(EnumNetworkNames(providers, domains)), Printable(c.want));
    EXPECT_EQ(net.enumRequests.size(), c.wantRequests);
    EXPECT_EQ(net.openHandles, 0);

    // The next container is listed as if nothing had happened.
    std::u16string next = u"DOMAIN1";
    providers = u"NetA";
    EXPECT_EQ(Printable(EnumNetworkNames(providers, next)), Printable(List({u"\\\\NEXT"})));
  }
}

// The resolver's rows for a bare server name and for a name without a root.
TEST(NetworkLookups, ResolveNamesAsEachLookupSays) {
  struct Case {
    std::u16string path;
    std::u16string want;
  };
  const Case cases[] = {
      // A server: the text as typed when the network lists it in any case.
      {u"\\\\srv", u"\\\\srv"},
      {u"\\\\Pc2", u"\\\\Pc2"},
      {u"  \"\\\\BOX\\\" ", u"\\\\BOX"},
      {u"\\\\nosuch", u""},
      {u"\\\\SRV\\data", u""},  // a share is not looked up among names
      // A provider: the text as typed; a container: as the network lists it.
      {u"neta", u"neta"},
      {u"workgroup", u"WORKGROUP"},
      {u"Others", u"OTHERS"},
      {u"dir\\file.txt", u""},
      {u"PC1", u""},  // a server is not a container
  };
  ScriptedNetworkOs net;
  ScriptTwoProviders(net);
  ScopedOs use(net);
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    EXPECT_EQ(Printable(GetExistingPath(c.path, false)), Printable(c.want));
  }
  EXPECT_EQ(net.openHandles, 0);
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
    int lstrcmpiA(const char* a, const char* b) override { return std::strcmp(a, b); }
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
