#include "model/engine_seams.h"

#include <atomic>

namespace {

std::atomic<IDataAccess*> g_dataAccess{nullptr};
std::atomic<ServerModeProbe> g_serverModeProbe{nullptr};
std::atomic<TagValueQuoter> g_tagValueQuoter{nullptr};

}  // namespace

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
