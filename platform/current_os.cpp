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

std::optional<std::string> ToAnsi(std::u16string_view text) {
  Os& os = CurrentOs();
  std::optional<std::string> ansi = os.AnsiFromText(text);
  if (!ansi) return std::nullopt;
  // A best-fit look-alike ("e" for "é") passes the platform's own check on
  // some systems; converting back shows it.
  if (os.TextFromAnsi(*ansi) != text) return std::nullopt;
  return ansi;
}

std::optional<std::u16string> FromAnsi(std::string_view ansi) {
  return CurrentOs().TextFromAnsi(ansi);
}

std::optional<std::u16string> NameFromAnsi(std::string_view ansi) {
  std::optional<std::u16string> name = FromAnsi(ansi);
  if (name && name->find(u'?') != std::u16string::npos) return std::nullopt;
  return name;
}

}  // namespace WIN32API_Library::platform
