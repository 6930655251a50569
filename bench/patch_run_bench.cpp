// A whole patch run (from the press to the message) against a copy of the same
// file with a flush (CopyFileW, then FlushFileBuffers), alternating, on a large
// Tav.exe of code-like bytes; once with pushes spread through the file and
// once with the first push near its end; each with new files and over the
// older files of the round before. Prints the medians, their ratio, the time
// of each step of the run and of the copy, and the time and memory of a first
// press in a fresh process of this program, where nothing else it did counts.
//
// Usage: patch_run_bench CODE MiB...
//   CODE  a file of real 32-bit code (tools/bench extracts the release's code
//         section); the target is that code repeated.
// TAV_BENCH_ROUNDS sets the number of rounds (8).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/patch_code_page.h"
#include "platform/standin/standin_os.h"

namespace platform = WIN32API_Library::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

const int kRounds = std::getenv("TAV_BENCH_ROUNDS") ? std::atoi(std::getenv("TAV_BENCH_ROUNDS")) : 8;
constexpr std::uint8_t kPush949[] = {0x68, 0xB5, 0x03, 0x00, 0x00};

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / frequency;
}

}  // namespace

// The seam's calls are spelt in the seam's own namespace.
namespace WIN32API_Library::platform {
namespace {

// Passes every call on and adds its time to its step.
class StepTimingOs : public ForwardingOs {
 public:
  explicit StepTimingOs(Os& target) : ForwardingOs(target) {}

  // Seconds per step of the last run: each call, the reads split by whether
  // the temporary file existed yet, and what the run did between its calls.
  std::map<std::string, double> steps;
  std::u16string lastMessage;

