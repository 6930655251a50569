#include "app/player_folder.h"

#include "platform/sized_text.h"
#include "platform/win32_values.h"

namespace tav {
namespace {

namespace platform = WIN32API_Library::platform;
namespace win32 = platform::win32;
using platform::CurrentOs;
using platform::Handle;
using platform::UniqueFile;

constexpr std::uint32_t kNotAPlainFile =
    win32::kFileAttributeDirectory | win32::kFileAttributeReparsePoint;
constexpr std::uint32_t kAnySharing =
    win32::kFileShareRead | win32::kFileShareWrite | win32::kFileShareDelete;
// The name itself, never what a link there names; a folder opens too, to be
// seen for what it is.
constexpr std::uint32_t kTheNameItself =
    win32::kFileFlagOpenReparsePoint | win32::kFileFlagBackupSemantics;

// The kinds of open the folder makes, in one place: none follows a link.
struct OpenKind {
  std::uint32_t access;
  std::uint32_t sharing;
  std::uint32_t disposition;
  std::uint32_t flags;
};
constexpr OpenKind kOpenKinds[] = {
    // Opening::LookAt
    {win32::kFileReadAttributes, kAnySharing, win32::kOpenExisting, kTheNameItself},
    // Opening::Read
    {win32::kGenericRead | win32::kFileWriteAttributes, win32::kFileShareDelete,
     win32::kOpenExisting, kTheNameItself},
    // Opening::Compare
    {win32::kGenericRead, win32::kFileShareRead, win32::kOpenExisting, kTheNameItself},
    // Opening::Claim
    {win32::kDelete | win32::kFileReadAttributes | win32::kFileWriteAttributes,
     win32::kFileShareRead, win32::kOpenExisting, kTheNameItself},
    // a file made new, never over what stands at its name
    {win32::kGenericWrite | win32::kDelete | win32::kFileReadAttributes, 0, win32::kCreateNew,
     win32::kFileAttributeArchive | win32::kFileFlagOpenReparsePoint},
};
constexpr std::size_t kMadeNew = std::size(kOpenKinds) - 1;
static_assert(std::size_t(Opening::Claim) + 1 == kMadeNew, "a kind of open per Opening");

// The path the open handle really reached; "" when the platform cannot say.
std::u16string RealPathOfOpen(Handle file) {
  return platform::CallWithRoom(260,
                                [&](char16_t* buffer, std::uint32_t size) {
                                  return CurrentOs().GetFinalPathNameByHandleW(file, buffer,
                                                                               size, 0);
                                })
      .Text()
      .value_or(std::u16string());
}

// Whether two paths name the same place as the file system compares names:
// code unit by code unit, letter case ignored, whatever the user's locale.
bool SamePlace(const std::u16string& a, const std::u16string& b) {
  return CurrentOs().CompareStringOrdinal(a.c_str(), b.c_str(), true) == win32::kCompareEqual;
}

}  // namespace

std::optional<FileFacts> FactsOf(Handle file) {
  platform::FileInformation information;
  if (!CurrentOs().GetFileInformationByHandle(file, &information)) return std::nullopt;
  return FileFacts{information.attributes, information.size, information.links,
                   FileKey{information.volumeSerial, information.index}};
}

std::u16string ShownPath(std::u16string_view folderPath, NameInFolder name) {
  std::u16string path(folderPath);
  path += u'\\';
  path += name.view();
  return path;
}

std::optional<PlayerFolder> PlayerFolder::Hold(const std::u16string& path,
                                               std::span<const NameInFolder> ownNames) {
  platform::Os& os = CurrentOs();
  if (path.empty()) return std::nullopt;
  // Held without delete sharing: while the program holds it, Windows lets no
  // one rename the folder.
  UniqueFile held(os.CreateFileW(
      (path + u"\\").c_str(),
      win32::kFileListDirectory | win32::kFileTraverse | win32::kFileReadAttributes,
      win32::kFileShareRead | win32::kFileShareWrite, 0, win32::kOpenExisting,
      win32::kFileFlagBackupSemantics, 0));
  if (!held.valid()) return std::nullopt;
  std::u16string realPath = RealPathOfOpen(held.get());
  if (realPath.empty()) return std::nullopt;
  if (!realPath.ends_with(u'\\')) realPath += u'\\';  // a drive's root has one already
  return PlayerFolder(std::move(realPath), std::move(held), ownNames);
}

UniqueFile PlayerFolder::OpenAs(NameInFolder name, std::size_t kind) const {
  const OpenKind& k = kOpenKinds[kind];
  return UniqueFile(CurrentOs().CreateFileInFolder(held_.get(), name.c_str(), k.access, k.sharing,
                                                   k.disposition, k.flags));
}

OpenedName PlayerFolder::Open(NameInFolder name, Opening kind) const {
  OpenedName opened;
  opened.file = OpenAs(name, std::size_t(kind));
  if (!opened.file.valid()) {
    opened.found = CurrentOs().LastError() == win32::kErrorFileNotFound ? Found::Nothing
                                                                         : Found::Refused;
    return opened;
  }
  opened.found = LookAt(opened.file.get(), name, &opened.facts);
  if (opened.found != Found::Own) opened.file.reset();
  return opened;
}

OpenedName PlayerFolder::MakeNew(NameInFolder name) const {
  OpenedName made;
  made.file = OpenAs(name, kMadeNew);
  if (!made.file.valid()) {
    made.found = Found::Refused;
    return made;
  }
  // Made new, it has one name, unless something other than the run made it.
  made.found = LookAt(made.file.get(), name, &made.facts);
  if (made.found == Found::Own && made.facts.names != 1) made.found = Found::Foreign;
  return made;
}

Found PlayerFolder::LookAt(Handle file, NameInFolder name, FileFacts* facts) const {
  const std::optional<FileFacts> known = FactsOf(file);
  if (!known || !IsPlainAt(file, name, *known) || !AllNamesOwn(name, *known)) {
    return Found::Foreign;
  }
  *facts = *known;
  return Found::Own;
}

bool PlayerFolder::IsPlainAt(Handle file, NameInFolder name, const FileFacts& facts) const {
  if ((facts.attributes & kNotAPlainFile) != 0) return false;
  // Under Wine a link shows no reparse attribute and is followed whatever
  // the open asks; where the handle leads tells it there. A hard link's path
  // is the name it was opened by: only its count of names tells it.
  const std::u16string reached = RealPathOfOpen(file);
  return !reached.empty() && SamePlace(reached, realPath_ + std::u16string(name.view()));
}

bool PlayerFolder::AllNamesOwn(NameInFolder name, const FileFacts& facts) const {
  std::uint32_t ownNames = 1;  // `name`
  for (const NameInFolder other : ownNames_) {
    if (facts.names <= ownNames) break;
    if (other == name) continue;
    const UniqueFile file = OpenAs(other, std::size_t(Opening::LookAt));
    if (!file.valid()) continue;
    const std::optional<FileFacts> otherFacts = FactsOf(file.get());
    if (otherFacts && otherFacts->key == facts.key && IsPlainAt(file.get(), other, *otherFacts)) {
      ++ownNames;
    }
  }
  return facts.names == ownNames;
}

bool PlayerFolder::Remove(Handle file) const {
  platform::Os& os = CurrentOs();
  const std::optional<FileFacts> facts = FactsOf(file);
  if (facts && (facts->attributes & win32::kFileAttributeReadOnly) != 0 && facts->names == 1) {
    // Refused, the deletion below is refused too and says so.
    (void)os.SetFileAttributesByHandle(file, facts->attributes & ~win32::kFileAttributeReadOnly);
  }
  return os.DeleteFileByHandle(file);
}

bool PlayerFolder::GiveName(Handle file, NameInFolder name) const {
  return CurrentOs().LinkFileByHandle(file, held_.get(), name.c_str(), true);
}

bool PlayerFolder::MoveTo(Handle file, NameInFolder name) const {
  return CurrentOs().MoveFileByHandle(file, held_.get(), name.c_str(), true);
}

}  // namespace tav
