// Stand-ins for the OS seam, for tests. Each covers every call of the list in
// os_calls.h without a line of its own per call.
//
// ForwardingOs  passes every call to another Os: a base for overriding a few.
// RecordingOs   records every call with its arguments and fails chosen ones with
//               a reason of the test's choosing: the Nth call of the run, or
//               the Nth call of one function. Message boxes are recorded, not
//               shown.
// RefusingOs    fails every call with ERROR_CALL_NOT_IMPLEMENTED and keeps its
//               own last error: a base for machines that script a few calls.
// ScriptedOs    a small scripted machine on RefusingOs: drives, attributes,
//               folders, short and long names, a module path, special folders,
//               a toy ANSI code page, message boxes.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

#define TAV_FORWARD(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override { return target_.Name Arguments; }
#define TAV_FORWARD_SURE(Result, Name, Parameters, Arguments) \
  Result Name Parameters override { return target_.Name Arguments; }

class ForwardingOs : public Os {
 public:
  explicit ForwardingOs(Os& target) : target_(target) {}
  Os& target() { return target_; }

  TAV_OS_CALLS(TAV_FORWARD, TAV_FORWARD, TAV_FORWARD_SURE)
  std::uint32_t LastError() override { return target_.LastError(); }
  void SetLastError(std::uint32_t code) override { target_.SetLastError(code); }

 private:
  Os& target_;
};

#undef TAV_FORWARD
#undef TAV_FORWARD_SURE

// Passes every call to another Os one call at a time, keeping the reason of a
// failure for each thread, as the system keeps it: stand-ins that are not
// made for threads serve several threads so.
#define TAV_SERIALIZE(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override {                                 \
    const std::lock_guard guard(lock_);                             \
    target_.SetLastError(threadLastError_);                         \
    Result result = target_.Name Arguments;                         \
    threadLastError_ = target_.LastError();                         \
    return result;                                                  \
  }
#define TAV_SERIALIZE_SURE(Result, Name, Parameters, Arguments) \
  Result Name Parameters override {                                \
    const std::lock_guard guard(lock_);                            \
    return target_.Name Arguments;                                 \
  }

class SerializedOs : public Os {
 public:
  explicit SerializedOs(Os& target) : target_(target) {}

  TAV_OS_CALLS(TAV_SERIALIZE, TAV_SERIALIZE, TAV_SERIALIZE_SURE)
  std::uint32_t LastError() override { return threadLastError_; }
  void SetLastError(std::uint32_t code) override { threadLastError_ = code; }

 private:
  Os& target_;
  std::mutex lock_;
  static inline thread_local std::uint32_t threadLastError_ = 0;
};

#undef TAV_SERIALIZE
#undef TAV_SERIALIZE_SURE

// Passes every call on, as if the running program were `programPath`: a test
// runs a routine that works beside the program in a folder of its choosing.
class RelocatedProgramOs : public ForwardingOs {
 public:
  RelocatedProgramOs(Os& target, std::u16string programPath)
      : ForwardingOs(target), programPath_(std::move(programPath)) {}
  std::uint32_t GetModuleFileNameW(char16_t* buffer, std::uint32_t size) override;

 private:
  std::u16string programPath_;
};

// Passes every call on, and acts once right after the `at`-th (from 0), as
// someone else would at that moment: changing what a name leads to, say. The
// reason a call left stays for its caller.
#define TAV_ACT_AFTER(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override {                                 \
    const After after(*this);                                       \
    return target().Name Arguments;                                 \
  }
#define TAV_ACT_AFTER_SURE(Result, Name, Parameters, Arguments) \
  TAV_ACT_AFTER(Result, Name, Parameters, Arguments, )

class ActingAfterCall : public ForwardingOs {
 public:
  ActingAfterCall(Os& target, std::size_t at, std::function<void()> act)
      : ForwardingOs(target), at_(at), act_(std::move(act)) {}

  TAV_OS_CALLS(TAV_ACT_AFTER, TAV_ACT_AFTER, TAV_ACT_AFTER_SURE)

 private:
  class After {
   public:
    explicit After(ActingAfterCall& os) : os_(os) {}
    ~After() {
      if (os_.calls_++ != os_.at_) return;
      const std::uint32_t reason = os_.target().LastError();
      os_.act_();
      os_.target().SetLastError(reason);
    }
    After(const After&) = delete;
    After& operator=(const After&) = delete;

