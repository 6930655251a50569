// The network lookups are not built yet: they find no name, so the resolver
// behaves as it does on a machine without a network. The special-folder
// reading lives with the special folders.
#include "pathkit/resolver_handover.h"

namespace WIN32API_Library::detail {

void LookUpServerName(std::u16string_view, std::u16string&) {}

void LookUpProviderOrDomain(std::u16string_view, std::u16string&) {}

}  // namespace WIN32API_Library::detail
