// The library's procedures called from several threads at once: threads walk
// the network's levels through the find emulation's one table of searches,
// others walk folders through the system's search, resolve paths, look at
// path kinds and set the folder dialog's start folder. What each thread finds
// is what one thread alone finds over the same folders and levels: a folder's
// search always, an emulated search wherever the stack rule let it run whole
// (one cut by another thread's close finds a first part of it). On Linux the
// procedures run on stand-ins (one call of the seam at a time, the reason of
// a failure kept per thread) under ThreadSanitizer, which reports any
// unguarded state of the library; on Windows on the real system, under Wine,
// with the tests' network provider.
//
// On the stand-ins, a network that holds a listing until it is released shows
// by the order of events that a call about another search, of the system's own
// or emulated, never waits on a network listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_browsing.h"
#include "WIN32API_Library/folder_creation.h"
#include "platform/os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#ifdef _WIN32
#include <windows.h>

#include "tests/support/scratch_files.h"
#else
#include "platform/standin/standin_os.h"
#include "tests/support/scripted_network.h"
#endif

namespace WIN32API_Library {
namespace {

using checks::Printable;
namespace win32 = platform::win32;

#ifdef _WIN32
// The tests' provider lists its workgroup (the pattern plays no part at a
// provider's level); its share \\TAVSRV\data is a plain folder. Wine lists no
// level that needs the top of the network, which it refuses.
const std::vector<std::u16string> kNetworkLevels = {u"TavTestNet\\*", u"TavTestNet\\x"};
constexpr char16_t kShare[] = u"\\\\TAVSRV\\data";
constexpr int kRounds = 30;
#else
const std::vector<std::u16string> kNetworkLevels = {u"NetA\\*", u"WORKGROUP\\*", u"\\\\SRV\\*"};
constexpr char16_t kShare[] = u"\\\\SRV\\share";
constexpr int kRounds = 200;

// The scripted machine: the provider NetA with two containers, a workgroup of
// three servers, a server with three shares, folders for the system's search.
struct Machine : checks::ScriptedNetworkOs {
  Machine() {
    listings[{"", ""}] = {{Named("NetA")}};
    listings[{"NetA", ""}] = {{Named("WORKGROUP"), Named("DOMAIN")}};
    listings[{"NetA", "WORKGROUP"}] = {{Named("\\\\PC1"), Named("\\\\PC2"), Named("\\\\PC3")}};
    listings[{"NetA", "\\\\SRV"}] = {
        {Named("\\\\SRV\\share"), Named("\\\\SRV\\docs"), Named("\\\\SRV\\pub")}};
    for (const char* share : {"\\\\SRV\\share", "\\\\SRV\\docs", "\\\\SRV\\pub"}) {
      attributes[share] = 0x10;
    }
    moduleFileName = u"C:\\app\\tool.exe";
    driveMask = 1u << ('C' - 'A');
    systemFolders[u"C:\\one\\*"] = {u".", u"..", u"a.txt", u"b.txt"};
    systemFolders[u"C:\\two\\*"] = {u".", u"..", u"c.txt", u"d.txt", u"e.txt"};
  }

  // The system's own search over scripted folders, a cursor per handle.
  std::map<std::u16string, std::vector<std::u16string>> systemFolders;
  platform::Handle FindFirstFileW(const char16_t* pattern, platform::FindDataW* data) override {
    const auto folder = systemFolders.find(pattern);
    if (folder == systemFolders.end()) return NotFound(platform::kInvalidHandle);
    // An address, as the system's handles are: above the first 64 KiB.
    const platform::Handle handle = 0x10000 + nextHandle_++ * 0x1000;
    searches_[handle] = {&folder->second, 1};
    *data = {};
    data->fileName = folder->second[0];
    return handle;
  }
  bool FindNextFileW(platform::Handle handle, platform::FindDataW* data) override {
    const auto search = searches_.find(handle);
    if (search == searches_.end()) return Refused(win32::kErrorInvalidHandle);
    auto& [names, next] = search->second;
    if (next >= names->size()) return Refused(win32::kErrorNoMoreFiles);
    *data = {};
    data->fileName = (*names)[next++];
    return true;
  }
  bool FindClose(platform::Handle handle) override {
    return searches_.erase(handle) == 1 || Refused(win32::kErrorInvalidHandle);
  }