   private:
    ActingAfterCall& os_;
  };
  std::size_t at_;
  std::function<void()> act_;
  std::size_t calls_ = 0;
};

#undef TAV_ACT_AFTER
#undef TAV_ACT_AFTER_SURE

// Passes every call on, but refuses with ERROR_ACCESS_DENIED, as Windows does,
// to put another file, or another name, in the place of a read-only one by a
// replacing rename or link: Wine run by root lets both through.
class ReadOnlyRulesOs : public ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  bool MoveFileByHandle(Handle file, Handle folder, const char16_t* name,
                        bool replaceExisting) override;
  bool LinkFileByHandle(Handle file, Handle folder, const char16_t* name,
                        bool replaceExisting) override;

 private:
  // Refuses, leaving the reason, when `name` in `folder` is a read-only file.
  bool RefusesToReplace(Handle folder, const char16_t* name);
};

namespace standin {
// A call marked in os_calls.h as taking a path.
struct PathRule {
  std::string_view call;
  std::size_t argument;  // which argument holds the path
  std::size_t longest;   // the longest full path it takes in the ordinary form
  LongForm longForm;
};
#define TAV_PATH_RULE(Name, Argument, Longest, Form) PathRule{#Name, Argument, Longest, Form},
inline constexpr PathRule kPathRules[] = {TAV_OS_PATH_ARGUMENTS(TAV_PATH_RULE)};
#undef TAV_PATH_RULE
// Every marker names a call of the seam.
#define TAV_PATH_NAMES_A_CALL(Name, Argument, Longest, Form) static_assert(sizeof(&Os::Name) > 0);
TAV_OS_PATH_ARGUMENTS(TAV_PATH_NAMES_A_CALL)
#undef TAV_PATH_NAMES_A_CALL
// The index of the call's marker; -1 for a call that takes no path.
constexpr int PathRuleOf(std::string_view call) {
  for (std::size_t i = 0; i < std::size(kPathRules); ++i) {
    if (kPathRules[i].call == call) return int(i);
  }
  return -1;
}
}  // namespace standin

// Passes every call on, but applies Windows' rule for the length of a path,
// which Wine does not: each call marked in os_calls.h as taking a path refuses,
// with ERROR_FILENAME_EXCED_RANGE and its failure's answer, an ordinary path
// whose full form (as the system it stands before makes it) is longer than
// the call takes (259 units, 247 for a new folder), and a path in the long
// form (\\?\...) where the call has none.
#define TAV_LENGTH_RULED(Result, Name, Parameters, Arguments, Failure)                  \
  Result Name Parameters override {                                                     \
    if (RefusesPath<standin::PathRuleOf(#Name)>(std::forward_as_tuple Arguments)) {     \
      [[maybe_unused]] const std::uint32_t code = win32::kErrorFilenameExceedsRange;    \
      return Failure;                                                                   \
    }                                                                                   \
    return ForwardingOs::Name Arguments;                                                \
  }
#define TAV_NOT_LENGTH_RULED(Result, Name, Parameters, Arguments)

class WindowsLengthRulesOs : public ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  TAV_OS_CALLS(TAV_LENGTH_RULED, TAV_LENGTH_RULED, TAV_NOT_LENGTH_RULED)
  // How many calls it refused.
  int refusals() const { return refusals_; }

 private:
  template <int kRule, class Arguments>
  bool RefusesPath(const Arguments& arguments) {
    if constexpr (kRule < 0) {
      return false;
    } else {
      constexpr standin::PathRule rule = standin::kPathRules[kRule];
      return Refuses(PathText(std::get<rule.argument>(arguments)), rule);
    }
  }
  // Refuses, leaving the reason, a path the call does not take.
  bool Refuses(std::u16string_view path, const standin::PathRule& rule);
  std::u16string PathText(const char16_t* path) { return path; }
  // An ANSI path, as the system reads it before it measures it.
  std::u16string PathText(const char* path);
  int refusals_ = 0;
};

#undef TAV_LENGTH_RULED
#undef TAV_NOT_LENGTH_RULED

