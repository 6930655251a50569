// The seam on Win32: the network enumeration. mpr.dll is not among the DLLs
// Windows always takes from the system folder, so it is not imported (Windows
// would look for it in the program's folder first) but bound at run time from
// the system folder, once, and kept.
#include "platform/win32/win32_os.h"

#include <winnetwk.h>

#include <cstddef>

#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

static_assert(win32::kResourceGlobalNet == RESOURCE_GLOBALNET &&
              win32::kResourceTypeAny == RESOURCETYPE_ANY &&
              win32::kResourceDisplayTypeDomain == RESOURCEDISPLAYTYPE_DOMAIN &&
              win32::kResourceUsageContainer == RESOURCEUSAGE_CONTAINER);
// Where a listing's allocation fails, as the library leaves it everywhere,
// and where a provider's entry is not to be read.
static_assert(win32::kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY &&
              win32::kErrorInvalidData == ERROR_INVALID_DATA);
static_assert(sizeof(NetResourceW) == sizeof(NETRESOURCEW) &&
              offsetof(NetResourceW, lpRemoteName) == offsetof(NETRESOURCEW, lpRemoteName) &&
              offsetof(NetResourceW, lpProvider) == offsetof(NETRESOURCEW, lpProvider));

namespace {

struct NetworkCalls {
  decltype(&::WNetOpenEnumW) open = nullptr;
  decltype(&::WNetEnumResourceW) enumerate = nullptr;
  decltype(&::WNetCloseEnum) close = nullptr;
  DWORD unavailable = ERROR_SUCCESS;  // why the calls could not be bound
};

const NetworkCalls& Network() {
  static const NetworkCalls calls = [] {
    NetworkCalls c;
    HMODULE mpr = LoadSystemLibrary(L"mpr.dll");
    if (mpr != nullptr) {
      c.open = RoutineOf<decltype(::WNetOpenEnumW)>(mpr, "WNetOpenEnumW");
      c.enumerate = RoutineOf<decltype(::WNetEnumResourceW)>(mpr, "WNetEnumResourceW");
      c.close = RoutineOf<decltype(::WNetCloseEnum)>(mpr, "WNetCloseEnum");
    }
    if (!c.open || !c.enumerate || !c.close) c.unavailable = ::GetLastError();
    if (c.unavailable == ERROR_SUCCESS && !c.open) c.unavailable = ERROR_NO_NETWORK;
    return c;
  }();
  return calls;
}

// The network calls answer with their reason; it is left for LastError too.
DWORD Answered(DWORD code) {
  if (code != NO_ERROR) ::SetLastError(code);
  return code;
}

}  // namespace

std::uint32_t Win32Os::WNetOpenEnumW(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                                     const NetResourceW* request, Handle* enumeration) {
  const NetworkCalls& network = Network();
  if (!network.open) return Answered(network.unavailable);
  NETRESOURCEW r{};
  if (request) {
    r.dwScope = request->dwScope;
    r.dwType = request->dwType;
    r.dwDisplayType = request->dwDisplayType;
    r.dwUsage = request->dwUsage;
    r.lpLocalName = Wide(request->lpLocalName);
    r.lpRemoteName = Wide(request->lpRemoteName);
    r.lpComment = Wide(request->lpComment);
    r.lpProvider = Wide(request->lpProvider);
  }
  HANDLE h = nullptr;
  const DWORD rc = network.open(scope, type, usage, request ? &r : nullptr, &h);
  if (rc == NO_ERROR) *enumeration = FromWin(h);
  return Answered(rc);
}

std::uint32_t Win32Os::WNetEnumResourceW(Handle enumeration, std::uint32_t* count, void* buffer,
                                         std::uint32_t* size) {
  const NetworkCalls& network = Network();
  if (!network.enumerate) return Answered(network.unavailable);
  DWORD c = *count, s = *size;
  const DWORD rc = network.enumerate(ToWin(enumeration), &c, buffer, &s);
  *count = c;
  *size = s;
  return Answered(rc);
}

std::uint32_t Win32Os::WNetCloseEnum(Handle enumeration) {
  const NetworkCalls& network = Network();
  if (!network.close) return Answered(network.unavailable);
  return Answered(network.close(ToWin(enumeration)));
}

}  // namespace WIN32API_Library::platform
