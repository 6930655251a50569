// Owns a kernel handle obtained through the OS seam and closes it through the
// seam, so that every early return releases it.
#pragma once

#include <utility>

#include "platform/os.h"

namespace WIN32API_Library::platform {

class UniqueHandle {
 public:
  explicit UniqueHandle(Handle h = kInvalidHandle) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return h_; }
  bool valid() const { return h_ != kInvalidHandle; }
  Handle release() { return std::exchange(h_, kInvalidHandle); }
  void reset(Handle h = kInvalidHandle) {
    // Closing a valid handle releases it even when the call reports failure;
    // there is nothing left to do about one.
    if (h_ != kInvalidHandle) (void)CurrentOs().CloseHandle(h_);
    h_ = h;
  }

 private:
  Handle h_;
};

}  // namespace WIN32API_Library::platform