 private:
  bool Refused(std::uint32_t reason) {
    SetLastError(reason);
    return false;
  }
  platform::Handle nextHandle_ = 1;
  std::map<platform::Handle, std::pair<const std::vector<std::u16string>*, std::size_t>> searches_;
};
#endif

// The folders the system's search walks.
class Folders {
 public:
#ifdef _WIN32
  Folders() {
    root_ = checks::TempFolder() + u"TavThreads-" + Number(GetCurrentProcessId()) + u"-" +
            Number(GetTickCount64() % 1000000);
    EXPECT_TRUE(checks::FreshFolder(root_));
    for (const auto& [folder, files] :
         {std::pair{u"one", 2}, std::pair{u"two", 3}, std::pair{u"three", 4}}) {
      const std::u16string path = root_ + u"\\" + folder;
      EXPECT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr));
      for (int i = 0; i < files; ++i) {
        EXPECT_TRUE(checks::WriteContents(path + u"\\f" + Number(unsigned(i)) + u".txt", "x"));
      }
      patterns_.push_back(path + u"\\*");
    }
    patterns_.push_back(std::u16string(kShare) + u"\\*");
  }
  ~Folders() { checks::RemoveTree(root_); }
#else
  Folders() : patterns_{u"C:\\one\\*", u"C:\\two\\*"} {}
#endif
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;
  const std::vector<std::u16string>& patterns() const { return patterns_; }

 private:
#ifdef _WIN32
  static std::u16string Number(unsigned long long n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  std::u16string root_;
#endif
  std::vector<std::u16string> patterns_;
};

// What one search found, its names in order, and whether it ran whole (its
// end was "no more files", not a cut).
struct Walk {
  bool opened = false;
  std::vector<std::u16string> names;
  bool whole = false;
};

std::u16string NameOf(const FindData& d) {
  std::u16string name(d.cFileName, std::size(d.cFileName));
  return name.substr(0, name.find(u'\0'));  // an emulated name is padded with spaces
}

Walk WalkSearch(std::u16string_view pattern) {
  Walk walk;
  FindData item;
  const FindHandle search = FindFirstItem(pattern, item);
  if (search == -1) return walk;
  walk.opened = true;
  walk.names.push_back(NameOf(item));
  while (FindNextItem(search, item) != 0) walk.names.push_back(NameOf(item));
  walk.whole = platform::CurrentOs().LastError() == win32::kErrorNoMoreFiles;
  // A newer search of another thread may have been cut by this close, and
  // this one by another's: either way nothing reaches the system's search.
  (void)FindCloseItem(search);
  return walk;
}

// What one thread alone finds for each pattern.
std::map<std::u16string, Walk> Alone(const std::vector<std::u16string>& patterns) {
  std::map<std::u16string, Walk> found;
  for (const std::u16string& pattern : patterns) {
    found[pattern] = WalkSearch(pattern);
    EXPECT_TRUE(found[pattern].opened && found[pattern].whole) << Printable(pattern);
  }
  return found;
}

// The walks of one thread compared with one thread alone: a folder's search
// whole and the same; an emulated one the same where it ran whole, a first
// part of it where it was cut.
struct Tally {
  int whole = 0, cut = 0, different = 0;
};
void Compare(const std::u16string& pattern, const Walk& walk, const Walk& alone, bool emulated,
             Tally& tally) {
  const bool same = walk.opened && walk.names == alone.names;
  const bool firstPart = walk.opened && walk.names.size() <= alone.names.size() &&
                         std::equal(walk.names.begin(), walk.names.end(), alone.names.begin());
  if (walk.whole ? same : emulated && firstPart) {
    ++(walk.whole ? tally.whole : tally.cut);
  } else {
    ++tally.different;
    ADD_FAILURE() << Printable(pattern) << " found " << walk.names.size() << " names, "
                  << (walk.whole ? "whole" : "cut") << "; alone " << alone.names.size();
  }
}

TEST(SeveralThreads, EachThreadFindsWhatOneThreadAloneFinds) {
#ifndef _WIN32
  Machine machine;
  platform::SerializedOs serialized(machine);
  platform::ScopedOs use(serialized);
#endif
  const Folders folders;
  const std::map<std::u16string, Walk> levelsAlone = Alone(kNetworkLevels);
  const std::map<std::u16string, Walk> foldersAlone = Alone(folders.patterns());

  std::mutex tallyGuard;
  Tally levels, folderTally;
  std::atomic<int> resolved = 0;
  std::vector<std::thread> threads;
  const auto walker = [&](const std::vector<std::u16string>& patterns,
                          const std::map<std::u16string, Walk>& alone, bool emulated,
                          Tally& tally) {
    return [&, emulated] {
      Tally mine;
      for (int i = 0; i < kRounds; ++i) {
        const std::u16string& pattern = patterns[std::size_t(i) % patterns.size()];
        Compare(pattern, WalkSearch(pattern), alone.at(pattern), emulated, mine);
      }
      const std::lock_guard guard(tallyGuard);
      tally.whole += mine.whole;
      tally.cut += mine.cut;
      tally.different += mine.different;
    };
  };
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back(walker(kNetworkLevels, levelsAlone, true, levels));
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back(walker(folders.patterns(), foldersAlone, false, folderTally));
  }
  // A reader of the table meanwhile: each view is one moment of it, whole (the
  // anchor's newest search and last index lie inside it), whatever searches
  // the others open and close.
  std::atomic<int> viewsTorn = 0;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::optional<std::vector<FindData>> view = FindTable();
      if (!view || view->empty()) continue;
      const FindData& anchor = view->front();
      const bool whole = anchor.nFileSizeLow < view->size() &&
                         anchor.nFileSizeHigh < view->size() &&
                         (view->size() == 1 || anchor.nFileSizeHigh == view->size() - 1);
      if (!whole) ++viewsTorn;
    }
  });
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

  EXPECT_EQ(viewsTorn.load(), 0) << "a view of the table taken while it changed";
  EXPECT_EQ(levels.different, 0);
  EXPECT_EQ(folderTally.different, 0);
  EXPECT_EQ(folderTally.whole, 2 * kRounds) << "a folder's search is never cut";
  EXPECT_GT(levels.whole, 0) << "some network searches ran whole while others ran";
  EXPECT_EQ(levels.whole + levels.cut, 4 * kRounds);
  EXPECT_EQ(resolved.load(), 2 * kRounds);
  // Every search was closed or cut: the table holds its anchor alone.
  const std::optional<std::vector<FindData>> table = FindTable();
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->size(), 1u);
}

