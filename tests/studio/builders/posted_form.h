#pragma once
// A generated page's form as a browser reads and posts it, for the builders' tests.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/corvane_home.h"

namespace corvane::test {

// The form as a browser reads and posts it: Python's html.parser finds the page's form (the
// first, or the one at that place), its inputs, the given values fill them (the others keep
// theirs), urllib encodes the body as a browser does, and the arguments the server reads (the
// action's query string and the body) come back decoded.
inline std::vector<std::pair<std::string, std::string>> PostForm(
    const std::string& html, const std::vector<std::pair<std::string, std::string>>& values,
    int form = 0) {
    const std::string folder = MakeTempDir("form");
    WriteFile(folder + "/form.html", html);
    std::string given;
    for (const auto& [name, value] : values)
        given += name + "\t" + value + "\n";
    WriteFile(folder + "/values.txt", given);
    WriteFile(folder + "/post.py", R"(import sys, urllib.parse
from html.parser import HTMLParser
folder = sys.argv[1]
wanted = int(sys.argv[2])
given = dict(l.split("\t", 1) for l in open(folder + "/values.txt").read().splitlines())
class Form(HTMLParser):
    action = ""
    fields = []
    seen = -1
    inside = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            Form.seen += 1
            Form.inside = Form.seen == wanted
            if Form.inside:
                Form.action = a.get("action", "")
        elif (tag == "input" and Form.inside and
              a.get("type", "text") in ("text", "hidden", "password")):
            Form.fields.append((a["name"], given.get(a["name"], a.get("value", ""))))
    def handle_endtag(self, tag):
        if tag == "form":
            Form.inside = False
Form().feed(open(folder + "/form.html", encoding="latin-1").read())
body = urllib.parse.urlencode(Form.fields)
query = Form.action.split("?", 1)[1] if "?" in Form.action else ""
args = [(k, v) for k, v in urllib.parse.parse_qsl(query) if not k.startswith("<@")]
args += urllib.parse.parse_qsl(body, keep_blank_values=True)
for k, v in args:
    print(k + "\t" + v)
)");
    std::vector<std::pair<std::string, std::string>> args;
    FILE* out = ::popen(
        ("python3 " + folder + "/post.py " + folder + " " + std::to_string(form)).c_str(), "r");
    if (out == nullptr)
        return args;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t tab = text.find('\t');
        if (tab != std::string::npos)
            args.emplace_back(text.substr(0, tab), text.substr(tab + 1));
    }
    ::pclose(out);
    return args;
}

}  // namespace corvane::test
