// The server's document and include caches over real files: the example application and class
// files, include files written by the tests, and a server that resolves relative names under a
// temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_test_support.h"
#include "storage/zelta_file.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;

// These are the slots the tests read with GetStatusValue. The byte slot covers both caches: with
// one document and a 100-byte include file cached, the tests expect the document's memory size
// plus 100.
constexpr int32_t kStatFilesRead = 12;
constexpr int32_t kStatCachedDocuments = 22;
constexpr int32_t kStatCachedIncludes = 23;
constexpr int32_t kStatCacheBytes = 31;

// Resolves relative names under its root, as a server maps virtual paths to its document folder;
// absolute paths stay. Records nothing, so that several threads may use it.
class FolderServer : public TestServerContext {
public:
    // Dot segments are joined as they stand, so "../app.zaf" becomes root + "/../app.zaf" and it
    // is left to the engine to reject the climb. An empty name stays empty, which lets a test see
    // the engine's own status for it. Returning 0 accepts the path.
    int32_t ResolvePath(CText* path, TQueryThread*) override {
        const std::string name = Str(*path);
        if (!name.empty() && name[0] != '/') {
            path->AssignString((root + "/" + name).c_str());
        }
        return 0;
    }
    // Read without a lock by ResolvePath, so it has to be set before threads start using the
    // server.
    std::string root;
};

// Keeps the debug lines in the order they were written, so tests can compare whole sequences. The
// vector has no lock: one instance belongs to one thread, and the concurrent test uses a plain
// TestRequest for that reason.
class TracedRequest : public TestRequest {
public:
    using TestRequest::TestRequest;
    void WriteDebugLine(const CText& line) override { lines.push_back(Str(line)); }
    std::vector<std::string> lines;
};

// Memory runs short while the request loads a file (the loader asks for the logging level).
class ShortOfMemoryWhileLoading : public TracedRequest {
public:
    explicit ShortOfMemoryWhileLoading(TestServerContext* server)
        : TracedRequest(server), server_(server) {}
    // The flag is still false when GetDocument starts, so a check made before loading passes, and
    // it turns true only once the load is under way. It stays true on the server afterwards.
    int32_t GetLoggingLevel() override {
        server_->memoryLow = true;
        return TracedRequest::GetLoggingLevel();
    }

private:
    TestServerContext* server_;
};

// While this request loads a file, another one fetches the same file and caches it first.
class OvertakenWhileLoading : public TracedRequest {
public:
    OvertakenWhileLoading(TServerContext* server, const char* path)
        : TracedRequest(server), server_(server), path_(path) {}
    // The nested GetDocument runs on the same thread, inside the outer one. It uses a plain
    // TracedRequest, whose GetLoggingLevel has no hook, so it cannot recurse; the null check keeps
    // later calls from fetching again. Neither request sets a domain in the test, so both loads
    // aim at the same cache key.
    int32_t GetLoggingLevel() override {
        if (overtaker == nullptr) {
            TracedRequest other(server_);
            overtaker = server_->GetDocument(CText(path_), &other);
        }
        return TracedRequest::GetLoggingLevel();
    }
    // Carries a use of its own, taken by the nested GetDocument, which the test must release in
    // addition to the outer result.
    TZeltaFile* overtaker = nullptr;

private:
    TServerContext* server_;
    const char* path_;
};

// Returns the numbers in the order the errors were recorded. An empty vector means no error, so
// one comparison checks both which errors came and that there were no others.
std::vector<int32_t> ErrorNumbers(const TQueryThread& request) {
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
        numbers.push_back(request.GetErrors().ElementAt(i)->number1);
    }
    return numbers;
}

// Matches a complete line, prefix such as "[Warning]" included, not a part of one.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class DocumentCacheTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the caches start empty. The domain set
    // here becomes the first part of the cache keys, as in "DOM@site:shop\a.zaf"; a request with
    // another domain gets entries of its own.
    void SetUp() override {
        root = MakeTempDir("cache");
        server.root = root;
        server.cachingEnabled = true;
        server.includeCachingEnabled = true;
        request.SetScopeKey(kScopeDomain, CText("DOM@site"));
    }

    // A file under the root; folders are made as needed.
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = root + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot be used in a function that returns a string.
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // The applications made here have identical bytes. Tests rely on that when they measure one
    // with MemorySizeOf and take the result as the size of the others.
    std::string PutApplication(const std::string& name) {
        return Put(name, ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf"));
    }
    // A non-null result holds one use, which the caller must give back with ReleaseDocument.
    // Without a request argument the fixture's own is used, and its error list keeps growing over
    // the whole test.
    TZeltaFile* Get(const std::string& name, TQueryThread* by = nullptr) {
        return server.GetDocument(CText(name.c_str()), by != nullptr ? by : &request);
    }
    // GetIncludeFile rewrites the path it is given, here a local copy, so callers who want to see
    // the resolved name must call the server directly. Pass a null text when only the status or
    // the caching matters.
    int16_t Include(const std::string& name, std::string* text, TQueryThread* by = nullptr) {
        CText path(name.c_str());
        CText out;
        const int16_t status = server.GetIncludeFile(&path, &out, by != nullptr ? by : &request);
        if (text != nullptr) {
            *text = Str(out);
        }
        return status;
    }
    // The memory size of the file as the engine loads it.
    uint32_t MemorySizeOf(const std::string& name) {
        TQuerySpecificationServer factory;
        CText path((root + "/" + name).c_str());
        std::unique_ptr<TZeltaFile> file(factory.LoadNetworkFile(&path, nullptr));
        return file != nullptr ? file->GetMemorySize() : 0;
    }
    // An explicit purge path is refused with -623 until this has run. The same password goes into
    // the configuration and into the shared scalars under "USR@admin", and that key has to agree
    // with the user name set on the request.
    void MakeAdministrator(TestRequest* who) {
        server.SetConfig("configPasswd", "Secret");
        who->SetUserKeyExpressions(CText("admin"), CText(""));
        server.shared.SetScalar(nullptr, "configPasswd", "USR@admin", "Secret", 6, 0, nullptr);
    }

    std::string root;
    FolderServer server;
    // Declared after the server because it is built from the server's address; members are also
    // destroyed in reverse order, so the request goes first.
    TracedRequest request{&server};
};

