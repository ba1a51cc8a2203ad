#pragma once
// A generated page's form as a browser reads and posts it, for the builders' tests.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/corvane_home.h"

namespace corvane::test {

// What Python's html.parser finds in a generated page, as a browser would build it: the
// actions of its forms in page order, the title, and the faults that make a browser read the
// page otherwise than it is written (a form or a table opened inside another, an end tag that
// closes another element, an element left open, the page's own elements outside one html
// element with a head, a title and a body).
struct PageShape {
    std::vector<std::string> forms;
    std::string title;
    std::vector<std::string> faults;
};

inline PageShape ShapeOf(const std::string& html) {
    const std::string folder = MakeTempDir("page");
    WriteFile(folder + "/page.html", html);
    WriteFile(folder + "/shape.py", R"(import sys
from html.parser import HTMLParser
# Elements without an end tag, and those whose end tag the builders' pages leave out.
EMPTY = {"input", "br", "hr", "img", "meta", "link", "option"}
class Shape(HTMLParser):
    def __init__(self):
        super().__init__()
        self.open = []
        self.seen = []
        self.closed = False
        self.in_title = False
        self.title = ""
    def fault(self, text):
        print("fault\t" + text)
    def handle_starttag(self, tag, attrs):
        if self.closed or (not self.open and tag != "html"):
            self.fault("<%s> outside the html element" % tag)
        if tag == "form":
            if "form" in self.open:
                self.fault("a form inside a form")
            print("form\t" + dict(attrs).get("action", ""))
        if tag == "table" and self.open and self.open[-1] == "table":
            self.fault("a table straight inside a table")
        self.seen.append(tag)
        self.in_title = tag == "title"
        if tag not in EMPTY:
            self.open.append(tag)
    def handle_endtag(self, tag):
        if tag in EMPTY:
            return
        if not self.open or self.open[-1] != tag:
            self.fault("</%s> closes <%s>" % (tag, self.open[-1] if self.open else ""))
            if tag in self.open:
                del self.open[len(self.open) - 1 - self.open[::-1].index(tag):]
            return
        self.open.pop()
        self.in_title = False
        self.closed = not self.open
    def handle_data(self, data):
        if self.in_title:
            self.title += data
        elif (self.closed or not self.open) and data.strip():
            self.fault("text outside the html element: " + data.strip()[:40])
shape = Shape()
shape.feed(open(sys.argv[1] + "/page.html", encoding="latin-1").read())
shape.close()
for tag in shape.open:
    shape.fault("<%s> left open" % tag)
if shape.seen[:3] != ["html", "head", "title"] or "body" not in shape.seen:
    shape.fault("the page begins " + " ".join(shape.seen[:4]))
print("title\t" + shape.title)
)");
    PageShape shape;
    FILE* out = ::popen(("python3 " + folder + "/shape.py " + folder).c_str(), "r");
    if (out == nullptr)
        return shape;
    char line[1024];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t tab = text.find('\t');
        const std::string kind = text.substr(0, tab);
        const std::string value = tab == std::string::npos ? "" : text.substr(tab + 1);
        if (kind == "form")
            shape.forms.push_back(value);
        else if (kind == "title")
            shape.title = value;
        else
            shape.faults.push_back(value);
    }
    ::pclose(out);
    return shape;
}

// The form as a browser reads and posts it: Python's html.parser finds the page's form (the
// first, or the one at that place), its inputs, the given values fill them (the others keep
// theirs), urllib encodes the body as a browser does, and the arguments the server reads (the
// action's query string and the body) come back decoded.
struct PostedForm {
    std::vector<std::pair<std::string, std::string>> query;  // the action's query string
    std::vector<std::pair<std::string, std::string>> body;   // the posted fields
};

inline PostedForm PostFormParts(const std::string& html,
                                const std::vector<std::pair<std::string, std::string>>& values,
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
for k, v in urllib.parse.parse_qsl(query):
    if not k.startswith("<@"):
        print("query\t" + k + "\t" + v)
for k, v in urllib.parse.parse_qsl(body, keep_blank_values=True):
    print("body\t" + k + "\t" + v)
)");
    PostedForm posted;
    FILE* out = ::popen(
        ("python3 " + folder + "/post.py " + folder + " " + std::to_string(form)).c_str(), "r");
    if (out == nullptr)
        return posted;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t kind = text.find('\t');
        const size_t tab = kind == std::string::npos ? kind : text.find('\t', kind + 1);
        if (tab != std::string::npos)
            (text.compare(0, kind, "body") == 0 ? posted.body : posted.query)
                .emplace_back(text.substr(kind + 1, tab - kind - 1), text.substr(tab + 1));
    }
    ::pclose(out);
    return posted;
}

// The arguments the server reads, the query string's first.
inline std::vector<std::pair<std::string, std::string>> PostForm(
    const std::string& html, const std::vector<std::pair<std::string, std::string>>& values,
    int form = 0) {
    PostedForm posted = PostFormParts(html, values, form);
    posted.query.insert(posted.query.end(), posted.body.begin(), posted.body.end());
    return posted.query;
}

}  // namespace corvane::test
