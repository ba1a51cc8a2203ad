// Text a request brings is data, never tags: each action expands the text it reads once, so a
// request argument that holds tags reaches the file system, the library loader and the data-source
// lookup as the very characters it holds. Real actions, the installed data access and the server
// vocabulary over the test server context; nothing is found under the literal names.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/data_access.h"
#include "data/data_source.h"
#include "data/java_query_generator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/vocabulary.h"
#include "model/external_actions.h"
#include "model/file_action.h"
#include "model/java_action.h"
#include "model/mail_action.h"
#include "model/search_action.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace request_text_test {
namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

class RequestTextTest : public ::testing::Test {
public:
    void SetUp() override {
        InstallServerStringTables();
        InstallDataAccess();
        ServerVocabulary();
        base_ = corvane::test::MakeTempDir("requesttext");
        folder_ = base_ + "/app";
        std::filesystem::create_directories(folder_);
        secret_ = base_ + "/secret.txt";
        corvane::test::WriteFile(secret_, "SECRET");
        TFileStackRecord record;
        record.path.AssignString((folder_ + "/main.zap").c_str());
        record.folder.AssignString(folder_.c_str());
        stack_.Push(record);
        request_.SetFileStack(&stack_);
        server_.SetConfig("mailDefaultFrom", "from@example.test");
        server_.SetConfig("passThroughSwitch", "on");
    }
    void TearDown() override {
        request_.SetFileStack(nullptr);
        FreeServerVocabulary();
    }

    // The request's first error detail (message2), or "".
    std::string FirstDetail() const {
        return request_.GetErrorCount() > 0 ? Str(request_.GetErrors().ElementAt(0)->message2)
                                            : std::string();
    }

    // Each runs one action with the text given as its path (or name) and gives the names it
    // looked up.

    // The file the File action looked for: its file-name variable and its error's detail.
    std::vector<std::string> FileAction(const char* text) {
        TFileQuerySpecification action;
        action.SetMode('r');
        action.SetPath(CText(text));
        action.SetData(CText("%0.$"));
        action.AddArgument(CText("v"));
        action.SetFilenameVariable(CText("where"));
        std::unique_ptr<TQueryGenerator> generator(action.CreateQueryGenerator(&request_, nullptr));
        generator->Generate();
        CText where;
        request_.GetVariableText(CText("where"), CText("local"), where);
        return {Str(where), FirstDetail()};
    }

    // The attachment the Mail action tried to open, from its error's detail.
    std::vector<std::string> MailAttachment(const char* text) {
        TEmailSpecification action;
        action.to.AssignString("to@example.test");
        action.body.AssignString("Hello");
        action.attachments.AddObject(new CText(text));
        std::unique_ptr<IDataSource> source(action.CreateDataSource(&request_));
        std::unique_ptr<TQueryGenerator> generator(
            action.CreateQueryGenerator(&request_, source.get()));
        generator->Generate();
        const std::string detail = FirstDetail();
        return {detail.substr(0, detail.rfind("; Error Code: "))};
    }

    // The library the External action's data source names and tried to load.
    std::vector<std::string> ExternalLibrary(const char* text) {
        TNTQuerySpecification action;
        action.SetTarget(CText(text));
        std::unique_ptr<IDataSource> made(action.CreateDataSource(&request_));
        auto* source = dynamic_cast<TDataSource*>(made.get());
        if (source == nullptr) {
            return {};
        }
        CText name;
        source->GetDataSourceName(name);
        EXPECT_EQ(source->Connect(false), -4);
        const std::string opening = "Unable to load target DLL (";
        std::string loaded;
        for (uint32_t i = 0; i < request_.GetErrors().GetCount(); ++i) {
            const std::string message = Str(request_.GetErrors().ElementAt(i)->message1);
            if (message.rfind(opening, 0) == 0) {
                loaded = message.substr(opening.size(), message.rfind(')') - opening.size());
            }
        }
        return {Str(name), loaded};
    }