TEST_F(DocumentCacheTest, ADocumentIsCachedOnceAndSharedByItsUsers) {
    PutApplication("shop/a.zaf");
    const uint32_t size = MemorySizeOf("shop/a.zaf");
    ASSERT_GT(size, 0u);

    TracedRequest other(&server);
    other.SetScopeKey(kScopeDomain, CText("DOM@site"));
    TZeltaFile* first = Get("shop/a.zaf");
    ASSERT_NE(first, nullptr);
    TZeltaFile* second = Get("shop/a.zaf", &other);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetUseCount(), 2u);
    EXPECT_TRUE(first->IsCached());
    EXPECT_EQ(server.CountCachedDocuments(), 1u);
    EXPECT_EQ(server.GetStatusValue(kStatCachedDocuments), 1u);
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), size);
    EXPECT_EQ(server.GetStatusValue(kStatFilesRead), 2u) << "a load from the cache counts too";
    // Looking a document up takes no use: after this call two releases still bring the count down
    // to 0.
    EXPECT_EQ(server.FindCachedDocument(&request, CText("shop/a.zaf")), first);

    server.ReleaseDocument(first);
    server.ReleaseDocument(second);
    EXPECT_EQ(first->GetUseCount(), 0u);
    // The count is already 0 here. It must not go below that, as an unsigned count would wrap to a
    // huge value and the document would look held.
    server.ReleaseDocument(first);
    EXPECT_EQ(first->GetUseCount(), 0u) << "an extra release changes nothing";
    server.ReleaseDocument(nullptr);
    // With no users left the document stays in memory because the cache owns it, so the pointer
    // from the first load is still the one found.
    EXPECT_EQ(server.FindCachedDocument(&request, CText("shop/a.zaf")), first)
        << "the cache still owns it";

    TZeltaFile* missing = Get("shop/missing.zaf");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(server.CountCachedDocuments(), 1u);
}

TEST_F(DocumentCacheTest, TwoRequestsLoadingOneFileKeepOneCopy) {
    PutApplication("a.zaf");
    // The overtaking load happens inside this Get, so the file is read twice, yet only one copy
    // may enter the cache.
    OvertakenWhileLoading late(&server, "a.zaf");
    TZeltaFile* document = Get("a.zaf", &late);
    ASSERT_NE(late.overtaker, nullptr);
    EXPECT_EQ(document, late.overtaker) << "the copy cached first is served";
    // One use belongs to the overtaker and one to the late request. The copy the late request
    // loaded itself is not the one it receives.
    EXPECT_EQ(document->GetUseCount(), 2u);
    EXPECT_EQ(server.CountCachedDocuments(), 1u);
    server.ReleaseDocument(document);
    server.ReleaseDocument(late.overtaker);
}

TEST_F(DocumentCacheTest, KeysTellDomainsApartIgnoringTheirCaseAndPathsByTheirCase) {
    PutApplication("shop/app.zaf");
    // This file has an application's extension but a class file's content. Since the kind follows
    // the content, the checks on GetKind prove which of the two files each name loaded, not merely
    // that the pointers differ.
    Put("shop/App.zaf", ReadFile(storagetest::ExamplesFolder() + "/two_classes.zcf"));
    TracedRequest sameDomain(&server);
    sameDomain.SetScopeKey(kScopeDomain, CText("dom@SITE"));
    TracedRequest otherDomain(&server);
    otherDomain.SetScopeKey(kScopeDomain, CText("DOM@elsewhere"));

    TZeltaFile* lower = Get("shop/app.zaf");
    TZeltaFile* upper = Get("shop/App.zaf");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper) << "two files on Linux";
    EXPECT_EQ(lower->GetKind(), TZeltaFile::kKindApplication);
    EXPECT_EQ(upper->GetKind(), TZeltaFile::kKindClass);
    TZeltaFile* shared = Get("shop/app.zaf", &sameDomain);
    EXPECT_EQ(shared, lower);
    TZeltaFile* separate = Get("shop/app.zaf", &otherDomain);
    EXPECT_NE(separate, lower);
    // The entries are app.zaf and App.zaf for "DOM@site" and app.zaf for "DOM@elsewhere". The
    // request with "dom@SITE" added none, as it shares the first.
    EXPECT_EQ(server.CountCachedDocuments(), 3u);
    EXPECT_EQ(server.FindCachedDocument(&sameDomain, CText("shop/APP.zaf")), nullptr);

    std::string text;
    Put("parts/Head.htm", "upper");
    Put("parts/head.htm", "lower");
    ASSERT_EQ(Include("parts/Head.htm", &text), 0);
    ASSERT_EQ(Include("parts/head.htm", &text), 0);
    EXPECT_EQ(text, "lower");
    EXPECT_EQ(server.CountCachedIncludes(), 2u);
    ASSERT_EQ(Include("parts/Head.htm", &text, &sameDomain), 0);
    EXPECT_EQ(text, "upper");
    EXPECT_EQ(server.CountCachedIncludes(), 2u) << "found under the other spelling of the domain";

    // lower and shared are the same pointer, so it is released twice, once for each Get that
    // returned it.
    for (TZeltaFile* document : {lower, upper, shared, separate}) {
        server.ReleaseDocument(document);
    }
}

