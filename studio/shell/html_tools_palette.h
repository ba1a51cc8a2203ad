#pragma once
// The main frame's HTML tools texts: the shell's seam over the text editor's HTMLToolsCache.

#include "studio/services/html_tools_cache.h"

#include <memory>

namespace corvane::shell {

// A cache for the main frame. A file that does not load is logged and leaves every tool
// without text, so the buttons insert nothing.
std::unique_ptr<CHtmlToolsCacheBase> CreateHtmlToolsCache();

}  // namespace corvane::shell
