// File times by path: the attribute record is read first (its absence is the
// one error raised), times travel as local date values, and the setter writes
// all three times back so that those not selected stay as they were read.
#include "WIN32API_Library/file_times.h"

#include <optional>

#include "WIN32API_Library/date_conversion.h"
#include "filekit/toolkit_errors.h"
#include "platform/allocation_failure.h"
#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/path_queries.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::AttributeRecordOf;
using platform::CurrentOs;
using platform::FileAttributeData;
namespace win32 = platform::win32;

bool Selects(std::int32_t flags, std::int32_t flag) { return (flags & flag) != 0; }

// The attribute record of the path; raises Error 53 when there is none.
FileAttributeData AttributesOrRaise(std::u16string_view path) {
  const std::optional<FileAttributeData> data = AttributeRecordOf(path);
  if (!data) filekit::RaiseFileNotFound();
  return *data;
}

}  // namespace

double GetFileDate(TextView path) {
  return platform::AtEdge(0.0, [&]() -> double {
    const FileAttributeData data = AttributesOrRaise(path);
    return FileTimeToLocalDate(data.lastWrite);
  });
}

void GetFileTimeDate(TextView path, double& date, std::int32_t flags) {
  platform::AtEdge([&] {
    const std::optional<FileAttributeData> data = AttributeRecordOf(path);
    if (!data) return;
    // Each selected time in turn, the later overwriting the earlier; stored once
    // at the end, so that a conversion that raises leaves `date` as it was.
    double result = date;
    if (Selects(flags, CreationTimeFlag)) result = FileTimeToLocalDate(data->creation);
    if (Selects(flags, LastAccessTimeFlag)) result = FileTimeToLocalDate(data->lastAccess);
    if (Selects(flags, LastWriteTimeFlag)) result = FileTimeToLocalDate(data->lastWrite);
    date = result;
  });
}

std::int32_t SetFileTimeDate(TextView path, double localDate, std::int32_t flags) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    FileAttributeData times = AttributesOrRaise(path);
    constexpr std::int32_t kAnyTime = CreationTimeFlag | LastAccessTimeFlag | LastWriteTimeFlag;
    if ((flags & kAnyTime) == 0) return 1;

    // Converted before the file is opened: a date that has no file time raises
    // here and the file is never touched.
    if (Selects(flags, CreationTimeFlag)) times.creation = LocalDateToFileTime(localDate);
    if (Selects(flags, LastAccessTimeFlag)) times.lastAccess = LocalDateToFileTime(localDate);
    if (Selects(flags, LastWriteTimeFlag)) times.lastWrite = LocalDateToFileTime(localDate);

    const platform::UniqueFile file(OpenFileOrFolder(path, win32::kGenericWrite, /*shareMode=*/0,
                                                     /*securityAttributes=*/0, win32::kOpenExisting,
                                                     win32::kFileAttributeArchive,
                                                     /*templateFile=*/0));
    if (!file.valid()) return 0;
    // Closing keeps the reason of a refusal.
    const bool set =
        CurrentOs().SetFileTime(file.get(), &times.creation, &times.lastAccess, &times.lastWrite);
    return set ? 1 : 0;
  });
}

std::intptr_t OpenFileOrFolder(TextView path, std::uint32_t desiredAccess,
                               std::uint32_t shareMode, std::intptr_t securityAttributes,
                               std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes,
                               std::intptr_t templateFile) {
  return platform::AtEdge(std::intptr_t(platform::kInvalidHandle), [&]() -> std::intptr_t {
    const std::u16string ownPath(path);
    const std::uint32_t attributes = platform::AttributesOf(ownPath);
    // No attributes, nothing to open: this is also why a creating disposition
    // never creates a file here.
    if (attributes == platform::kInvalidFileAttributes) return platform::kInvalidHandle;
    if ((attributes & win32::kFileAttributeDirectory) != 0) {
      flagsAndAttributes |= win32::kFileFlagBackupSemantics;
    }
    const std::optional<std::u16string> asked = platform::SystemPath(ownPath);
    if (!asked) return platform::kInvalidHandle;
    return CurrentOs().CreateFileW(asked->c_str(), desiredAccess, shareMode, securityAttributes,
                                   creationDisposition, flagsAndAttributes, templateFile);
  });
}

}  // namespace WIN32API_Library
