// WIN32API_Library: the path, file and shell toolkits. Every procedure lives in
// namespace WIN32API_Library; texts are std::u16string (16-bit code units).
#pragma once

#include "pathkit/existing_path.h"
#include "pathkit/path_parts.h"
