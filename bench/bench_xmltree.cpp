// Speed of the xmltree parser and writer beside the bare work underneath them, on one generated
// 50 MiB application-like document, each pair run in alternating repetitions:
//   parse: building the tree (a locking document) against expat alone with empty callbacks;
//   write: writing the tree against writing its already formatted bytes to the same kind of file,
//          timed in the processor time of the thread that writes.
// Each pair ends in a "<name> ratio: X (spread ...)" line: the median over the repetitions of our
// time over the reference time, with its goal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_util.h"
#include "xmltree/dom.h"

namespace {

constexpr size_t kDocumentBytes = size_t(50) << 20;
constexpr int kRepetitions = 9;

// One action of an application file, the way the studio writes them: attributes, element
// texts, an escaped HTML block, a CDATA query, column lists, now and then a comment and a
// Latin-1 character.
void appendAction(std::string& out, int id, int depth) {
    const std::string tabs(static_cast<size_t>(depth), '\t');
    const std::string n = std::to_string(id);
    out += tabs + "<ACTION TYPE=\"srch\" ID=\"" + n + "\" NAME=\"Search customers " + n +
           "\" ENABLED=\"True\" VERSION=\"5.5\">\r\n";
    out += tabs + "\t<DESCRIPTION>Looks up the customers of region " + std::to_string(id % 97) +
           " and keeps them in the request scope</DESCRIPTION>\r\n";
    out += tabs + "\t<DATASOURCE NAME=\"Sales\" USER=\"report\" TIMEOUT=\"30\" />\r\n";
    out += tabs + "\t<SQL><![CDATA[SELECT id, name, city FROM customer WHERE region < " +
           std::to_string(id % 50) + " AND name LIKE 'A%' ORDER BY name]]></SQL>\r\n";
    out += tabs + "\t<COLUMNS>\r\n";
    static const char* const kColumns[] = {"id", "name", "city", "balance"};
    for (const char* column : kColumns) {
        out += tabs + "\t\t<COLUMN NAME=\"" + column + "\" TYPE=\"varchar\" WIDTH=\"40\" />\r\n";
    }
    out += tabs + "\t</COLUMNS>\r\n";
    out += tabs + "\t<HTML>&lt;table border=\"1\"&gt;&lt;tr&gt;&lt;td&gt;Caf\xE9 " + n +
           "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</HTML>\r\n";
    if (id % 10 == 0)
        out += "\r\n" + tabs + "\t<!-- checked by the build of " + n + " -->\r\n";
    out += tabs + "</ACTION>\r\n";
}

const std::string& documentText() {
    static const std::string text = [] {
        std::string out;
        out.reserve(kDocumentBytes + 4096);
        out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
        out += "<APPLICATION NAME=\"bench\" VERSION=\"5.5\">\r\n";
        int id = 0;
        while (out.size() < kDocumentBytes) {
            out += "\t<BLOCK TYPE=\"If\" CONDITION=\"count &gt; " + std::to_string(id) + "\">\r\n";
            for (int i = 0; i < 8; ++i)
                appendAction(out, ++id, 2);
            out += "\t</BLOCK>\r\n";
        }
        out += "</APPLICATION>\r\n";
        return out;
    }();
    return text;
}

void BM_ParseBareExpat(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        if (!bench::ParseWithBareExpat(text, true))
            state.SkipWithError("expat refused the document");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ParseTree(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        dom::Document* doc = dom::DOMImplementation::createDocument(text.data(), text.size());
        state.PauseTiming();
        if (doc == nullptr)
            state.SkipWithError("the document did not parse");
        delete doc;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

struct WriteFixture {
    std::unique_ptr<dom::Document> doc;
    std::string written;
    std::string path;
};

const WriteFixture& writeFixture() {
    static const WriteFixture fixture = [] {
        WriteFixture f;
        const std::string& text = documentText();
        f.doc.reset(dom::DOMImplementation::createDocument(text.data(), text.size()));
        std::ostringstream out;
        if (f.doc)
            f.doc->output(out, -1);
        f.written = out.str();
        f.path = (std::filesystem::temp_directory_path() /
                  ("bench_xmltree-" + std::to_string(::getpid()) + ".xml"))
                     .string();
        return f;
    }();
    return fixture;
}

void BM_WritePlainBytes(benchmark::State& state) {
    const WriteFixture& f = writeFixture();
    for (auto _ : state) {
        std::ofstream file(f.path, std::ios::binary | std::ios::trunc);
        file.write(f.written.data(), static_cast<std::streamsize>(f.written.size()));
        file.close();
        if (!file)
            state.SkipWithError("cannot write the temporary file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.written.size()));
}

void BM_WriteTree(benchmark::State& state) {
    const WriteFixture& f = writeFixture();
    if (!f.doc) {
        state.SkipWithError("the document did not parse");
        return;
    }
    for (auto _ : state) {
        std::ofstream file(f.path, std::ios::binary | std::ios::trunc);
        f.doc->output(file, -1);
        file.close();
        if (!file)
            state.SkipWithError("cannot write the temporary file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.written.size()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::RegisterRounds({{"parse/bare_expat", BM_ParseBareExpat}, {"parse/tree", BM_ParseTree}},
                          kRepetitions, 0.5);
    // Both sides of the write pair end in the same kernel copy into the page cache; their real
    // times also wait on the write-back of earlier runs' files, which other programs' writes hold
    // up, and on a shared processor. The thread's processor time counts the writer's work and the
    // copy alone.
    bench::RegisterRounds({{"write/plain_bytes", BM_WritePlainBytes}, {"write/tree", BM_WriteTree}},
                          kRepetitions, 0.5, bench::Clock::kThreadCpu);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("parse (tree / bare expat)", "parse/tree", "parse/bare_expat", 2.0);
    reporter.PrintRatio("write (tree / plain bytes)", "write/tree", "write/plain_bytes",
                        {.atMost = 1.5}, bench::Clock::kThreadCpu);
    std::error_code ignored;
    std::filesystem::remove(writeFixture().path, ignored);
    benchmark::Shutdown();
    return 0;
}
