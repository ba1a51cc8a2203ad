/*
 * Maps a text kind code to the getter and setter of the action that holds that text. GetActionText
 * and SetActionText both go through IsActionTextKind first, then serve the three common kinds with
 * a switch and the builder kinds through two constant tables of member function pointers. Since
 * that check has already matched kind and class, the lookups and casts after it need no test of
 * their own. The remaining functions work out a flag bit and the frame and document titles from
 * their arguments alone.
 */
#include "studio/texteditor/core/action_text.h"

#include "model/new_record_builder_action.h"
#include "model/query_specification.h"
#include "model/search_builder_action.h"

namespace {

using SearchGetter = void (TSearchGroupSpecification::*)(CText&) const;
using SearchSetter = void (TSearchGroupSpecification::*)(const CText&);
using InsertGetter = void (TInsertGroupSpecification::*)(CText&) const;
using InsertSetter = void (TInsertGroupSpecification::*)(const CText&);

// Ties a kind code to the member functions that read and write its text, so a further page text of
// this class needs an enum value and a row, but no new branch.
struct SearchText {
    int32_t kind;
    SearchGetter get;
    SearchSetter set;
};
// Row order does not matter, but a kind may stand in one of the two tables only: this one is asked
// first, so a kind in both would be treated as a search text.
constexpr SearchText kSearchTexts[] = {
    {kHtmlPageSearchHeader, &TSearchGroupSpecification::GetSearchHeader,
     &TSearchGroupSpecification::SetSearchHeader},
    {kHtmlPageSearchFooter, &TSearchGroupSpecification::GetSearchFooter,
     &TSearchGroupSpecification::SetSearchFooter},
    {kHtmlPageSearchNoResults, &TSearchGroupSpecification::GetNoResults,
     &TSearchGroupSpecification::SetNoResults},
    {kHtmlPageListHeader, &TSearchGroupSpecification::GetListHeader,
     &TSearchGroupSpecification::SetListHeader},
    {kHtmlPageListFooter, &TSearchGroupSpecification::GetListFooter,
     &TSearchGroupSpecification::SetListFooter},
    {kHtmlPageDetailHeader, &TSearchGroupSpecification::GetDetailsHeader,
     &TSearchGroupSpecification::SetDetailsHeader},
    {kHtmlPageDetailFooter, &TSearchGroupSpecification::GetDetailsFooter,
     &TSearchGroupSpecification::SetDetailsFooter},
    {kHtmlPageDeleteResponse, &TSearchGroupSpecification::GetDeleteResponse,
     &TSearchGroupSpecification::SetDeleteResponse},
    {kHtmlPageUpdateResponse, &TSearchGroupSpecification::GetUpdateResponse,
     &TSearchGroupSpecification::SetUpdateResponse},
};

struct InsertText {
    int32_t kind;
    InsertGetter get;
    InsertSetter set;
};
constexpr InsertText kInsertTexts[] = {
    {kHtmlPageRecordHeader, &TInsertGroupSpecification::GetHeaderOutput,
     &TInsertGroupSpecification::SetHeaderOutput},
    {kHtmlPageRecordFooter, &TInsertGroupSpecification::GetFooterOutput,
     &TInsertGroupSpecification::SetFooterOutput},
    {kHtmlPageNewRecordResponse, &TInsertGroupSpecification::GetInsertResponse,
     &TInsertGroupSpecification::SetInsertResponse},
};

// Null means the kind is no search page text, which sends the callers on to the insert table.
const SearchText* SearchTextOf(int32_t kind) {
    for (const SearchText& entry : kSearchTexts) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

const InsertText* InsertTextOf(int32_t kind) {
    for (const InsertText& entry : kInsertTexts) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

bool IsCommonKind(int32_t kind) {
    return kind == TQuerySpecification::kPropertyResults ||
           kind == TQuerySpecification::kPropertyNoResults ||
           kind == TQuerySpecification::kPropertyError;
}

}  // namespace

// An array rather than a pointer, so that sizeof in TitleWithModifiedMark gives its length. The
// extern declaration in the header gives this const external linkage.
const char kTextModifiedMark[] = " *";

// A builder's code on an action of another class would read or write some other field of it
// (the original called the getter on whatever it was given), so the class is checked first.
bool IsActionTextKind(const TQuerySpecification* spec, int32_t kind) {
    // A true result therefore also promises a non-null spec, which both accessors dereference
    // without a further test.
    if (spec == nullptr)
        return false;
    if (IsCommonKind(kind))
        return true;
    // The table that knows the kind decides which class is required: 5010 needs a
    // TSearchGroupSpecification, while 5101 is not found here and needs a
    // TInsertGroupSpecification below.
    if (SearchTextOf(kind) != nullptr)
        return dynamic_cast<const TSearchGroupSpecification*>(spec) != nullptr;
    if (InsertTextOf(kind) != nullptr)
        return dynamic_cast<const TInsertGroupSpecification*>(spec) != nullptr;
    return false;
}

bool GetActionText(TQuerySpecification* spec, int32_t kind, CText& out) {
    // Cleared before the check, so a refused kind cannot leave the caller with the text of an
    // earlier call.
    out.AssignString("");
    if (!IsActionTextKind(spec, kind))
        return false;
    switch (kind) {
        case TQuerySpecification::kPropertyResults:
            spec->GetResultsOutput(out);
            return true;
        case TQuerySpecification::kPropertyNoResults:
            spec->GetNoResultsOutput(out);
            return true;
        case TQuerySpecification::kPropertyError:
            spec->GetErrorOutput(out);
            return true;
        default:
            break;
    }
    // The static_cast relies on the dynamic_cast in IsActionTextKind having succeeded for this
    // same kind.
    if (const SearchText* entry = SearchTextOf(kind)) {
        (static_cast<TSearchGroupSpecification*>(spec)->*entry->get)(out);
        return true;
    }
    // Cannot be null here: the kind was accepted, and the common and search kinds have already
    // returned.
    const InsertText* entry = InsertTextOf(kind);
    (static_cast<TInsertGroupSpecification*>(spec)->*entry->get)(out);
    return true;
}

bool SetActionText(TQuerySpecification* spec, int32_t kind, const CText& text) {
    if (!IsActionTextKind(spec, kind))
        return false;
    // The model keeps CR LF, as its files are read: their writer keeps line feeds and drops
    // lone CRs, so a text stored with the editor's single CRs would lose its line breaks.
    CText stored(text);
    // Reducing to single CRs first gives the second step uniform input, so a CR LF already present
    // is not expanded twice: "a", CR LF, "b", CR, "c" ends up with exactly two CR LF breaks. The
    // work is done on a copy because text is const.
    ConvertCRLFToCR(stored);
    ConvertCRToCRLF(stored);
    switch (kind) {
        case TQuerySpecification::kPropertyResults:
            spec->SetResultsOutput(&stored);
            return true;
        case TQuerySpecification::kPropertyNoResults:
            spec->SetNoResultsOutput(&stored);
            return true;
        case TQuerySpecification::kPropertyError:
            spec->SetErrorOutput(&stored);
            return true;
        default:
            break;
    }
    if (const SearchText* entry = SearchTextOf(kind)) {
        (static_cast<TSearchGroupSpecification*>(spec)->*entry->set)(stored);
        return true;
    }
    const InsertText* entry = InsertTextOf(kind);
    (static_cast<TInsertGroupSpecification*>(spec)->*entry->set)(stored);
    return true;
}

uint16_t ActionTextFlagBit(int32_t kind) {
    switch (kind) {
        case TQuerySpecification::kPropertyResults:
            return 1;
        case TQuerySpecification::kPropertyNoResults:
            return 2;
        case TQuerySpecification::kPropertyError:
            return 4;
        // The builder page texts have no bit, and combining a flag word with 0 by OR leaves it as
        // it was.
        default:
            return 0;
    }
}

CString ActionTextFrameTitle(const CString& fileTitle, const CString& methodName,
                             const CString& actionName, const CString& suffix) {
    // File "a.zaf" without a method, action "Find" and suffix "HTML" give "a.zaf : Find : HTML".
    CString title = fileTitle;
    if (!methodName.IsEmpty())
        title += " : " + methodName;
    title += " : " + actionName;
    title += " : " + suffix;
    return title;
}

// The original cut the title at the first " *" anywhere in it, so a file named 'a *b' lost
// the rest of its name: only the mark this code appends is taken off.
bool TitleWithModifiedMark(const CString& title, bool modified, CString* out) {
    CString name = title;
    // sizeof counts the terminating null, so the length is 2: the blank and the asterisk.
    const int markLength = static_cast<int>(sizeof(kTextModifiedMark) - 1);
    if (name.GetLength() >= markLength && name.Right(markLength) == kTextModifiedMark)
        name = name.Left(name.GetLength() - markLength);
    // Tested after the mark is off, so a title that consists of nothing but the mark also returns
    // false and leaves *out untouched.
    if (name.IsEmpty())
        return false;
    *out = modified ? name + kTextModifiedMark : name;
    return true;
}
