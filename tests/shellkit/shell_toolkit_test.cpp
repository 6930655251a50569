// The shell toolkit through stand-ins of the seam: the dialog description and
// its callback, the members called on the shell object with the kinds of the
// values passed, a failure at every step of a shortcut, the release of every
// object, the errors of a command, and the library probe's loads and frees.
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
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using platform::AutomationError;
using platform::AutomationObject;
using platform::AutomationValue;
using platform::BrowseInfoA;
using platform::ScriptedOs;
using platform::WindowHandle;

// A text as readable ASCII: printable ASCII as it is, any other code unit as
// \uXXXX.
std::string Readable(std::u16string_view text) {
  const std::string quoted = Printable(text);
  return quoted.substr(1, quoted.size() - 2);
}

// ---------------------------------------------------------------------------
// The folder dialog.

constexpr std::uint32_t kBffmInitialized = 1;
constexpr std::uint32_t kBffmSelChanged = 2;
constexpr WindowHandle kDialogWindow = 0x7A50;

// A dialog that records its description, sends its callback the messages a
// dialog sends when it opens, and returns the item it is told to.
class DialogOs : public ScriptedOs {
 public:
  void* chosen = nullptr;           // what the dialog returns; null: the user cancels
  std::optional<std::string> path;  // what the path call writes; none: a virtual folder

  std::vector<BrowseInfoA> opened;
  std::vector<std::int32_t> callbackResults;
  std::vector<std::string> sent;  // "window message wParam text"
  std::vector<const void*> pathAsked, freed;

  void* SHBrowseForFolderA(const BrowseInfoA& info) override {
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
    if (!path) return false;
    std::copy(path->begin(), path->end(), buffer);
    buffer[path->size()] = u'\0';
    return true;
  }
  void FreeItemIdList(void* list) override { freed.push_back(list); }
  std::intptr_t SendMessageA(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    sent.push_back(std::to_string(window) + " " + std::to_string(message) + " " +
                   std::to_string(wParam) + " " + reinterpret_cast<const char*>(lParam));
    return 1;
  }
};

