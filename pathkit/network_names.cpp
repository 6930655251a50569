// Network names through the platform's network enumeration, and the resolver's
// two lookups that rest on them (a bare server name, a name without a root).
#include "WIN32API_Library/network_names.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "pathkit/resolver_handover.h"
#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"
#include "platform/os.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::Handle;
using platform::NetResourceW;
namespace win32 = platform::win32;

// The size handed over for one entry, one byte less than the buffer holds. A
// wide entry needs about twice the bytes of the ANSI one, whose 1000 bytes
// held a name of 511 bytes: 16 KiB, the size the platform's documentation
// suggests, holds every such entry and far longer ones. An entry larger
// still is asked again in a buffer of the size the platform says it needs.
constexpr std::uint32_t kEntrySizeHandedOver = 16 * 1024;
constexpr std::size_t kEntryBufferBytes = kEntrySizeHandedOver + 1;

// The largest size a provider may ask for one entry: 1 MiB. An entry holds
// four texts (local and remote name, comment, provider), none longer than the
// longest path, 32,767 code units: with its record some 256 KiB at most. The
// providers are other makers' DLLs, and their answer is not trusted beyond
// four times that; a 32-bit process allocates 1 MiB without trouble.
constexpr std::uint32_t kLargestEntryTaken = 1024 * 1024;

// The network calls answer with their reason, which is also left for the
// caller of the library.
std::uint32_t Answered(std::uint32_t code) {
  if (code != win32::kErrorSuccess) platform::SetLastError(code);
  return code;
}

// The entry's remote name, read within the bytes the provider was handed
// alone: the platform's record sits at the start of the buffer, laid out at
// this build's pointer width, and its name pointer must point into those
// bytes, the name's NUL inside them too. None for a name that a provider's
// record puts anywhere else, or that runs to the end of the bytes without
// its NUL (the one spare byte behind them is no UTF-16 terminator). An entry
// without a remote name has the empty one. A name longer than a name buffer
// of 512 places would hold is taken whole rather than cut.
std::optional<std::u16string> RemoteNameOf(const std::vector<unsigned char>& entry,
                                           std::size_t handedOver) {
  NetResourceW record;
  if (handedOver < sizeof record) return std::nullopt;
  std::memcpy(&record, entry.data(), sizeof record);
  if (record.lpRemoteName == nullptr) return std::u16string();
  const auto start = reinterpret_cast<std::uintptr_t>(entry.data());
  const auto name = reinterpret_cast<std::uintptr_t>(record.lpRemoteName);
  if (name < start || name - start >= handedOver) return std::nullopt;
  std::u16string text;
  for (std::size_t at = name - start; at + sizeof(char16_t) <= handedOver; at += sizeof(char16_t)) {
    char16_t unit;
    std::memcpy(&unit, entry.data() + at, sizeof unit);
    if (unit == u'\0') return text;
    text += unit;
  }
  return std::nullopt;
}

// Makes the entry buffer hold `size` bytes for the platform: false, leaving
// the call's own answer (ERROR_MORE_DATA) as the reason, when a provider asks
// for more than the largest entry taken.
bool EnlargedFor(std::uint32_t size, std::vector<unsigned char>& entry) {
  if (size > kLargestEntryTaken) return false;
  entry.assign(std::size_t(size) + 1, 0);
  return true;
}

// Appends the remote name of every entry of one container to `list`, one
// entry per request. The listing ends at the first request that delivers no
// entry, whatever it returned: Wine answers an entry too large for the buffer
// with success and a count of 0, again on every call. An entry a provider
// says needs more room is asked again once, in the size it names: a provider
// that asks for more again ends the listing with its answer
// (ERROR_MORE_DATA). An entry whose name does not lie whole in the bytes the
// provider was handed ends it with ERROR_INVALID_DATA: that provider's
// buffers are not to be read further. The names listed before stay.
void ListContainer(const NetResourceW& request, std::vector<unsigned char>& entry,
                   std::u16string& list) {
  Handle opened = 0;
  if (Answered(CurrentOs().WNetOpenEnumW(win32::kResourceGlobalNet, win32::kResourceTypeAny,
                                         /*usage: every kind*/ 0, &request, &opened)) != 0) {
    return;
  }
  const platform::UniqueNetworkEnumeration enumeration(opened);
  bool askedAgain = false;  // for the entry the provider has not delivered yet
  for (;;) {
    std::uint32_t count = 1;
    const std::uint32_t handedOver = std::uint32_t(entry.size() - 1);
    std::uint32_t size = handedOver;
    const std::uint32_t answer =
        Answered(CurrentOs().WNetEnumResourceW(enumeration.get(), &count, entry.data(), &size));
    if (answer == win32::kErrorMoreData && size > handedOver && !askedAgain) {
      if (!EnlargedFor(size, entry)) break;
      askedAgain = true;
      continue;
    }
    if (answer != 0) break;
    if (count == 0) {
      // Success without an entry ends the listing as its end does, and leaves
      // the same reason: the caller of an empty list reads why it is empty.
      platform::SetLastError(win32::kErrorNoMoreItems);
      break;
    }
    const std::optional<std::u16string> name = RemoteNameOf(entry, handedOver);
    if (!name) {
      platform::SetLastError(win32::kErrorInvalidData);
      break;
    }
    list += *name;
    list += u'\0';
    askedAgain = false;
  }
}