TEST_F(DocumentCacheTest, DebugFilesAreNeverCached) {
    std::string xml = ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf");
    // Replaces the five characters "<ZAF " to add the attribute to the root element. The example
    // must contain that exact text: if find returned npos, replace would throw std::out_of_range.
    xml.replace(xml.find("<ZAF "), 5, "<ZAF Debug=\"True\" ");
    Put("debug.zaf", xml);
    TZeltaFile* first = Get("debug.zaf");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsDebugEnabled());
    TZeltaFile* second = Get("debug.zaf");
    EXPECT_NE(second, first) << "each request loads its own";
    EXPECT_FALSE(first->IsCached());
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
    // The second load did not raise this count, which confirms that the two requests hold separate
    // copies.
    EXPECT_EQ(first->GetUseCount(), 1u);
    // The last release deletes each (the sanitizer build reports a leak otherwise).
    server.ReleaseDocument(first);
    server.ReleaseDocument(second);
}

TEST_F(DocumentCacheTest, ADocumentTheLimitCannotHoldIsServedUncached) {
    PutApplication("big.zaf");
    const uint32_t size = MemorySizeOf("big.zaf");
    // The limit itself is already too much: a document is cached only if the total stays below the
    // limit. At limit == size it is served uncached, and one byte more lets it in.
    server.cacheLimit = size;
    TZeltaFile* document = Get("big.zaf");
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->IsCached());
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), 0u);
    server.ReleaseDocument(document);

    server.cacheLimit = size + 1;
    document = Get("big.zaf");
    EXPECT_TRUE(document->IsCached());
    server.ReleaseDocument(document);
}

// The second document is what exceeds the limit. Include files are given up first, and documents
// only if that was not enough, so the two limits are chosen to stop after the first step or to
// force the second.
TEST_F(DocumentCacheTest, TheLimitFlushesIncludeFilesBeforeDocuments) {
    PutApplication("one.zaf");
    PutApplication("two.zaf");
    Put("part.htm", std::string(100, 'x'));
    const uint32_t size = MemorySizeOf("one.zaf");
    // In the second case one document and the 100-byte include file must fit first: size + 100 < 2
    // * size - 1 holds only for sizes above 101. A smaller example file would flush too early and
    // spoil the setup.
    ASSERT_GT(size, 200u);
    const struct {
        // With size 1000 the limits are 2099 and 1999. Both documents and the include file need
        // 2100, over either limit. Without the include file they need 2000, which fits below 2099
        // but not below 1999, so there the first document goes as well.
        uint32_t limit;
        bool documentsStay;
    } cases[] = {
        {2 * size + 100 - 1, true},  // the include file's bytes make the room
        {2 * size - 1, false},       // not enough: the documents go too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Empties what the previous case left, so that both start from zero cached bytes. An empty
        // path flushes the whole cache.
        server.FlushDocumentCache(nullptr, CText());
        server.FlushIncludeCache(nullptr, CText());
        server.cacheLimit = c.limit;
        server.loggingLevel = 1;
        TZeltaFile* one = Get("one.zaf");
        ASSERT_EQ(Include("part.htm", nullptr), 0);
        ASSERT_EQ(server.GetStatusValue(kStatCacheBytes), size + 100);
        // Drops what the setup wrote, so the warnings checked below come from loading the second
        // document alone.
        request.lines.clear();

        TZeltaFile* two = Get("two.zaf");
        ASSERT_NE(two, nullptr);
        EXPECT_TRUE(two->IsCached());
        EXPECT_EQ(server.CountCachedIncludes(), 0u);
        EXPECT_TRUE(Contains(request.lines, "[Warning] Memory is low, flushing include cache"));
        EXPECT_EQ(Contains(request.lines, "[Warning] Memory is low, flushing document cache"),
                  !c.documentsStay);
        EXPECT_EQ(server.CountCachedDocuments(), c.documentsStay ? 2u : 1u);
        // The flush takes a held document out of the cache without deleting it, so the pointer may
        // still be used until the release below.
        EXPECT_EQ(one->IsCached(), c.documentsStay) << "held, so only uncached";
        EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), c.documentsStay ? 2 * size : size);
        server.ReleaseDocument(one);
        server.ReleaseDocument(two);
    }
}

