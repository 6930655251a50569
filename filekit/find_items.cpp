// The find-file emulation: the system's own search for file-system folders, a
// stack of gathered entries (`FindTable`) for the levels of the network that
// have no folder.
#include "WIN32API_Library/find_items.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/network_names.h"
#include "WIN32API_Library/path_parts.h"
#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"
#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/path_queries.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::SetLastError;
namespace win32 = platform::win32;

constexpr FindHandle kNothingFound = -1;
constexpr std::size_t kAlternateNameWidth = std::size(FindData{}.cAlternateFileName);

// The one stack of emulated searches of the program, and its guard: a
// thread works on the table only while it holds the guard, and holds it for
// one update only, never while the network is listed.
std::mutex tableGuard;
std::optional<std::vector<FindData>> table;  // absent until the first emulated search
// Above every handle the emulation gave out (a search's index in the table).
std::size_t handlesGivenOutBelow = 1;
// The system's search handles are addresses, never below the first 64 KiB,
// which no program can map: a number below that which is no open emulated
// search is no search at all, and never reaches the system's search, which
// would read it as the address of its record.
constexpr FindHandle kNoSystemHandleBelow = 65536;

// The fields the table puts to uses of its own.
std::uint32_t& NewestHandle(FindData& anchor) { return anchor.nFileSizeLow; }
std::uint32_t& LastIndex(FindData& anchor) { return anchor.nFileSizeHigh; }
std::uint32_t& PreviousNewest(FindData& search) { return search.nFileSizeLow; }
std::uint32_t& SavedLastIndex(FindData& search) { return search.nFileSizeHigh; }
std::uint32_t& Cursor(FindData& search) { return search.dwReserved0; }
std::uint32_t& ItemCount(FindData& search) { return search.dwReserved1; }

// `text` followed by spaces up to the field's width, cut at the width.
template <std::size_t N>
void SetFixedWidth(char16_t (&field)[N], std::u16string_view text) {
  const std::size_t n = std::min(N, text.size());
  std::copy_n(text.begin(), n, field);
  std::fill(field + n, field + N, u' ');
}

// A text into a field as the system's search leaves it: NUL-terminated, the
// rest NULs; a text too long for the field is cut to leave room for the NUL.
template <std::size_t N>
void SetTerminated(char16_t (&field)[N], std::u16string_view text) {
  const std::size_t n = std::min(N - 1, text.size());
  std::fill(field, field + N, u'\0');
  std::copy_n(text.begin(), n, field);
}

char16_t UpperCase(char16_t c) {
  const bool asciiLower = c >= u'a' && c <= u'z';
  const bool latin1Lower = c >= 0xE0 && c <= 0xFE && c != 0xF7;
  const bool fullWidthLower = c >= 0xFF41 && c <= 0xFF5A;
  if (asciiLower) return char16_t(c - 0x20);
  if (latin1Lower) return char16_t(c - 0x20);
  if (fullWidthLower) return char16_t(c - 0x20);
  return c;
}

FindData FromSystemRecord(const platform::FindDataW& a) {
  FindData d;
  d.dwFileAttributes = a.attributes;
  d.ftCreationTime = a.creation;
  d.ftLastAccessTime = a.lastAccess;
  d.ftLastWriteTime = a.lastWrite;
  d.nFileSizeHigh = a.sizeHigh;
  d.nFileSizeLow = a.sizeLow;
  d.dwReserved0 = a.reserved0;
  d.dwReserved1 = a.reserved1;
  SetTerminated(d.cFileName, a.fileName);
  SetTerminated(d.cAlternateFileName, a.alternateFileName);
  return d;
}

// The pattern for the system: every pair of "\" after the first character
// becomes one, pairs taken left to right without overlap, so the two leading
// "\" of a network path stay.
std::u16string CollapseDoubledBackslashes(std::u16string_view path) {
  std::u16string q(path.substr(0, 1));
  for (std::size_t i = 1; i < path.size(); ++i) {
    q += path[i];
    if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') ++i;
  }
  return q;
}

// Whether `handle` is an open emulated search: the chain of open searches,
// from the newest, reaches it. Under the guard.
bool IsEmulated(FindHandle handle) {
  if (!table) return false;
  std::uint32_t link = NewestHandle((*table)[0]);
  while (link != 0 && FindHandle(link) != handle) {
    if (link >= table->size()) return false;  // never so for a table kept by this module
    link = PreviousNewest((*table)[link]);
  }
  return link != 0;
}

