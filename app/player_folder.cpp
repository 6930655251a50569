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

constexpr std::uint32_t kNotAPlainFile =
    win32::kFileAttributeDirectory | win32::kFileAttributeReparsePoint;
constexpr std::uint32_t kAnySharing =
    win32::kFileShareRead | win32::kFileShareWrite | win32::kFileShareDelete;

// How many names the open file has; 0 when it cannot be told.
std::uint32_t NamesOfOpen(Handle file) {
  std::uint64_t size = 0;
  std::uint32_t links = 0;
  return CurrentOs().GetFileSizeAndLinksByHandle(file, &size, &links) ? links : 0;
}

}  // namespace

bool MayBeAHold(std::uint32_t reason) {
  return reason == win32::kErrorSharingViolation || reason == win32::kErrorAccessDenied;
}

std::uint32_t AttributesOfOpen(Handle file) {
  std::uint32_t attributes = 0;
  if (!CurrentOs().GetFileAttributesByHandle(file, &attributes)) {
    return platform::kInvalidFileAttributes;
  }
  return attributes;
}

std::u16string ShownPath(std::u16string_view folderPath, NameInFolder name) {
  std::u16string path(folderPath);
  path += u'\\';
  path += name.view();
  return path;
}

std::optional<PlayerFolder> PlayerFolder::Open(const std::u16string& path) {
  platform::Os& os = CurrentOs();
  if (path.empty()) return std::nullopt;
  // The one time the run reads the folder's path. Held without delete
  // sharing: while the run holds it, Windows lets no one rename the folder.
  UniqueFile held(os.CreateFileW(
      (path + u"\\").c_str(),
      win32::kFileListDirectory | win32::kFileTraverse | win32::kFileReadAttributes,
      win32::kFileShareRead | win32::kFileShareWrite, 0, win32::kOpenExisting,
      win32::kFileFlagBackupSemantics, 0));
  if (!held.valid()) return std::nullopt;
  std::u16string realPath = RealPathOfOpen(held.get());
  if (realPath.empty()) return std::nullopt;
  if (!realPath.ends_with(u'\\')) realPath += u'\\';  // a drive's root has one already
  return PlayerFolder(std::move(realPath), std::move(held));
}

UniqueFile PlayerFolder::OpenName(NameInFolder name, std::uint32_t access,
                                  std::uint32_t shareMode, std::uint32_t disposition,
                                  std::uint32_t flags) const {
  return UniqueFile(CurrentOs().CreateFileInFolder(held_.get(), name.c_str(), access, shareMode,
                                                   disposition, flags));
}

std::optional<OpenFile> PlayerFolder::OpenToRead(NameInFolder name) const {
  OpenFile file;
  file.handle = OpenName(name, win32::kGenericRead | win32::kFileWriteAttributes,
                         win32::kFileShareDelete, win32::kOpenExisting,
                         win32::kFileAttributeArchive);
  if (!file.handle.valid()) return std::nullopt;
  file.attributes = AttributesOfOpen(file.handle.get());
  FileId id = 0;
  if (CurrentOs().GetFileIdByHandle(file.handle.get(), &id)) file.id = id;
  return file;
}

UniqueFile PlayerFolder::OpenToLookAt(NameInFolder name) const {
  return OpenName(name, win32::kFileReadAttributes, kAnySharing, win32::kOpenExisting, 0);
}

std::optional<std::uint64_t> PlayerFolder::LengthOf(NameInFolder name) const {
  const UniqueFile file = OpenToLookAt(name);
  std::uint64_t size = 0;
  std::uint32_t links = 0;
  if (!file.valid() || !CurrentOs().GetFileSizeAndLinksByHandle(file.get(), &size, &links)) {
    return std::nullopt;
  }
  return size;
}

std::optional<FileId> PlayerFolder::IdAt(NameInFolder name) const {
  const UniqueFile file = OpenToLookAt(name);
  FileId id = 0;
  if (!file.valid() || !CurrentOs().GetFileIdByHandle(file.get(), &id)) return std::nullopt;
  return id;
}

UniqueFile PlayerFolder::OpenToCompare(NameInFolder name) const {
  return OpenName(name, win32::kGenericRead, win32::kFileShareRead, win32::kOpenExisting, 0);
}

