// Find-first / find-next / find-close over file-system folders and over the
// network's shares, containers and servers alike.
//
//   C:\dir\*.txt, \\srv\share\*   the system's own search; its handles pass through
//   \\srv\*, *                    the servers' shares (or every server), emulated
//   WORKGROUP\*                   a provider's containers and a container's servers, emulated
//
// Emulated searches live on a stack, `FindTable`: only the newest open one can
// be advanced, and closing one also discards every one opened after it. The
// handle of a discarded or closed emulated search is never handed to the
// system, nor is any other number below 65,536 (the system's handles are
// addresses, never so small): FindNextItem and FindCloseItem answer 0 for
// it, with ERROR_INVALID_HANDLE. An emulated handle is its search's index in
// the table, and an index comes round again: once a search with the same
// number has been opened, the old handle names the new search.
//
// Threads: the stack is the program's, shared by every thread. While another
// thread's newer search is open, a thread's older search cannot be advanced
// (FindNextItem answers 0, ERROR_INVALID_HANDLE, and delivers nothing, as for
// any older search) until the newer ones are closed; it can be closed, and
// closing it cuts the newer searches of every thread too. The items it
// delivered before stay the caller's. An emulated search's
// items are gathered (the network listed, its names resolved, their
// attributes read) before the search takes its place on the stack, and the
// table is not held meanwhile: a call about any other search, of the system's
// own or emulated, of any thread, waits at most for one update of the table,
// never on a network listing. A search is opened, on top of the stack, when
// its listing has ended; searches other threads opened or closed meanwhile are
// older than it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// The found-data record, laid out as the platform's wide record
// (WIN32_FIND_DATAW). The system's search fills the names NUL-terminated;
// emulated entries hold them padded with spaces to the field's width.
struct FindData {
  std::uint32_t dwFileAttributes = 0;
  FileTime ftCreationTime;
  FileTime ftLastAccessTime;
  FileTime ftLastWriteTime;
  std::uint32_t nFileSizeHigh = 0;
  std::uint32_t nFileSizeLow = 0;
  std::uint32_t dwReserved0 = 0;
  std::uint32_t dwReserved1 = 0;
  char16_t cFileName[260] = {};
  char16_t cAlternateFileName[14] = {};
};
static_assert(sizeof(FindData) == 592, "the platform's wide found-data record is 592 bytes");

// A search handle: the system's own (passed through unchanged, a pointer in a
// 64-bit build) or a small positive index into `FindTable`; -1 when nothing is
// found.
using FindHandle = std::intptr_t;

// Opens a search for `path` (wildcards "*" and "?" in its last component) and
// writes its first entry into `findData`; -1, with `findData` untouched, when
// nothing is found.
FindHandle FindFirstItem(TextView path, FindData& findData);
// Writes the next entry into `findData`: non-zero when one was delivered (for
// an emulated search its position, 2 for the second entry), 0 when none is
// left. An emulated search that is not the newest open one delivers nothing.
std::int32_t FindNextItem(FindHandle handle, FindData& findData);
// Closes a search: for the system's own, its result (non-zero on success); for
// an emulated one, the handle of the newest search still open, 0 when none is.
std::int32_t FindCloseItem(FindHandle handle);

// A copy of the module's table of emulated searches, for inspection, taken
// at one moment under the table's guard: a consistent view that later
// searches of any thread leave as it is. None until the first emulated
// search. Element 0 is the anchor (nFileSizeLow the newest open handle,
// nFileSizeHigh the last index); a search's handle element holds its
// pattern, the link to the previously newest search (nFileSizeLow), the
// anchor's last index to restore (nFileSizeHigh), its cursor (dwReserved0) and
// its count of items (dwReserved1), which follow it. A failed allocation
// gives none, with ERROR_NOT_ENOUGH_MEMORY.
std::optional<std::vector<FindData>> FindTable();

}  // namespace WIN32API_Library
