#pragma once
// The window-free rules of a Search action's Results page.
//
// GUI thread only (like the page that uses them); no window here.

#include <string>

namespace corvane::dbeditors {

// The start row a page shows for the stored one: blanks trimmed at both ends; empty or made of
// "0" alone reads as the first row, "1". Anything else, a meta tag included, stays as stored.
std::string StartRowForPage(const std::string& stored);

}  // namespace corvane::dbeditors
