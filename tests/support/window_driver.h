// Drives windows that a call on the test's own thread opens (the folder dialog,
// message boxes): a second thread of the test waits for them, reads them and
// presses their buttons while the call waits in its modal loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace WIN32API_Library::driving {

// Only a run that hangs ever waits this long. In the 32-bit build it covers a
// start of the tool where the 32-bit loader runs under emulation (seconds to
// tens of seconds on a busy machine).
inline constexpr ULONGLONG kDeadlineMs = sizeof(void*) == 4 ? 180000 : 15000;

// Polls `done` until it holds or the deadline passes.
template <class Condition>
bool WaitFor(Condition done) {
  const ULONGLONG end = GetTickCount64() + kDeadlineMs;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(10);
  }
  return true;
}

inline std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && ClassName(window) == L"#32770") {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

// The visible dialog windows (class #32770) that thread `threadId` owns.
inline std::vector<HWND> DialogsOf(DWORD threadId) {
  std::vector<HWND> found;
  EnumThreadWindows(threadId, CollectDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Waits for the one dialog of that thread; null when none shows in time.
inline HWND WaitForDialog(DWORD threadId) {
  HWND dialog = nullptr;
  WaitFor([&] {
    const auto dialogs = DialogsOf(threadId);
    dialog = dialogs.size() == 1 ? dialogs.front() : nullptr;
    return dialog != nullptr;
  });
  return dialog;
}

struct DescendantSearch {
  const wchar_t* className;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectDescendant(HWND child, LPARAM search) {
  auto& wanted = *reinterpret_cast<DescendantSearch*>(search);
  if (ClassName(child) == wanted.className) wanted.found.push_back(child);
  return TRUE;
}

// The descendants of `parent` with that class, in window order.
inline std::vector<HWND> Descendants(HWND parent, const wchar_t* className) {
  DescendantSearch search{className, {}};
  EnumChildWindows(parent, CollectDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Runs `work` on a thread of its own; the destructor waits for it to end.
class OtherThread {
 public:
  explicit OtherThread(std::function<void()> work) : work_(std::move(work)) {
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  ~OtherThread() {
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
  }
  OtherThread(const OtherThread&) = delete;
  OtherThread& operator=(const OtherThread&) = delete;

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<OtherThread*>(self)->work_();
    return 0;
  }
  std::function<void()> work_;
  HANDLE thread_ = nullptr;
};

}  // namespace WIN32API_Library::driving
