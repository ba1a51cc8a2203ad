#pragma once
// Line-by-line differences between two texts, for the provider's text output.

#include <string>
#include <vector>

namespace corvane::scc {

// Hunks without context lines, as a unified difference writes them: a header
// "@@ -start,count +start,count @@", then the lines only `before` has ("-" and the line) and the
// lines only `after` has ("+" and the line). Empty when the texts have the same lines.
std::vector<std::string> DiffLines(const std::string& before, const std::string& after);

}  // namespace corvane::scc
