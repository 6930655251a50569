// A network provider of the tests' own, loaded by the platform's network layer
// like any other: it serves a fixed tree of names.
//
//   provider TavTestNet
//     TAVGROUP        \\TAVSRV, a server whose name is 300 katakana (600 bytes in
//                     a double-byte code page), \\TAVCAFÉ and a server named
//                     in Hangul and an emoji (names no code page here spells
//                     whole), a server whose name is too long for the ANSI
//                     record's 1000-byte entry, \\TAVNEVER
//     \\TAVSRV        \\TAVSRV\data, \\TAVSRV\docs
//     TAVFAULTY       \\TAVGOOD, then an entry written as a faulty provider
//     TAVOUTSIDE      writes it: its name filling the buffer to its end
//     TAVGROWING      with no NUL; its name outside the buffer; "more data"
//                     with a size 2 bytes larger each time it is asked.
//                     TavTestEntryRequests counts the requests for it.
#include <windows.h>
// The header declares the provider routines without C linkage.
extern "C" {
#include <npapi.h>
}
#include <winnetwk.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t kProviderName[] = L"TavTestNet";

struct Entry {
  std::wstring name;
  DWORD displayType;
  DWORD usage;
};

const std::vector<Entry>& Containers() {
  static const std::vector<Entry> entries = {
      {L"TAVGROUP", RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER}};
  return entries;
}

const std::vector<Entry>& ServersOfTavGroup() {
  static const std::vector<Entry> entries = {
      {L"\\\\TAVSRV", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\" + std::wstring(300, L'\x30A2'), RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\TAVCAF\u00C9", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\TAV\uCE74\uD398 \U0001F3B5", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\" + std::wstring(1000, L'X'), RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\TAVNEVER", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER}};
  return entries;
}

const std::vector<Entry>& SharesOfTavSrv() {
  static const std::vector<Entry> entries = {
      {L"\\\\TAVSRV\\data", RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE},
      {L"\\\\TAVSRV\\docs", RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE}};
  return entries;
}

