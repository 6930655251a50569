// One owner for every kind of resource the library acquires through the seam,
// so that every early return releases it. A kind is a small traits record:
// its value type, the value that means none, and how it is released. Releasing
// keeps the reason of a failure that led to it (see LastErrorKept).
#pragma once

#include <utility>

#include "platform/os.h"

namespace WIN32API_Library::platform {

template <class Traits>
class Unique {
 public:
  using Value = typename Traits::Value;

  explicit Unique(Value v = Traits::kNone) : v_(v) {}
  ~Unique() { reset(); }
  Unique(Unique&& o) noexcept : v_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Value get() const { return v_; }
  bool valid() const { return v_ != Traits::kNone; }
  Value release() { return std::exchange(v_, Traits::kNone); }
  // Releases the value held (the old one first), then holds `v`.
  void reset(Value v = Traits::kNone) {
    if (v_ != Traits::kNone || Traits::kReleasesNone) {
      const LastErrorKept kept;
      Traits::Release(v_);
    }
    v_ = v;
  }

 private:
  Value v_;
};

// A release that fails leaves nothing to do about it: the results are dropped.
struct FileHandleTraits {
  using Value = Handle;
  static constexpr Value kNone = kInvalidHandle;
  static constexpr bool kReleasesNone = false;
  static void Release(Value h) { (void)CurrentOs().CloseHandle(h); }
};
struct NetworkEnumerationTraits {
  using Value = Handle;
  static constexpr Value kNone = 0;
  static constexpr bool kReleasesNone = false;
  static void Release(Value h) { (void)CurrentOs().WNetCloseEnum(h); }
};
struct ModuleTraits {
  using Value = Handle;
  static constexpr Value kNone = 0;
  static constexpr bool kReleasesNone = false;
  static void Release(Value h) { (void)CurrentOs().FreeLibrary(h); }
};
// The shell's allocator takes none too, and the dialog's answer is handed to
// it whatever it was.
struct ItemIdListTraits {
  using Value = void*;
  static constexpr Value kNone = nullptr;
  static constexpr bool kReleasesNone = true;
  static void Release(Value list) { CurrentOs().FreeItemIdList(list); }
};

using UniqueFile = Unique<FileHandleTraits>;
using UniqueNetworkEnumeration = Unique<NetworkEnumerationTraits>;
using UniqueModule = Unique<ModuleTraits>;
using UniqueItemIdList = Unique<ItemIdListTraits>;

}  // namespace WIN32API_Library::platform