// One call as the recording stand-in saw it. Texts are recorded in UTF-8 (the
// ANSI bytes as they were passed); numbers in decimal; an output buffer as
// "(buffer)", a record as "(record)", a network request as "provider|remote".
struct RecordedCall {
  std::string function;
  std::vector<std::string> args;
  bool failed = false;
};

enum class FaultKind {
  Fail,   // the call fails as Win32 reports failure, leaving `code` as the reason;
          // a call that releases still releases
  Short,  // a call that moves bytes (ReadFile, WriteFile) moves one byte less
          // than asked and reports success; any other call runs as asked and
          // is recorded as not failed
  NoMemory,  // an allocation inside the call fails: it throws std::bad_alloc; a
             // call that releases allocates nothing and runs as asked
};

// A reason of failure that no system call gives (the customer bit of system
// error codes is set): the default of an injected fault, so that a test can
// tell it from any reason the system might have left.
inline constexpr std::uint32_t kInjectedFailure = 0x20000001u;

struct Fault {
  std::string function;  // "" = any function
  int occurrence = 0;    // 0-based among the calls that match `function`; -1 = every one
  FaultKind kind = FaultKind::Fail;
  std::uint32_t code = kInjectedFailure;  // the reason a failed call leaves
  // That occurrence and every later one: with any function, a run cut off
  // there, as by a power cut, where nothing after it takes effect.
  bool onward = false;
};

namespace standin {
std::vector<std::string> DescribeArguments(const auto&... arguments);
}  // namespace standin

#define TAV_RECORD(Result, Name, Parameters, Arguments, Failure)                             \
  Result Name Parameters override {                                                          \
    return Invoke<Result>(#Name, &Os::Name, std::forward_as_tuple Arguments, Kind::Fails,     \
                          [&]([[maybe_unused]] std::uint32_t code) -> Result { return Failure; }); \
  }
#define TAV_RECORD_RELEASE(Result, Name, Parameters, Arguments, Failure)                     \
  Result Name Parameters override {                                                          \
    return Invoke<Result>(#Name, &Os::Name, std::forward_as_tuple Arguments, Kind::Releases,  \
                          [&]([[maybe_unused]] std::uint32_t code) -> Result { return Failure; }); \
  }
#define TAV_RECORD_SURE(Result, Name, Parameters, Arguments)                        \
  Result Name Parameters override {                                                 \
    return Invoke<Result>(#Name, &Os::Name, std::forward_as_tuple Arguments,         \
                          Kind::CannotFail, [](std::uint32_t) { return Result(); }); \
  }

class RecordingOs : public Os {
 public:
  explicit RecordingOs(Os& target) : catcher_(target, *this) {}

  void AddFault(Fault f) { faults_.push_back(std::move(f)); }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<std::string> CallNames() const;
  // The calls of one function, in order.
  std::vector<RecordedCall> CallsOf(std::string_view function) const;
  // The texts of the message boxes, which are answered OK and not shown.
  const std::vector<std::u16string>& messages() const { return messages_; }

  TAV_OS_CALLS(TAV_RECORD, TAV_RECORD_RELEASE, TAV_RECORD_SURE)
  std::uint32_t LastError() override { return catcher_.LastError(); }
  void SetLastError(std::uint32_t code) override { catcher_.SetLastError(code); }

 private:
  // Between the recording and its target: keeps message boxes.
  class MessageCatcher : public ForwardingOs {
   public:
    MessageCatcher(Os& target, RecordingOs& owner) : ForwardingOs(target), owner_(owner) {}
    int MessageBoxW(WindowHandle, const char16_t* text, const char16_t*, std::uint32_t) override;

   private:
    RecordingOs& owner_;
  };

  enum class Kind { Fails, Releases, CannotFail };

  // Records the call; returns the fault to apply to it, if any (never one to
  // a call that cannot fail).
  std::optional<Fault> Enter(const char* function, std::vector<std::string> args, bool canFail);

