#pragma once
// Runs pages through the engine's real expansion and tag handlers, for the tests of the tags.
//
// A PageHarness holds the program's vocabulary and handler map (loaded while it lives), a
// TestServerContext with the real scope rules and a request with a local key "LOC@1", user key
// "USR@u" and application key "APP@1". Set it up, expand a page, read what happened:
//
//   corvane::test::PageHarness page;
//   page.SetConfig("dateFormat", "%Y-%m-%d");       // a configuration (system) value
//   page.SetVariable("local", "x", "abc");          // a scalar in any scope ("user", "app", ...)
//   page.SetArray("user", "grid", {{"a", "b"}});    // an array, rows of cells
//   page.SetLoggingLevel(3);  page.SetClock(0);     // trace level, the date tags' "now"
//   EXPECT_EQ(page.Expand("<@UPPER STR=<@VAR x>>"), "ABC");
//   page.Errors();   // {{-614, "@PUSH"}, ...}: number and extra text of each error, in order
//   page.Trace();    // the debug lines the tags wrote ("[Error]" records left out), in order
//   page.Value("local", "x"); page.Cells("user", "grid"); page.Exists("local", "x");
//
// For tables of cases, PageCase and CheckPage run each case in a fresh harness:
//   CheckPage({.page = "<@LEFT abcdef 2>", .text = "ab"});
// A case's `errors` and `trace` are compared whole (empty means none expected).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/server_errors.h"
#include "engine/variable.h"
#include "engine/vocabulary.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace corvane::test {

// A request that records the debug lines and answers the date tags' "now" from a set clock.
class PageRequest : public TestRequest {
public:
    explicit PageRequest(TServerContext* context) : TestRequest(context) {}

    void WriteDebugLine(const CText& line) override {
        trace.push_back(Str(line));
        TQueryThread::WriteDebugLine(line);
    }
    std::time_t GetCurrentTime() override {
        return clockSet ? clock : TQueryThread::GetCurrentTime();
    }

    std::vector<std::string> trace;
    bool clockSet = false;
    std::time_t clock = 0;
};

using ErrorList = std::vector<std::pair<int32_t, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

class PageHarness {
public:
    PageHarness() {
        ServerVocabulary();
        request_ = std::make_unique<PageRequest>(&server);
        request_->SetUserKeyExpressions(CText("u"), CText(""));
        request_->SetScopeKey(kScopeApplication, CText("APP@1"));
    }
    ~PageHarness() {
        request_.reset();
        FreeServerVocabulary();
    }
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    // --- Setup ---

    void SetConfig(const char* name, const char* value) { server.SetConfig(name, value); }
    // A scalar under the scope ("local", "user", "app", "cookie", a custom scope, or a key).
    void SetVariable(const char* scope, const char* name, const std::string& value) {
        CText text;
        text.AssignBytes(value.data(), static_cast<uint32_t>(value.size()));
        server.AssignVariable(request_.get(), CText(name), CText(scope), text, nullptr);
    }
    void SetArray(const char* scope, const char* name, const Rows& rows) {
        const uint32_t columns = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
        Array array(name, "", nullptr, static_cast<uint32_t>(rows.size()), columns);
        for (uint32_t r = 0; r < rows.size(); ++r) {
            for (uint32_t c = 0; c < rows[r].size() && c < columns; ++c) {
                array.SetElement(r + 1, c + 1, rows[r][c].data(),
                                 static_cast<uint32_t>(rows[r][c].size()));
            }
        }
        server.StoreVariable(request_.get(), CText(name), CText(scope), &array, nullptr);
    }
    void AddArgument(const char* name, const char* value) {
        request_->AddArg(CText(name), CText(value));
    }
    void AddSearchArgument(const char* name, const char* value) {
        request_->AddSearchArg(CText(name), CText(value));
    }
    void AddPostArgument(const char* name, const char* value) {
        request_->AddPostArg(CText(name), CText(value));
    }
    void SetCgi(int32_t index, const char* value) { request_->SetCgiVariable(index, CText(value)); }
    void SetLoggingLevel(int32_t level) { server.loggingLevel = level; }
    void SetClock(std::time_t now) {
        request_->clockSet = true;
        request_->clock = now;
    }
    void SetCustomScopes(bool on) { server.SetConfig("CustomScopeSwitch", on ? "on" : "off"); }