  void Start() {
    steps.clear();
    temporaryMade_ = false;
    started_ = Now();
  }
  void Stop() {
    double inCalls = 0;
    for (const auto& [name, seconds] : steps) inCalls += seconds;
    steps["(between calls: the scan, the buffer)"] = Now() - started_ - inCalls;
  }

#define TAV_TIME(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override {                            \
    const Timed timed(*this, #Name);                           \
    return target().Name Arguments;                            \
  }
#define TAV_TIME_SURE(Result, Name, Parameters, Arguments) \
  Result Name Parameters override {                          \
    const Timed timed(*this, #Name);                         \
    return target().Name Arguments;                          \
  }
  TAV_OS_CALLS(TAV_TIME, TAV_TIME, TAV_TIME_SURE)
#undef TAV_TIME
#undef TAV_TIME_SURE

 private:
  class Timed {
   public:
    Timed(StepTimingOs& os, const char* name) : os_(os), name_(name), start_(Now()) {}
    ~Timed() { os_.Add(name_, Now() - start_); }

   private:
    StepTimingOs& os_;
    std::string name_;
    double start_;
  };

  void Add(const std::string& name, double seconds) {
    std::string step = name;
    // The second pass starts by going back to the file's start.
    if (name == "SetFilePointerEx") temporaryMade_ = true;
    if (name == "ReadFile") step += temporaryMade_ ? " (second pass)" : " (first pass)";
    steps[step] += seconds;
  }

  bool temporaryMade_ = false;
  double started_ = 0;
};

}  // namespace
}  // namespace WIN32API_Library::platform

namespace {

using platform::StepTimingOs;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The system's load as the Linux host reports it, where there is one: the
// figures mean little without it.
std::string Load() {
  std::ifstream in("Z:\\proc\\loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

double MiB(size_t bytes) { return double(bytes) / 1048576.0; }

std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// The message box, kept rather than shown.
class QuietOs : public platform::RelocatedProgramOs {
 public:
  using RelocatedProgramOs::RelocatedProgramOs;
  int MessageBoxW(platform::WindowHandle, const char16_t* text, const char16_t*,
                  std::uint32_t) override {
    lastMessage = text;
    return IDOK;
  }
  std::u16string lastMessage;
};

bool Applied(const std::u16string& message) {
  return message.ends_with(u"箇所に変更を適用しました。");
}

// Where the pushes of 949 lie in the target.
enum class Placement { Spread, LateFirst };

// The code repeated to `size` bytes, with the pushes of either code page that
// the code happens to hold broken, then pushes of 949 placed: one every
// 64 KiB, or only in the last 64 KiB.
Bytes Target(const Bytes& code, size_t size, Placement placement, size_t* places) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = code[i % code.size()];
  for (size_t k = 0; k + 5 <= size; ++k) {
    if (b[k] == 0x68 && (b[k + 1] == 0xB5 || b[k + 1] == 0xA4) && b[k + 2] == 0x03 &&
        b[k + 3] == 0 && b[k + 4] == 0) {
      b[k + 2] = 0x04;
    }
  }
  const size_t step = 64 << 10;
  const size_t first = placement == Placement::Spread ? 4096 : size - step + 4096;
  *places = 0;
  for (size_t at = first; at + 5 <= size; at += step, ++*places) {
    std::copy(std::begin(kPush949), std::end(kPush949), b.begin() + std::ptrdiff_t(at));
  }
  return b;
}

bool WriteWhole(const std::string& path, const Bytes& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size(); at += 1 << 20) {
    const DWORD n = DWORD(std::min<size_t>(1 << 20, bytes.size() - at));
    DWORD written = 0;
    ok = WriteFile(h, bytes.data() + at, n, &written, nullptr) && written == n;
  }
  CloseHandle(h);
  return ok;
}

// The child's part: one patch run in `dir`, as the first press after the tool
// starts, with its time, the working set before it (the idle figure) and the
// peak after it.
int MeasureOneRun(const std::string& dir, std::int32_t codePage) {
  QuietOs os(platform::RealOs(), Widen(dir + "\\TavCodePagePatch.exe"));
  platform::ScopedOs use(os);
  const tav::ProgramFolder folder = tav::HoldProgramFolder();  // as the tool starts
  PROCESS_MEMORY_COUNTERS idle{}, after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &idle, sizeof idle);
  const double start = Now();
  tav::PatchCodePage(codePage, folder, 0);
  const double seconds = Now() - start;
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  std::printf("a first press in a fresh process: %.3f s; working set idle %.1f MiB, peak %.1f MiB:"
              " %.1f MiB above idle (%s)\n",
              seconds, MiB(idle.WorkingSetSize), MiB(after.PeakWorkingSetSize),
              MiB(after.PeakWorkingSetSize - idle.WorkingSetSize),
              Applied(os.lastMessage) ? "applied" : "other outcome");
  return 0;
}

bool RunChild(const std::string& dir, std::int32_t codePage) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = "\"" + std::string(self) + "\" --measure-one-run \"" + dir + "\" " +
                        std::to_string(codePage);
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

// What each round finds beside the target: nothing, both the copy and the
// run writing a new file (the copy's older file and the run's older backup are
// deleted outside their times); or the older file of the round before, which
// the copy writes over and the run's backup replaces, both of the same size.
enum class Older { Dropped, Replaced };

struct Rounds {
  std::vector<double> copy, patch;
  std::map<std::string, std::vector<double>> steps;
};

// The median of each round's run against the copy just before it: the pair
// meets the same load, where the medians of the two sides may not.
double PairedRatio(const Rounds& r) {
  std::vector<double> ratios;
  for (size_t i = 0; i < r.patch.size(); ++i) ratios.push_back(r.patch[i] / r.copy[i]);
  return Median(ratios);
}

// Alternates a copy with a flush and a patch run, kRounds times each, after
// one round that only readies the files.
// `press` is the next press that changes the target; it alternates.
Rounds Measure(const std::string& dir, Older older, std::int32_t& press) {
  const std::string target = dir + "\\Tav.exe";
  const std::string copy = dir + "\\copy.bin";
  const std::string backup = target + ".OLD";
  QuietOs quiet(platform::RealOs(), Widen(dir + "\\TavCodePagePatch.exe"));
  StepTimingOs timing(quiet);
  platform::ScopedOs use(timing);
  const tav::ProgramFolder folder = tav::HoldProgramFolder();  // as the tool starts
  Rounds r;
  for (int round = -1; round < kRounds; ++round) {
    if (older == Older::Dropped) DeleteFileA(copy.c_str());
    const double a = Now();
    CopyFileA(target.c_str(), copy.c_str(), FALSE);
    const double b = Now();
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
    const double c = Now();

    if (older == Older::Dropped) DeleteFileA(backup.c_str());
    timing.Start();
    const double d = Now();
    tav::PatchCodePage(press, folder, 0);
    const double e = Now();
    timing.Stop();
    if (!Applied(quiet.lastMessage)) std::printf("round %d: the run did not apply\n", round);
    press = press == 932 ? 949 : 932;
    if (round < 0) continue;
    r.copy.push_back(c - a);
    r.patch.push_back(e - d);
    r.steps["copy: CopyFileW"].push_back(b - a);
    r.steps["copy: open, flush, close"].push_back(c - b);
    for (const auto& [step, seconds] : timing.steps) r.steps["run: " + step].push_back(seconds);
  }
  return r;
}

void Report(const char* placement, size_t mebibytes, size_t places, const Rounds& fresh,
            const Rounds& over) {
  std::printf("== %zu MiB, %s (%zu places); medians of %d rounds, load %s\n", mebibytes,
              placement, places, kRounds, Load().c_str());
  for (const auto& [name, r] : {std::pair{"new files", &fresh}, std::pair{"over older", &over}}) {
    const double copy = Median(r->copy), patch = Median(r->patch);
    std::printf("%-10s copy+flush %.3f s, run %.3f s: ratio %.2f (paired %.2f)\n", name, copy,
                patch, patch / copy, PairedRatio(*r));
  }
  // Means, which add up to the mean of the whole, where medians need not.
  std::printf("  steps, mean (ms)%37s %10s %10s\n", "", "new files", "over older");
  std::printf("    %-52s %10.1f %10.1f\n", "copy", Mean(fresh.copy) * 1000, Mean(over.copy) * 1000);
  std::printf("    %-52s %10.1f %10.1f\n", "run", Mean(fresh.patch) * 1000, Mean(over.patch) * 1000);
  std::map<std::string, std::pair<double, double>> steps;
  for (const auto& [step, seconds] : fresh.steps) steps[step].first = Mean(seconds) * 1000;
  for (const auto& [step, seconds] : over.steps) steps[step].second = Mean(seconds) * 1000;
  for (const auto& [step, ms] : steps) {
    if (ms.first >= 0.05 || ms.second >= 0.05)
      std::printf("    %-52s %10.1f %10.1f\n", step.c_str(), ms.first, ms.second);
  }
}

Bytes ReadCode(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--measure-one-run") {
    return MeasureOneRun(argv[2], std::atoi(argv[3]));
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: patch_run_bench CODE MiB...\n");
    return 2;
  }
  const Bytes code = ReadCode(argv[1]);
  if (code.size() < 1024) {
    std::fprintf(stderr, "%s: no code to repeat\n", argv[1]);
    return 1;
  }
  std::printf("code-like bytes: %zu bytes of real code repeated\n", code.size());
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "tav-bench";
  CreateDirectoryA(dir.c_str(), nullptr);
  const auto clear = [&dir] {
    for (const char* name : {"\\Tav.exe.OLD", "\\Tav.exe.tmp", "\\copy.bin"})
      DeleteFileA((dir + name).c_str());
  };
  for (int i = 2; i < argc; ++i) {
    const size_t mebibytes = size_t(std::atoi(argv[i]));
    for (const auto& [placement, name] :
         {std::pair{Placement::Spread, "pushes spread"},
          std::pair{Placement::LateFirst, "first push in the last 64 KiB"}}) {
      size_t places = 0;
      clear();
      if (!WriteWhole(dir + "\\Tav.exe", Target(code, mebibytes << 20, placement, &places))) {
        std::fprintf(stderr, "cannot write the target in %s\n", dir.c_str());
        return 1;
      }
      std::int32_t press = 932;  // the target holds pushes of 949
      const Rounds fresh = Measure(dir, Older::Dropped, press);
      const Rounds over = Measure(dir, Older::Replaced, press);
      Report(name, mebibytes, places, fresh, over);
      // A first press in a fresh process, three times, with no older backup.
      for (int child = 0; child < 3; ++child) {
        clear();
        if (!RunChild(dir, press)) std::printf("the memory run could not be started\n");
        press = press == 932 ? 949 : 932;
      }
    }
  }
  clear();
  DeleteFileA((dir + "\\Tav.exe").c_str());
  RemoveDirectoryA(dir.c_str());
  return 0;
}
