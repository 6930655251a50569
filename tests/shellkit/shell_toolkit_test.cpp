// The shell toolkit through stand-ins of the seam: the dialog description and
// its callback, the members called on the shell object with the kinds of the
// values passed, a failure at every step of a shortcut, the release of every
// object, the errors of a command, the library probe's loads and frees, and
// the reason a caller reads after each failure.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "WIN32API_Library/folder_browsing.h"
#include "WIN32API_Library/shortcuts.h"
#include "WIN32API_Library/system_probes.h"
#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using platform::AutomationError;
using platform::AutomationObject;
using platform::AutomationValue;
using platform::BrowseInfoW;
using platform::Fault;
using platform::RecordingOs;
using platform::ScriptedOs;
using platform::Utf8;
using platform::WindowHandle;
namespace win32 = platform::win32;

// What the last error holds before the call under test: no step leaves it.
constexpr std::uint32_t kUnset = 0xDEAD;

// A text as readable ASCII: printable ASCII as it is, any other code unit as
// \uXXXX.
std::string Readable(std::u16string_view text) {
  const std::string quoted = Printable(text);
  return quoted.substr(1, quoted.size() - 2);
}

// ---------------------------------------------------------------------------
// The folder dialog. The suite is not named after the real dialog's suite
// (FolderDialog), which the emulated 32-bit run leaves out: these run there.

constexpr std::uint32_t kBffmInitialized = 1;
constexpr std::uint32_t kBffmSelChanged = 2;
constexpr WindowHandle kDialogWindow = 0x7A50;

// A dialog that records its description, sends its callback the messages a
// dialog sends when it opens, and returns the item it is told to. The path
// call fails for a virtual folder as the real seam does: "path not found".
class DialogOs : public ScriptedOs {
 public:
  void* chosen = nullptr;              // what the dialog returns; null: the user cancels
  std::optional<std::u16string> path;  // what the path call writes; none: a virtual folder

  std::vector<BrowseInfoW> opened;
  std::vector<std::int32_t> callbackResults;
  std::vector<std::string> sent;  // "window message wParam text", the text in UTF-8
  std::vector<const void*> pathAsked, freed;

  void* SHBrowseForFolderW(const BrowseInfoW& info) override {
    opened.push_back(info);
    if (info.callback) {
      for (std::uint32_t message : {kBffmInitialized, kBffmSelChanged}) {
        callbackResults.push_back(info.callback(kDialogWindow, message, 0, info.callbackData));
      }
    }
    return chosen;
  }
  bool SHGetPathFromIDListW(const void* list, char16_t* buffer) override {
    pathAsked.push_back(list);
    if (!path) {
      SetLastError(win32::kErrorPathNotFound);
      return false;
    }
    std::copy(path->begin(), path->end(), buffer);
    buffer[path->size()] = u'\0';
    return true;
  }
  void FreeItemIdList(void* list) override { freed.push_back(list); }
  std::intptr_t SendMessageW(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    sent.push_back(std::to_string(window) + " " + std::to_string(message) + " " +
                   std::to_string(wParam) + " " + Utf8(reinterpret_cast<const char16_t*>(lParam)));
    return 1;
  }
};

