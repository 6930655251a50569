// The program the library guide (docs/library.md) shows: wide texts and paths
// in, results out as wide texts, two threads at once.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

#include "WIN32API_Library.h"

namespace lib = WIN32API_Library;

int main() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / L"Library example \u00E9\u00DF";
  lib::MakeFolder(folder);
  const std::wstring settings = (folder / L"settings.ini").wstring();

  // One thread writes a setting while another resolves the folder.
  std::thread writer([&] { lib::WriteIniValue(settings, L"Main", L"Greeting", L"hello"); });
  std::wstring resolved;
  std::thread resolver([&] { resolved = lib::ToWide(lib::GetExistingPath(folder, true)); });
  writer.join();
  resolver.join();

  const std::u16string greeting =
      std::get<std::u16string>(lib::ReadIniValue(settings, L"Main", L"Greeting", L"", false));
  const bool ok = lib::ToPath(lib::GetLastName(resolved)) == folder.filename() &&
                  lib::ToWide(greeting) == L"hello" && lib::IsFolder(folder) != 0;
  std::puts(ok ? "two threads example: passed" : "two threads example: FAILED");
  return ok ? 0 : 1;
}
