/*
 * Keeps the services that the engine and data subsystem install for the model, one atomic pointer
 * for each, and answers the model's questions through them. With nothing installed, data access is
 * null, server mode is false, and quoting and tag search use the plain rules below.
 */
#include "model/engine_seams.h"

#include <atomic>
#include <cctype>

namespace {

std::atomic<IDataAccess*> g_dataAccess{nullptr};
std::atomic<ServerModeProbe> g_serverModeProbe{nullptr};
std::atomic<TagValueQuoter> g_tagValueQuoter{nullptr};
std::atomic<MetaTagFinder> g_metaTagFinder{nullptr};

}  // namespace

// The exchange swaps and returns the previous service in one step, so a caller can put it back
// later. Ownership stays with the installer.
IDataAccess* SetDataAccess(IDataAccess* access) {
    return g_dataAccess.exchange(access);
}

IDataAccess* GetDataAccess() {
    return g_dataAccess.load();
}

ServerModeProbe SetServerModeProbe(ServerModeProbe probe) {
    return g_serverModeProbe.exchange(probe);
}

bool IsServerMode() {
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    const ServerModeProbe probe = g_serverModeProbe.load();
    return probe != nullptr && probe();
}

TagValueQuoter SetTagValueQuoter(TagValueQuoter quoter) {
    return g_tagValueQuoter.exchange(quoter);
}

void QuoteTagAttributeValue(CText& text) {
    if (const TagValueQuoter quoter = g_tagValueQuoter.load()) {
        quoter(&text);
        return;
    }
    if (text.IsEmpty()) {
        text.AssignString("''");
        return;
    }
    // Surrounding quotes go first, or they would be turned into tags as well. The text it's ends
    // as 'it<@SQ>s'.
    text.Unquote();
    if (text.Find("<@", 0, true) < 0) {
        // A bare quote would end the value: the tags give the characters back.
        text.ReplaceAllExact("'", "<@SQ>");
        text.ReplaceAllExact("\"", "<@DQ>");
    }
    CText quoted("'");
    quoted.AppendText(text);
    quoted.AppendChar('\'');
    text.AssignText(quoted);
}

MetaTagFinder SetMetaTagFinder(MetaTagFinder finder) {
    return g_metaTagFinder.exchange(finder);
}

bool ContainsMetaTag(const CText& text) {
    if (const MetaTagFinder finder = g_metaTagFinder.load())
        return finder(text);
    const char* s = text.GetString();
    const uint32_t n = text.GetCharCount();
    // Adding to i instead of subtracting from n keeps texts shorter than 3 characters from
    // wrapping the unsigned bound.
    for (uint32_t i = 0; i + 2 < n; ++i) {
        uint32_t name = 0;
        if (s[i] == '<' && s[i + 1] == '@')
            name = i + 2;
        else if (s[i] == '<' && s[i + 1] == '/' && s[i + 2] == '@')
            name = i + 3;
        else if (s[i] == '@' && s[i + 1] == '@')
            name = i + 2;
        // The length test matters for "</@" at the very end, where the name would start one past
        // the last character. The cast is needed because isalpha is undefined for negative char
        // values.
        if (name != 0 && name < n && std::isalpha(static_cast<unsigned char>(s[name])))
            return true;
    }
    return false;
}