TEST(BrowseForFolder, DescribesTheDialogSelectsTheStartFolderAndFreesTheItem) {
  char item = 0, rootItem = 0;  // stand for item identifier lists
  const std::u16string longPath = u"C:\\" + std::u16string(1020, u'x');  // 1023 and the NUL
  struct Case {
    const char* name;
    bool fromRoot;
    const void* root;
    void* chosen;
    std::optional<std::u16string> path;
    std::optional<Fault> fault;
    std::u16string want;
    std::uint32_t reason;  // kUnset where a folder is chosen
  };
  const Case kCases[] = {
      {"a folder chosen", false, nullptr, &item, u"C:\\chosen", {}, u"C:\\chosen", kUnset},
      {"cancelled: the free routine gets 0", false, nullptr, nullptr, std::nullopt, {}, u"",
       win32::kErrorCancelled},
      {"the dialog cannot show itself: as a cancel", false, nullptr, &item, u"C:\\chosen",
       Fault{"SHBrowseForFolderW", 0}, u"", win32::kErrorCancelled},
      {"a virtual folder chosen", false, nullptr, &item, std::nullopt, {}, u"",
       win32::kErrorPathNotFound},
      {"the path of the chosen folder cannot be read", false, nullptr, &item, u"C:\\chosen",
       Fault{"SHGetPathFromIDListW", 0, {}, win32::kErrorAccessDenied}, u"",
       win32::kErrorAccessDenied},
      {"a path that fills the 1024 places", false, nullptr, &item, longPath, {}, longPath, kUnset},
      {"a path the code page cannot spell", false, nullptr, &item, u"C:\\\uD0ED\U0001F3B5", {},
       u"C:\\\uD0ED\U0001F3B5", kUnset},
      {"from root 0", true, nullptr, &item, u"C:\\chosen", {}, u"C:\\chosen", kUnset},
      {"from a root item", true, &rootItem, &item, u"C:\\chosen", {}, u"C:\\chosen", kUnset},
      {"from a root item, cancelled", true, &rootItem, nullptr, std::nullopt, {}, u"",
       win32::kErrorCancelled},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DialogOs dialog;
    dialog.chosen = c.chosen;
    dialog.path = c.path;
    RecordingOs os(dialog);
    if (c.fault) os.AddFault(*c.fault);
    platform::ScopedOs use(os);
    const std::u16string title = u"\u30D5\u30A9\u30EB\u30C0\u306E\u30D1\u30B9";
    const std::u16string start = u"C:\\\u30B9\u30BF\u30FC\u30C8";
    const WindowHandle owner = 0x1234;
    const std::uint32_t flags = 0x41;

    os.SetLastError(kUnset);
    const std::u16string got =
        c.fromRoot ? BrowseForFolderFromRoot(owner, title, reinterpret_cast<std::intptr_t>(c.root),
                                             flags, start)
                   : BrowseForFolder(owner, title, start, flags);
    EXPECT_EQ(Printable(got), Printable(c.want));
    EXPECT_EQ(os.LastError(), c.reason);
    EXPECT_EQ(BrowseStartPath, start);

    if (c.fault && c.fault->function == "SHBrowseForFolderW") {
      EXPECT_TRUE(dialog.opened.empty());
      EXPECT_EQ(dialog.freed, std::vector<const void*>{nullptr}) << "what it answered is freed";
      continue;
    }
    ASSERT_EQ(dialog.opened.size(), 1u);
    const BrowseInfoW& info = dialog.opened[0];
    EXPECT_EQ(info.owner, owner);
    EXPECT_EQ(info.root, c.root);
    EXPECT_EQ(Printable(info.title), Printable(title));
    EXPECT_EQ(info.flags, flags);
    // The library's own callback, which reads its data; BrowseCallback, a
    // program's, is of the dialog's own type, never the seam's.
    EXPECT_NE(info.callback, nullptr);
    EXPECT_NE(info.callbackData, 0) << "the dialog's own start folder";
    // The start folder with BFFM_SETSELECTIONW, its path flag set; the other
    // message is ignored; the callback always answers 0.
    EXPECT_EQ(dialog.sent, std::vector<std::string>{"31312 1127 1 " + Utf8(start)});
    EXPECT_EQ(dialog.callbackResults, (std::vector<std::int32_t>{0, 0}));

    EXPECT_EQ(os.CallsOf("SHGetPathFromIDListW").size(), c.chosen ? 1u : 0u);
    EXPECT_EQ(dialog.freed, std::vector<const void*>{c.chosen}) << "freed once, also when 0";
  }
}

