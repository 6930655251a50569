#include "pathkit/path_parts.h"

#include <gtest/gtest.h>

namespace WIN32API_Library {
namespace {

TEST(SplitPath, Smoke) {
  PathParts p = SplitPath(u"C:\\dir\\file.txt");
  EXPECT_EQ(p.FolderPath, u"C:\\dir\\");
}

}  // namespace
}  // namespace WIN32API_Library