// The 1000-byte file meets the same strict limit as documents do: it is served but not cached. The
// other two would need 600 + 500 = 1100 bytes, so the first is flushed and 500 bytes remain.
TEST_F(DocumentCacheTest, IncludeFilesKeepToTheLimit) {
    server.cacheLimit = 1000;
    Put("whole.htm", std::string(1000, 'w'));
    Put("first.htm", std::string(600, 'f'));
    Put("second.htm", std::string(500, 's'));
    std::string text;
    ASSERT_EQ(Include("whole.htm", &text), 0);
    EXPECT_EQ(text.size(), 1000u);
    EXPECT_EQ(server.CountCachedIncludes(), 0u) << "the limit's size is too large";
    ASSERT_EQ(Include("first.htm", nullptr), 0);
    ASSERT_EQ(Include("second.htm", nullptr), 0);
    EXPECT_EQ(server.CountCachedIncludes(), 1u) << "the first was flushed to make room";
    EXPECT_EQ(server.GetStatusValue(kStatCachedIncludes), 1u);
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), 500u);
}

TEST_F(DocumentCacheTest, IncludeFileStatusesAndCaching) {
    const std::string path = Put("parts/menu.htm", "<ul>menu</ul>");
    Put("parts/empty.htm", "");
    // An empty name and a missing file have different statuses, while an empty file succeeds with
    // empty text. The text alone therefore cannot tell the last two apart; callers must look at
    // the status.
    const struct {
        std::string name;
        int16_t status;
        std::string text;
    } cases[] = {
        {"", -8, ""},
        {"parts/none.htm", -2, ""},
        {"parts/empty.htm", 0, ""},
        {"\"parts/menu.htm\"", 0, "<ul>menu</ul>"},
        {"'parts/menu.htm'", 0, "<ul>menu</ul>"},
        {path, 0, "<ul>menu</ul>"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(Include(c.name, &text), c.status) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    // Calls the server directly because the fixture's Include hides what happens to the path.
    CText quoted("\"parts/menu.htm\"");
    CText out;
    server.GetIncludeFile(&quoted, &out, &request);
    EXPECT_EQ(Str(quoted), root + "/parts/menu.htm") << "unquoted and resolved in place";
    // The quoted, single-quoted and absolute spellings all resolve to one name and share one
    // entry. The names that failed left no entry.
    EXPECT_EQ(server.CountCachedIncludes(), 2u) << "keyed by the resolved name: menu and empty";

    // Changes the file behind the cache's back. A cached include is not compared with the disk, so
    // the old text is served until a flush or until caching is switched off.
    ASSERT_TRUE(WriteFile(path, "<ul>changed</ul>"));
    std::string text;
    ASSERT_EQ(Include("parts/menu.htm", &text), 0);
    EXPECT_EQ(text, "<ul>menu</ul>") << "served from the cache";
    // Switching off bypasses the entry without removing it, so the file is read anew. The flush
    // that follows removes the old entry, and the read after it shows that no new one is added.
    server.includeCachingEnabled = false;
    ASSERT_EQ(Include("parts/menu.htm", &text), 0);
    EXPECT_EQ(text, "<ul>changed</ul>");
    server.FlushIncludeCache(nullptr, CText());
    ASSERT_EQ(Include("parts/menu.htm", &text), 0);
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
}

TEST_F(DocumentCacheTest, LowMemoryFlushesTheCachesAndRefusesToLoad) {
    PutApplication("held.zaf");
    PutApplication("other.zaf");
    Put("part.htm", "part");
    TZeltaFile* held = Get("held.zaf");
    ASSERT_EQ(Include("part.htm", nullptr), 0);

    // Caching and holding are set up before this, since a load under low memory is refused.
    server.memoryLow = true;
    TZeltaFile* again = Get("held.zaf");
    EXPECT_EQ(again, held) << "a cached document is still served";
    EXPECT_EQ(server.CountCachedIncludes(), 1u);

    // This document is not cached, so it would need new memory. Both caches are flushed first and
    // the load is still refused, with error -1.
    EXPECT_EQ(Get("other.zaf"), nullptr);
    EXPECT_EQ(ErrorNumbers(request), std::vector<int32_t>{-1});
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
    EXPECT_FALSE(held->IsCached());
    EXPECT_EQ(held->GetUseCount(), 2u) << "a held document outlives the flush";
    server.ReleaseDocument(held);
    server.ReleaseDocument(again);  // the last release deletes it

    // Without caching the low memory is found before the file is read.
    server.cachingEnabled = false;
    // A new request, so that its error list does not already contain the -1 from the refusal
    // above.
    TracedRequest uncached(&server);
    EXPECT_EQ(Get("other.zaf", &uncached), nullptr);
    EXPECT_EQ(ErrorNumbers(uncached), std::vector<int32_t>{-1});
    server.cachingEnabled = true;

    // Include files are still read, after the flush.
    ASSERT_EQ(Include("part.htm", nullptr), 0);
    std::string text;
    EXPECT_EQ(Include("part.htm", &text), 0);
    EXPECT_EQ(text, "part");
}

// The include file is cached beforehand so that the flush caused by the late check can be seen.
// The document passed the first check and was loaded, but it must be neither returned nor cached.
TEST_F(DocumentCacheTest, MemoryRunningShortDuringTheLoadDropsTheLoadedFile) {
    PutApplication("late.zaf");
    Put("part.htm", "part");
    ASSERT_EQ(Include("part.htm", nullptr), 0);
    ShortOfMemoryWhileLoading loading(&server);
    EXPECT_EQ(Get("late.zaf", &loading), nullptr);
    EXPECT_EQ(ErrorNumbers(loading), std::vector<int32_t>{-1});
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
}

TEST_F(DocumentCacheTest, AFlushLeavesHeldDocumentsToTheirLastRelease) {
    PutApplication("held.zaf");
    PutApplication("free.zaf");
    Put("part.htm", "part");
    const uint32_t size = MemorySizeOf("held.zaf");
    TZeltaFile* held = Get("held.zaf");
    TZeltaFile* second = Get("held.zaf");
    // Caches the document and gives up its only use at once. The flush below thus meets both a
    // document with users and one without.
    server.ReleaseDocument(Get("free.zaf"));
    ASSERT_EQ(Include("part.htm", nullptr), 0);
    // Two documents of equal size and the 4 bytes of "part". After the document flush exactly
    // those 4 bytes are left: a held document stops counting as soon as it leaves the cache.
    ASSERT_EQ(server.GetStatusValue(kStatCacheBytes), 2 * size + 4);

    server.loggingLevel = 1;
    server.FlushDocumentCache(&request, CText());
    EXPECT_EQ(request.lines,
              std::vector<std::string>{"[Warning] Memory is low, flushing document cache"});
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
    EXPECT_EQ(server.GetStatusValue(kStatCachedDocuments), 0u);
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), 4u);
    EXPECT_FALSE(held->IsCached());
    // held and second are one pointer with two uses. This release leaves one, so the document may
    // still be read; the next one ends it.
    server.ReleaseDocument(held);
    EXPECT_EQ(second->GetUseCount(), 1u) << "still alive for the second user";
    server.ReleaseDocument(second);

    server.FlushIncludeCache(&request, CText());
    EXPECT_EQ(request.lines.back(), "[Warning] Memory is low, flushing include cache");
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), 0u);
}

