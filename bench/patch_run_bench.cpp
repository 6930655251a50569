// A whole patch run on a large Tav.exe (256 MiB unless told) against a copy of
// the same file with a flush (CopyFileA, then FlushFileBuffers), in one run,
// alternating; then the memory one run takes, measured in a fresh process of
// this program so that nothing else it did counts. Usage: patch_run_bench [MiB]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/patch_code_page.h"
#include "platform/standin/standin_os.h"

namespace platform = WIN32API_Library::platform;

namespace {

// Runs the patch as if the program stood in `folder`; message boxes are
// recorded, not shown.
class BenchOs : public platform::ForwardingOs {
 public:
  explicit BenchOs(std::string module) : ForwardingOs(platform::RealOs()), module_(std::move(module)) {}
  // The length written, or `n` when the path does not fit, as the system answers.
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override {
    const int written = MultiByteToWideChar(CP_ACP, 0, module_.c_str(), -1,
                                            reinterpret_cast<wchar_t*>(b), int(n));
    return written > 0 ? std::uint32_t(written - 1) : n;
  }
  void ShowMessage(platform::WindowHandle, std::u16string_view t, std::u16string_view) override {
    last = t;
  }
  std::u16string last;

 private:
  std::string module_;
};

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

bool WriteTarget(const std::string& path, size_t mebibytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<std::uint8_t> chunk(1 << 20);
  std::mt19937 rng(3);
  for (size_t m = 0; m < mebibytes; ++m) {
    for (auto& x : chunk) x = std::uint8_t(rng());
    const std::uint8_t push949[] = {0x68, 0xB5, 0x03, 0x00, 0x00};
    std::copy(std::begin(push949), std::end(push949), chunk.begin() + 4096);
    DWORD n = 0;
    WriteFile(h, chunk.data(), DWORD(chunk.size()), &n, nullptr);
  }
  CloseHandle(h);
  return true;
}

double MiB(size_t bytes) { return double(bytes) / 1048576.0; }

// The child's part: one patch run in `dir`, with the working set before it
// (the idle figure) and the peak after it.
int MeasureOneRun(const std::string& dir) {
  BenchOs os(dir + "\\TavCodePagePatch.exe");
  platform::ScopedOs use(os);
  PROCESS_MEMORY_COUNTERS idle{}, after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &idle, sizeof idle);
  tav::PatchCodePage(949, 0);
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  std::printf("working set idle %.1f MiB, peak during the run %.1f MiB: %.1f MiB above idle (%s)\n",
              MiB(idle.WorkingSetSize), MiB(after.PeakWorkingSetSize),
              MiB(after.PeakWorkingSetSize - idle.WorkingSetSize),
              os.last.ends_with(u"箇所に変更を適用しました。") ? "applied" : "other outcome");
  return 0;
}

bool RunChild(const std::string& dir) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = "\"" + std::string(self) + "\" --measure-one-run \"" + dir + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(stdout);
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure-one-run") return MeasureOneRun(argv[2]);
  constexpr int kRounds = 5;
  const size_t mebibytes = argc > 1 ? size_t(std::atoi(argv[1])) : 256;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "tav-bench";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string target = dir + "\\Tav.exe";
  const std::string copy = dir + "\\copy.bin";
  if (!WriteTarget(target, mebibytes)) return 1;

  BenchOs os(dir + "\\TavCodePagePatch.exe");
  platform::ScopedOs use(os);
  std::vector<double> patchTimes, copyTimes;
  for (int round = 0; round < kRounds; ++round) {
    LARGE_INTEGER a, b, c;
    // Both write a new file, as the patch's temporary file always is.
    DeleteFileA(copy.c_str());
    QueryPerformanceCounter(&a);
    CopyFileA(target.c_str(), copy.c_str(), TRUE);
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
    QueryPerformanceCounter(&b);
    // Alternate the direction so that every run changes the same places.
    tav::PatchCodePage(round % 2 == 0 ? 932 : 949, 0);
    QueryPerformanceCounter(&c);
    copyTimes.push_back(Seconds(a, b));
    patchTimes.push_back(Seconds(b, c));
  }
  std::sort(copyTimes.begin(), copyTimes.end());
  std::sort(patchTimes.begin(), patchTimes.end());
  std::printf("target %zu MiB\ncopy+flush median %.3f s\npatch run median %.3f s\nratio %.2f\n",
              mebibytes, copyTimes[kRounds / 2], patchTimes[kRounds / 2],
              patchTimes[kRounds / 2] / copyTimes[kRounds / 2]);
  std::printf("last message ends: %s\n",
              os.last.ends_with(u"箇所に変更を適用しました。") ? "applied" : "other");
  // The rounds ended on a 932 press (kRounds is odd), so the child's 949 press
  // changes the file again.
  if (!RunChild(dir)) std::printf("the memory run could not be started\n");
  for (const char* name : {"\\Tav.exe", "\\Tav.exe.OLD", "\\Tav.exe.tmp", "\\copy.bin"})
    DeleteFileA((dir + name).c_str());
  RemoveDirectoryA(dir.c_str());
  return 0;
}
