// Network names through the platform's network enumeration, and the resolver's
// two lookups that rest on them (a bare server name, a name without a root).
#include "WIN32API_Library/network_names.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "pathkit/resolver_handover.h"
#include "pathkit/text_helpers.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::Handle;
using platform::NameFromAnsi;
using platform::NetResourceA;
using platform::ToAnsi;

constexpr std::uint32_t kScopeGlobalNet = 2;     // RESOURCE_GLOBALNET
constexpr std::uint32_t kTypeAny = 0;            // RESOURCETYPE_ANY
constexpr std::uint32_t kDisplayTypeDomain = 1;  // RESOURCEDISPLAYTYPE_DOMAIN
constexpr std::uint32_t kUsageContainer = 2;     // RESOURCEUSAGE_CONTAINER
constexpr std::uint32_t kUsageAllKinds = 0;
// The entry buffer has 1001 bytes; the size handed over is its highest index.
constexpr std::size_t kEntryBufferBytes = 1001;
constexpr std::uint32_t kEntrySizeHandedOver = 1000;

// One open network enumeration, closed through the seam.
class NetworkEnumeration {
 public:
  explicit NetworkEnumeration(const NetResourceA& request) {
    Handle h = 0;
    if (CurrentOs().WNetOpenEnumA(kScopeGlobalNet, kTypeAny, kUsageAllKinds, &request, &h) == 0) {
      handle_ = h;
      open_ = true;
    }
  }
  ~NetworkEnumeration() {
    // A close that fails leaves nothing the caller could do.
    if (open_) (void)CurrentOs().WNetCloseEnum(handle_);
  }
  NetworkEnumeration(const NetworkEnumeration&) = delete;
  NetworkEnumeration& operator=(const NetworkEnumeration&) = delete;

  bool open() const { return open_; }
  Handle get() const { return handle_; }

 private:
  Handle handle_ = 0;
  bool open_ = false;
};

// The entry's remote name. The platform's record sits at the start of the
// buffer, laid out at this build's pointer width; its name pointer points into
// memory the platform filled. A name longer than the 511 bytes a name buffer of
// 512 places would hold is taken whole rather than cut. None when the platform
// could not spell the real name in the code page.
std::optional<std::u16string> RemoteNameOf(const std::vector<unsigned char>& entry) {
  NetResourceA record;
  std::memcpy(&record, entry.data(), sizeof record);
  if (record.lpRemoteName == nullptr) return std::u16string();
  return NameFromAnsi(std::string_view(record.lpRemoteName));
}

// Appends the remote name of every entry of one container to `list`, one
// entry per request. The listing ends at the first request that delivers no
// entry, whatever it returned: Wine answers an entry too large for the buffer
// with success and a count of 0, again on every call. An entry whose name the
// code page cannot spell is left out: it would be looked up, matched and
// listed under another name.
void ListContainer(const NetResourceA& request, std::vector<unsigned char>& entry,
                   std::u16string& list) {
  const NetworkEnumeration enumeration(request);
  if (!enumeration.open()) return;
  std::uint32_t size = kEntrySizeHandedOver;
  for (;;) {
    std::uint32_t count = 1;
    if (CurrentOs().WNetEnumResourceA(enumeration.get(), &count, entry.data(), &size) != 0) break;
    if (count == 0) break;
    const std::optional<std::u16string> name = RemoteNameOf(entry);
    if (!name) continue;
    list += *name;
    list += u'\0';
  }
}

// A supplied level: its first name followed by one NUL.
std::u16string FirstNameOnly(std::u16string_view given) {
  std::u16string one(text::CutAtNul(given));
  one += u'\0';
  return one;
}

bool HoldsNul(std::u16string_view list) { return list.find(u'\0') != std::u16string_view::npos; }


// The request record with its two name fields; the ANSI texts the fields point
// to live as long as the record.
class Request {
 public:
  Request() {
    record_.dwScope = kScopeGlobalNet;
    record_.dwType = kTypeAny;
    record_.dwDisplayType = kDisplayTypeDomain;
    record_.dwUsage = kUsageContainer;
    SetNames(u"", u"");
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Empty names are passed as empty strings, never as null pointers. False,
  // and the record left as it was, when the code page cannot spell a name.
  bool SetNames(std::u16string_view provider, std::u16string_view remoteName) {
    std::optional<std::string> ansiProvider = ToAnsi(provider);
    std::optional<std::string> ansiRemoteName = ToAnsi(remoteName);
    if (!ansiProvider || !ansiRemoteName) return false;
    provider_ = std::move(*ansiProvider);
    remoteName_ = std::move(*ansiRemoteName);
    record_.lpProvider = provider_.data();
    record_.lpRemoteName = remoteName_.data();
    return true;
  }
  const NetResourceA& record() const { return record_; }

 private:
  NetResourceA record_;
  std::string provider_;
  std::string remoteName_;
};

// A text the code page cannot spell equals no name.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const std::optional<std::string> ansiA = ToAnsi(a);
  const std::optional<std::string> ansiB = ToAnsi(b);
  return ansiA && ansiB && CurrentOs().lstrcmpiA(ansiA->c_str(), ansiB->c_str()) == 0;
}

}  // namespace

std::u16string EnumNetworkNames(std::u16string& providers, std::u16string& domains) {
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
      if (request.SetNames(p, u"")) ListContainer(request.record(), entry, domains);
    }
  }
  if (!HoldsNul(domains)) return result;

  const std::vector<std::u16string> domainItems = text::ListItems(domains);
  for (const std::u16string& p : providerItems) {
    for (const std::u16string& d : domainItems) {
      if (request.SetNames(p, d)) ListContainer(request.record(), entry, result);
    }
  }
  return result;
}

namespace detail {

void LookUpServerName(std::u16string_view s, std::u16string& r) {
  std::u16string providers, domains;
  for (const std::u16string& server : text::ListItems(EnumNetworkNames(providers, domains))) {
    if (EqualIgnoringCase(server, s)) {
      r = s;  // as the caller wrote it
      return;
    }
  }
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
}

}  // namespace detail
}  // namespace WIN32API_Library