// Whether `handle` is no open emulated search and cannot be one of the
// system's either: a number below the first 64 KiB, or one the emulation gave
// out that is open no more (closed, or cut by the close of an older search).
// It never reaches the system's search, which would take it for its own
// record. Under the guard.
bool IsNoSearch(FindHandle handle) {
  if (IsEmulated(handle)) return false;
  const bool givenOut = handle > 0 && std::size_t(handle) < handlesGivenOutBelow;
  return givenOut || (handle >= 0 && handle < kNoSystemHandleBelow);
}

// Cuts the table back to just below the search `h`, which stops being open.
// Under the guard.
void CloseSearch(std::uint32_t h) {
  FindData& anchor = (*table)[0];
  NewestHandle(anchor) = PreviousNewest((*table)[h]);
  LastIndex(anchor) = SavedLastIndex((*table)[h]);
  table->resize(h);
}

// A search's items, gathered from the network before the search takes its
// place on the stack: the network is listed, its names resolved and their
// attributes read without the table's guard, which no other call then waits
// for.
struct Gathered {
  std::vector<FindData> items;
  bool listed = false;  // whether the network listed anything at all
};

enum class AlternateName { AsIs, UpperCased };

// An item: its name field, the field's first code units as the alternate
// name, the attributes of its full network name.
void AddItem(Gathered& gathered, std::u16string_view name, AlternateName alternate,
             std::u16string_view networkName) {
  FindData item;
  SetFixedWidth(item.cFileName, name);
  std::copy_n(item.cFileName, kAlternateNameWidth, item.cAlternateFileName);
  if (alternate == AlternateName::UpperCased) {
    for (char16_t& c : item.cAlternateFileName) c = UpperCase(c);
  }
  item.dwFileAttributes = platform::AttributesOf(networkName);
  gathered.items.push_back(item);
}

// A server level (\\srv\*, or a pattern without root or folder): the listed
// names that match the pattern and that the resolver finds, by base name.
Gathered GatherServerLevel(std::u16string_view path) {
  Gathered gathered;
  std::u16string providers, container = GetParentFolder(path, false);
  const std::u16string pattern(path);
  const std::u16string listed = EnumNetworkNames(providers, container);
  for (const std::u16string& n : text::ListItems(listed)) {
    // The wide matcher, as for name filters: "?" stays a wildcard only where
    // the caller wrote one.
    if (!CurrentOs().PathMatchSpecW(n.c_str(), pattern.c_str())) continue;
    if (GetExistingPath(n, true, 0).empty()) continue;
    AddItem(gathered, GetBaseName(n), AlternateName::AsIs, n);
  }
  gathered.listed = !listed.empty();
  return gathered;
}

// A provider or domain level (WORKGROUP\*): the containers of provider X, then
// the entries of container X under every provider. The pattern plays no part.
Gathered GatherProviderOrDomainLevel(std::u16string_view path) {
  Gathered gathered;
  const std::u16string x = GetFileName(GetFolderPath(path, false));
  {
    std::u16string provider = x, containers;
    EnumNetworkNames(provider, containers);
    for (const std::u16string& n : text::ListItems(containers)) {
      AddItem(gathered, GetBaseName(n), AlternateName::UpperCased, n);
    }
  }
  std::u16string providers, container = x;
  for (const std::u16string& n : text::ListItems(EnumNetworkNames(providers, container))) {
    AddItem(gathered, n, AlternateName::UpperCased, n);
  }
  gathered.listed = !gathered.items.empty();
  return gathered;
}

// Makes room for `more` elements in the table: at least twice what it held
// when it must grow, so that opening searches one after another copies the
// table a few times in all, not once a search. Under the guard.
void MakeRoom(std::size_t more) {
  const std::size_t needed = table->size() + more;
  if (needed > table->capacity()) table->reserve(std::max(needed, 2 * table->capacity()));
}