    // --- Running a page ---

    // Expands the page as the response's text is expanded (display text, no encodings).
    std::string Expand(const std::string& page) {
        CText text;
        text.AssignBytes(page.data(), static_cast<uint32_t>(page.size()));
        request_->ExpandMetaTags(&text, {.displayText = 1});
        return Str(text);
    }
    // Expands the page as an assignment's value is expanded (references kept).
    std::string ExpandValue(const std::string& page) {
        CText text;
        text.AssignBytes(page.data(), static_cast<uint32_t>(page.size()));
        request_->ExpandMetaTags(&text, {});
        return Str(text);
    }

    // --- What happened ---

    ErrorList Errors() const {
        ErrorList out;
        const CErrorArray& errors = request_->GetErrors();
        for (uint32_t i = 0; i < errors.GetCount(); ++i) {
            const TErrorRecord* record = errors.ElementAt(i);
            std::string extra = Str(record->message2);
            out.emplace_back(record->number1, extra == " " ? std::string() : extra);
        }
        return out;
    }
    // The debug lines other than the "[Error]" records that Errors() reports.
    std::vector<std::string> Trace() const {
        std::vector<std::string> lines;
        for (const std::string& line : request_->trace) {
            if (line.rfind("[Error]", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    bool Exists(const char* scope, const char* name) { return Find(scope, name) != nullptr; }
    // A scalar's bytes ("" when absent or not a scalar).
    std::string Value(const char* scope, const char* name) {
        std::unique_ptr<Variable> found = Find(scope, name);
        if (!found || found->GetKind() != Variable::kKindScalar) {
            return "";
        }
        const auto* scalar = static_cast<const Scalar*>(found.get());
        return scalar->GetData() == nullptr ? ""
                                            : std::string(scalar->GetData(), scalar->GetLength());
    }
    // An array's data cells, row by row (empty when absent or not an array).
    Rows Cells(const char* scope, const char* name) {
        std::unique_ptr<Variable> found = Find(scope, name);
        return found ? CellsOf(*found) : Rows();
    }
    // The cells of the array a reference text names.
    Rows ReferencedCells(const std::string& reference) {
        std::unique_ptr<Variable> found(
            ResolveObjectReference(request_.get(), CText(reference.c_str())));
        return found ? CellsOf(*found) : Rows();
    }
    static Rows CellsOf(const Variable& variable) {
        Rows rows;
        if (variable.GetKind() != Variable::kKindArray) {
            return rows;
        }
        const auto& array = static_cast<const Array&>(variable);
        for (uint32_t r = 1; r <= array.GetRows(); ++r) {
            std::vector<std::string> row;
            for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
                const char* data = array.GetElementData(r, c);
                row.emplace_back(data == nullptr ? ""
                                                 : std::string(data, array.GetElementLength(r, c)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    PageRequest& Request() { return *request_; }

    TestServerContext server;

private:
    std::unique_ptr<Variable> Find(const char* scope, const char* name) {
        return std::unique_ptr<Variable>(
            FindRequestVariable(request_.get(), CText(name), CText(scope)));
    }

    std::unique_ptr<PageRequest> request_;
};

// One row of a table of pages.
struct PageCase {
    std::string page{};
    std::function<void(PageHarness&)> setup{};
    std::string text{};
    ErrorList errors{};
    std::vector<std::string> trace{};
};

// Runs the case in a fresh harness and compares text, errors and trace lines.
inline void CheckPage(const PageCase& pageCase) {
    SCOPED_TRACE(pageCase.page);
    PageHarness harness;
    if (pageCase.setup) {
        pageCase.setup(harness);
    }
    EXPECT_EQ(harness.Expand(pageCase.page), pageCase.text);
    EXPECT_EQ(harness.Errors(), pageCase.errors);
    EXPECT_EQ(harness.Trace(), pageCase.trace);
}

// A folder under the system's temporary folder, removed with its files when it goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-pages-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes the file and returns its full path.
    std::string Write(const std::string& name, const std::string& contents) const {
        const std::string full = path_ + "/" + name;
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace corvane::test
