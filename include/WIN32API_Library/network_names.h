// The names the Windows network shows, in three levels: providers, the
// containers each provider shows (domains, workgroups, or a server's shares
// when a server is given as the container), and the entries of the containers.
#pragma once

#include <string>

namespace WIN32API_Library {

// Lists the network as NUL-separated lists (each item followed by one NUL).
// `providers` and `domains`: empty to have the level listed; a non-empty text
// supplies the level instead and keeps only its first name. On return
// `providers` holds the providers, `domains` the containers (left exactly as
// given when no provider is known), and the result the entries of every
// (provider, container) pair, the first provider's first.
//
// The providers are other makers' DLLs, and what they write is read within
// the buffer they were handed alone. An entry a provider says needs more room
// is asked again once, in the size it names (up to 1 MiB); where it asks for
// more again, that container's listing ends with its answer
// (ERROR_MORE_DATA). An entry whose remote name does not lie whole, its NUL
// included, inside that buffer is not taken, and ends that container's
// listing with ERROR_INVALID_DATA (a provider that wrote one such entry is
// not read further). Either way the names listed before stay, and the other
// containers are listed as ever.
std::u16string EnumNetworkNames(std::u16string& providers, std::u16string& domains);

}  // namespace WIN32API_Library
