// Shell toolkit: the folder dialog, shortcuts and commands, system probes.
#pragma once

#include "WIN32API_Library/folder_browsing.h"
#include "WIN32API_Library/shortcuts.h"
#include "WIN32API_Library/system_probes.h"
