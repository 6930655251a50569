// The path parser and its getters. Parsing is purely textual.
//
//   \\srv\share\dir\a.txt   ServerName \\srv, ShareName \share\dir, RootName \\srv
//   C:\dir\a.txt            RootName C:, FolderPath C:\dir\, FileName a.txt
//   dir\a.txt               no root; FolderPath \dir\ (a relative path becomes rooted)
//
// "\" and "/" are both separators; the output keeps the kinds the input used.
#pragma once

#include <string>
#include <string_view>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

struct PathParts {
  std::u16string FullPath;
  std::u16string ShareName;
  std::u16string ServerName;
  std::u16string RootName;
  std::u16string FolderPath;
  std::u16string FileName;
  std::u16string BaseName;
  std::u16string Extension;
  friend bool operator==(const PathParts&, const PathParts&) = default;
};

PathParts SplitPath(TextView path);

std::u16string GetFullPath(TextView path);
std::u16string GetShareName(TextView path);
std::u16string GetServerName(TextView path);
std::u16string GetRootName(TextView path);
std::u16string GetDriveName(TextView path);
std::u16string GetFolderPath(TextView path, bool withSeparator);
std::u16string GetFileName(TextView path);
std::u16string GetBaseName(TextView path);
std::u16string GetExtension(TextView path);
std::u16string GetParentFolder(TextView path, bool withSeparator);
std::u16string GetLastName(TextView path);

}  // namespace WIN32API_Library