// A key is the domain, a colon and the path with backslashes. The domain matches in any case but
// the path does not, so "shop\A.zaf" misses and only logs a warning, while "dom@SITE:shop\a.zaf"
// hits.
TEST_F(DocumentCacheTest, ASinglePathFlushMatchesTheWholeKey) {
    PutApplication("shop/a.zaf");
    server.ReleaseDocument(Get("shop/a.zaf"));
    server.FlushDocumentCache(&request, CText("DOM@site:shop\\A.zaf"));
    EXPECT_EQ(server.CountCachedDocuments(), 1u);
    EXPECT_EQ(request.lines, std::vector<std::string>{
                                 "[Warning] Cache unable to find the file:DOM@site:shop\\A.zaf"});
    server.FlushDocumentCache(&request, CText("dom@SITE:shop\\a.zaf"));
    EXPECT_EQ(server.CountCachedDocuments(), 0u);

    Put("part.htm", "part");
    ASSERT_EQ(Include("part.htm", nullptr), 0);
    // Documents are keyed by the name the request gave, include files by the resolved one, hence
    // the root in this key. It still misses because its slashes are not in the stored form that
    // NormalizeRelativePath produces below.
    server.FlushIncludeCache(&request, CText(("dom@site:" + root.substr(1) + "/part.htm").c_str()));
    EXPECT_EQ(server.CountCachedIncludes(), 1u) << "keys hold the stored form of the path";
    CText stored((root + "/part.htm").c_str());
    NormalizeRelativePath(&stored);
    server.FlushIncludeCache(&request, CText(("dom@site:" + Str(stored)).c_str()));
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
}

TEST_F(DocumentCacheTest, ReleasingAfterCachingWasSwitchedOffKeepsTheCachedCopy) {
    PutApplication("a.zaf");
    TZeltaFile* document = Get("a.zaf");
    // Switched off between Get and ReleaseDocument. The release has to go by the document's own
    // cached state and not by the switch; otherwise it would delete a copy that the cache still
    // points to.
    server.cachingEnabled = false;
    server.ReleaseDocument(document);
    EXPECT_EQ(server.CountCachedDocuments(), 1u);
    EXPECT_TRUE(document->IsCached()) << "still the cache's until it is flushed";
    server.FlushDocumentCache(nullptr, CText());
    EXPECT_EQ(server.CountCachedDocuments(), 0u);

    TZeltaFile* uncached = Get("a.zaf");
    ASSERT_NE(uncached, nullptr);
    EXPECT_FALSE(uncached->IsCached());
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
    server.ReleaseDocument(uncached);
}

TEST_F(DocumentCacheTest, PathsThatClimbAboveTheirStartAreNotFound) {
    // The same names inside the served folder and beside it.
    server.root = root + "/site";
    PutApplication("site/sub/app.zaf");
    Put("site/sub/part.htm", "inside");
    // Written only to create the folder x, so that "sub/./x/../" names a path that exists on the
    // disk.
    Put("site/sub/x/keep.htm", "");
    PutApplication("app.zaf");
    Put("part.htm", "outside");
    const struct {
        const char* prefix;
        bool documentFound;
        bool includeFound;  // include names are not URL-decoded when the file is read
    } cases[] = {
        {"../", false, false},
        {"%2e%2e/", false, false},
        {"%2E%2E%2f", false, false},
        {"sub/../../", false, false},
        {"sub\\..\\..\\", false, false},
        {"/../", false, false},
        {"sub/%2e%2e/sub/", true, false},
        {"sub/./x/../", true, true},
    };
    for (const auto& c : cases) {
        // A new request for each case, so the error list shows this document's outcome alone.
        TracedRequest asking(&server);
        TZeltaFile* document = Get(std::string(c.prefix) + "app.zaf", &asking);
        EXPECT_EQ(document != nullptr, c.documentFound) << c.prefix;
        EXPECT_EQ(ErrorNumbers(asking),
                  c.documentFound ? std::vector<int32_t>{} : std::vector<int32_t>{-2})
            << c.prefix;
        server.ReleaseDocument(document);

        std::string text;
        EXPECT_EQ(Include(std::string(c.prefix) + "part.htm", &text, &asking),
                  c.includeFound ? 0 : -2)
            << c.prefix;
        // Checked apart from the status, so that the outside file's text would be noticed even if
        // it came with an unexpected status.
        EXPECT_NE(text, "outside") << c.prefix;
    }
}

