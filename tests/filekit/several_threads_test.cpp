// The library's procedures called from several threads at once: four threads
// walk the network's levels through the find emulation's one table of
// searches while others resolve paths, look at path kinds and set the folder
// dialog's start folder. Nothing crashes, and every search ends closed. On
// Linux the procedures run on stand-ins (one call of the seam at a time, the
// reason of a failure kept per thread) under ThreadSanitizer, which reports
// any unguarded state of the library; on Windows on the real system, under
// Wine, with the tests' network provider.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_browsing.h"
#include "WIN32API_Library/folder_creation.h"
#include "platform/os.h"
#ifndef _WIN32
#include "platform/standin/standin_os.h"
#include "tests/support/scripted_network.h"
#endif

namespace WIN32API_Library {
namespace {

#ifdef _WIN32
// The tests' provider lists its workgroup; \\TAVSRV\data is a plain folder.
constexpr char16_t kNetworkLevel[] = u"TavTestNet\\*";
constexpr char16_t kShare[] = u"\\\\TAVSRV\\data";
constexpr int kRounds = 40;
#else
constexpr char16_t kNetworkLevel[] = u"NetA\\*";
constexpr char16_t kShare[] = u"\\\\SRV\\share";
constexpr int kRounds = 300;

// The scripted machine: the provider NetA with two containers, a share, a
// program folder.
struct Machine {
  Machine() {
    using Net = checks::ScriptedNetworkOs;
    network.listings[{"NetA", ""}] = {{Net::Named("WORKGROUP"), Net::Named("DOMAIN")}};
    network.attributes["\\\\SRV\\share"] = 0x10;
    network.moduleFileName = u"C:\\app\\tool.exe";
  }
  checks::ScriptedNetworkOs network;
  platform::SerializedOs serialized{network};
};
#endif

// Opens, walks and closes searches of the network level, `rounds` times.
void WalkTheNetwork(int rounds, std::atomic<int>& found) {
  for (int i = 0; i < rounds; ++i) {
    FindData item;
    const FindHandle search = FindFirstItem(kNetworkLevel, item);
    if (search == -1) continue;
    ++found;
    while (FindNextItem(search, item) > 0) {
    }
    // A newer search of another thread may have been cut by this close, and
    // this one by another's: either way nothing reaches the system's search.
    (void)FindCloseItem(search);
  }
}

TEST(SeveralThreads, WalkTheNetworkResolveAndCreateAtOnce) {
#ifndef _WIN32
  Machine machine;
  platform::ScopedOs use(machine.serialized);
#endif
  std::atomic<int> found = 0, resolved = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { WalkTheNetwork(kRounds, found); });
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!GetExistingPath(kShare, true, 0).empty()) ++resolved;
        (void)GetPathKind(kShare);
        (void)static_cast<bool>(PathUsable);
      }
    });
  }
#ifndef _WIN32
  // No dialog shows on the stand-in: each call sets the start folder.
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      (void)BrowseForFolder(0, u"t", i % 2 ? u"C:\\a" : u"C:\\b", 0);
      (void)BrowseCallback(0, 1, 0, 0);
    }
  });
#endif
  for (std::thread& t : threads) t.join();

  EXPECT_GT(found.load(), 0);
  EXPECT_EQ(resolved.load(), 2 * kRounds);
  // Every search was closed or cut: the table holds its anchor alone.
  const std::vector<FindData>* table = FindTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->size(), 1u);
}

}  // namespace
}  // namespace WIN32API_Library