TEST(FolderDialog, DescribesTheDialogSelectsTheStartFolderAndFreesTheItem) {
  char item = 0, rootItem = 0;                                   // stand for item identifier lists
  const std::string longPath = "C:\\" + std::string(1020, 'x');  // 1023 characters and the NUL
  struct Case {
    const char* name;
    bool fromRoot;
    const void* root;
    void* chosen;
    std::optional<std::string> path;
    std::u16string want;
  };
  const Case kCases[] = {
      {"a folder chosen", false, nullptr, &item, "C:\\chosen", u"C:\\chosen"},
      {"cancelled: the free routine gets 0", false, nullptr, nullptr, std::nullopt, u""},
      {"a virtual folder chosen", false, nullptr, &item, std::nullopt, u""},
      {"a path that fills the 1024 places", false, nullptr, &item, longPath,
       std::u16string(longPath.begin(), longPath.end())},
      {"from root 0", true, nullptr, &item, "C:\\chosen", u"C:\\chosen"},
      {"from a root item", true, &rootItem, &item, "C:\\chosen", u"C:\\chosen"},
      {"from a root item, cancelled", true, &rootItem, nullptr, std::nullopt, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DialogOs os;
    os.wideAnsi = true;
    os.chosen = c.chosen;
    os.path = c.path;
    platform::ScopedOs use(os);
    // Both spelled by the stand-in's double-byte code page (code units below 0x8000).
    const std::u16string title = u"フォルダのパス";
    const std::u16string start = u"C:\\スタート";
    const WindowHandle owner = 0x1234;
    const std::uint32_t flags = 0x41;

    const std::u16string got =
        c.fromRoot ? BrowseForFolderFromRoot(owner, title, reinterpret_cast<std::intptr_t>(c.root),
                                             flags, start)
                   : BrowseForFolder(owner, title, start, flags);
    EXPECT_EQ(Printable(got), Printable(c.want));
    EXPECT_EQ(BrowseStartPath, start);

    ASSERT_EQ(os.opened.size(), 1u);
    const BrowseInfoA& info = os.opened[0];
    EXPECT_EQ(info.owner, owner);
    EXPECT_EQ(info.root, c.root);
    EXPECT_EQ(info.title, *os.AnsiFromText(title));
    EXPECT_EQ(info.flags, flags);
    EXPECT_EQ(info.callback, &BrowseCallback);
    EXPECT_EQ(info.callbackData, 0);
    // The start folder in ANSI with BFFM_SETSELECTIONA, its path flag set; the
    // other message is ignored; the callback always answers 0.
    EXPECT_EQ(os.sent, std::vector<std::string>{"31312 1126 1 " + *os.AnsiFromText(start)});
    EXPECT_EQ(os.callbackResults, (std::vector<std::int32_t>{0, 0}));

    EXPECT_EQ(os.pathAsked,
              c.chosen ? std::vector<const void*>{c.chosen} : std::vector<const void*>{});
    EXPECT_EQ(os.freed, std::vector<const void*>{c.chosen}) << "freed once, also when 0";
  }
}

// A title or start folder that the code page cannot spell is never shown or
// sent with substitutes: no dialog under another title (answered as a dialog
// that fails), no look-alike folder preselected.
TEST(FolderDialog, TextsTheCodePageCannotSpellAreNotSubstituted) {
  char item = 0;
  {
    DialogOs os;  // the stand-in's code page is Latin-1
    os.chosen = &item;
    os.path = "C:\\chosen";
    platform::ScopedOs use(os);
    EXPECT_EQ(Printable(BrowseForFolder(0, u"Choose \U0001F3B5", u"C:\\start", 0)), Printable(u""));
    EXPECT_TRUE(os.opened.empty());
  }
  {
    DialogOs os;
    os.chosen = &item;
    os.path = "C:\\chosen";
    platform::ScopedOs use(os);
    EXPECT_EQ(Printable(BrowseForFolder(0, u"Choose", u"C:\\\uD0ED", 0)), Printable(u"C:\\chosen"));
    ASSERT_EQ(os.opened.size(), 1u);
    EXPECT_TRUE(os.sent.empty()) << "nothing preselected";
    EXPECT_EQ(os.callbackResults, (std::vector<std::int32_t>{0, 0}));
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

std::string Describe(const AutomationValue& v) {
  switch (v.kind) {
    case AutomationValue::Kind::Empty:
      return "Empty";
    case AutomationValue::Kind::Text:
      return "Text " + Readable(v.text);
    case AutomationValue::Kind::Integer:
      return "Integer " + std::to_string(v.integer);
    case AutomationValue::Kind::Object:
      return "Object";
    case AutomationValue::Kind::Any:
      return Describe(v.any);
  }
  return "?";
}

class StandInObject : public AutomationObject {
 public:
  explicit StandInObject(ObjectLog& log) : log_(log) { ++log_.alive; }
  ~StandInObject() override { --log_.alive; }

  bool Call(std::u16string_view name, const std::vector<AutomationValue>& args, bool,
            AutomationValue* result, AutomationError* error) override {
    std::string call = Readable(name) + "(";
    for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + Describe(args[i]);
    log_.calls.push_back(call + ")");
    if (Fails(name, error)) return false;
    if (result == nullptr) return true;
    if (name == u"CreateShortcut" && !log_.shortcutIsNoObject) {
      result->kind = AutomationValue::Kind::Object;
      result->object = std::make_shared<StandInObject>(log_);
    } else {
      result->kind = AutomationValue::Kind::Integer;
      result->integer = 5;  // what Run of a command may answer
    }
    return true;
  }
  bool Put(std::u16string_view name, const AutomationValue& value,
           AutomationError* error) override {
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
    if (log.failAt == "(create)") return nullptr;
    return std::make_shared<StandInObject>(log);
  }
  int ShowMessageBox(WindowHandle, std::u16string_view text, std::u16string_view caption,
                     std::uint32_t style) override {
    boxes.push_back({std::u16string(text), std::u16string(caption), style, log.alive});
    return 1;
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
  struct Case {
    const char* name;
    std::string failAt;
    bool shortcutIsNoObject;
    size_t callsMade;  // steps reached, the failing one included
  };
  const Case kCases[] = {
      {"the object cannot be made", "(create)", false, 0},
      {"CreateShortcut fails", "CreateShortcut", false, 1},
      {"CreateShortcut gives no object", "", true, 1},
      {"the target is refused", "TargetPath", false, 2},
      {"the working folder is refused", "WorkingDirectory", false, 3},
      {"the icon is refused", "IconLocation", false, 4},
      {"the hotkey is refused", "Hotkey", false, 5},
      {"the window style is refused", "WindowStyle", false, 6},
      {"the description is refused", "Description", false, 7},
      {"the file cannot be saved", "Save", false, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShellOs os;
    os.log.failAt = c.failAt;
    os.log.shortcutIsNoObject = c.shortcutIsNoObject;
    platform::ScopedOs use(os);
    const std::u16string path = u"C:\\links\\app.lnk";
    EXPECT_EQ(
        MakeShortcut(u"C:\\tools\\app.exe", path, u"C:\\work", u"i.ico,0", u"Ctrl+T", 3, u"d"),
        u"");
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
       "Run(Text notepad.exe \"a b.txt\" & del x, Integer 1, Boolean true)"},
      {u"", 0, false, "Run(Text , Integer 0, Boolean false)"},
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

class LibraryOs : public ScriptedOs {
 public:
  std::map<std::string, platform::Handle> libraries;  // file -> module
  std::set<std::string> routines;                     // what every library exports
  std::vector<std::string> calls;

  platform::Handle LoadLibraryA(const char* file) override {
    calls.push_back(std::string("load ") + file);
    auto found = libraries.find(file);
    return found == libraries.end() ? 0 : found->second;
  }
  bool HasProcAddress(platform::Handle module, const char* routine) override {
    calls.push_back("look up " + std::to_string(module) + " " + routine);
    return routines.count(routine) > 0;
  }
  bool FreeLibrary(platform::Handle module) override {
    calls.push_back("free " + std::to_string(module));
    return true;
  }
};

TEST(DllHasRoutine, LoadsLooksUpAndAlwaysFrees) {
  struct Case {
    const char16_t* library;
    const char16_t* routine;
    bool want;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {u"lib.dll", u"Exported", true, {"load lib.dll", "look up 77 Exported", "free 77"}},
      {u"lib.dll", u"Other", false, {"load lib.dll", "look up 77 Other", "free 77"}},
      {u"missing.dll", u"Exported", false, {"load missing.dll"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.calls.back());
    LibraryOs os;
    os.libraries["lib.dll"] = 77;
    os.routines = {"Exported"};
    platform::ScopedOs use(os);
    EXPECT_EQ(DllHasRoutine(c.library, c.routine), c.want);
    EXPECT_EQ(os.calls, c.calls);
  }
}

}  // namespace
}  // namespace WIN32API_Library