// Type names are matched in any case. An empty or unknown type such as "other" purges both caches,
// just as "all" does.
TEST_F(DocumentCacheTest, PurgeTypesChooseTheCaches) {
    PutApplication("shop/a.zaf");
    Put("shop/part.htm", "part");
    // With an empty purge path the folder comes from the running file on the request's stack, so a
    // record must be there for anything to be purged.
    TFileStack stack;
    TFileStackRecord record;
    record.path = (root + "/shop/a.zaf").c_str();
    record.folder = (root + "/shop/").c_str();
    stack.Push(record);
    request.SetFileStack(&stack);
    const struct {
        const char* types;
        bool documentsGo;
        bool includesGo;
    } cases[] = {
        {"ZAF", true, false},     {"zaf", true, false},  {"all", true, true}, {"ALL", true, true},
        {"include", false, true}, {"other", true, true}, {"", true, true},
    };
    for (const auto& c : cases) {
        // Loaded by the absolute path because documents are keyed by the requested name, which has
        // to lie under the absolute folder recorded above.
        server.ReleaseDocument(Get(root + "/shop/a.zaf"));
        ASSERT_EQ(Include(root + "/shop/part.htm", nullptr), 0);
        server.PurgeCache(&request, CText(), CText(c.types));
        EXPECT_EQ(server.CountCachedDocuments(), c.documentsGo ? 0u : 1u) << c.types;
        EXPECT_EQ(server.CountCachedIncludes(), c.includesGo ? 0u : 1u) << c.types;
        // Removes what the purge left alone, so that the next case starts from empty caches.
        server.FlushDocumentCache(nullptr, CText());
        server.FlushIncludeCache(nullptr, CText());
    }
    // The stack is a local variable while the request belongs to the fixture, so the pointer is
    // cleared before the stack goes away.
    request.SetFileStack(nullptr);
}

TEST_F(DocumentCacheTest, PurgeTracesWhatItDoes) {
    server.loggingLevel = 2;
    TFileStack stack;
    TFileStackRecord record;
    // No such file is needed, as only the text of the path is used. The trace shows its folder in
    // the stored form: leading slash dropped, file name cut off and backslashes throughout, giving
    // "apps\shop\".
    record.path = "/apps/shop/a.zaf";
    stack.Push(record);
    request.SetFileStack(&stack);
    server.PurgeCache(&request, CText(), CText("all"));
    EXPECT_EQ(request.lines, (std::vector<std::string>{
                                 "[Thread]  Purging Cache: Path=apps\\shop\\; Types=all...",
                                 "[Thread]  Purging documents from document cache",
                                 "[Thread]  Nothing to purge. Documents cache is empty",
                                 "[Thread]  Purging include files from include cache",
                                 "[Thread]  Nothing to purge. Include cache is empty",
                             }));
    request.lines.clear();
    // Include caching is still on, yet the purge stops at this switch and writes a single line.
    server.cachingEnabled = false;
    server.PurgeCache(&request, CText(), CText("all"));
    EXPECT_EQ(request.lines,
              std::vector<std::string>{"[Thread]  Nothing to purge. Caching is off."});
    request.SetFileStack(nullptr);
}

TEST_F(DocumentCacheTest, AnExplicitPurgePathNeedsTheAdministrator) {
    PutApplication("shop/a.zaf");
    server.ReleaseDocument(Get("shop/a.zaf"));
    // The refusal leaves the cache untouched. An empty path needs no password, as the other purge
    // tests show; naming a folder does.
    server.PurgeCache(&request, CText("/shop"), CText("all"));
    ASSERT_EQ(ErrorNumbers(request), std::vector<int32_t>{-623});
    EXPECT_EQ(Str(request.GetErrors().ElementAt(0)->message1),
              "You do not have the correct password to purge cache.");
    EXPECT_EQ(server.CountCachedDocuments(), 1u);

    MakeAdministrator(&request);
    server.PurgeCache(&request, CText("/shop"), CText("all"));
    // The list still holds the earlier -623 and nothing more, so the second purge raised no error.
    EXPECT_EQ(ErrorNumbers(request).size(), 1u);
    EXPECT_EQ(server.CountCachedDocuments(), 0u);
}

