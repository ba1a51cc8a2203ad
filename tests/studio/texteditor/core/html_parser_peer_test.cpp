// Python's html.parser reads the same plain HTML: the start tags it reports whose names html.ini
// lists have their brackets and names in the HTML Tag colour, their attribute names with a value
// in Attribute Name, bare words in Attribute Value. Scripts and styles are blanked for both
// readers; tags the two read differently by design (a meta-tag opener or a second bracket inside,
// a name run into "/", spaces or line breaks around "=", commas or quotes in unquoted values,
// a closing quote run into the next word)
// are left out by the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "studio/texteditor/core/syntax_colorizer.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tools.h"
#include "tests/support/source_folder.h"

namespace {

using corvane::test::HavePython;
using corvane::test::kPython;
using corvane::test::Quoted;
using corvane::test::RepositoryFolder;
using corvane::test::RunCommand;

// Writes the cleaned text to the second path and prints one line per tag: start, name length, end,
// then attributes as start:length:valued joined by commas. Every line end becomes a single return
// and blanking keeps the length, so the offsets fit the cleaned file; Latin-1 makes one character
// one byte, so they fit the C++ string too. The text is fed in one call because the parser's
// positions count within its current buffer.
const char kScript[] = R"PY(
import re, sys
import html.parser as hp
src = open(sys.argv[1], 'rb').read().decode('latin-1')
text = src.replace('\r\n', '\r').replace('\n', '\r')
blank = lambda m: re.sub(r'[^\r]', ' ', m.group(0))
text = re.sub(r'(?is)<(script|style)\b.*?</\1\s*>', blank, text)
open(sys.argv[2], 'wb').write(text.encode('latin-1'))
out = []
class Reader(hp.HTMLParser):
    def parse_starttag(self, i):
        end = super().parse_starttag(i)
        if end is None or end < 0:
            return end
        raw = self.rawdata[i:end]
        m = hp.tagfind_tolerant.match(self.rawdata, i + 1)
        name = m.group(1)
        if ('@' in raw or '<' in raw[1:] or '\t' in raw or raw[1 + len(name):].startswith('/')):
            return end
        k = m.end()
        attrs = []
        while k < end:
            a = hp.attrfind_tolerant.match(self.rawdata, k)
            if not a or a.end() == k:
                break
            rest, value = a.group(2), a.group(3)
            if rest is not None:
                if re.match(r'\s', rest) or re.search(r'=[\r ]*\r|==', rest):
                    return end
                if value and value[0] not in '\'"' and re.search('[,\'"]', value):
                    return end
                after = self.rawdata[a.end(3):a.end(3) + 1]
                if value and value[0] in '\'"' and after not in (' ', '\r', '>'):
                    return end
            attrs.append('%d:%d:%d' % (a.start(1), len(a.group(1)), rest is not None))
            k = a.end()
        out.append('%d %d %d %s' % (i, len(name), end, ','.join(attrs)))
        return end
Reader(convert_charrefs=True).feed(text)
print('\n'.join(out))
)PY";

// Installed documentation pages, so the markup under test was not written to suit the colourer.
const char* const kPeerCorpus[] = {
    "/usr/share/doc/libjs-underscore/index.html",
    "/usr/share/doc/nodejs/api/net.html",
    "/usr/share/doc/python3/python-policy.html",
};

TEST(HtmlParserPeerTest, TagsAndAttributeNamesAsPythonReadsThem) {
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const std::string script = ::testing::TempDir() + "colouring_peer.py";
    const std::string cleaned = ::testing::TempDir() + "colouring_peer.txt";
    std::ofstream(script) << kScript;
    CSyntaxColorizer colorizer(nullptr);
    // The keywords decide which tags are checked below, so the test stops if they do not load.
    ASSERT_TRUE(colorizer.LoadKeywords(RepositoryFolder() + "/studio/texteditor/core/html.ini"));

    for (const char* path : kPeerCorpus) {
        SCOPED_TRACE(path);
        // Skipping returns from the test body, so a missing page also ends the run over the pages
        // after it.
        if (!std::ifstream(path))
            GTEST_SKIP() << path << " is missing (installed by scripts/install-deps.sh)";
        std::string report;
        ASSERT_EQ(RunCommand(std::string(kPython) + " " + Quoted(script) + " " + Quoted(path) +
                                 " " + Quoted(cleaned),
                             &report),
                  0);
        // The colourer gets the script's cleaned file and not the page itself; otherwise the
        // reported offsets would point at other characters.
        std::stringstream all;
        all << std::ifstream(cleaned, std::ios::binary).rdbuf();
        const std::string text = all.str();
        std::vector<uint8_t> classes(text.size());
        colorizer.ClassifyText(text.data(), static_cast<int32_t>(text.size()), classes.data());
        auto colorAt = [&](int64_t k) { return ColorClassOf(classes[static_cast<size_t>(k)]); };

        int32_t checked = 0;
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            int64_t start = 0;
            int64_t nameLength = 0;
            int64_t end = 0;
            // Cleared for every line: a tag without attributes fills just the three numbers and
            // must leave an empty list here. The width of 8191 in the format keeps one byte for
            // the terminator.
            char attrs[8192] = {};
            // Fewer than three numbers means no tag, as with the empty line that is printed when
            // nothing was found.
            if (std::sscanf(line.c_str(), "%ld %ld %ld %8191s", &start, &nameLength, &end, attrs) <
                3)
                continue;
            // The name starts one past the opening bracket. Names that html.ini does not list are
            // passed over, since the expectation holds for listed tags.
            if (!colorizer.IsKeyword(
                    text.substr(static_cast<size_t>(start) + 1, static_cast<size_t>(nameLength))))
                continue;
            ++checked;
            const std::string where =
                text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
            // The upper bound is inclusive to take in the bracket as well as the name: for "<td"
            // at 10 it checks 10, 11 and 12.
            for (int64_t k = start; k <= start + nameLength; ++k)
                ASSERT_EQ(colorAt(k), kColorHtmlTag) << k << " in " << where;
            // The reported end is one past the closing bracket.
            ASSERT_EQ(colorAt(end - 1), kColorHtmlTag) << where;
            std::istringstream list(attrs);
            std::string attr;
            while (std::getline(list, attr, ',')) {
                int64_t at = 0;
                int64_t length = 0;
                int valued = 0;
                ASSERT_EQ(std::sscanf(attr.c_str(), "%ld:%ld:%d", &at, &length, &valued), 3);
                // A bare word such as NOWRAP arrives with valued 0 and is expected in the value
                // colour, while the name in BORDER=1 has valued 1 and takes the name colour.
                const int32_t expected = valued ? kColorAttributeName : kColorAttributeValue;
                for (int64_t k = at; k < at + length; ++k)
                    ASSERT_EQ(colorAt(k), expected) << k << " in " << where;
            }
        }
        // Without this a page whose report was empty or held no listed tags would pass with
        // nothing compared.
        EXPECT_GT(checked, 0);
    }
    std::remove(script.c_str());
    std::remove(cleaned.c_str());
}

}  // namespace