bool SameName(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// How a container's second entry is written: as any other, or as a faulty
// provider writes it.
enum class Fault { None, Unterminated, Outside, Growing };

struct Enumeration {
  const std::vector<Entry>* entries;
  size_t next;
  Fault fault = Fault::None;
};

const std::vector<Entry>& GoodServerAndOneMore() {
  static const std::vector<Entry> entries = {
      {L"\\\\TAVGOOD", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\TAVFAULT", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER},
      {L"\\\\TAVAFTER", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER}};
  return entries;
}

const wchar_t kElsewhere[] = L"\\\\TAVELSEWHERE";
LONG faultyEntryRequests = 0;

// The faulty entry, in place of the second: true when it was written (the
// request answered with `answer`).
bool WriteFaultyEntry(Enumeration& e, LPDWORD count, LPVOID buffer, LPDWORD bufferSize,
                      DWORD& answer) {
  if (e.fault == Fault::None || e.next != 1) return false;
  InterlockedIncrement(&faultyEntryRequests);
  if (e.fault == Fault::Growing) {
    *count = 0;
    *bufferSize += 2;
    answer = WN_MORE_DATA;
    return true;
  }
  auto* record = static_cast<NETRESOURCEW*>(buffer);
  *record = {};
  record->dwScope = RESOURCE_GLOBALNET;
  record->dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
  record->dwUsage = RESOURCEUSAGE_CONTAINER;
  auto* text = reinterpret_cast<wchar_t*>(record + 1);
  const size_t units = (*bufferSize - sizeof(NETRESOURCEW)) / sizeof(wchar_t);
  for (size_t i = 0; i < units; ++i) text[i] = L'U';
  record->lpRemoteName = e.fault == Fault::Outside ? const_cast<wchar_t*>(kElsewhere) : text;
  *count = 1;
  ++e.next;
  answer = WN_SUCCESS;
  return true;
}

}  // namespace

extern "C" {

// Exported under their plain names (the build links with --kill-at).

__declspec(dllexport) DWORD APIENTRY NPGetCaps(DWORD index) {
  switch (index) {
    case WNNC_SPEC_VERSION:
      return WNNC_SPEC_VERSION51;
    case WNNC_NET_TYPE:
      return WNNC_NET_SMB;
    case WNNC_ENUMERATION:
      return WNNC_ENUM_GLOBAL;
    case WNNC_START:
      return 1;  // started
    default:
      return 0;
  }
}

__declspec(dllexport) DWORD APIENTRY
    NPOpenEnum(DWORD, DWORD, DWORD, LPNETRESOURCEW resource, LPHANDLE handle) {
  const wchar_t* remote = resource ? resource->lpRemoteName : nullptr;
  const std::vector<Entry>* entries = nullptr;
  if (remote == nullptr || remote[0] == 0) {
    entries = &Containers();
  } else if (SameName(remote, L"TAVGROUP")) {
    entries = &ServersOfTavGroup();
  } else if (SameName(remote, L"\\\\TAVSRV")) {
    entries = &SharesOfTavSrv();
  } else if (SameName(remote, L"TAVFAULTY")) {
    *handle = new Enumeration{&GoodServerAndOneMore(), 0, Fault::Unterminated};
    return WN_SUCCESS;
  } else if (SameName(remote, L"TAVOUTSIDE")) {
    *handle = new Enumeration{&GoodServerAndOneMore(), 0, Fault::Outside};
    return WN_SUCCESS;
  } else if (SameName(remote, L"TAVGROWING")) {
    *handle = new Enumeration{&GoodServerAndOneMore(), 0, Fault::Growing};
    return WN_SUCCESS;
  } else {
    return WN_BAD_NETNAME;
  }
  *handle = new Enumeration{entries, 0};
  return WN_SUCCESS;
}

// Entries as NETRESOURCEW records from the start of the buffer, their texts
// packed at its end, as the platform's own providers do.
__declspec(dllexport) DWORD APIENTRY
    NPEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize) {
  auto* e = static_cast<Enumeration*>(handle);
  if (e->next >= e->entries->size()) return WN_NO_MORE_ENTRIES;
  if (DWORD answer = 0; WriteFaultyEntry(*e, count, buffer, bufferSize, answer)) return answer;
  auto* records = static_cast<NETRESOURCEW*>(buffer);
  char* textEnd = static_cast<char*>(buffer) + *bufferSize;
  DWORD delivered = 0;
  size_t used = 0;
  while (delivered < *count && e->next < e->entries->size()) {
    const Entry& entry = (*e->entries)[e->next];
    const size_t nameBytes = (entry.name.size() + 1) * sizeof(wchar_t);
    const size_t need = sizeof(NETRESOURCEW) + nameBytes + sizeof kProviderName;
    if (used + need > *bufferSize) {
      if (delivered == 0) {
        // No entry delivered: Wine's ANSI layer converts as many entries as
        // the count says, even with this answer.
        *count = 0;
        *bufferSize = DWORD(need);
        return WN_MORE_DATA;
      }
      break;
    }
    textEnd -= sizeof kProviderName;
    std::memcpy(textEnd, kProviderName, sizeof kProviderName);
    auto* provider = reinterpret_cast<wchar_t*>(textEnd);
    textEnd -= nameBytes;
    std::memcpy(textEnd, entry.name.c_str(), nameBytes);
    NETRESOURCEW& r = records[delivered];
    r = {};
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = RESOURCETYPE_ANY;
    r.dwDisplayType = entry.displayType;
    r.dwUsage = entry.usage;
    r.lpRemoteName = reinterpret_cast<wchar_t*>(textEnd);
    r.lpProvider = provider;
    used += need;
    ++delivered;
    ++e->next;
  }
  *count = delivered;
  return WN_SUCCESS;
}

__declspec(dllexport) DWORD APIENTRY NPCloseEnum(HANDLE handle) {
  delete static_cast<Enumeration*>(handle);
  return WN_SUCCESS;
}

// How often a faulty entry was asked for, for the tests that load this
// provider through the network layer into their own process.
__declspec(dllexport) LONG TavTestEntryRequests() { return faultyEntryRequests; }

}  // extern "C"