TEST_F(DocumentCacheTest, APurgeTakesTheFolderAndItsSubfoldersOnly) {
    MakeAdministrator(&request);
    // "shopping" begins with "shop" but is a different folder, so it catches a purge that compares
    // plain prefixes without a separator. The flags in purged follow the order of these names.
    const char* names[] = {"shop/a.zaf", "shop/sub/b.zaf", "shopping/c.zaf", "d.zaf"};
    const struct {
        const char* path;
        std::vector<bool> purged;
    } cases[] = {
        {"/shop", {true, true, false, false}},
        {"/shop/", {true, true, false, false}},
        {"\\shop\\sub", {false, true, false, false}},
        {"/SHOP", {false, false, false, false}},            // path parts compare exactly
        {"/shopping/c.zaf", {false, false, false, false}},  // the entry's own path
        {"/", {true, true, true, true}},
    };
    for (const char* name : names) {
        PutApplication(name);
    }
    for (const auto& c : cases) {
        // Loads all the documents again for each case and releases them at once, since the
        // previous case purged or flushed them.
        for (const char* name : names) {
            server.ReleaseDocument(Get(name));
        }
        ASSERT_EQ(server.CountCachedDocuments(), 4u);
        server.PurgeCache(&request, CText(c.path), CText("zaf"));
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(server.FindCachedDocument(&request, CText(names[i])) == nullptr, c.purged[i])
                << c.path << " " << names[i];
        }
        server.FlushDocumentCache(nullptr, CText());
    }
}

// A folder in the running file's path comes first: "shop/cart.zaf" gives "shop/" even with no
// recorded folder. Only a path without "/" falls back to the recorded one. With neither, nothing
// is purged, rather than the whole cache.
TEST_F(DocumentCacheTest, AnEmptyPurgePathTakesTheRunningFilesFolder) {
    PutApplication("shop/a.zaf");
    PutApplication("other/b.zaf");
    const struct {
        const char* path;
        const char* folder;
        bool shopGoes;
        bool otherGoes;
    } cases[] = {
        {"shop/cart.zaf", "", true, false},
        {"cart.zaf", "shop/", true, false},  // no "/" in the path: the recorded folder
        {"cart.zaf", "", false, false},      // no folder at all: nothing
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        server.ReleaseDocument(Get("shop/a.zaf"));
        server.ReleaseDocument(Get("other/b.zaf"));
        TFileStack stack;
        TFileStackRecord record;
        record.path = c.path;
        record.folder = c.folder;
        stack.Push(record);
        request.SetFileStack(&stack);
        server.PurgeCache(&request, CText(), CText("all"));
        request.SetFileStack(nullptr);
        EXPECT_EQ(server.FindCachedDocument(&request, CText("shop/a.zaf")) == nullptr, c.shopGoes)
            << c.path << " in " << c.folder;
        EXPECT_EQ(server.FindCachedDocument(&request, CText("other/b.zaf")) == nullptr, c.otherGoes)
            << c.path << " in " << c.folder;
        server.FlushDocumentCache(nullptr, CText());
    }
}

TEST_F(DocumentCacheTest, ConcurrentRequestsKeepTheCachesConsistent) {
    const char* documents[] = {"a.zaf", "b.zaf", "c.zaf"};
    const char* includes[] = {"x.htm", "y.htm"};
    for (const char* name : documents) {
        PutApplication(name);
    }
    Put("x.htm", std::string(300, 'x'));
    Put("y.htm", std::string(700, 'y'));
    const uint32_t size = MemorySizeOf("a.zaf");
    // Room for two documents and some includes: the threads keep flushing each other.
    server.cacheLimit = 2 * size + 800;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference, which is sound because the threads are joined before these locals
        // go out of scope.
        threads.emplace_back([&, t] {
            TestRequest own(&server);
            own.SetScopeKey(kScopeDomain, CText("DOM@site"));
            for (int i = 0; i < 40; ++i) {
                // The offset makes the threads start on different documents: threads 0 to 3 begin
                // with a, b, c and a. Loads of the same file and of different files therefore
                // overlap.
                TZeltaFile* document = server.GetDocument(CText(documents[(t + i) % 3]), &own);
                EXPECT_NE(document, nullptr);
                CText name(includes[i % 2]);
                CText text;
                EXPECT_EQ(server.GetIncludeFile(&name, &text, &own), 0);
                // Spreads the flushes out: thread 2 flushes documents at i = 2, 9, 16, 23, 30 and
                // 37. Its own document is still held at that moment, so the release below may be
                // the one that deletes it.
                if (i % 7 == t) {
                    server.FlushDocumentCache(nullptr, CText());
                }
                if (i % 11 == t) {
                    server.FlushIncludeCache(nullptr, CText());
                }
                server.ReleaseDocument(document);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (const char* name : documents) {
        // Every thread has released what it took, so a document still cached must have no users.
        // It may also be gone, depending on which flush came last.
        TZeltaFile* cached = server.FindCachedDocument(&request, CText(name));
        EXPECT_TRUE(cached == nullptr || cached->GetUseCount() == 0) << name;
    }
    EXPECT_EQ(server.GetStatusValue(kStatCachedDocuments), server.CountCachedDocuments());
    EXPECT_EQ(server.GetStatusValue(kStatCachedIncludes), server.CountCachedIncludes());
    // Leaves only documents in the byte count, so that it can be compared with the sum of their
    // sizes. A lost update during the run would show up as a difference.
    server.FlushIncludeCache(nullptr, CText());
    uint32_t documentBytes = 0;
    for (const char* name : documents) {
        TZeltaFile* cached = server.FindCachedDocument(&request, CText(name));
        documentBytes += cached != nullptr ? cached->GetMemorySize() : 0;
    }
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), documentBytes);
    EXPECT_LE(documentBytes, server.cacheLimit.load());
    server.FlushDocumentCache(nullptr, CText());
    EXPECT_EQ(server.GetStatusValue(kStatCacheBytes), 0u);
}

// A host that refuses the paths it will not serve (those naming "refused"), and maps none.
class RefusingHost : public TestServerContext {
public:
    // Any accepted path is left exactly as it came, so the tests pass absolute names to this host.
    int32_t ResolvePath(CText* path, TQueryThread*) override {
        return Str(*path).find("refused") != std::string::npos ? -1 : 0;
    }
};

// Includes as the plain host leaves their names: where the engine places them on the disk.
class IncludePlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("placing");
        std::filesystem::create_directories(root_ + "/app");
        server_.cachingEnabled = true;
        server_.includeCachingEnabled = true;
    }
    // A file under the root; folders are made as needed.
    void Place(const std::string& name, const std::string& bytes) {
        const std::string path = root_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(WriteFile(path, bytes));
    }
    // Makes the request look as if main.zaf in that folder were running; the file need not exist.
    // A trailing slash on the folder is allowed. The request only points to the stack, so the
    // caller must keep it alive for as long as includes are read.
    void RunIn(TFileStack* stack, const std::string& folder) {
        TFileStackRecord record;
        record.path.AssignString((folder + "/main.zaf").c_str());
        record.folder.AssignString(folder.c_str());
        stack->Push(record);
        request_.SetFileStack(stack);
    }
    // The stack was a local of the test body and is already gone by now, so the pointer is cleared
    // before the request is destroyed.
    void TearDown() override { request_.SetFileStack(nullptr); }
    int16_t Include(TServerContext& server, const std::string& name, std::string* text) {
        CText path(name.c_str());
        CText out;
        const int16_t status = server.GetIncludeFile(&path, &out, &request_);
        *text = Str(out);
        return status;
    }

    std::string root_;
    TestServerContext server_;
    TestRequest request_{&server_};
};

