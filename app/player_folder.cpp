#include "app/player_folder.h"

#include "platform/sized_text.h"
#include "platform/win32_values.h"

namespace tav {
namespace {

namespace platform = WIN32API_Library::platform;
namespace win32 = platform::win32;
using platform::CurrentOs;

// The path the open handle really reached; "" when the platform cannot say.
std::u16string RealPathOfOpen(platform::Handle file) {
  return platform::CallWithRoom(260,
                                [&](char16_t* buffer, std::uint32_t size) {
                                  return CurrentOs().GetFinalPathNameByHandleW(file, buffer,
                                                                               size, 0);
                                })
      .Text()
      .value_or(std::u16string());
}

constexpr std::uint32_t kNotAPlainFile =
    win32::kFileAttributeDirectory | win32::kFileAttributeReparsePoint;

}  // namespace

bool MayBeAHold(std::uint32_t reason) {
  return reason == win32::kErrorSharingViolation || reason == win32::kErrorAccessDenied;
}

std::uint32_t AttributesOfOpen(platform::Handle file) {
  std::uint32_t attributes = 0;
  if (!CurrentOs().GetFileAttributesByHandle(file, &attributes)) {
    return platform::kInvalidFileAttributes;
  }
  return attributes;
}

std::optional<PlayerFolder> PlayerFolder::Open(const std::u16string& path) {
  platform::Os& os = CurrentOs();
  if (path.empty()) return std::nullopt;
  // Without delete sharing: while the run holds the folder, Windows lets no
  // one rename it or put something else in its place.
  UniqueFile held(os.CreateFileW((path + u"\\").c_str(), win32::kFileReadAttributes,
                                 win32::kFileShareRead | win32::kFileShareWrite, 0,
                                 win32::kOpenExisting, win32::kFileFlagBackupSemantics, 0));
  if (!held.valid()) return std::nullopt;
  std::u16string realPath = RealPathOfOpen(held.get());
  if (realPath.empty()) return std::nullopt;
  if (!realPath.ends_with(u'\\')) realPath += u'\\';  // a drive's root has one already
  return PlayerFolder(path, std::move(realPath), std::move(held));
}

std::u16string PlayerFolder::PathOf(std::u16string_view name) const {
  return path_ + u"\\" + std::u16string(name);
}

std::u16string PlayerFolder::RealPathOf(std::u16string_view name) const {
  return realPath_ + std::u16string(name);
}

bool PlayerFolder::HoldsOwnFile(platform::Handle file, std::u16string_view name) const {
  const std::uint32_t attributes = AttributesOfOpen(file);
  if (attributes == platform::kInvalidFileAttributes || (attributes & kNotAPlainFile) != 0) {
    return false;
  }
  const std::u16string reached = RealPathOfOpen(file);
  return !reached.empty() && CurrentOs().lstrcmpiW(reached.c_str(), RealPathOf(name).c_str()) == 0;
}

PlayerFolder::Claim PlayerFolder::ClaimName(std::u16string_view name, UniqueFile* file) const {
  platform::Os& os = CurrentOs();
  const std::u16string path = PathOf(name);
  // The name itself, not what a link there names; a folder opens too, to be
  // seen for what it is.
  const bool opened = WaitingOutHolds([&] {
    file->reset(os.CreateFileW(
        path.c_str(), win32::kDelete | win32::kFileReadAttributes | win32::kFileWriteAttributes,
        win32::kFileShareRead, 0, win32::kOpenExisting,
        win32::kFileFlagOpenReparsePoint | win32::kFileFlagBackupSemantics, 0));
    return file->valid();
  });
  if (!opened) {
    return os.LastError() == win32::kErrorFileNotFound ? Claim::Free : Claim::Foreign;
  }
  if (!HoldsOwnFile(file->get(), name)) {
    file->reset();
    return Claim::Foreign;
  }
  return Claim::Own;
}

bool PlayerFolder::RemoveLeftover(std::u16string_view name) const {
  UniqueFile file;
  switch (ClaimName(name, &file)) {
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
      (attributes & win32::kFileAttributeReadOnly) != 0) {
    // Refused, the deletion below is refused too and says so.
    (void)os.SetFileAttributesByHandle(file.get(), attributes & ~win32::kFileAttributeReadOnly);
  }
  const bool deleted = WaitingOutHolds([&] { return os.DeleteFileByHandle(file.get()); });
  file.reset();  // the file goes with its last handle
  return deleted;
}

}  // namespace tav
