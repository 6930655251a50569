#include "platform/os.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32_values.h"

namespace WIN32API_Library::platform {
namespace {
// Installed before a program's threads start, and read by all of them.
std::atomic<Os*> installed = nullptr;
}  // namespace

Os& CurrentOs() {
  if (Os* os = installed.load()) return *os;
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
  // A best-fit look-alike ("e" for "é") passes the platform's own check on
  // some systems; converting back shows it.
  if (!ansi || os.TextFromAnsi(*ansi) != text) {
    os.SetLastError(win32::kErrorNoUnicodeTranslation);
    return std::nullopt;
  }
  return ansi;
}

std::optional<std::u16string> FromAnsi(std::string_view ansi) {
  Os& os = CurrentOs();
  std::optional<std::u16string> text = os.TextFromAnsi(ansi);
  if (!text) os.SetLastError(win32::kErrorNoUnicodeTranslation);
  return text;
}

std::optional<std::u16string> NameFromAnsi(std::string_view ansi) {
  std::optional<std::u16string> name = FromAnsi(ansi);
  if (name && name->find(u'?') != std::u16string::npos) {
    SetLastError(win32::kErrorNoUnicodeTranslation);
    return std::nullopt;
  }
  return name;
}

}  // namespace WIN32API_Library::platform
