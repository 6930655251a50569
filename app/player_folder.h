// The player's folder as the patch run works in it. The tool runs as
// administrator in a folder a standard user may write, and a path names
// whatever its folders and links name at the moment it is read: a junction on
// the way to the folder, changed while the window waits, would carry the
// administrator's read, write, link or rename into another folder. So the
// folder is reached once, when the program starts, and held for the
// program's life; from then on every open, creation, link, rename and removal
// reaches its file by a name in that held folder (relative to its handle),
// never through the folder's path again, and nothing but this type turns a
// name into one of those steps.
//
// Every name in the folder may have been prepared by someone else, so no
// open of this type follows a link: each asks for the name itself and looks
// at what it got. The folder's own file is a plain file at that very name,
// every name of which is one of the folder's own names (the few the run takes
// for its own); anything else is foreign: a link, a junction, a folder, a
// file whose handle leads elsewhere, or a file with a name outside the
// folder (a hard link), whose bytes, attributes or removal would reach that
// other place too. What to do with a foreign name is the run's to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/one_name.h"
#include "platform/unique.h"

namespace tav {

// A file's name in the player's folder: one name, never a path. It is made
// from a literal alone, checked as the program is compiled, so no text put
// together at run time can become one.
class NameInFolder {
 public:
  template <std::size_t N>
  consteval NameInFolder(const char16_t (&name)[N]) : name_(name, N - 1) {
    if (name[N - 1] != 0 || name_.find(u'\0') != std::u16string_view::npos) {
      throw "a name in the folder ends with its NUL, and only there";
    }
    if (!WIN32API_Library::platform::IsOneName(name_)) throw "a name in the folder is one name";
  }
  std::u16string_view view() const { return name_; }
  // NUL-terminated, as the literal is.
  const char16_t* c_str() const { return name_.data(); }
  friend bool operator==(NameInFolder a, NameInFolder b) { return a.name_ == b.name_; }

 private:
  std::u16string_view name_;
};

// The path of `name` in the folder as the user knows it (the program's folder
// as the platform names it): for the messages, never for a file call.
std::u16string ShownPath(std::u16string_view folderPath, NameInFolder name);

// A file's identity: its volume and its number there.
struct FileKey {
  std::uint32_t volume = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

// What an open handle tells of its file.
struct FileFacts {
  std::uint32_t attributes = 0;
  std::uint64_t length = 0;
  std::uint32_t names = 0;  // how many names (hard links) it has
  FileKey key;
};
// None when the platform cannot tell them.
std::optional<FileFacts> FactsOf(WIN32API_Library::platform::Handle file);

// The kinds of open the folder makes of a name that stands there.
enum class Opening {
  LookAt,   // its attributes, length and identity alone; shared with any holder
  Read,     // its bytes, no one else reading or writing meanwhile; with the right
            // to set its attributes; its names may be removed meanwhile
  Compare,  // its bytes, shared with other readers
  Claim,    // to remove or rename it and set its attributes, shared with readers
};

// What an open of a name found there.
enum class Found {
  Nothing,  // no file stands at the name
  Refused,  // the name could not be opened (held by another, say), the reason left
  Foreign,  // something not the folder's own
  Own,      // the folder's own file
};

struct OpenedName {
  Found found = Found::Nothing;
  WIN32API_Library::platform::UniqueFile file;  // held open when Own
  FileFacts facts;                              // of an Own file
};

class PlayerFolder {
 public:
  using UniqueFile = WIN32API_Library::platform::UniqueFile;
  using Handle = WIN32API_Library::platform::Handle;

  // Opens the folder at `path` and holds it: the one step that reads a path.
  // `ownNames` are the names that may be further names of the folder's own
  // files (a static table). None, with the reason left, when it cannot be
  // opened or it cannot be told where it lies.
  static std::optional<PlayerFolder> Hold(const std::u16string& path,
                                          std::span<const NameInFolder> ownNames);

  // Opens what stands at `name` itself, as `kind` says, and looks at it: the
  // file stays open only when it is the folder's own.
  OpenedName Open(NameInFolder name, Opening kind) const;
  // Makes the file `name` new, to write, rename and remove it and to set its
  // times and attributes, never over what stands at the name (a dangling link
  // included): Refused, with the reason left (ERROR_FILE_EXISTS where a name
  // stands there), when it is not made; Own when it is made in the folder;
  // Foreign, with the file still open for the caller to remove, when it was
  // made but cannot be proved the folder's.
  OpenedName MakeNew(NameInFolder name) const;

  // Removes the open `file`'s name, which goes when its last handle closes.
  // A read-only file (Windows deletes none) loses its attribute first, unless
  // it has another name, which would lose it too.
  bool Remove(Handle file) const;
  // Gives the open `file` the further name `name`, replacing what stands there.
  bool GiveName(Handle file, NameInFolder name) const;
  // Renames the open `file` to `name`, replacing what stands there.
  bool MoveTo(Handle file, NameInFolder name) const;

 private:
  PlayerFolder(std::u16string realPath, UniqueFile held, std::span<const NameInFolder> ownNames)
      : realPath_(std::move(realPath)), held_(std::move(held)), ownNames_(ownNames) {}

  UniqueFile OpenAs(NameInFolder name, std::size_t kind) const;
  // Whether the open `file` is a plain file that lies at `name` in the folder.
  bool IsPlainAt(Handle file, NameInFolder name, const FileFacts& facts) const;
  // Whether every name of the file is one of the folder's own.
  bool AllNamesOwn(NameInFolder name, const FileFacts& facts) const;
  Found LookAt(Handle file, NameInFolder name, FileFacts* facts) const;

  std::u16string realPath_;  // where the held folder lies, \\?\ form, with a separator at its end
  UniqueFile held_;
  std::span<const NameInFolder> ownNames_;
};

}  // namespace tav
