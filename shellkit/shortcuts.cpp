#include "WIN32API_Library/shortcuts.h"

#include <array>
#include <memory>
#include <vector>

#include "WIN32API_Library/path_parts.h"
#include "pathkit/program_folder.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::AutomationError;
using platform::AutomationObject;
using platform::AutomationValue;
using platform::CurrentOs;

constexpr char16_t kShellProgId[] = u"WScript.Shell";
constexpr char16_t kShortcutFailed[] = u"ショートカット作成に失敗しました";
constexpr std::uint32_t kCriticalIconOkOnly = 0x10;  // MB_ICONHAND | MB_OK

AutomationValue TextArgument(std::u16string_view text) {
  AutomationValue v;
  v.kind = AutomationValue::Kind::Text;
  v.text = text;
  return v;
}

AutomationValue IntegerArgument(std::int32_t number) {
  AutomationValue v;
  v.kind = AutomationValue::Kind::Integer;
  v.integer = number;
  return v;
}

// A value of any kind, handed over in its own kind.
AutomationValue AnyArgument(const Value& value) {
  AutomationValue v;
  v.kind = AutomationValue::Kind::Any;
  v.any = value;
  return v;
}

// The running program's name: its executable's base name.
std::u16string ProgramName() { return GetBaseName(detail::ProgramPath()); }

struct ShortcutOptions {
  const std::optional<Value>& workingFolder;
  const std::optional<Value>& iconLocation;
  const std::optional<Value>& hotkey;
  const std::optional<Value>& windowStyle;
  const std::optional<Value>& description;
};

// The steps that write the shortcut; false at the first that fails. Every
// object made is released when it returns, the shortcut before the shell.
bool WriteShortcut(std::u16string_view target, std::u16string_view shortcutPath,
                   const ShortcutOptions& options) {
  const std::shared_ptr<AutomationObject> shell = CurrentOs().CreateAutomationObject(kShellProgId);
  if (!shell) return false;
  AutomationValue made;
  if (!shell->Call(u"CreateShortcut", {TextArgument(shortcutPath)}, false, &made, nullptr) ||
      made.kind != AutomationValue::Kind::Object || !made.object) {
    return false;
  }
  AutomationObject& shortcut = *made.object;
  if (!shortcut.Put(u"TargetPath", TextArgument(target), nullptr)) return false;
  const AutomationValue workingFolder = options.workingFolder
                                            ? AnyArgument(*options.workingFolder)
                                            : TextArgument(GetParentFolder(target, true));
  if (!shortcut.Put(u"WorkingDirectory", workingFolder, nullptr)) return false;
  struct Optional {
    const char16_t* property;
    const std::optional<Value>& value;
  };
  const std::array<Optional, 4> rest = {{{u"IconLocation", options.iconLocation},
                                         {u"Hotkey", options.hotkey},
                                         {u"WindowStyle", options.windowStyle},
                                         {u"Description", options.description}}};
  for (const Optional& option : rest) {
    if (option.value && !shortcut.Put(option.property, AnyArgument(*option.value), nullptr)) {
      return false;
    }
  }
  return shortcut.Call(u"Save", {}, false, nullptr, nullptr);
}

}  // namespace

std::u16string MakeShortcut(std::u16string_view target, std::u16string_view shortcutPath,
                            const std::optional<Value>& workingFolder,
                            const std::optional<Value>& iconLocation,
                            const std::optional<Value>& hotkey,
                            const std::optional<Value>& windowStyle,
                            const std::optional<Value>& description) {
  if (WriteShortcut(target, shortcutPath,
                    {workingFolder, iconLocation, hotkey, windowStyle, description})) {
    return std::u16string(shortcutPath);
  }
  std::u16string text = kShortcutFailed;
  text += u"\r\n\r\n";
  text += shortcutPath;
  // Its one button is all the answer there is.
  (void)CurrentOs().ShowMessageBox(0, text, ProgramName(), kCriticalIconOkOnly);
  return {};
}

std::int32_t RunCommand(std::u16string_view commandLine, std::int32_t windowStyle,
                        bool waitOnReturn) {
  const std::shared_ptr<AutomationObject> shell = CurrentOs().CreateAutomationObject(kShellProgId);
  if (!shell) {
    throw Error(kCannotCreateObjectError, u"Cannot create the object \"WScript.Shell\"");
  }
  AutomationError error;
  const std::vector<AutomationValue> arguments = {TextArgument(commandLine),
                                                  IntegerArgument(windowStyle),
                                                  AnyArgument(Value::Boolean(waitOnReturn))};
  if (!shell->Call(u"Run", arguments, false, nullptr, &error)) {
    throw Error(error.number, error.description);
  }
  return 0;  // what Run returns is not used
}

}  // namespace WIN32API_Library
