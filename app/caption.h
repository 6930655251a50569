// The tool's title: the caption of its window and of every message box it shows.
#pragma once

namespace tav {

inline constexpr char16_t kWindowCaption[] = u"TavPlayer CodePage fix patch";

}  // namespace tav
