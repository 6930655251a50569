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

struct Enumeration {
  const std::vector<Entry>* entries;
  size_t next;
};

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

}  // extern "C"