// Puts a gathered search on top of the stack, its handle element and then its
// items, in one update of the table, and hands out its first item. Under the
// guard. Room is made first: a failed allocation leaves the table as it was.
FindHandle OpenSearch(std::u16string_view path, const std::vector<FindData>& items,
                      FindData& findData) {
  MakeRoom(1 + items.size());
  FindData& anchor = (*table)[0];
  const auto h = std::uint32_t(table->size());
  FindData search;
  SetFixedWidth(search.cFileName, path);
  PreviousNewest(search) = NewestHandle(anchor);
  SavedLastIndex(search) = LastIndex(anchor);
  ItemCount(search) = std::uint32_t(items.size());
  Cursor(search) = 1;
  table->push_back(search);
  table->insert(table->end(), items.begin(), items.end());
  NewestHandle(anchor) = h;
  LastIndex(anchor) = std::uint32_t(table->size() - 1);
  handlesGivenOutBelow = std::max(handlesGivenOutBelow, std::size_t(h) + 1);
  findData = (*table)[h + 1];
  return FindHandle(h);
}

FindHandle FindFirstEmulated(std::u16string_view path, FindData& findData) {
  {
    const std::lock_guard guard(tableGuard);
    if (!table) table.emplace(1);  // the anchor alone, all fields zero
  }
  const Gathered gathered = GetFolderPath(path, false) == GetServerName(path)
                                ? GatherServerLevel(path)
                                : GatherProviderOrDomainLevel(path);
  if (gathered.items.empty()) {
    // Names listed but none matching: as the system's search answers a
    // pattern that matches nothing. Nothing listed: the network's reason.
    if (gathered.listed) SetLastError(win32::kErrorFileNotFound);
    return kNothingFound;
  }
  const std::lock_guard guard(tableGuard);
  return OpenSearch(path, gathered.items, findData);
}

// The next item of the open emulated search `handle`. Under the guard.
std::int32_t NextEmulated(FindHandle handle, FindData& findData) {
  // Only the newest open search may be advanced: an older one delivers nothing.
  if (FindHandle(NewestHandle((*table)[0])) != handle) {
    SetLastError(win32::kErrorInvalidHandle);
    return 0;
  }
  FindData& search = (*table)[std::size_t(handle)];
  if (Cursor(search) >= ItemCount(search)) {
    SetLastError(win32::kErrorNoMoreFiles);
    return 0;
  }
  const std::uint32_t position = ++Cursor(search);
  findData = (*table)[std::size_t(handle) + position];
  return std::int32_t(position);
}

}  // namespace

FindHandle FindFirstItem(TextView path, FindData& findData) {
  return platform::AtEdge(FindHandle(-1), [&]() -> FindHandle {
    const bool inFileSystemFolder =
        !GetRootName(path).empty() && GetFolderPath(path, false) != GetServerName(path);
    if (!inFileSystemFolder) return FindFirstEmulated(path, findData);

    // The wide search: its entries come back under their real names, also those
    // the code page cannot spell, and its pattern is the caller's own.
    const std::optional<std::u16string> pattern =
        platform::SystemPath(CollapseDoubledBackslashes(path));
    if (!pattern) return kNothingFound;
    platform::FindDataW found;
    const FindHandle handle = CurrentOs().FindFirstFileW(pattern->c_str(), &found);
    if (handle != kNothingFound) findData = FromSystemRecord(found);
    return handle;
  });
}

std::int32_t FindNextItem(FindHandle handle, FindData& findData) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    {
      const std::lock_guard guard(tableGuard);
      if (IsNoSearch(handle)) {
        SetLastError(win32::kErrorInvalidHandle);
        return 0;
      }
      if (IsEmulated(handle)) return NextEmulated(handle, findData);
    }
    platform::FindDataW found;
    if (!CurrentOs().FindNextFileW(handle, &found)) return 0;
    findData = FromSystemRecord(found);
    return 1;
  });
}

std::int32_t FindCloseItem(FindHandle handle) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    {
      const std::lock_guard guard(tableGuard);
      if (IsNoSearch(handle)) {
        SetLastError(win32::kErrorInvalidHandle);
        return 0;
      }
      if (IsEmulated(handle)) {
        CloseSearch(std::uint32_t(handle));
        // The result is the newest search left open, 0 when none is: no failure.
        SetLastError(win32::kErrorSuccess);
        return std::int32_t(NewestHandle((*table)[0]));
      }
    }
    return CurrentOs().FindClose(handle) ? 1 : 0;
  });
}

std::optional<std::vector<FindData>> FindTable() {
  return platform::AtEdge(std::optional<std::vector<FindData>>(),
                          [&]() -> std::optional<std::vector<FindData>> {
                            const std::lock_guard guard(tableGuard);
                            return table;
                          });
}

}  // namespace WIN32API_Library
