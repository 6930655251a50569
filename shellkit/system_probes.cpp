#include "WIN32API_Library/system_probes.h"

#include <optional>
#include <string>

#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;

// A library loaded through the seam, freed on every path.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& file)
      : module_(CurrentOs().LoadLibraryA(file.c_str())) {}
  ~LoadedLibrary() {
    // A library that fails to unload leaves the caller nothing to do.
    if (module_ != 0) (void)CurrentOs().FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  platform::Handle get() const { return module_; }

 private:
  platform::Handle module_;
};

}  // namespace

// A library or routine name the code page cannot spell is never loaded or
// looked up under another name: the answer is false.
bool DllHasRoutine(std::u16string_view libraryFile, std::u16string_view routine) {
  const std::optional<std::string> ansiFile = platform::ToAnsi(libraryFile);
  const std::optional<std::string> ansiRoutine = platform::ToAnsi(routine);
  if (!ansiFile || !ansiRoutine) return false;
  const LoadedLibrary library(*ansiFile);
  if (library.get() == 0) return false;
  return CurrentOs().HasProcAddress(library.get(), ansiRoutine->c_str());
}

std::int32_t WriteFileBytes(std::intptr_t file, const void* buffer, std::uint32_t count,
                            std::uint32_t& bytesWritten) {
  return CurrentOs().WriteFile(file, buffer, count, &bytesWritten) ? 1 : 0;
}

std::int32_t ReadFileBytes(std::intptr_t file, void* buffer, std::uint32_t count,
                           std::uint32_t& bytesRead) {
  return CurrentOs().ReadFile(file, buffer, count, &bytesRead) ? 1 : 0;
}

}  // namespace WIN32API_Library