// A program installs BrowseCallback on a dialog of its own, with data of its
// own: the dialog calls it with its window, its messages and that data, and
// the callback selects BrowseStartPath and never reads the data, which would
// otherwise be taken for the library's text (a record of the program's whose
// bytes read as another path, a wide text, a number that is no address).
// The real dialog, which a program opens with it, is the Wine test's.
TEST(BrowseCallback, SelectsTheStoredStartFolderWhateverTheProgramsDataHolds) {
  const std::u16string programsText = u"C:\\the program's own";
  const char16_t programsWideText[] = u"C:\\wide";
  struct Case {
    const char* what;
    MessageParam data;
  };
  const Case kCases[] = {
      {"no data", 0},
      {"a record of the program's, laid out as the library's text",
       MessageParam(reinterpret_cast<std::intptr_t>(&programsText))},
      {"a wide text", MessageParam(reinterpret_cast<std::intptr_t>(programsWideText))},
      {"a number that is no address", 0x10},
      {"all bits set", -1},
  };
  char item = 0;
  auto* const dialogWindow = reinterpret_cast<HWND__*>(kDialogWindow);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DialogOs dialog;
    dialog.chosen = &item;
    dialog.path = u"C:\\chosen";
    platform::ScopedOs use(dialog);
    // The stored start folder comes from a dialog of the library's.
    ASSERT_EQ(Printable(BrowseForFolder(0, u"t", u"C:\\stored", 0)), Printable(u"C:\\chosen"));
    dialog.sent.clear();

    // The program's own dialog: its messages, with the program's data.
    EXPECT_EQ(BrowseCallback(dialogWindow, kBffmInitialized, 0, c.data), 0);
    EXPECT_EQ(BrowseCallback(dialogWindow, kBffmSelChanged, 0, c.data), 0);
    EXPECT_EQ(dialog.sent, std::vector<std::string>{"31312 1127 1 C:\\stored"});
  }
}

// The title and the start folder reach the dialog as they are, also where the
// code page cannot spell them: none is replaced by a look-alike or dropped.
TEST(BrowseForFolder, TitlesAndStartFoldersOfAnyNameAreShownAsTheyAre) {
  char item = 0;
  for (const checks::NameKind& kind : checks::NameKinds()) {
    SCOPED_TRACE(kind.what);
    const std::u16string& text = kind.name;
    DialogOs os;  // the stand-in's code page is Latin-1
    os.chosen = &item;
    os.path = u"C:\\" + text;
    platform::ScopedOs use(os);
    const std::u16string start = u"C:\\" + text;
    EXPECT_EQ(Printable(BrowseForFolder(0, u"Choose " + text, start, 0)), Printable(start));
    ASSERT_EQ(os.opened.size(), 1u);
    EXPECT_EQ(Printable(os.opened[0].title), Printable(u"Choose " + text));
    EXPECT_EQ(os.sent, std::vector<std::string>{"31312 1127 1 " + Utf8(start)});
  }
}

// ---------------------------------------------------------------------------
// The shell object.

// What the stand-in objects saw, shared by the shell and the shortcuts it makes.
struct ObjectLog {
  std::vector<std::string> calls;  // "Member(kind value, ...)" or "Property=kind value"
  std::string failAt;              // the member that fails; "" for none
  AutomationError failure{-2147024894, u"The system cannot find the file specified."};
  bool shortcutIsNoObject = false;  // CreateShortcut answers with a text
  int alive = 0;
};

std::string Describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty:
      return "Empty";
    case Value::Kind::Text:
      return "Text " + Readable(*v.Text());
    case Value::Kind::Int32:
      return "Int32 " + std::to_string(v.Integer());
    case Value::Kind::Int16:
      return "Int16 " + std::to_string(v.Integer());
    case Value::Kind::Byte:
      return "Byte " + std::to_string(std::get<std::uint8_t>(v.storage()));
    case Value::Kind::Double:
      return "Double " + std::to_string(std::get<double>(v.storage()));
    case Value::Kind::Boolean:
      return std::get<bool>(v.storage()) ? "Boolean true" : "Boolean false";
    case Value::Kind::Date:
      return "Date";
    case Value::Kind::Bytes:
      return "Bytes";
  }
  return "?";
}

