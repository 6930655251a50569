/*
 * Creates Windows shortcuts and runs command lines through the WScript.Shell automation object.
 * MakeShortcut passes its options to WriteShortcut, which creates the shell, gets a shortcut
 * object from it, sets TargetPath and WorkingDirectory, then each optional property that was
 * given, and finally calls Save; the first failing step leaves its reason as the last error. On
 * failure MakeShortcut shows a stop-icon box titled with the program's base name and returns an
 * empty string; on success it returns the shortcut path. RunCommand instead raises Error with the
 * object's own number and description.
 */
#include "WIN32API_Library/shortcuts.h"

#include <array>
#include <memory>
#include <vector>

#include "WIN32API_Library/path_parts.h"
#include "platform/allocation_failure.h"
#include "platform/os.h"
#include "platform/program_path.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::AutomationError;
using platform::AutomationObject;
using platform::AutomationValue;
using platform::CurrentOs;

constexpr char16_t kShellProgId[] = u"WScript.Shell";
// Shown above a blank line and the shortcut path when any step fails.
constexpr char16_t kShortcutFailed[] = u"ショートカット作成に失敗しました";
constexpr std::uint32_t kCriticalIconOkOnly =
    platform::win32::kMessageBoxIconStop | platform::win32::kMessageBoxOk;

// The running program's name: its executable's base name.
std::u16string ProgramName() { return GetBaseName(platform::ProgramPath()); }

// The reason an automation error leaves: the system error code an HRESULT of
// the Win32 facility wraps, else the number as the object gave it.
std::uint32_t ReasonOf(const AutomationError& error) {
  return platform::ReasonOfHresult(error.number);
}

// Holds references only, so it must not outlive the optionals MakeShortcut received; it is built
// and used within that one call.
struct ShortcutOptions {
  const std::optional<Value>& workingFolder;
  const std::optional<Value>& iconLocation;
  const std::optional<Value>& hotkey;
  const std::optional<Value>& windowStyle;
  const std::optional<Value>& description;
};

// The steps that write the shortcut; false at the first that fails, with its
// reason left. Every object made is released when it returns, the shortcut
// before the shell.
bool WriteShortcut(std::u16string_view target, std::u16string_view shortcutPath,
                   const ShortcutOptions& options) {
  const std::shared_ptr<AutomationObject> shell = CurrentOs().CreateAutomationObject(kShellProgId);
  if (!shell) return false;
  AutomationError error;
  // Reads whatever `error` the last failing Put or Call filled, so it is called right after that
  // step.
  const auto failed = [&] {
    platform::SetLastError(ReasonOf(error));
    return false;
  };
  AutomationValue made;
  if (!shell->Call(u"CreateShortcut", {Value(shortcutPath)}, false, &made, &error)) return failed();
  // A call that succeeds yet gives no object would otherwise be dereferenced just below;
  // kErrorInvalidHandle stands as its reason.
  if (!made.object) {
    platform::SetLastError(platform::win32::kErrorInvalidHandle);
    return false;
  }
  AutomationObject& shortcut = *made.object;
  if (!shortcut.Put(u"TargetPath", Value(target), &error)) return failed();
  // With no working folder given, the target's parent folder is used.
  const Value workingFolder =
      options.workingFolder ? *options.workingFolder : Value(GetParentFolder(target, true));
  if (!shortcut.Put(u"WorkingDirectory", workingFolder, &error)) return failed();
  struct Optional {
    const char16_t* property;
    const std::optional<Value>& value;
  };
  // Properties left empty are not written at all, so the shortcut keeps the object's defaults for
  // them; they are written in this order, and the first refused one stops the rest.
  const std::array<Optional, 4> rest = {{{u"IconLocation", options.iconLocation},
                                         {u"Hotkey", options.hotkey},
                                         {u"WindowStyle", options.windowStyle},
                                         {u"Description", options.description}}};
  for (const Optional& option : rest) {
    if (option.value && !shortcut.Put(option.property, *option.value, &error)) return failed();
  }
  // Properties set above reach the file only through Save.
  if (!shortcut.Call(u"Save", {}, false, nullptr, &error)) return failed();
  return true;
}

}  // namespace

std::u16string MakeShortcut(TextView target, TextView shortcutPath,
                            const std::optional<Value>& workingFolder,
                            const std::optional<Value>& iconLocation,
                            const std::optional<Value>& hotkey,
                            const std::optional<Value>& windowStyle,
                            const std::optional<Value>& description) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    if (WriteShortcut(target, shortcutPath,
                      {workingFolder, iconLocation, hotkey, windowStyle, description})) {
      return std::u16string(shortcutPath);
    }
    // So that MakeShortcut's caller reads the shortcut's reason after the empty result, not one
    // the message box calls left behind.
    const platform::LastErrorKept reason;  // across the message box
    std::u16string text = kShortcutFailed;
    text += u"\r\n\r\n";
    text += shortcutPath;
    // Its one button is all the answer there is.
    (void)CurrentOs().MessageBoxW(0, text.c_str(), ProgramName().c_str(), kCriticalIconOkOnly);
    // The empty string is the only sign of failure returned; the reason is in the last error.
    return {};
  });
}

std::int32_t RunCommand(TextView commandLine, std::int32_t windowStyle,
                        bool waitOnReturn) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    const std::shared_ptr<AutomationObject> shell = CurrentOs().CreateAutomationObject(kShellProgId);
    if (!shell) {
      // Raised when the shell object cannot be made at all, before any argument is built.
      throw Error(kCannotCreateObjectError, u"Cannot create the object \"WScript.Shell\"");
    }
    AutomationError error;
    // In Run's order: the command line, the window style, then whether to wait for the command to
    // finish.
    const std::vector<Value> arguments = {Value(commandLine), Value(windowStyle),
                                          Value::Boolean(waitOnReturn)};
    if (!shell->Call(u"Run", arguments, false, nullptr, &error)) {
      throw Error(error.number, error.description);
    }
    return 0;  // what Run returns is not used
  });
}

}  // namespace WIN32API_Library
