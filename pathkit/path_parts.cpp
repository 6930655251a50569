#include "WIN32API_Library/path_parts.h"

#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"

namespace WIN32API_Library {
namespace {

using text::IsSeparator;
using text::SeparatorFor;

// Cut at NUL, strip blanks, remove one pair of enclosing double quotes, strip again.
std::u16string_view Clean(std::u16string_view s) {
  s = text::StripBlanks(text::CutAtNul(s));
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  return text::StripBlanks(s);
}

size_t FindSeparator(std::u16string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (IsSeparator(s[i])) return i;
  return std::u16string_view::npos;
}

// The folder part of the text after the root splits at the last "\" when there
// is one, else at the last "/".
size_t LastSplittingSeparator(std::u16string_view s) {
  const auto backslash = s.rfind(u'\\');
  return backslash != std::u16string_view::npos ? backslash : s.rfind(u'/');
}

std::u16string ShareOf(std::u16string_view fullPath, size_t serverLength) {
  std::u16string_view t = fullPath.substr(std::min(serverLength, fullPath.size()));
  size_t lead = 0;
  while (lead < t.size() && IsSeparator(t[lead])) ++lead;
  std::u16string_view prefix = t.substr(0, lead);
  t.remove_prefix(lead);
  size_t last = std::u16string_view::npos;
  for (size_t i = 0; i < t.size(); ++i)
    if (IsSeparator(t[i])) last = i;
  if (last != std::u16string_view::npos) t = t.substr(0, last);
  if (t.empty()) return {};
  return std::u16string(prefix) + std::u16string(t);
}

// A procedure that answers one of SplitPath's parts.
std::u16string PartOf(TextView path, std::u16string PathParts::*part) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    return SplitPath(path).*part;
  });
}

}  // namespace

// The library's own reading of a path, by text alone: any two leading
// separators make a network path (\\?\C:\a has the server \\? and the share
// \C:). What the system makes of the start of a path, for what the library
// hands to it, is read by platform/long_paths.h; the two answer different
// questions, and neither replaces the other.
PathParts SplitPath(TextView path) {
  return platform::AtEdge(PathParts(), [&]() -> PathParts {
    std::u16string s(Clean(path));
    PathParts p;
    if (s.empty()) return p;

    if (text::StartsWithTwoSeparators(s)) {
      if (s.size() <= 2) return {};
      while (s.size() > 2 && IsSeparator(s[2])) s.erase(2, 1);
      if (s.size() <= 2) return {};
      p.ServerName = s.substr(0, FindSeparator(s, 2));
      p.RootName = p.ServerName;
    } else if (s.size() > 1) {
      const auto colon = s.find(u':', 1);
      if (colon != std::u16string::npos) p.RootName = s.substr(0, colon + 1);
    }
    std::u16string_view rest = std::u16string_view(s).substr(p.RootName.size());

    const auto split = LastSplittingSeparator(rest);
    if (split != std::u16string_view::npos) {
      p.FolderPath = p.RootName + std::u16string(rest.substr(0, split + 1));
      p.FileName = rest.substr(split + 1);
    } else {
      p.FileName = rest;
      if (!p.RootName.empty()) p.FolderPath = p.RootName + SeparatorFor(p.RootName);
    }

    const size_t rootLength = p.RootName.size();
    if (p.FolderPath.size() > rootLength && !IsSeparator(p.FolderPath[rootLength]))
      p.FolderPath.insert(rootLength, 1, SeparatorFor(p.FolderPath));

    if (!p.FileName.empty()) {
      const auto dot = p.FileName.rfind(u'.');
      if (dot != std::u16string::npos) {
        p.BaseName = p.FileName.substr(0, dot);
        p.Extension = p.FileName.substr(dot + 1);
      } else {
        p.BaseName = p.FileName;
      }
    }

    p.FullPath = text::StripTrailingSeparators(p.FolderPath + p.FileName);
    if (!p.ServerName.empty()) p.ShareName = ShareOf(p.FullPath, p.ServerName.size());
    return p;
  });
}

std::u16string GetFullPath(TextView path) { return PartOf(path, &PathParts::FullPath); }
std::u16string GetShareName(TextView path) { return PartOf(path, &PathParts::ShareName); }
std::u16string GetServerName(TextView path) { return PartOf(path, &PathParts::ServerName); }
std::u16string GetFileName(TextView path) { return PartOf(path, &PathParts::FileName); }
std::u16string GetBaseName(TextView path) { return PartOf(path, &PathParts::BaseName); }
std::u16string GetExtension(TextView path) { return PartOf(path, &PathParts::Extension); }

std::u16string GetRootName(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string root = SplitPath(path).RootName;
    if (!root.empty() && !IsSeparator(root.back())) root += SeparatorFor(root);
    return root;
  });
}

std::u16string GetDriveName(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string root = SplitPath(path).RootName;
    const bool driveLetter = root.size() == 2 && root[1] == u':' &&
                             ((root[0] >= u'A' && root[0] <= u'Z') ||
                              (root[0] >= u'a' && root[0] <= u'z'));
    // The UNC test looks at the argument as given, before any cleaning.
    if (driveLetter || text::StartsWithTwoSeparators(path)) return root;
    return {};
  });
}

std::u16string GetFolderPath(TextView path, bool withSeparator) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string folder = SplitPath(path).FolderPath;
    if (withSeparator) return folder;
    return std::u16string(text::StripTrailingSeparators(folder));
  });
}

std::u16string GetParentFolder(TextView path, bool withSeparator) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    if (path.empty()) return {};
    // The raw argument loses its trailing separators before any cleaning.
    return GetFolderPath(text::StripTrailingSeparators(path), withSeparator);
  });
}

std::u16string GetLastName(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string_view s = text::StripBlanks(text::CutAtNul(path));
    if (s.empty()) return {};
    return SplitPath(text::StripTrailingSeparators(s)).FileName;
  });
}

}  // namespace WIN32API_Library
