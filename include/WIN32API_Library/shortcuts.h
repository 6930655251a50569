// Shortcut files and command lines through the shell's automation object
// ("WScript.Shell"), reached by name at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// Writes the shortcut file `shortcutPath` pointing at `target`. Each option is
// handed to the shortcut's property of that name as it is (a text or a number),
// or leaves the property alone when not given; only the working folder has a
// default: the folder that holds the target, ending with a separator. The
// result is `shortcutPath`; on any failure a message box says so (critical
// icon, OK only, titled with the running program's name) and the result is
// the empty text.
std::u16string MakeShortcut(TextView target, TextView shortcutPath,
                            const std::optional<Value>& workingFolder = std::nullopt,
                            const std::optional<Value>& iconLocation = std::nullopt,
                            const std::optional<Value>& hotkey = std::nullopt,
                            const std::optional<Value>& windowStyle = std::nullopt,
                            const std::optional<Value>& description = std::nullopt);

// Starts `commandLine` through the shell object's Run, with the window style
// and, when `waitOnReturn`, waiting for it to end. The command line is run as
// it is given. Always 0; raises `Error` with the object's error number and
// description when the object cannot be made (kCannotCreateObjectError) or the
// command cannot be started.
std::int32_t RunCommand(TextView commandLine, std::int32_t windowStyle,
                        bool waitOnReturn);

}  // namespace WIN32API_Library
