#pragma once
// An application file the builders made, run for one request as the server runs it: read by
// the engine's loader, its program walked by the engine's loop (each action's Execute names the
// node to run next, so If and ElseIf decide with the request's own calculator), each Search
// fetched into the request's result set and its page expanded over it (its no-results page when
// it found nothing), each Insert, Update and Delete executed, each Results action's page
// expanded. Each database action connects to the data source it names, with the login the
// file holds, through the data access the studio installed. Include after the ODBC tests'
// support (data/odbc_test_support.h), whose result store the fetched rows go to.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_source.h"
#include "engine/file_stack.h"
#include "engine/server_context.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace corvane::test {

using RequestArgs = std::vector<std::pair<std::string, std::string>>;

struct ServedRequest {
    std::string page;                  // the pages of the actions run, in order
    std::vector<std::string> actions;  // the database and Results actions run, in order
};

inline std::string TextOf(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

// Runs one database or Results action on the data source it names, as the engine makes it;
// its page is appended.
inline void RunServedAction(TQuerySpecification& action, TestRequest& request,
                            TServerContext& server, std::string& page) {
    const ActionKind kind = action.GetKind();
    if (kind == kKindResults) {
        CText text;
        action.GetResultsOutput(text);
        request.ExpandMetaTags(&text, {.displayText = 1});
        page += TextOf(text);
        return;
    }
    const std::string name = TextOf(action.GetName());
    std::unique_ptr<IDataSource> data(action.CreateDataSource(&request));
    ASSERT_NE(data, nullptr) << name << " names no data source";
    ASSERT_EQ(AsDataSource(data.get())->OpenConnection(0, 0), 0) << name;
    std::unique_ptr<TQueryGenerator> generator(action.CreateQueryGenerator(&request, data.get()));
    ASSERT_NE(generator, nullptr) << name;
    request.SetCurrentGenerator(generator.get());
    generator->Generate();
    CText statement;
    generator->GetText(&statement);
    EXPECT_EQ(generator->Execute(), 0) << name << ": " << TextOf(statement);
    if (kind == kKindSearch) {
        Array rows("resultSet", "", &ResultStore(), 0, 0);
        generator->FetchInto(&rows);
        server.StoreVariable(&request, CText("resultSet"), CText("local"), &rows, nullptr);
        request.SetResultSource(data.get());
        CText text;
        if (rows.GetRows() > 0)
            action.GetResultsOutput(text);
        else
            action.GetNoResultsOutput(text);
        request.ExpandMetaTags(&text, {.displayText = 1});
        page += TextOf(text);
        request.SetResultSource(nullptr);
    }
    request.SetCurrentGenerator(nullptr);
}

// The file at the path served for a request with these arguments.
inline ServedRequest ServeApplication(const std::string& path, const RequestArgs& args) {
    ServedRequest served;
    TestServerContext server;
    // Read and run in server mode, where an action logs in as the data source it names says.
    TServerContext* const before = SetServerContext(&server);
    TestRequest request(&server);
    for (const auto& [name, value] : args)
        request.AddArg(CText(name.c_str()), CText(value.c_str()));

    TZeltaFile file(TZeltaFile::kKindApplication);
    {
        TDataFile in;
        const CText name(path.c_str());
        EXPECT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0) << path;
        in.SetName(name);
        TQuerySpecificationServer factory;
        EXPECT_EQ(file.Load(&in, &factory, &request, true, true), 0) << path;
        in.Close();
    }
    TFileStack stack;
    TFileStackRecord record;
    record.file = &file;
    record.path.AssignString(path.c_str());
    record.folder.AssignString(path.substr(0, path.rfind('/') + 1).c_str());
    stack.Push(record);
    request.SetFileStack(&stack);

    TActionNode* top = file.GetActionTree();
    TActionNode* previous = top;
    TActionNode* current = top;
    for (int step = 0; current != nullptr && current->specification != nullptr; ++step) {
        if (step == 1000) {
            ADD_FAILURE() << "the walk did not end";
            break;
        }
        TQuerySpecification* action = current->specification;
        const ActionKind kind = action->GetKind();
        if (kind == kKindSearch || kind == kKindInsert || kind == kKindUpdate ||
            kind == kKindDelete || kind == kKindResults) {
            served.actions.push_back(TextOf(action->GetName()));
            stack.SetCurrentAction(action);
            RunServedAction(*action, request, server, served.page);
        }
        int32_t returnFlag = 0;
        CText documentName, actionName;
        TActionNode* next =
            action->Execute(previous, &request, &returnFlag, &documentName, &actionName);
        previous = current;
        current = next;
    }
    EXPECT_EQ(request.GetErrorCount(), 0) << path;
    request.SetFileStack(nullptr);
    SetServerContext(before);
    return served;
}

}  // namespace corvane::test