std::uint32_t PlayerFolder::AttributesAt(NameInFolder name) const {
  // The name itself; a folder opens too.
  const UniqueFile file =
      OpenName(name, win32::kFileReadAttributes, kAnySharing, win32::kOpenExisting,
               win32::kFileFlagOpenReparsePoint | win32::kFileFlagBackupSemantics);
  return file.valid() ? AttributesOfOpen(file.get()) : platform::kInvalidFileAttributes;
}

UniqueFile PlayerFolder::MakeNew(NameInFolder name, bool* made) const {
  // Never over what stands there, a dangling link included; for writing,
  // renaming and removing it, and setting its times and attributes.
  UniqueFile file = OpenName(
      name, win32::kGenericWrite | win32::kDelete | win32::kFileReadAttributes, 0,
      win32::kCreateNew, win32::kFileAttributeArchive | win32::kFileFlagOpenReparsePoint);
  if (made != nullptr) *made = file.valid();
  if (!file.valid()) return file;
  // A file the run made new is its own wherever it landed: one that did not
  // land in the folder goes again.
  if (!HoldsPlainFile(file.get(), name)) {
    const platform::LastErrorKept reason;
    (void)Discard(file);
    return UniqueFile();
  }
  return file;
}

bool PlayerFolder::HoldsPlainFile(Handle file, NameInFolder name,
                                  std::optional<FileId> alsoNameOf) const {
  const std::uint32_t attributes = AttributesOfOpen(file);
  if (attributes == platform::kInvalidFileAttributes || (attributes & kNotAPlainFile) != 0) {
    return false;
  }
  const std::u16string reached = RealPathOfOpen(file);
  if (reached.empty() || !SamePlace(reached, realPath_ + std::u16string(name.view()))) {
    return false;
  }
  // A hard link's path is the name it was opened by: only the count of its
  // names tells that the file lies elsewhere too.
  const std::uint32_t names = NamesOfOpen(file);
  if (names == 1) return true;
  FileId id = 0;
  return names > 1 && alsoNameOf && CurrentOs().GetFileIdByHandle(file, &id) && id == *alsoNameOf;
}

PlayerFolder::Claim PlayerFolder::ClaimName(NameInFolder name, UniqueFile* file,
                                            std::optional<FileId> alsoNameOf) const {
  // The name itself, not what a link there names; a folder opens too, to be
  // seen for what it is.
  const bool opened = WaitingOutHolds([&] {
    *file = OpenName(name, win32::kDelete | win32::kFileReadAttributes | win32::kFileWriteAttributes,
                     win32::kFileShareRead, win32::kOpenExisting,
                     win32::kFileFlagOpenReparsePoint | win32::kFileFlagBackupSemantics);
    return file->valid();
  });
  if (!opened) {
    return CurrentOs().LastError() == win32::kErrorFileNotFound ? Claim::Free : Claim::Foreign;
  }
  if (!HoldsPlainFile(file->get(), name, alsoNameOf)) {
    file->reset();
    return Claim::Foreign;
  }
  return Claim::Own;
}

bool PlayerFolder::RemoveLeftover(NameInFolder name, std::optional<FileId> alsoNameOf) const {
  UniqueFile file;
  switch (ClaimName(name, &file, alsoNameOf)) {
    case Claim::Free:
      return true;
    case Claim::Own:
      return Discard(file);
    case Claim::Foreign:
      break;
  }
  return false;
}

bool PlayerFolder::Discard(UniqueFile& file) const {
  platform::Os& os = CurrentOs();
  const std::uint32_t attributes = AttributesOfOpen(file.get());
  if (attributes != platform::kInvalidFileAttributes &&
      (attributes & win32::kFileAttributeReadOnly) != 0 && NamesOfOpen(file.get()) == 1) {
    // Refused, the deletion below is refused too and says so.
    (void)os.SetFileAttributesByHandle(file.get(), attributes & ~win32::kFileAttributeReadOnly);
  }
  const bool deleted = WaitingOutHolds([&] { return os.DeleteFileByHandle(file.get()); });
  file.reset();  // the name goes with its last handle
  return deleted;
}

bool PlayerFolder::GiveName(Handle file, NameInFolder name) const {
  return WaitingOutHolds(
      [&] { return CurrentOs().LinkFileByHandle(file, held_.get(), name.c_str(), true); });
}

bool PlayerFolder::MoveTo(Handle file, NameInFolder name) const {
  return WaitingOutHolds(
      [&] { return CurrentOs().MoveFileByHandle(file, held_.get(), name.c_str(), true); });
}

}  // namespace tav
