/*
 * Decides which folder a request's files must lie under and tests a path against such a folder.
 * AllowedRoot picks the folder, a configured prefix before the running file's own, and returns it
 * in the form ConfineToRoot takes as its root. ConfineToRoot makes root and path canonical before
 * it compares them as strings. Only names are worked out here; no file is opened.
 */
#include "engine/file_paths.h"

#include <filesystem>
#include <optional>
#include <string_view>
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
    // A relative root whose first part does not exist stays relative even after canonicalisation.
    if (error || !folder.is_absolute()) {
        return false;
    }
    fs::path candidate(nativePath);
    if (!candidate.is_absolute()) {
        candidate = folder / candidate;
    }
    const fs::path file = fs::weakly_canonical(candidate, error);
    if (error) {
        return false;
    }
    const std::string base = folder.string();
    const std::string full = file.string();
    // The character after the root must be a slash: for root "/srv/www", the path "/srv/www2/a"
    // fails at the "2". A root that ends in a slash, such as "/", needs no second one. The root
    // folder itself does not count as inside.
    const bool inside = full.size() > base.size() && full.compare(0, base.size(), base) == 0 &&
                        (base.back() == '/' || full[base.size()] == '/');
    if (!inside) {
        return false;
    }
    *out = full;
    return true;
}

namespace {

std::string NativeOf(const CText& text) {
    return ToNativePath(
        std::string_view(text.GetString() != nullptr ? text.GetString() : "", text.GetCharCount()));
}

}  // namespace

std::optional<std::string> ConfiguredPathPrefix(TQueryThread* request) {
    if (request == nullptr) {
        return std::nullopt;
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
    if (prefix.IsEmpty()) {
        return std::nullopt;
    }
    // The prefix is configuration, so its tags may run.
    request->ExpandMetaTags(&prefix, TExpandOptions{});
    return NativeOf(prefix);
}

std::string AllowedRoot(TQueryThread* request) {
    if (request == nullptr) {
        return {};
    }
    // A prefix that is set but has no native form comes back as an empty string, not nullopt. It
    // is returned as it is, and ConfineToRoot then refuses, instead of the current folder standing
    // in.
    if (std::optional<std::string> prefix = ConfiguredPathPrefix(request)) {
        return *prefix;
    }
    CText folder;
    request->GetCurrentFileFolder(&folder);
    return NativeOf(folder);
}