    // The class the Java action would ask its server for.
    std::vector<std::string> JavaClass(const char* text) {
        TJavaQuerySpecification action;
        action.type = kJavaTypeClass;
        action.className.AssignString(text);
        action.host.AssignString("127.0.0.1");
        std::unique_ptr<TQueryGenerator> generator(action.CreateQueryGenerator(&request_, nullptr));
        auto* java = dynamic_cast<TJavaQueryGenerator*>(generator.get());
        if (java == nullptr) {
            return {};
        }
        java->Generate();
        return {Str(java->GetTargetPath())};
    }

    // The data-source name a pass-through action connects by.
    std::vector<std::string> PassThroughName(const char* text) {
        TSearchSpecification action;
        action.SetDataSourceKind(kSourceODBC);
        action.SetUseDevelopmentDataSource(1);
        action.SetHost(CText(text));
        action.SetDatabase(CText("db"));
        std::unique_ptr<IDataSource> source(action.CreateDataSource(&request_));
        if (source == nullptr) {
            return {};
        }
        CText name;
        source->GetDataSourceName(name);
        return {Str(name)};
    }

    TestServerContext server_;
    TestRequest request_{&server_};
    TFileStack stack_;
    std::string base_;
    std::string folder_;
    std::string secret_;
};

TEST_F(RequestTextTest, AnArgumentsTagsAreLookedUpLiterally) {
    const std::vector<std::string> values = {"<@UPPER STR=x>", "<@INCLUDE FILE=" + secret_ + ">"};
    const struct {
        const char* name;
        std::function<std::vector<std::string>(RequestTextTest*, const char*)> run;
        bool inFolder;  // the name is taken from the application's folder
    } cases[] = {
        {"File action path", &RequestTextTest::FileAction, true},
        {"Mail attachment", &RequestTextTest::MailAttachment, true},
        {"External library", &RequestTextTest::ExternalLibrary, true},
        {"Java class", &RequestTextTest::JavaClass, true},
        {"pass-through data-source name", &RequestTextTest::PassThroughName, false},
    };
    for (size_t v = 0; v < values.size(); ++v) {
        const std::string argument = "f" + std::to_string(v);
        request_.AddArg(CText(argument.c_str()), CText(values[v].c_str()));
        const std::string text = "<@ARG " + argument + ">";
        const std::string literal = values[v];
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + literal);
            request_.ClearErrors();
            const std::vector<std::string> looked = c.run(this, text.c_str());
            ASSERT_FALSE(looked.empty());
            for (const std::string& name : looked) {
                EXPECT_EQ(name, c.inFolder ? folder_ + "/" + literal : literal);
            }
        }
    }
}

// The data source checks its name exists before it connects: the check takes the name as given,
// so a tag a request put into it never runs.
TEST_F(RequestTextTest, APassThroughNameRunsNoTagWhenItIsChecked) {
    request_.AddArg(CText("dsn"), CText("<@ASSIGN NAME=ran VALUE=1 SCOPE=local>"));
    TSearchSpecification action;
    action.SetDataSourceKind(kSourceODBC);
    action.SetUseDevelopmentDataSource(1);
    action.SetHost(CText("<@ARG dsn>"));
    action.SetDatabase(CText("db"));
    std::unique_ptr<IDataSource> source(action.CreateDataSource(&request_));
    ASSERT_NE(source, nullptr);
    auto* data = dynamic_cast<TDataSource*>(source.get());
    ASSERT_NE(data, nullptr);
    data->SetInUse(true, &request_);
    EXPECT_NE(data->OpenConnection(0, 0), 0);
    data->SetInUse(false, nullptr);
    CText ran("[<@VAR NAME=ran SCOPE=local>]");
    request_.ExpandMetaTags(&ran, {});
    EXPECT_EQ(Str(ran), "[]");
}

}  // namespace
}  // namespace request_text_test
