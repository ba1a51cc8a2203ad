// Tags that administer the server a page runs on and reach the request's error list and trace:
// purging variables and caches, reloading the configuration, the data-source statistics, the
// server's paths and name, raising and clearing errors and user messages in the trace. What
// changes or reveals server-wide state needs the administrator's password.

#include <cstring>
#include <memory>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/custom_tag_registry.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "foundation/config_file.h"

namespace {

// The class of errors that pages raise themselves.
constexpr int32_t kApplicationErrorClass = 6;
// The buffer that receives the path is made two bytes larger than this limit.
constexpr uint32_t kConfigPathLimit = 1024;

// False, with -27 reported, when the request is not the administrator's.
bool CheckAdministrator(TQueryThread* request) {
    // A request without a server context counts as not the administrator's. A true result
    // therefore also tells the callers that the context exists, and they use it without another
    // test.
    TServerContext* server = request->GetServerContext();
    if (server != nullptr && server->IsAdministrator(request)) {
        return true;
    }
    request->ReportError(-27, "Insufficient security privileges");
    return false;
}

}  // namespace

bool PurgeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    // The early pass leaves before the output is cleared, so the text passed in stays as it was.
    if (early) {
        return false;
    }
    output->Clear();
    CText name, scope;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 2, &scope, false);
    TServerContext* server = request->GetServerContext();
    // A tag with neither NAME nor SCOPE purges nothing, so leaving out both attributes cannot turn
    // into a purge of everything. It still counts as handled.
    if ((name.IsEmpty() && scope.IsEmpty()) || server == nullptr) {
        return true;
    }
    // Another user's key or an unknown scope only while custom scopes are on (-25 otherwise);
    // the system scope is refused by the purge itself (-608).
    if (CheckTagScope(request, scope, name)) {
        server->PurgeVariables(request, name, scope);
    }
    return true;
}

bool PurgeCacheTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // The check stands ahead of the attributes, so a refused request does not even expand the meta
    // tags in them.
    if (!CheckAdministrator(request)) {
        return false;
    }
    CText path, types;
    ReadExpandedAttribute(tags, request, "PATH", 1, &path, false);
    ReadExpandedAttribute(tags, request, "TYPES", 2, &types, false);
    // A missing TYPES means every type. PATH has no such default and is passed on even when empty.
    if (types.IsEmpty()) {
        types.AssignString("ALL");
    }
    request->GetServerContext()->PurgeCache(request, path, types);
    return true;
}

bool DataSourceStatusTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText kind, name;
    ReadExpandedAttribute(tags, request, "TYPE", 0, &kind, false);
    ReadExpandedAttribute(tags, request, "DNS", 0, &name, false);
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    // The array built by the server is owned here and freed on return. When none is built, the tag
    // succeeds with empty output.
    std::unique_ptr<Variable> array(server->BuildDataSourceStatusArray(name, kind, request));
    if (!array) {
        return true;
    }
    ShowLocalVariable(request, tags, *array, output, htmlEncode, displayText);
    return true;
}

bool ConfigPathTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    output->Clear();
    if (!CheckAdministrator(request)) {
        return false;
    }
    // Zero-filled, so the buffer is a valid empty string before the call writes to it.
    char buffer[kConfigPathLimit + 2] = {};
    // On failure the buffer holds the registry's error text, which is not a path to show.
    if (GetConfigDirectory(buffer, sizeof buffer)) {
        output->AssignString(buffer);
    }
    return true;
}

bool ReloadConfigTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                            TQueryThread* request) {
    output->Clear();
    if (!CheckAdministrator(request)) {
        return false;
    }
    // The outcome of the reload becomes the tag's own result, so a failed reload is not reported
    // as handled.
    return request->GetServerContext()->ReloadConfiguration(request);
}

bool WebRootTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    output->Clear();
    output->AssignText(request->GetWebRoot());
    return true;
}

