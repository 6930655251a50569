// What every record of the path parser promises, whatever its input, and how
// the getters must agree with the record. Shared by the unit tests and the
// fuzz target, so it reports in plain text instead of through a test framework:
// each function returns one line per broken promise, the empty text when all
// hold.
#pragma once

#include <string>
#include <string_view>

#include "WIN32API_Library/path_parts.h"

namespace WIN32API_Library::checks {

namespace detail {

inline bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

inline std::u16string_view WithoutTrailingSeps(std::u16string_view s) {
  while (!s.empty() && IsSep(s.back())) s.remove_suffix(1);
  return s;
}

inline bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

class Report {
 public:
  void Check(bool holds, const char* promise) {
    if (!holds) text_.append(promise).append("\n");
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace detail

// The promises of the record `p` that SplitPath returned for `input`.
inline std::string PathPartsViolations(std::u16string_view input, const PathParts& p) {
  using detail::IsSep;
  using detail::StartsWith;
  detail::Report report;
  constexpr auto npos = std::u16string_view::npos;

  // Nothing but spaces (before the first NUL) gives the empty record.
  const std::u16string_view beforeNul = input.substr(0, input.find(u'\0'));
  report.Check(p == PathParts{} || beforeNul.find_first_not_of(u' ') != npos,
               "fields set although the input holds nothing but spaces before its first NUL");

  // A server root is the whole root: two separators, then a name.
  if (!p.ServerName.empty()) {
    report.Check(p.ServerName == p.RootName, "ServerName differs from RootName");
    report.Check(p.ServerName.size() >= 3 && IsSep(p.ServerName[0]) && IsSep(p.ServerName[1]),
                 "ServerName does not begin with two separators and a name");
    report.Check(!IsSep(p.ServerName.back()), "ServerName ends with a separator");
  }
  report.Check(p.ShareName.empty() || !p.ServerName.empty(), "ShareName set without ServerName");

  // The folder ends with a separator and begins with the root and a separator.
  report.Check(p.FolderPath.empty() || IsSep(p.FolderPath.back()),
               "FolderPath does not end with a separator");
  if (!p.RootName.empty()) {
    report.Check(p.FolderPath.size() > p.RootName.size() && StartsWith(p.FolderPath, p.RootName) &&
                     IsSep(p.FolderPath[p.RootName.size()]),
                 "FolderPath does not begin with RootName and a separator");
  }

  // The file name splits at its last dot.
  if (p.FileName.empty()) {
    report.Check(p.BaseName.empty() && p.Extension.empty(),
                 "BaseName or Extension set without FileName");
  } else if (p.FileName.find(u'.') != npos) {
    report.Check(p.BaseName + u"." + p.Extension == p.FileName,
                 "FileName is not BaseName.Extension");
    report.Check(p.Extension.find(u'.') == npos, "Extension holds a dot");
  } else {
    report.Check(p.BaseName == p.FileName && p.Extension.empty(),
                 "FileName without a dot is not BaseName alone");
  }

  // How the fields are made from one another.
  report.Check(p.FullPath == detail::WithoutTrailingSeps(p.FolderPath + p.FileName),
               "FullPath is not FolderPath and FileName without trailing separators");
  report.Check(p.FileName.find(u'\\') == npos, "FileName holds a backslash");
  if (!p.RootName.empty() && p.ServerName.empty()) {
    // A drive-like root runs up to its first colon from the second character on.
    const std::u16string_view inner = std::u16string_view(p.RootName).substr(1);
    report.Check(inner.find(u':') == inner.size() - 1,
                 "a root without a server does not end at its first colon");
  }
  if (!p.ShareName.empty()) {
    report.Check(IsSep(p.ShareName.front()), "ShareName does not begin with a separator");
    report.Check(StartsWith(p.FullPath, p.ServerName + p.ShareName),
                 "FullPath does not begin with ServerName and ShareName");
  }
  return report.Take();
}

// The getters against the record of the same argument.
inline std::string GetterViolations(std::u16string_view input) {
  using detail::IsSep;
  detail::Report report;
  const PathParts p = SplitPath(input);

  report.Check(GetFullPath(input) == p.FullPath, "GetFullPath differs from FullPath");
  report.Check(GetShareName(input) == p.ShareName, "GetShareName differs from ShareName");
  report.Check(GetServerName(input) == p.ServerName, "GetServerName differs from ServerName");
  report.Check(GetFileName(input) == p.FileName, "GetFileName differs from FileName");
  report.Check(GetBaseName(input) == p.BaseName, "GetBaseName differs from BaseName");
  report.Check(GetExtension(input) == p.Extension, "GetExtension differs from Extension");

  report.Check(GetFolderPath(input, true) == p.FolderPath,
               "GetFolderPath with separator differs from FolderPath");
  report.Check(GetFolderPath(input, false) == detail::WithoutTrailingSeps(p.FolderPath),
               "GetFolderPath without separator is not FolderPath without trailing separators");

  const std::u16string root = GetRootName(input);
  if (p.RootName.empty()) {
    report.Check(root.empty(), "GetRootName set without RootName");
  } else {
    report.Check(root.size() == p.RootName.size() + 1 && detail::StartsWith(root, p.RootName) &&
                     IsSep(root.back()),
                 "GetRootName is not RootName and one separator");
  }
  const std::u16string drive = GetDriveName(input);
  report.Check(drive.empty() || drive == p.RootName, "GetDriveName is neither empty nor RootName");

  const std::u16string parent = GetParentFolder(input, true);
  report.Check(parent.empty() || IsSep(parent.back()),
               "GetParentFolder with separator does not end with one");
  report.Check(GetParentFolder(input, false) == detail::WithoutTrailingSeps(parent),
               "GetParentFolder without separator differs from the one with it, trimmed");
  report.Check(GetLastName(input).find(u'\\') == std::u16string::npos,
               "GetLastName holds a backslash");
  return report.Take();
}

}  // namespace WIN32API_Library::checks