class StandInObject : public AutomationObject {
 public:
  explicit StandInObject(ObjectLog& log) : log_(log) { ++log_.alive; }
  ~StandInObject() override { --log_.alive; }

  bool Call(std::u16string_view name, const std::vector<Value>& args, bool,
            AutomationValue* result, AutomationError* error) override {
    std::string call = Readable(name) + "(";
    for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + Describe(args[i]);
    log_.calls.push_back(call + ")");
    if (Fails(name, error)) return false;
    if (result == nullptr) return true;
    if (name == u"CreateShortcut" && !log_.shortcutIsNoObject) {
      result->object = std::make_shared<StandInObject>(log_);
    } else {
      result->value = Value(5);  // what Run of a command may answer
    }
    return true;
  }
  bool Put(std::u16string_view name, const Value& value, AutomationError* error) override {
    log_.calls.push_back(Readable(name) + "=" + Describe(value));
    return !Fails(name, error);
  }

 private:
  bool Fails(std::u16string_view name, AutomationError* error) {
    if (Readable(name) != log_.failAt) return false;
    if (error) *error = log_.failure;
    return true;
  }
  ObjectLog& log_;
};

constexpr char kShellId[] = "WScript.Shell";
// The reason the stand-in's shell leaves when it cannot be made: the class is
// not registered (REGDB_E_CLASSNOTREG), as the real seam leaves the HRESULT.
constexpr std::uint32_t kClassNotRegistered = 0x80040154u;
// A reason a message box may leave of its own, which must not reach the caller.
constexpr std::uint32_t kBoxReason = 1400;  // ERROR_INVALID_WINDOW_HANDLE

class ShellOs : public ScriptedOs {
 public:
  ObjectLog log;
  std::vector<std::string> created;  // the programmatic identifiers asked for
  struct Box {
    std::u16string text, caption;
    std::uint32_t style;
    int objectsAlive;  // while the box is shown
  };
  std::vector<Box> boxes;

  ShellOs() { moduleFileName = u"C:\\Program Files\\Tav\\TavTool.exe"; }
  std::shared_ptr<AutomationObject> CreateAutomationObject(std::u16string_view id) override {
    created.push_back(Readable(id));
    if (log.failAt == "(create)") {
      SetLastError(kClassNotRegistered);
      return nullptr;
    }
    return std::make_shared<StandInObject>(log);
  }
  int MessageBoxW(WindowHandle, const char16_t* text, const char16_t* caption,
                  std::uint32_t style) override {
    boxes.push_back({text, caption, style, log.alive});
    SetLastError(kBoxReason);
    return win32::kIdOk;
  }
};