bool ServerNameTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    output->Clear();
    // Without a server context the name stays empty and the tag still succeeds.
    if (request->GetServerContext() != nullptr) {
        request->GetServerContext()->GetServerName(output);
    }
    return true;
}

bool ClearErrorsTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    request->ClearErrors();
    return true;
}

bool ThrowErrorTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText number, description, type;
    ReadExpandedAttribute(tags, request, "NUMBER", 1, &number, false);
    ReadExpandedAttribute(tags, request, "DESCRIPTION", 2, &description, false);
    // TYPE is read for its side effects only: the class is always the application's.
    ReadExpandedAttribute(tags, request, "TYPE", 0, &type, false);
    // NUMBER is converted from its expanded text, so a page can compute it. The record goes to the
    // request's error list, and the handler itself returns true: raising the error is its success.
    request->ReportErrorRecord(kApplicationErrorClass, ReadTextInt32(number), 0,
                               TextOrEmpty(description), "");
    return true;
}

bool LogMessageTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText message, levelText;
    ReadExpandedAttribute(tags, request, "MESSAGE", 1, &message, false);
    ReadExpandedAttribute(tags, request, "LOGLEVEL", 2, &levelText, false);
    // Tested after both attributes are read, so meta tags inside MESSAGE have been expanded even
    // when the message is suppressed.
    if (EqualsWord(levelText, "SUPPRESS")) {
        return true;
    }
    // A missing or unknown LOGLEVEL keeps this value, which makes the message one of the first to
    // appear as logging is turned up.
    int32_t level = 1;
    const char* const names[] = {"LogLevel1", "LogLevel2", "LogLevel3", "LogLevel4"};
    for (int32_t i = 0; i < 4; ++i) {
        if (EqualsWord(levelText, names[i])) {
            // The names stand in order of level, so the index gives the number: LogLevel3 is at
            // index 2 and sets level 3.
            level = i + 1;
        }
    }
    // The request's level is an upper bound. At logging level 2 a LogLevel3 message is dropped,
    // while LogLevel1 and LogLevel2 messages are written.
    if (level <= request->GetLoggingLevel()) {
        CText line("[User Message] ");
        line.AppendText(message);
        request->WriteDebugLine(line);
    }
    return true;
}

namespace {

// SCOPE, expanded with the pass's early flag (these tags run in the early pass too).
void ReadScopeAttribute(bool early, CTagIterator* tags, TQueryThread* request, CText* scope) {
    // Clearing first makes a missing SCOPE read as empty. The callers give that their own meaning:
    // the reload takes it as the system scope, the listing as all scopes.
    scope->Clear();
    if (tags->GetAttribute("SCOPE", 0, scope, true) && !scope->IsEmpty()) {
        request->ExpandMetaTags(scope, {.early = early});
    }
}

}  // namespace

bool ReloadCustomTagsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*,
                                bool*, TQueryThread* request) {
    output->Clear();
    CText scope;
    ReadScopeAttribute(early, tags, request, &scope);
    TServerContext* server = request->GetServerContext();
    const bool system = scope.IsEmpty() || EqualsWord(scope, "system");
    // The word is checked before the server is looked at, so an unknown scope fails even where
    // there is no server.
    if (!system && !EqualsWord(scope, "application")) {
        return false;
    }
    if (server == nullptr) {
        return true;
    }
    if (system) {
        // The system's packages serve the whole server, so reloading them takes the
        // administrator's password and not an application's key.
        if (!CheckAdministrator(request)) {
            return false;
        }
        server->LoadCustomTags();
        return true;
    }
    // An application's own packages: the user's configuration password must be its key.
    CText password;
    CText applicationKey;
    // The key comes from the request itself, so a page can reload only the packages of the
    // application it runs in.
    request->GetScopeKey(kScopeApplication, &applicationKey);
    ApplicationRecord record;
    // The order matters: GetVariableBytes has to return 0 for the password to be usable, and
    // FindApplicationByKey has to fill the record before its name is read in the last test.
    // Whichever test fails, the page gets the same -27 and cannot tell which one it was.
    if (server->GetVariableBytes(request, CText("configPasswd"), CText("user"), &password,
                                 nullptr) != 0 ||
        !server->applications.FindApplicationByKey(applicationKey, &record) ||
        !server->HasApplicationKey(record.name, password)) {
        request->ReportError(-27, "Insufficient security privileges");
        return false;
    }
    // Reached only with a matching key. A failed reload is reported with a different number, -26,
    // which sets it apart from a refusal.
    if (!server->applications.ReloadApplicationCustomTags(applicationKey)) {
        request->ReportError(-26);
        return false;
    }
    return true;
}

