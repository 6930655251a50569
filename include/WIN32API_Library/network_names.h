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
std::u16string EnumNetworkNames(std::u16string& providers, std::u16string& domains);

}  // namespace WIN32API_Library