TEST_F(IncludePlacementTest, WhatTheHostRefusesIsNeverOpened) {
    Place("app/refused.htm", "kept back");
    Place("app/served.htm", "served");
    Place("app/refused.zaf", ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf"));
    // Uses its own host and request in place of the fixture's, since the refusal depends on this
    // ResolvePath. The files exist on the disk, so a -2 here cannot come from a missing file.
    RefusingHost host;
    TestRequest request{&host};
    CText refused((root_ + "/app/refused.htm").c_str());
    CText out;
    EXPECT_EQ(host.GetIncludeFile(&refused, &out, &request), -2) << "the missing-include outcome";
    EXPECT_EQ(Str(out), "");
    CText served((root_ + "/app/served.htm").c_str());
    EXPECT_EQ(host.GetIncludeFile(&served, &out, &request), 0);
    EXPECT_EQ(Str(out), "served");
    EXPECT_EQ(host.GetDocument(CText((root_ + "/app/refused.zaf").c_str()), &request), nullptr);
    // A single entry: the refused include reported its -2 only as a return status, while the
    // refused document recorded it as an error.
    EXPECT_EQ(ErrorNumbers(request), std::vector<int32_t>{-2});
}

TEST_F(IncludePlacementTest, RelativeNamesAreTakenFromTheRunningApplicationsFolder) {
    Place("one/part.htm", "one");
    Place("two/sub/part.htm", "two");
    std::string text;
    EXPECT_EQ(Include(server_, "part.htm", &text), -2) << "no running application, no folder";
    TFileStack first;
    RunIn(&first, root_ + "/one");
    EXPECT_EQ(Include(server_, "part.htm", &text), 0);
    EXPECT_EQ(text, "one");
    // Another application's include of the same name is its own, cached or not.
    TFileStack second;
    RunIn(&second, root_ + "/two/");
    EXPECT_EQ(Include(server_, "sub/part.htm", &text), 0);
    EXPECT_EQ(text, "two");
    // "part.htm" is already cached for the first application, but folder two has no such file
    // directly in it. A cache keyed by the bare name would wrongly serve "one" here.
    EXPECT_EQ(Include(server_, "part.htm", &text), -2);
}

TEST_F(IncludePlacementTest, UnderAPrefixIncludesStayUnderIt) {
    const std::string app = root_ + "/app";
    Place("app/in.htm", "in");
    Place("outside/secret.htm", "secret");
    // The path through this link lies under the prefix as text, so only following the link shows
    // that the file is outside.
    std::filesystem::create_directory_symlink(root_ + "/outside", app + "/link");
    server_.SetConfig("absolutePathPrefix", app.c_str());
    TFileStack stack;
    RunIn(&stack, app);
    const struct {
        const char* name;
        std::string include;
        int16_t status;
        std::string text;
    } cases[] = {
        {"an absolute name inside", app + "/in.htm", 0, "in"},
        {"a relative name inside", "in.htm", 0, "in"},
        {"an absolute name outside", root_ + "/outside/secret.htm", -2, ""},
        {"an absolute name that climbs out", app + "/../outside/secret.htm", -2, ""},
        {"a link that leads out", app + "/link/secret.htm", -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(Include(server_, c.include, &text), c.status);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
