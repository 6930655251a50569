// A scripted network for the stand-in seam: listings keyed by the request's
// (provider, remote name), in UTF-8, with failures at chosen places, and a
// record of every request the code under test made.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/standin/standin_os.h"

namespace WIN32API_Library::checks {

class ScriptedNetworkOs : public platform::ScriptedOs {
 public:
  // One entry a listing delivers: a remote name, or one of the platform's
  // answers in its place.
  struct Entry {
    enum class Kind {
      Name,          // an entry with this remote name
      NoName,        // an entry whose remote name is null
      TooLarge,      // 234 (ERROR_MORE_DATA) with `sizeNeeded`, again on every call
      EmptySuccess,  // success with a count of 0, again on every call (Wine's answer)
      Failure,       // 59 (ERROR_UNEXP_NET_ERR)
      NoMemory,      // an allocation inside the call fails (std::bad_alloc)
      Growing,       // 234 with a size 2 bytes more than it was handed, on every call
      // Success with a record whose remote name a faulty provider put where
      // it cannot be read: filling the bytes handed over to their end with no
      // NUL, outside the buffer, or at its last byte (no whole code unit).
      Unterminated,
      PointsOutside,
      AtTheLastByte,
      NulAtTheEnd,   // success, a name whose NUL is the last code unit handed over
    } kind = Kind::Name;
    std::string name;
    std::uint32_t sizeNeeded = 5000;
  };
  static Entry Named(std::string name) { return {Entry::Kind::Name, std::move(name)}; }
  static Entry Answer(Entry::Kind kind) { return {kind, {}}; }
  // A provider's answer that an entry needs `size` bytes, whatever it is given.
  static Entry Needing(std::uint32_t size) { return {Entry::Kind::TooLarge, {}, size}; }

  struct Listing {
    std::vector<Entry> entries;
    bool refuseOpen = false;  // the open fails with 1222 (ERROR_NO_NETWORK)
  };
  // (provider, remote name) -> what the open of that request lists. A request
  // that is not scripted is refused with 67 (ERROR_BAD_NET_NAME).
  std::map<std::pair<std::string, std::string>, Listing> listings;

  // What each open was asked, in order.
  struct Open {
    std::uint32_t scope, type, usage;
    bool hasRequest;
    platform::NetResourceW record;  // the pointers as passed; only nullness is kept
    std::string provider, remoteName;
    bool opened;
  };
  std::vector<Open> opens;
  // Each enumeration request: the (provider, remote) listed, the count and size passed.
  struct EnumRequest {
    std::pair<std::string, std::string> container;
    std::uint32_t count, size;
  };
  std::vector<EnumRequest> enumRequests;
  int closes = 0;
  int openHandles = 0;
  // What the last open or enumeration request answered.
  std::uint32_t lastAnswer = 0;
  // Stops a runaway listing, so a faulty caller fails the test rather than hang.
  static constexpr int kMaxEnumRequests = 10000;

  std::uint32_t WNetOpenEnumW(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                              const platform::NetResourceW* request,
                              platform::Handle* enumeration) override {
    Open o{scope, type, usage, request != nullptr, request ? *request : platform::NetResourceW{},
           {},    {},   false};
    if (request && request->lpProvider) o.provider = platform::Utf8(request->lpProvider);
    if (request && request->lpRemoteName) o.remoteName = platform::Utf8(request->lpRemoteName);
    auto it = listings.find({o.provider, o.remoteName});
    std::uint32_t rc = 67;
    if (it != listings.end()) rc = it->second.refuseOpen ? 1222 : 0;
    if (rc == 0) {
      o.opened = true;
      cursors_.push_back({it->first, 0});
      *enumeration = platform::Handle(cursors_.size());  // 1, 2, ...
      ++openHandles;
    }
    opens.push_back(o);
    return Answered(rc);
  }