// A supplied level: its first name followed by one NUL.
std::u16string FirstNameOnly(std::u16string_view given) {
  std::u16string one(text::CutAtNul(given));
  one += u'\0';
  return one;
}

bool HoldsNul(std::u16string_view list) { return list.find(u'\0') != std::u16string_view::npos; }

// The request record with its two name fields; the texts the fields point to
// live as long as the record.
class Request {
 public:
  Request() {
    record_.dwScope = win32::kResourceGlobalNet;
    record_.dwType = win32::kResourceTypeAny;
    record_.dwDisplayType = win32::kResourceDisplayTypeDomain;
    record_.dwUsage = win32::kResourceUsageContainer;
    SetNames(u"", u"");
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Empty names are passed as empty texts, never as null pointers.
  void SetNames(std::u16string_view provider, std::u16string_view remoteName) {
    provider_ = provider;
    remoteName_ = remoteName;
    record_.lpProvider = provider_.data();
    record_.lpRemoteName = remoteName_.data();
  }
  const NetResourceW& record() const { return record_; }

 private:
  NetResourceW record_;
  std::u16string provider_;
  std::u16string remoteName_;
};

bool EqualIgnoringCase(const std::u16string& a, std::u16string_view b) {
  return CurrentOs().lstrcmpiW(a.c_str(), std::u16string(b).c_str()) == 0;
}

// What a lookup that matched nothing leaves as the reason: the enumeration's
// own when it listed nothing at all (no network, say), else "not found".
void NothingMatched(std::u16string_view listed) {
  if (!listed.empty()) platform::SetLastError(win32::kErrorBadNetPath);
}

}  // namespace

std::u16string EnumNetworkNames(std::u16string& providers, std::u16string& domains) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    Request request;
    std::vector<unsigned char> entry(kEntryBufferBytes, 0);
    std::u16string result;

    if (!providers.empty()) {
      providers = FirstNameOnly(providers);
    } else {
      ListContainer(request.record(), entry, providers);
    }
    if (!HoldsNul(providers)) return result;  // `domains` stays as the caller gave it

    const std::vector<std::u16string> providerItems = text::ListItems(providers);
    if (!domains.empty()) {
      domains = FirstNameOnly(domains);
    } else {
      for (const std::u16string& p : providerItems) {
        request.SetNames(p, u"");
        ListContainer(request.record(), entry, domains);
      }
    }
    if (!HoldsNul(domains)) return result;

    const std::vector<std::u16string> domainItems = text::ListItems(domains);
    for (const std::u16string& p : providerItems) {
      for (const std::u16string& d : domainItems) {
        request.SetNames(p, d);
        ListContainer(request.record(), entry, result);
      }
    }
    return result;
  });
}

namespace detail {

void LookUpServerName(std::u16string_view s, std::u16string& r) {
  std::u16string providers, domains;
  const std::u16string servers = EnumNetworkNames(providers, domains);
  for (const std::u16string& server : text::ListItems(servers)) {
    if (EqualIgnoringCase(server, s)) {
      r = s;  // as the caller wrote it
      return;
    }
  }
  NothingMatched(servers);
}

void LookUpProviderOrDomain(std::u16string_view s, std::u16string& r) {
  std::u16string providers, unusedDomains;
  EnumNetworkNames(providers, unusedDomains);
  for (const std::u16string& provider : text::ListItems(providers)) {
    if (EqualIgnoringCase(provider, s)) {
      r = s;  // as the caller wrote it
      return;
    }
    std::u16string oneProvider = provider, containers;
    EnumNetworkNames(oneProvider, containers);
    for (const std::u16string& container : text::ListItems(containers)) {
      if (EqualIgnoringCase(container, s)) {
        r = container;  // as the network lists it
        return;
      }
    }
  }
  NothingMatched(providers);
}

}  // namespace detail
}  // namespace WIN32API_Library
