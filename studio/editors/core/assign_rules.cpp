/*
 * Translates assignments to grid rows and back, and gathers the names that Assign actions set.
 * Loading works on a copy of the value, so the stored assignment stays as it was. For writing,
 * OverlongAssignField has to pass a row before AssignItemOf copies it into the fixed buffers. Both
 * take the name through AssignNameToWrite, so the length checked is that of the name stored.
 */
#include "studio/editors/core/assign_rules.h"

#include <unordered_set>

#include "model/action_kind.h"
#include "model/assign_action.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

namespace {

// A line feed without a carriage return before it stays: "a\r\nb\nc" becomes "a\rb\nc".
CString WithLoneCRs(const CString& text) {
    CString result = text;
    result.Replace("\r\n", "\r");
    return result;
}

}  // namespace

AssignRowTexts AssignRowOf(const TAssignItem& item) {
    AssignRowTexts row;
    row.name = item.name;
    if (item.value.GetCharCount() > 0) {
        CText value(item.value);
        ConvertCrLfToCr(value);
        CopyTextToString(value, row.value);
    }
    row.scope = item.scope;
    row.expiry = item.expiry;
    row.path = item.path;
    row.domain = item.domain;
    row.secure = item.secure == 1;
    return row;
}

CString AssignNameToWrite(const CString& name) {
    CString trimmed = name;
    trimmed.Trim(' ');
    return trimmed;
}

AssignField OverlongAssignField(const AssignRowTexts& row) {
    const CString name = AssignNameToWrite(row.name);
    // The entries refer to the texts instead of copying them, so the trimmed name needs its own
    // local. Their order decides which field is reported when several are too long.
    const struct {
        const CString& text;
        AssignField field;
    } fields[] = {
        {name, {"name", kAssignNameWidth}},           {row.scope, {"scope", kAssignScopeWidth}},
        {row.expiry, {"expiry", kAssignExpiryWidth}}, {row.path, {"path", kAssignPathWidth}},
        {row.domain, {"domain", kAssignDomainWidth}},
    };
    for (const auto& f : fields) {
        // A text of exactly the width fits: a name of 255 characters passes, one of 256 is
        // reported.
        if (f.text.GetLength() > f.field.width)
            return f.field;
    }
    return {};
}

std::unique_ptr<TAssignItem> AssignItemOf(const AssignRowTexts& row) {
    const CString name = AssignNameToWrite(row.name);
    if (name.IsEmpty())
        return nullptr;
    auto item = std::make_unique<TAssignItem>();
    CopyStringToCharBuffer(name, item->name, TAssignItem::kNameSize);
    CopyStringToText(WithLoneCRs(row.value), item->value);
    CopyStringToCharBuffer(row.scope, item->scope, TAssignItem::kScopeSize);
    CopyStringToCharBuffer(row.expiry, item->expiry, TAssignItem::kExpirySize);
    CopyStringToCharBuffer(row.path, item->path, TAssignItem::kPathSize);
    CopyStringToCharBuffer(row.domain, item->domain, TAssignItem::kDomainSize);
    item->secure = row.secure ? 1 : 0;
    return item;
}

std::vector<std::string> CollectDocumentVariables(const std::vector<FileAction>& actions) {
    std::unordered_set<std::string> names;
    const int assign = GetActionTypeOfKind(kKindAssign);
    for (const FileAction& action : actions) {
        // The type test must come first, because the static_cast below relies on it.
        if (action.type != assign || action.specification == nullptr)
            continue;
        TAssignItemArray* items =
            static_cast<TAssignSpecification*>(action.specification)->AssignItems();
        for (uint32_t i = 0; i < items->GetCount(); ++i) {
            const TAssignItem* item = items->GetItem(i);
            if (item != nullptr && item->name[0] != '\0')
                names.insert(item->name);
        }
    }
    std::vector<std::string> menu;
    for (const std::string& name : names) {
        // Which names remain beyond the limit depends on the set's order, not on the order of the
        // actions.
        if (static_cast<int>(menu.size()) == kMaxDocumentVariables)
            break;
        menu.push_back(name);
    }
    return menu;
}

}  // namespace corvane::editors