  template <class Result, class Call, class Arguments, class Failure>
  Result Invoke(const char* function, Call call, Arguments arguments, Kind kind,
                Failure failure) {
    const std::optional<Fault> fault = Enter(
        function,
        std::apply([](const auto&... a) { return standin::DescribeArguments(a...); }, arguments),
        kind != Kind::CannotFail);
    Os& target = catcher_;
    const auto forward = [&] {
      return std::apply([&](auto&&... a) { return (target.*call)(a...); }, arguments);
    };
    if constexpr (std::is_void_v<Result>) {
      forward();  // nothing to fail
    } else {
      if (!fault) return forward();
      if (fault->kind == FaultKind::NoMemory) {
        if (kind != Kind::Releases) throw std::bad_alloc();
        calls_.back().failed = false;
        return forward();
      }
      if (fault->kind == FaultKind::Short) {
        // A call that moves no bytes runs as asked, and did not fail.
        if constexpr (!kMovesBytes<Call>) calls_.back().failed = false;
        return std::apply([&](auto&&... a) { return MoveFewer(target, call, a...); }, arguments);
      }
      if (kind == Kind::Releases) (void)forward();
      target.SetLastError(fault->code);
      return failure(fault->code);
    }
  }

  template <class Call>
  static constexpr bool kMovesBytes =
      std::is_same_v<Call, bool (Os::*)(Handle, void*, std::uint32_t, std::uint32_t*)> ||
      std::is_same_v<Call, bool (Os::*)(Handle, const void*, std::uint32_t, std::uint32_t*)>;

  // One byte less for the calls that move bytes; any other call as asked.
  template <class Buffer>
  static bool MoveFewer(Os& os, bool (Os::*call)(Handle, Buffer, std::uint32_t, std::uint32_t*),
                        Handle file, Buffer buffer, std::uint32_t count, std::uint32_t* moved) {
    return (os.*call)(file, buffer, count > 0 ? count - 1 : 0, moved);
  }
  template <class Call, class... A>
  static auto MoveFewer(Os& os, Call call, A&&... a) {
    return (os.*call)(a...);
  }

  MessageCatcher catcher_;
  std::vector<RecordedCall> calls_;
  std::vector<Fault> faults_;
  std::map<std::string, int, std::less<>> seen_;
  std::vector<std::u16string> messages_;
};

#undef TAV_RECORD
#undef TAV_RECORD_RELEASE
#undef TAV_RECORD_SURE

#define TAV_REFUSE(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override {                               \
    (void)std::forward_as_tuple Arguments;                        \
    [[maybe_unused]] const std::uint32_t code = Refused();        \
    return Failure;                                               \
  }
#define TAV_REFUSE_SURE(Result, Name, Parameters, Arguments) \
  Result Name Parameters override {                            \
    (void)std::forward_as_tuple Arguments;                     \
    return Result();                                           \
  }

class RefusingOs : public Os {
 public:
  TAV_OS_CALLS(TAV_REFUSE, TAV_REFUSE, TAV_REFUSE_SURE)
  std::uint32_t LastError() override { return lastError_; }
  void SetLastError(std::uint32_t code) override { lastError_ = code; }

 protected:
  std::uint32_t Refused() { return lastError_ = win32::kErrorCallNotImplemented; }

 private:
  std::uint32_t lastError_ = 0;
};

#undef TAV_REFUSE
#undef TAV_REFUSE_SURE

// A scripted machine. Paths are looked up exactly as passed, in UTF-8.
// Its toy ANSI code page is Latin-1 (code units above 0xFF cannot be spelled),
// unless `wideAnsi` is set, when every code unit from 0x80 to 0x7FFF takes two
// bytes, as in a double-byte code page (higher ones cannot be spelled). What
// it cannot spell it refuses, as the real conversion does; a lead byte at the
// end of the bytes is no text. A scripted query that finds nothing fails with
// ERROR_FILE_NOT_FOUND.
class ScriptedOs : public RefusingOs {
 public:
  struct Name {
    std::string name;                      // UTF-8
    std::optional<std::uint32_t> returns;  // overrides the count reported
  };

  std::uint32_t driveMask = 0;
  std::map<std::string, std::uint32_t> attributes;  // path -> attribute bits
  std::set<std::string> folders;  // PathIsDirectoryW answers 0x10, as Windows does
  std::map<std::string, Name> shortNames, longNames;
  std::u16string moduleFileName;
  // The current folder (a full path such as C:\work) and those of other
  // drives, by upper-case letter, for the full-path call; with no current
  // folder it is refused, as every call not scripted.
  std::u16string currentFolder;
  std::map<char16_t, std::u16string> driveFolders;
  std::map<int, std::string> specialFolders;  // number -> path, UTF-8
  bool wideAnsi = false;
  std::vector<std::u16string> messages;