bool CustomTagsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool*, TQueryThread* request) {
    output->Clear();
    CText scope;
    ReadScopeAttribute(early, tags, request, &scope);
    const bool all = scope.IsEmpty();
    const bool systemOnly = EqualsWord(scope, "system");
    if (!all && !systemOnly && !EqualsWord(scope, "application")) {
        request->ReportError(-26);
        return false;
    }
    struct Row {
        const TTagDef* tag;
        bool system;
    };
    std::vector<Row> rows;
    // The rows keep bare pointers to tag definitions inside the packages. Holding a share of each
    // package until the handler returns keeps those pointers valid even if the server lets go of a
    // package meanwhile.
    std::vector<std::shared_ptr<ICustomTagPackages>> held;
    TServerContext* server = request->GetServerContext();
    // Index 0 is the system's package and the applications follow, so three applications give
    // indexes 0 to 3. Without a server the count is 0, the loop does not run, and server is never
    // dereferenced.
    const uint32_t packages = server != nullptr ? server->applications.Count() + 1 : 0;
    for (uint32_t index = 0; index < packages; ++index) {
        const bool system = index == 0;
        // When one scope is asked for, the two flags must agree. "system" keeps index 0 alone;
        // "application" skips index 0 and keeps the rest.
        if (!all && system != systemOnly) {
            continue;
        }
        std::shared_ptr<ICustomTagPackages> package = server->GetTagPackageAt(index);
        // The cast gives null both for an absent package and for one of another class, and either
        // is passed over.
        const auto* registry = dynamic_cast<const TCustomTagRegistry*>(package.get());
        if (registry == nullptr) {
            continue;
        }
        for (uint32_t t = 0; t < registry->GetTags().GetCount(); ++t) {
            rows.push_back({registry->GetTags().GetAt(t), system});
        }
        held.push_back(std::move(package));
    }
    // The size counts the tags only; the headings go into row 0. An empty list therefore asks for
    // an array of zero rows.
    std::unique_ptr<Array> array = MakeResultArray(request, rows.size(), 3);
    if (!array) {
        return false;
    }
    const char* const headings[] = {"Tag Name", "Package Name", "Scope"};
    for (uint32_t c = 0; c < 3; ++c) {
        array->SetElement(0, c + 1, headings[c], static_cast<uint32_t>(std::strlen(headings[c])));
    }
    for (uint32_t r = 0; r < rows.size(); ++r) {
        const TTagDef& tag = *rows[r].tag;
        // A tag without a package shows an empty name. The conditional yields a temporary text,
        // and binding it to the reference keeps it alive until the end of this turn of the loop.
        const CText& package = tag.package != nullptr ? tag.package->id : CText();
        const char* kind = rows[r].system ? "System" : "Application";
        // Row 0 holds the headings and columns count from 1, so the tag at index 0 fills row 1,
        // columns 1 to 3.
        array->SetElement(r + 1, 1, tag.name.GetString(), tag.name.GetCharCount());
        array->SetElement(r + 1, 2, package.GetString(), package.GetCharCount());
        array->SetElement(r + 1, 3, kind, static_cast<uint32_t>(std::strlen(kind)));
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}
