#include "platform/os.h"

#include <cstdlib>

namespace WIN32API_Library::platform {
namespace {
Os* installed = nullptr;
}  // namespace

Os& CurrentOs() {
  if (installed != nullptr) return *installed;
#ifdef _WIN32
  return RealOs();
#else
  // Off Windows there is no operating system to forward to: a test forgot to
  // install its stand-in.
  std::abort();
#endif
}

ScopedOs::ScopedOs(Os& os) : previous_(installed) { installed = &os; }
ScopedOs::~ScopedOs() { installed = previous_; }

std::string ToAnsi(std::u16string_view text) { return CurrentOs().AnsiFromText(text); }
std::u16string FromAnsi(std::string_view ansi) { return CurrentOs().TextFromAnsi(ansi); }

}  // namespace WIN32API_Library::platform