TEST(MakeShortcut, SetsTheGivenPropertiesInOrderWithTheKindsGiven) {
  struct Case {
    const char* name;
    std::u16string target;
    std::optional<Value> workingFolder = std::nullopt, iconLocation = std::nullopt,
                         hotkey = std::nullopt, windowStyle = std::nullopt,
                         description = std::nullopt;
    std::vector<std::string> properties;  // the puts between TargetPath and Save
  };
  const Case kCases[] = {
      {.name = "no options: the target's folder with its separator",
       .target = u"C:\\tools\\app.exe",
       .properties = {"WorkingDirectory=Text C:\\tools\\"}},
      {.name = "a target at a drive's root",
       .target = u"C:\\app.exe",
       .properties = {"WorkingDirectory=Text C:\\"}},
      {.name = "the folder part ends at the last backslash",
       .target = u"C:\\dir/app.exe",
       .properties = {"WorkingDirectory=Text C:\\"}},
      {.name = "slashes only keep their kind",
       .target = u"C:/dir/app.exe",
       .properties = {"WorkingDirectory=Text C:/dir/"}},
      {.name = "a network target",
       .target = u"\\\\srv\\share\\app.exe",
       .properties = {"WorkingDirectory=Text \\\\srv\\share\\"}},
      {.name = "every option as text, in order",
       .target = u"C:\\tools\\app.exe",
       .workingFolder = u"D:\\work",
       .iconLocation = u"shell32.dll,3",
       .hotkey = u"Ctrl+Alt+T",
       .windowStyle = u"3",
       .description = u"説明",
       .properties = {"WorkingDirectory=Text D:\\work", "IconLocation=Text shell32.dll,3",
                      "Hotkey=Text Ctrl+Alt+T", "WindowStyle=Text 3",
                      "Description=Text \\u8AAC\\u660E"}},
      {.name = "numbers stay numbers of their own kind",
       .target = u"C:\\tools\\app.exe",
       .workingFolder = 7,
       .hotkey = 1620,
       .windowStyle = 7.0,
       .description = std::int16_t(5),
       .properties = {"WorkingDirectory=Int32 7", "Hotkey=Int32 1620",
                      "WindowStyle=Double 7.000000", "Description=Int16 5"}},
      {.name = "given empty is not left out",
       .target = u"C:\\tools\\app.exe",
       .workingFolder = u"",
       .iconLocation = Value(),
       .description = u"",
       .properties = {"WorkingDirectory=Text ", "IconLocation=Empty", "Description=Text "}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShellOs os;
    platform::ScopedOs use(os);
    const std::u16string path = u"C:\\links\\app.lnk";
    EXPECT_EQ(MakeShortcut(c.target, path, c.workingFolder, c.iconLocation, c.hotkey, c.windowStyle,
                           c.description),
              path);
    std::vector<std::string> want = {"CreateShortcut(Text C:\\links\\app.lnk)",
                                     "TargetPath=Text " + Readable(c.target)};
    want.insert(want.end(), c.properties.begin(), c.properties.end());
    want.push_back("Save()");
    EXPECT_EQ(os.log.calls, want);
    EXPECT_EQ(os.created, std::vector<std::string>{kShellId});
    EXPECT_TRUE(os.boxes.empty());
    EXPECT_EQ(os.log.alive, 0) << "the shortcut and the shell are released";
  }
}

TEST(MakeShortcut, AFailureAtAnyStepShowsTheBoxAndReleasesEveryObject) {
  const std::vector<std::string> kSteps = {"CreateShortcut(Text C:\\links\\app.lnk)",
                                           "TargetPath=Text C:\\tools\\app.exe",
                                           "WorkingDirectory=Text C:\\work",
                                           "IconLocation=Text i.ico,0",
                                           "Hotkey=Text Ctrl+T",
                                           "WindowStyle=Int32 3",
                                           "Description=Text d",
                                           "Save()"};
  // The reason left is the system error code an HRESULT of the Win32 facility
  // (7) wraps, else the object's number as it is; the box shown after the
  // failure does not change it.
  struct Case {
    const char* name;
    std::string failAt;
    bool shortcutIsNoObject;
    size_t callsMade;  // steps reached, the failing one included
    std::uint32_t errorNumber;
    std::uint32_t reason;
  };
  const Case kCases[] = {
      {"the object cannot be made", "(create)", false, 0, 0, kClassNotRegistered},
      {"CreateShortcut fails", "CreateShortcut", false, 1, 0x80070002u,
       win32::kErrorFileNotFound},
      {"CreateShortcut gives no object", "", true, 1, 0, win32::kErrorInvalidHandle},
      {"the target is refused", "TargetPath", false, 2, 0x80070005u, win32::kErrorAccessDenied},
      {"the working folder is refused", "WorkingDirectory", false, 3, 0x80070003u,
       win32::kErrorPathNotFound},
      {"the icon is refused", "IconLocation", false, 4, 0x80070057u,
       win32::kErrorInvalidParameter},
      {"the hotkey is refused", "Hotkey", false, 5, 0x80070057u, win32::kErrorInvalidParameter},
      {"the window style is refused, an error of the dispatch facility", "WindowStyle", false, 6,
       0x80020005u, 0x80020005u},
      {"the description is refused, the object's own number", "Description", false, 7, 1004,
       1004},
      {"the file cannot be saved, an error of the control facility", "Save", false, 8,
       0x800A0035u, 0x800A0035u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShellOs os;
    os.log.failAt = c.failAt;
    os.log.failure.number = std::int32_t(c.errorNumber);
    os.log.shortcutIsNoObject = c.shortcutIsNoObject;
    platform::ScopedOs use(os);
    const std::u16string path = u"C:\\links\\app.lnk";
    os.SetLastError(kUnset);
    EXPECT_EQ(
        MakeShortcut(u"C:\\tools\\app.exe", path, u"C:\\work", u"i.ico,0", u"Ctrl+T", 3, u"d"),
        u"");
    EXPECT_EQ(os.LastError(), c.reason);
    EXPECT_EQ(os.log.calls, std::vector<std::string>(kSteps.begin(),
                                                     kSteps.begin() + std::ptrdiff_t(c.callsMade)));
    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(Printable(os.boxes[0].text),
              Printable(u"ショートカット作成に失敗しました\r\n\r\nC:\\links\\app.lnk"));
    EXPECT_EQ(Printable(os.boxes[0].caption), Printable(u"TavTool")) << "the program's name";
    EXPECT_EQ(os.boxes[0].style, 16u) << "critical icon, OK only";
    EXPECT_EQ(os.boxes[0].objectsAlive, 0);
    EXPECT_EQ(os.log.alive, 0);
  }
}

TEST(RunCommand, PassesItsArgumentsAsTheyAreAndReturnsZero) {
  struct Case {
    std::u16string command;
    std::int32_t style;
    bool wait;
    std::string call;
  };
  const Case kCases[] = {
      {u"notepad.exe \"a b.txt\" & del x", 1, true,
       "Run(Text notepad.exe \"a b.txt\" & del x, Int32 1, Boolean true)"},
      {u"", 0, false, "Run(Text , Int32 0, Boolean false)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.call);
    ShellOs os;
    platform::ScopedOs use(os);
    EXPECT_EQ(RunCommand(c.command, c.style, c.wait), 0) << "whatever Run answers";
    EXPECT_EQ(os.log.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(os.created, std::vector<std::string>{kShellId});
    EXPECT_EQ(os.log.alive, 0);
  }
}

TEST(RunCommand, RaisesTheObjectsErrorToTheCaller) {
  struct Case {
    const char* name;
    std::string failAt;
    int number;
    std::u16string description;
  };
  const Case kCases[] = {
      {"Run cannot start the command", "Run", -2147024894,
       u"The system cannot find the file specified."},
      {"the object cannot be made", "(create)", kCannotCreateObjectError,
       u"Cannot create the object \"WScript.Shell\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShellOs os;
    os.log.failAt = c.failAt;
    platform::ScopedOs use(os);
    try {
      RunCommand(u"missing.exe", 1, false);
      ADD_FAILURE() << "no error raised";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_EQ(Printable(e.description()), Printable(c.description));
    }
    EXPECT_TRUE(os.boxes.empty()) << "no message of its own";
    EXPECT_EQ(os.log.alive, 0);
  }
}

// ---------------------------------------------------------------------------
// The library probe.

// Libraries by file name, each exporting the same routines; loads, look-ups
// and frees recorded, names in UTF-8. A failing load or look-up leaves the
// system's reason; a free leaves one of its own, as a release may.
class LibraryOs : public ScriptedOs {
 public:
  std::map<std::string, platform::Handle> libraries;  // file -> module
  std::set<std::string> routines;                     // what every library exports
  std::vector<std::string> calls;

  platform::Handle LoadLibraryW(const char16_t* file) override {
    calls.push_back("load " + Utf8(file));
    auto found = libraries.find(Utf8(file));
    if (found != libraries.end()) return found->second;
    SetLastError(win32::kErrorModuleNotFound);
    return 0;
  }
  std::uintptr_t GetProcAddress(platform::Handle module, const char* routine) override {
    calls.push_back("look up " + std::to_string(module) + " " + routine);
    if (routines.count(routine) > 0) return 0x10001000u;
    SetLastError(win32::kErrorProcedureNotFound);
    return 0;
  }
  bool FreeLibrary(platform::Handle module) override {
    calls.push_back("free " + std::to_string(module));
    SetLastError(win32::kErrorSuccess);
    return true;
  }
};

// The library's file by its real name, whatever the code page can spell (the
// stand-in's is Latin-1); the routine's name as the bytes of the export table,
// refused (1113) when the code page cannot spell it. Every successful load is
// freed, keeping the reason of a routine that is not there.
TEST(DllHasRoutine, LoadsLooksUpAndAlwaysFrees) {
  struct Case {
    const char* what;
    const char16_t* library;
    const char16_t* routine;
    std::optional<Fault> fault;
    bool want;
    std::uint32_t reason;  // kUnset where the routine is there
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {"exported", u"lib.dll", u"Exported", {}, true, kUnset,
       {"load lib.dll", "look up 77 Exported", "free 77"}},
      {"not exported", u"lib.dll", u"Other", {}, false, win32::kErrorProcedureNotFound,
       {"load lib.dll", "look up 77 Other", "free 77"}},
      {"no such library", u"missing.dll", u"Exported", {}, false, win32::kErrorModuleNotFound,
       {"load missing.dll"}},
      {"a library in a folder named in Hangul", u"C:\\\uD0ED\\lib.dll", u"Exported", {}, true,
       kUnset, {"load C:\\\xED\x83\xAD\\lib.dll", "look up 78 Exported", "free 78"}},
      {"a library named with an emoji", u"\U0001F3B5.dll", u"Exported", {}, true, kUnset,
       {"load \xF0\x9F\x8E\xB5.dll", "look up 79 Exported", "free 79"}},
      {"a routine the code page spells", u"lib.dll", u"Exp\u00F6rted", {}, true, kUnset,
       {"load lib.dll", "look up 77 Exp\xF6rted", "free 77"}},
      {"a routine the code page cannot spell", u"lib.dll", u"Exported\uD0ED", {}, false,
       win32::kErrorNoUnicodeTranslation, {}},
      {"the load fails", u"lib.dll", u"Exported", Fault{"LoadLibraryW", 0, {}, 1114}, false, 1114,
       {}},
      {"the look-up fails", u"lib.dll", u"Exported", Fault{"GetProcAddress", 0}, false,
       platform::kInjectedFailure, {"load lib.dll", "free 77"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LibraryOs library;
    library.libraries["lib.dll"] = 77;
    library.libraries["C:\\\xED\x83\xAD\\lib.dll"] = 78;
    library.libraries["\xF0\x9F\x8E\xB5.dll"] = 79;
    library.routines = {"Exported", "Exp\xF6rted"};
    RecordingOs os(library);
    if (c.fault) os.AddFault(*c.fault);
    platform::ScopedOs use(os);
    os.SetLastError(kUnset);
    EXPECT_EQ(DllHasRoutine(c.library, c.routine), c.want);
    EXPECT_EQ(os.LastError(), c.reason);
    EXPECT_EQ(library.calls, c.calls);
  }
}

}  // namespace
}  // namespace WIN32API_Library