  std::optional<std::string> AnsiFromText(std::u16string_view t) override;
  std::optional<std::u16string> TextFromAnsi(std::string_view a) override;
  // Letter case of ASCII letters ignored; other code units compared as they are.
  int lstrcmpiW(const char16_t* a, const char16_t* b) override;
  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;
  std::uint32_t GetLogicalDrives() override { return driveMask; }
  std::uint32_t GetDriveTypeW(const char16_t*) override { return 1; /* DRIVE_NO_ROOT_DIR */ }
  std::uint32_t GetFileAttributesW(const char16_t* p) override;
  // The attributes of `attributes`, with no times and no size.
  bool GetFileAttributesExW(const char16_t* p, FileAttributeData* d) override;
  std::uint32_t PathIsDirectoryW(const char16_t* p) override;
  // The full path as Windows makes it (standin::FullPathOf); a path that
  // needs the current folder is refused while none is scripted.
  std::uint32_t GetFullPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;
  // No file of a scripted machine has contents: every open finds nothing
  // (ERROR_FILE_NOT_FOUND).
  Handle CreateFileW(const char16_t*, std::uint32_t, std::uint32_t, std::intptr_t, std::uint32_t,
                     std::uint32_t, Handle) override {
    return NotFound(kInvalidHandle);
  }
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override;
  std::uint64_t GetTickCount64() override { return ticks_ += 10; }
  bool SHGetSpecialFolderPathW(WindowHandle, char16_t* b, int f, bool) override;
  int MessageBoxW(WindowHandle, const char16_t* text, const char16_t*, std::uint32_t) override;

  // The path as the maps key it.
  static std::string Key(const char16_t* path);

 protected:
  // Fails with ERROR_FILE_NOT_FOUND: what a scripted query answers for a path
  // it does not know.
  template <class Result>
  Result NotFound(Result failure) {
    SetLastError(win32::kErrorFileNotFound);
    return failure;
  }

 private:
  std::uint32_t AnswerAnsi(const std::map<std::string, Name>& names, const char* path,
                           char* buffer, std::uint32_t size);
  std::uint32_t AnswerWide(const std::map<std::string, Name>& names, const char16_t* path,
                           char16_t* buffer, std::uint32_t size);

  std::uint64_t ticks_ = 0;
};

namespace standin {
// The running program's path as GetModuleFileNameW answers it: the length
// written, or `size` when cut to fit `size` - 1 code units and a NUL.
std::uint32_t AnswerModuleFileName(std::u16string_view path, char16_t* buffer, std::uint32_t size);

// The full path Windows makes of `path` (GetFullPathNameW), with the current
// folder `current` (a drive or UNC path) and the current folders of other
// drives: below the current folder, the drive's or the current drive's root
// as the form says, "/" read as "\", empty names and "." dropped, ".." taking
// away the name before it but never the root (a drive, a server and share, or
// a device prefix); a path whose last name the system reads as a device as
// that device (\\.\nul for C:\dir\nul.ini); a path in the long form as written.
std::u16string FullPathOf(std::u16string_view path, std::u16string_view current,
                          const std::map<char16_t, std::u16string>& driveFolders);
}  // namespace standin

// UTF-8 of a wide text, as recorded and as scripted.
std::string Utf8(std::u16string_view text);
// A wide text from UTF-8, for scripted answers.
std::u16string Utf16(std::string_view utf8);

namespace standin {

std::string Described(const char16_t* text);
std::string Described(char16_t* buffer);
std::string Described(const char* text);
std::string Described(char* buffer);
std::string Described(std::u16string_view text);
std::string Described(std::string_view bytes);
std::string Described(const NetResourceW* request);
std::string Described(const BrowseInfoW& info);
template <class T>
std::string Described(const T& value) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return std::to_string(value);
  } else {
    return "(record)";
  }
}

std::vector<std::string> DescribeArguments(const auto&... arguments) {
  return {Described(arguments)...};
}

}  // namespace standin
}  // namespace WIN32API_Library::platform