#ifndef _WIN32
// A network that holds the first listing request made after `Hold` until
// `Release`, and tells when a listing is held.
class HeldNetworkOs : public platform::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  void Hold() {
    const std::lock_guard lock(guard_);
    armed_ = true;
  }
  void WaitUntilHeld() {
    std::unique_lock lock(guard_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    const std::lock_guard lock(guard_);
    released_ = true;
    changed_.notify_all();
  }
  std::uint32_t WNetEnumResourceW(platform::Handle enumeration, std::uint32_t* count,
                                  void* buffer, std::uint32_t* size) override {
    {
      std::unique_lock lock(guard_);
      if (armed_ && !held_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
      }
    }
    return ForwardingOs::WNetEnumResourceW(enumeration, count, buffer, size);
  }

 private:
  std::mutex guard_;
  std::condition_variable changed_;
  bool armed_ = false, held_ = false, released_ = false;
};

// Events in the order they happened, from any thread.
class Events {
 public:
  void Add(std::string event) {
    const std::lock_guard lock(guard_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> All() {
    const std::lock_guard lock(guard_);
    return events_;
  }

 private:
  std::mutex guard_;
  std::vector<std::string> events_;
};

// While one thread's network listing is held, this thread opens, advances and
// closes a search of the system's own, advances and closes an emulated search
// opened before, and lists another level of the network whole; only then is
// the listing released. Were any of these calls to wait on the held listing,
// the release (by a watchdog, after a long time, so that a fault shows as a
// wrong order rather than a hang) would come first.
TEST(SeveralThreads, ACallAboutAnotherSearchNeverWaitsOnANetworkListing) {
  Machine machine;
  platform::SerializedOs serialized(machine);
  HeldNetworkOs network(serialized);
  platform::ScopedOs use(network);
  Events events;

  FindData item;
  const FindHandle older = FindFirstItem(u"\\\\SRV\\*", item);
  ASSERT_EQ(older, 1);
  network.Hold();
  std::thread lister([&] {
    FindData found;
    const FindHandle held = FindFirstItem(u"WORKGROUP\\*", found);
    events.Add(held != -1 ? "held listing ended" : "held listing found nothing");
  });
  network.WaitUntilHeld();
  events.Add("listing held");
  std::atomic<bool> done = false;
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      events.Add("released by the watchdog");
      network.Release();
    }
  });

  FindData found;
  const FindHandle system = FindFirstItem(u"C:\\one\\*", found);
  EXPECT_NE(system, -1);
  EXPECT_NE(FindNextItem(system, found), 0);
  EXPECT_NE(FindCloseItem(system), 0);
  events.Add("a search of the system's own");
  EXPECT_EQ(FindNextItem(older, found), 2);
  EXPECT_EQ(FindCloseItem(older), 0);
  events.Add("an emulated search opened before");
  const Walk another = WalkSearch(u"NetA\\*");
  EXPECT_TRUE(another.whole);
  events.Add("another level listed");

  done = true;
  network.Release();
  lister.join();
  watchdog.join();
  EXPECT_EQ(events.All(),
            (std::vector<std::string>{"listing held", "a search of the system's own",
                                      "an emulated search opened before", "another level listed",
                                      "held listing ended"}));
  // The held search took its place on the stack when its listing ended.
  ASSERT_EQ(FindTable()->size(), 5u);
  EXPECT_EQ(FindCloseItem(1), 0);
  EXPECT_EQ(FindTable()->size(), 1u);
}
#endif

}  // namespace
}  // namespace WIN32API_Library
