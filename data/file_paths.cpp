/*
 * Picks the folder a request may use for files and tests whether a path stays inside it. Both
 * sides are made canonical first, so the test itself is a plain comparison of text.
 */
#include "data/file_paths.h"

#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"

bool ConfineToRoot(const std::string& path, const std::string& root, std::string* out) {
    namespace fs = std::filesystem;
    const std::string nativePath = ToNativePath(path);
    if (nativePath.empty() || root.empty()) {
        return false;
    }
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(root), error);
    if (error || !folder.is_absolute()) {
        return false;
    }
    fs::path candidate(nativePath);
    if (!candidate.is_absolute()) {
        candidate = folder / candidate;
    }
    // Parts that do not exist yet are only normalized, so the path of a file still to be created
    // can pass.
    const fs::path file = fs::weakly_canonical(candidate, error);
    if (error) {
        return false;
    }
    const std::string base = folder.string();
    const std::string full = file.string();
    const bool inside = full.size() > base.size() && full.compare(0, base.size(), base) == 0 &&
                        (base.back() == '/' || full[base.size()] == '/');
    if (!inside) {
        return false;
    }
    *out = full;
    return true;
}

std::string AllowedRoot(TQueryThread* request) {
    if (request == nullptr) {
        return {};
    }
    CText prefix;
    CText applicationKey;
    request->GetScopeKey(kScopeApplication, &applicationKey);
    // Without an application key the application scope is not defined (and asking reports it).
    if (!applicationKey.IsEmpty()) {
        GetVariableText(request, "absolutePathPrefix", "application", &prefix, 0);
    }
    if (prefix.IsEmpty()) {
        GetVariableText(request, "absolutePathPrefix", "system", &prefix, 0);
    }
    if (!prefix.IsEmpty()) {
        request->ExpandMetaTags(&prefix, TExpandOptions{});
    } else {
        request->GetCurrentFileFolder(&prefix);
    }
    return ToNativePath(std::string_view(prefix.GetString() != nullptr ? prefix.GetString() : "",
                                         prefix.GetCharCount()));
}
