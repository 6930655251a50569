// The errors the file toolkit raises, with the descriptions callers know them by.
#pragma once

#include "WIN32API_Library/value.h"

namespace WIN32API_Library::filekit {

[[noreturn]] inline void RaiseInvalidArgument() {
  throw Error(kInvalidArgumentError, u"Invalid procedure call or argument");
}

[[noreturn]] inline void RaiseFileNotFound() { throw Error(kFileNotFoundError, u"File not found"); }

}  // namespace WIN32API_Library::filekit
