// NUL-separated lists, read and made. Feeds arbitrary texts to the one reader
// of such lists, and arbitrary scripted networks and supplied levels to
// EnumNetworkNames, which makes them; aborts when the reader loses or invents
// an item, when a list made does not hold, item for item, what the network
// delivered in the order the three levels promise, or when an empty result
// leaves another reason than that of the request that ended the last listing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WIN32API_Library/network_names.h"
#include "fuzz/broken_promises.h"
#include "pathkit/text_helpers.h"
#include "platform/os.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"
#include "tests/support/scripted_network.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::Printable;
using checks::ScriptedNetworkOs;
using fuzzing::BrokenPromises;
using Kind = ScriptedNetworkOs::Entry::Kind;
using Items = std::vector<std::u16string>;

std::u16string Joined(const Items& items) {
  std::u16string list;
  for (const std::u16string& item : items) (list += item) += u'\0';
  return list;
}

std::string Shown(const Items& items) {
  std::string out = "[";
  for (const std::u16string& item : items) out += Printable(item) + " ";
  return out + "]";
}

// The reader: one item per NUL, none holding a NUL, which joined again give
// the text up to and including its last NUL; and items made into a list read
// back as themselves.
void CheckReader(std::u16string_view list, const Items& made) {
  BrokenPromises report;
  const Items items = text::ListItems(list);
  report.Check(items.size() == std::size_t(std::count(list.begin(), list.end(), u'\0')),
               "the number of items is not the number of NULs");
  report.Check(
      std::none_of(items.begin(), items.end(),
                   [](const std::u16string& item) { return item.find(u'\0') != item.npos; }),
      "an item holds a NUL");
  const std::size_t lastNul = list.rfind(u'\0');
  const std::u16string_view read =
      lastNul == list.npos ? std::u16string_view() : list.substr(0, lastNul + 1);
  report.Check(Joined(items) == read, "the items joined are not the text up to its last NUL");
  report.Check(text::ListItems(Joined(made)) == made, "items made into a list do not read back");
  report.AbortIfAny([&] { return Printable(list) + " made " + Shown(made); });
}

// Names the network and the callers use, in UTF-8: empty, plain, a server, a
// share, characters above ASCII that code pages lack (one beyond 16 bits), and
// a question mark, which the wide calls deliver as the character it is.
const char* const kNames[] = {"", "A", "b", "\\\\S", "\\\\S\\x", "\xc3\xa9", "\xea\xb0\x80",
                              "\xf0\x9f\x8e\xb5", "?"};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);
// Longer than an entry of the buffer first handed over can carry: asked again
// in the size the platform needs, it is taken whole.
const std::string kOverlongName(9000, 'L');
// The size of the entry buffer first handed to the platform.
constexpr std::uint32_t kEntrySize = 16 * 1024;
constexpr std::uint32_t kNoMoreItems = 259;

std::string AnyName(FuzzedDataProvider& in) {
  return kNames[in.ConsumeIntegralInRange<int>(0, kNameCount - 1)];
}

ScriptedNetworkOs::Entry AnyEntry(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return ScriptedNetworkOs::Answer(Kind::NoName);
    case 1:
      return ScriptedNetworkOs::Answer(Kind::TooLarge);
    case 2:
      return ScriptedNetworkOs::Answer(Kind::EmptySuccess);
    case 3:
      return ScriptedNetworkOs::Answer(Kind::Failure);
    case 4:
      return ScriptedNetworkOs::Named(kOverlongName);
    default:
      return ScriptedNetworkOs::Named(AnyName(in));
  }
}

void ScriptNetwork(FuzzedDataProvider& in, ScriptedNetworkOs& net) {
  for (int listings = in.ConsumeIntegralInRange<int>(0, 8); listings > 0; --listings) {
    ScriptedNetworkOs::Listing listing;
    listing.refuseOpen = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n)
      listing.entries.push_back(AnyEntry(in));
    // The top, a provider's containers, or a container's entries.
    std::string provider, remote;
    const int level = in.ConsumeIntegralInRange<int>(0, 2);
    if (level >= 1) provider = AnyName(in);
    if (level == 2) remote = AnyName(in);
    net.listings[{provider, remote}] = std::move(listing);
  }
}

// What a supplied level holds: empty, or names with NULs between and around.
std::u16string AnySuppliedLevel(FuzzedDataProvider& in) {
  std::u16string level;
  for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
    level += platform::Utf16(AnyName(in));
    if (in.ConsumeBool()) level += u'\0';
  }
  return level;
}