  std::uint32_t WNetEnumResourceW(platform::Handle enumeration, std::uint32_t* count, void* buffer,
                                  std::uint32_t* size) override {
    auto& [container, next] = cursors_.at(size_t(enumeration - 1));
    enumRequests.push_back({container, *count, *size});
    if (int(enumRequests.size()) > kMaxEnumRequests) return Answered(259);
    const std::vector<Entry>& entries = listings.at(container).entries;
    if (next >= entries.size()) return Answered(259);  // ERROR_NO_MORE_ITEMS
    const Entry& e = entries[next];
    switch (e.kind) {
      case Entry::Kind::TooLarge:
        *size = e.sizeNeeded;
        return Answered(234);
      case Entry::Kind::NoMemory:
        throw std::bad_alloc();
      case Entry::Kind::EmptySuccess:
        *count = 0;
        return Answered(0);
      case Entry::Kind::Failure:
        return Answered(59);
      case Entry::Kind::Growing:
        *size += 2;
        return Answered(234);
      case Entry::Kind::Unterminated:
      case Entry::Kind::PointsOutside:
      case Entry::Kind::AtTheLastByte:
      case Entry::Kind::NulAtTheEnd:
        ++next;
        *count = 1;
        FillFaultily(e.kind, static_cast<char*>(buffer), *size);
        return Answered(0);
      case Entry::Kind::Name:
      case Entry::Kind::NoName:
        break;
    }
    // The record at the start of the buffer, the name right behind it, as the
    // platform packs them.
    const std::u16string wideName = platform::Utf16(e.name);
    const size_t nameBytes = (wideName.size() + 1) * sizeof(char16_t);
    const size_t need = sizeof(platform::NetResourceW) + nameBytes;
    if (need > *size) {
      *size = std::uint32_t(need);
      return Answered(234);
    }
    auto* bytes = static_cast<char*>(buffer);
    platform::NetResourceW record;
    record.dwScope = 2;
    auto* name = reinterpret_cast<char16_t*>(bytes + sizeof record);
    std::memcpy(name, wideName.c_str(), nameBytes);
    record.lpRemoteName = e.kind == Entry::Kind::NoName ? nullptr : name;
    std::memcpy(bytes, &record, sizeof record);
    ++next;
    *count = 1;
    return Answered(0);
  }

  std::uint32_t WNetCloseEnum(platform::Handle) override {
    ++closes;
    --openHandles;
    return 0;
  }

  // Wildcards "*" and "?" over the whole name, letter case of ASCII ignored.
  bool PathMatchSpecW(const char16_t* name, const char16_t* spec) override {
    const auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    };
    if (*spec == 0) return *name == 0;
    if (*spec == u'*')
      return PathMatchSpecW(name, spec + 1) || (*name && PathMatchSpecW(name + 1, spec));
    if (*name == 0) return false;
    if (*spec != u'?' && lower(*spec) != lower(*name)) return false;
    return PathMatchSpecW(name + 1, spec + 1);
  }

  // The (provider, remote name) of every open, in order.
  std::vector<std::pair<std::string, std::string>> OpenedRequests() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Open& o : opens) out.emplace_back(o.provider, o.remoteName);
    return out;
  }

 private:
  std::uint32_t Answered(std::uint32_t code) { return lastAnswer = code; }

  // A record at the start of `bytes` whose name lies as `kind` says, the
  // bytes behind it filled with "U".
  static void FillFaultily(Entry::Kind kind, char* bytes, std::uint32_t size) {
    static const char16_t elsewhere[] = u"\\\\ELSEWHERE";
    auto* first = reinterpret_cast<char16_t*>(bytes + sizeof(platform::NetResourceW));
    const std::size_t units = (size - sizeof(platform::NetResourceW)) / sizeof(char16_t);
    std::fill(first, first + units, u'U');
    platform::NetResourceW record;
    record.dwScope = 2;
    switch (kind) {
      case Entry::Kind::PointsOutside:
        record.lpRemoteName = const_cast<char16_t*>(elsewhere);
        break;
      case Entry::Kind::AtTheLastByte:
        record.lpRemoteName = reinterpret_cast<char16_t*>(bytes + size - 1);
        break;
      case Entry::Kind::NulAtTheEnd:
        first[units - 1] = u'\0';
        record.lpRemoteName = first;
        break;
      default:
        record.lpRemoteName = first;
        break;
    }
    std::memcpy(bytes, &record, sizeof record);
  }

  std::vector<std::pair<std::pair<std::string, std::string>, size_t>> cursors_;
};

// A NUL-separated list from its items.
inline std::u16string List(std::initializer_list<std::u16string_view> items) {
  std::u16string out;
  for (auto item : items) {
    out += item;
    out += u'\0';
  }
  return out;
}

}  // namespace WIN32API_Library::checks
