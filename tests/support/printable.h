// Texts of 16-bit code units written out for test messages: printable ASCII as
// it is, a NUL as \0, anything else as \uXXXX, the whole in double quotes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace WIN32API_Library::checks {

inline std::string Printable(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'\0') {
      out += "\\0";
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(c));
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace WIN32API_Library::checks
