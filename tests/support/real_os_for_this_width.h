// The real machine, as a test program of either width may use it under Wine
// here (Windows builds only).
//
// In a 32-bit process, which runs under qemu on these machines, Wine's volume
// queries wait for ever or answer a volume serial of 0 once the process has a
// second thread (measured with GetFileInformationByHandle and FileIdInfo),
// and the test framework starts one. There GetFileInformationByHandle is
// answered from calls that ask no volume: the attributes, times, length and
// names of the file, its number, and for its volume the root of the path the
// handle leads to. The tool itself, one thread, makes the real call at both
// widths (the window tests drive it).
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstdint>

#include "platform/standin/standin_os.h"

namespace WIN32API_Library::checks {

class FileInformationWithoutVolumeQueryOs : public platform::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;

  bool GetFileInformationByHandle(platform::Handle file,
                                  platform::FileInformation* information) override {
    const HANDLE h = reinterpret_cast<HANDLE>(file);
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    LARGE_INTEGER number{};
    wchar_t path[1024];
    const DWORD length = ::GetFinalPathNameByHandleW(h, path, 1024, 0);
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
        !NumberOf(h, &number) || length == 0 || length >= 1024) {
      return false;
    }
    information->attributes = basic.FileAttributes;
    information->creation = Time(basic.CreationTime);
    information->lastAccess = Time(basic.LastAccessTime);
    information->lastWrite = Time(basic.LastWriteTime);
    information->volumeSerial = VolumeOf(path);
    information->size = std::uint64_t(standard.EndOfFile.QuadPart);
    information->links = standard.NumberOfLinks;
    information->index = std::uint64_t(number.QuadPart);
    return true;
  }

 private:
  static platform::FileTime Time(LARGE_INTEGER t) {
    return {DWORD(t.QuadPart), DWORD(std::uint64_t(t.QuadPart) >> 32)};
  }
  // The file's number on its volume: FILE_INTERNAL_INFORMATION (class 6).
  static bool NumberOf(HANDLE h, LARGE_INTEGER* number) {
    using Query = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK status{};
    return query != nullptr &&
           query(h, &status, number, sizeof *number, FILE_INFORMATION_CLASS(6)) >= 0;
  }
  // A number for the volume the path lies on: its root ("\\?\Z:", "\\?\UNC"
  // with the server and share) hashed.
  static std::uint32_t VolumeOf(const wchar_t* path) {
    std::uint32_t hash = 2166136261u;
    int separators = 0;
    const int rootEnds = path[4] == L'U' ? 6 : 4;  // the UNC form names server and share
    for (const wchar_t* c = path; *c != 0 && separators < rootEnds; ++c) {
      if (*c == L'\\') ++separators;
      hash = (hash ^ std::uint32_t(*c)) * 16777619u;
    }
    return hash;
  }
};

// The real machine, with the stand-in above where the process is 32-bit.
inline platform::Os& RealOsForThisWidth() {
  if constexpr (sizeof(void*) == 4) {
    static FileInformationWithoutVolumeQueryOs os(platform::RealOs());
    return os;
  } else {
    return platform::RealOs();
  }
}

}  // namespace WIN32API_Library::checks