// The names one container lists, as the platform delivers them, up to the
// first request that delivers none.
Items Listed(const ScriptedNetworkOs& net, std::u16string_view provider,
             std::u16string_view remote) {
  Items items;
  const auto it = net.listings.find({platform::Utf8(provider), platform::Utf8(remote)});
  if (it == net.listings.end() || it->second.refuseOpen) return items;
  for (const ScriptedNetworkOs::Entry& e : it->second.entries) {
    const std::u16string name = platform::Utf16(e.name);
    if (e.kind == Kind::NoName) {
      items.emplace_back();
    } else if (e.kind == Kind::Name) {
      items.push_back(name);
    } else {
      break;
    }
  }
  return items;
}

std::u16string FirstName(std::u16string_view given) {
  return std::u16string(given.substr(0, given.find(u'\0')));
}

// The three levels as promised: a supplied level is its first name alone; the
// containers are those of every provider, the first provider's first; the
// entries are those of every (provider, container) pair in that order; a
// level with nothing above it is not listed, and the containers then stay as
// the caller gave them.
struct Levels {
  std::u16string providers, domains, entries;
};
Levels Promised(const ScriptedNetworkOs& net, const std::u16string& givenProviders,
                const std::u16string& givenDomains) {
  const Items providers =
      givenProviders.empty() ? Listed(net, u"", u"") : Items{FirstName(givenProviders)};
  if (providers.empty()) return {u"", givenDomains, u""};
  Items domains;
  if (!givenDomains.empty()) {
    domains.push_back(FirstName(givenDomains));
  } else {
    for (const std::u16string& p : providers) {
      const Items found = Listed(net, p, u"");
      domains.insert(domains.end(), found.begin(), found.end());
    }
  }
  Items entries;
  for (const std::u16string& p : providers) {
    for (const std::u16string& d : domains) {
      const Items found = Listed(net, p, d);
      entries.insert(entries.end(), found.begin(), found.end());
    }
  }
  return {Joined(providers), Joined(domains), Joined(entries)};
}

void CheckNetwork(FuzzedDataProvider& in) {
  ScriptedNetworkOs net;
  ScriptNetwork(in, net);
  platform::ScopedOs use(net);
  const std::u16string givenProviders = AnySuppliedLevel(in);
  const std::u16string givenDomains = AnySuppliedLevel(in);
  const Levels want = Promised(net, givenProviders, givenDomains);

  net.SetLastError(kNoReasonLeft);
  std::u16string providers = givenProviders, domains = givenDomains;
  const std::u16string entries = EnumNetworkNames(providers, domains);
  // Every call lists something, so a last request exists; success without an
  // entry ends a listing as its end does.
  const std::uint32_t lastReason = net.lastAnswer != 0 ? net.lastAnswer : kNoMoreItems;

  BrokenPromises report;
  report.Check(providers == want.providers, "the providers list is not the promised one");
  report.Check(domains == want.domains, "the containers list is not the promised one");
  report.Check(entries == want.entries, "the entries list is not the promised one");
  const bool endsWithNul = entries.empty() || entries.back() == u'\0';
  report.Check(endsWithNul && (providers.empty() || providers.back() == u'\0'),
               "a list made does not end with a NUL");
  report.Check(net.openHandles == 0, "an enumeration is left open");
  report.Check(std::all_of(net.enumRequests.begin(), net.enumRequests.end(),
                           [](const ScriptedNetworkOs::EnumRequest& r) {
                             return r.count == 1 && r.size >= kEntrySize;
                           }),
               "a request asks for other than one entry in at least 16 KiB");
  report.Check(!entries.empty() || net.LastError() == lastReason,
               "an empty result leaves another reason than the last request's");
  report.AbortIfAny([&] {
    std::string script;
    for (const auto& [key, listing] : net.listings) {
      script += "(" + key.first + "," + key.second + (listing.refuseOpen ? ") refused:" : "):");
      for (const auto& e : listing.entries)
        script += " " + std::to_string(int(e.kind)) + ":" + e.name.substr(0, 8);
      script += "\n";
    }
    return script + "given " + Printable(givenProviders) + " / " + Printable(givenDomains) +
           "\ngot " + Printable(providers) + " / " + Printable(domains) + " / " +
           Printable(entries) + "\nwant " + Printable(want.providers) + " / " +
           Printable(want.domains) + " / " + Printable(want.entries);
  });
}

void CheckReaderOn(FuzzedDataProvider& in) {
  static constexpr char16_t kAlphabet[] = u"\0\0a\\\u30c6";
  std::u16string list(in.ConsumeIntegralInRange<std::size_t>(0, 48), u' ');
  for (char16_t& c : list) c = kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
  Items made(in.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (std::u16string& item : made)
    item = std::u16string(in.ConsumeIntegralInRange<std::size_t>(0, 3), u'x');
  CheckReader(list, made);
}

}  // namespace
}  // namespace WIN32API_Library

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library;
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool())
    CheckReaderOn(in);
  else
    CheckNetwork(in);
  return 0;
}
