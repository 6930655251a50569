// The network and special-folder readings are not built yet: the network
// lookups find no name and the special-folder reading names no folder, so the
// resolver behaves as it does on a machine without a network and for texts that
// name no special folder.
#include "pathkit/resolver_handover.h"

namespace WIN32API_Library::detail {

std::u16string ReadSpecialFolderName(platform::WindowHandle, std::u16string_view s) {
  return std::u16string(s);
}

}  // namespace WIN32API_Library::detail
