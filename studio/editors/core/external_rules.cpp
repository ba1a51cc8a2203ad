/*
 * Moves an external or Java call between its action object and the pane values. LoadExternalCall
 * fills an ExternalCall and a list of parameter records and answers the pane; WriteExternalCall
 * takes the same values with the chosen pane and answers the action that holds them afterwards.
 * The small functions before them hold the mapping between panes, external kinds and action kinds.
 * A write may hand back a different object from the one passed in, so callers must continue with
 * the returned pointer and deal with the replaced one.
 */
#include "studio/editors/core/external_rules.h"

#include "model/external_actions.h"
#include "model/java_action.h"
#include "studio/editors/core/editor_records.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

namespace {

// GetNext advances the position before the record is deleted, so the walk never depends on freed
// data. The list itself holds bare pointers, hence the separate RemoveAll.
void DeleteParams(CPtrList& params) {
    for (POSITION pos = params.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CObject*>(params.GetNext(pos));
    params.RemoveAll();
}

void AppendParam(CPtrList& params, const CString& name, const CString& value) {
    auto* param = new TExternalParam;
    param->m_strName = name;
    param->m_strValue = value;
    // The list stores void pointers, so the record goes in as a CObject pointer: DeleteParams and
    // ParamOf cast back to exactly that type, and storing another pointer type would make those
    // casts invalid.
    params.AddTail(static_cast<CObject*>(param));
}

// Gives null for a record of another class, which ExternalParamTexts then skips.
const TExternalParam* ParamOf(void* record) {
    return dynamic_cast<const TExternalParam*>(static_cast<CObject*>(record));
}

}  // namespace

int ExternalPaneOnLoad(bool java, uint32_t& externalKind) {
    if (java)
        return kExternalJavaPane;
    if (externalKind == kExternalAppleEvent || externalKind == kExternalCommandLine)
        return kExternalCommandPane;
    // Written through the reference, so the caller's kind agrees with the DLL pane that is
    // answered.
    externalKind = kExternalLibraryCall;
    return kExternalDllPane;
}

uint32_t ExternalKindForPane(int pane, uint32_t externalKind) {
    if (pane == kExternalDllPane || pane == kExternalJavaPane)
        return kExternalLibraryCall;
    if (pane == kExternalCommandPane)
        return kExternalCommandLine;
    return externalKind;
}

uint32_t ExternalActionKindWritten(int pane) {
    return pane == kExternalDllPane ? kKindExternalDLL : kKindExternal;
}

CString ExternalParamNameWritten(const CString& name, uint32_t externalKind) {
    // Only the text being written is cut; the grid's record keeps the full name.
    return externalKind == kExternalAppleEvent ? name.Left(4) : name;
}

uint32_t PaddedEventWord(uint32_t word) {
    // The first character is the lowest byte.
    bool ended = false;
    // Once a zero byte is met, every higher byte is blanked too, even a nonzero one: 0x43004241
    // becomes 0x20204241, which reads "AB" and two blanks.
    for (int i = 0; i < 4; ++i) {
        const uint32_t shift = 8u * uint32_t(i);
        if (((word >> shift) & 0xFFu) == 0)
            ended = true;
        if (ended)
            word = (word & ~(0xFFu << shift)) | (0x20u << shift);
    }
    return word;
}

int LoadExternalCall(TQuerySpecification& action, ExternalCall& call, CPtrList& params) {
    if (auto* java = dynamic_cast<TJavaQuerySpecification*>(&action)) {
        DeleteParams(params);
        call.java = true;
        call.bean = java->type == kJavaTypeBean ? TRUE : FALSE;
        call.server = ToCString(java->host);
        call.port = ToCString(java->port);
        call.target = ToCString(java->className);
        // Java arguments carry no names, so their records get an empty one.
        for (uint32_t i = 0; i < java->GetArgumentCount(); ++i) {
            if (const CText* argument = java->arguments.GetTextAt(i))
                AppendParam(params, CString(), ToCString(*argument));
        }
        // With java true the external kind is left untouched, so call keeps its earlier kind and
        // event words.
        return ExternalPaneOnLoad(true, call.externalKind);
    }
    auto* external = dynamic_cast<TExternalQuerySpecification*>(&action);
    // Checked before the list is emptied, so an action of neither class leaves the records alive.
    if (external == nullptr)
        return -1;
    DeleteParams(params);
    call.java = false;
    call.externalKind = external->GetExternalKind();
    // Settles the kind in call only; the action keeps its stored kind until a write.
    const int pane = ExternalPaneOnLoad(false, call.externalKind);
    call.target = ToCString(external->GetTarget());
    call.eventClass = external->GetEventClass();
    call.eventCode = external->GetEventCode();
    CExternalParameterArray records;
    external->GetParameters(records);
    for (uint32_t i = 0; i < records.GetCount(); ++i)
        AppendParam(params, ToCString(records.GetRecord(i).first),
                    ToCString(records.GetRecord(i).second));
    return pane;
}

std::vector<std::pair<CString, CString>> ExternalParamTexts(const CPtrList& params) {
    std::vector<std::pair<CString, CString>> texts;
    for (POSITION pos = params.GetHeadPosition(); pos != nullptr;) {
        if (const TExternalParam* param = ParamOf(params.GetNext(pos)))
            texts.emplace_back(param->m_strName, param->m_strValue);
    }
    return texts;
}

TQuerySpecification* WriteExternalCall(TQuerySpecification& action, ExternalCall& call,
                                       const CPtrList& params, int pane,
                                       TQuerySpecification** replaced) {
    *replaced = nullptr;
    TQuerySpecification* target = &action;
    if (pane == kExternalJavaPane) {
        // An action that is already Java is updated in place, and *replaced stays null.
        auto* java = dynamic_cast<TJavaQuerySpecification*>(&action);
        if (java == nullptr) {
            java = new TJavaQuerySpecification;
            // Still the same action: its name, comments, outputs and flags go along.
            java->TakeCommonPart(action);
            *replaced = &action;
        }
        call.java = true;
        java->type = call.bean ? kJavaTypeBean : kJavaTypeClass;
        java->host = ToCText(call.server);
        java->port = ToCText(call.port);
        java->className = ToCText(call.target);
        // Without this, writing in place would append the arguments after the old ones.
        java->arguments.DeleteAll();
        for (const auto& [name, value] : ExternalParamTexts(params))
            java->AppendArgument(ToCText(value));
        return java;
    }
    // Each write makes the class the file reader makes for the kind written, so the action in
    // the studio is the one the saved file reads back.
    call.java = false;
    TExternalQuerySpecification* external = nullptr;
    // The pane alone picks the class here, while the external kind is taken from call as it
    // stands; a caller that changed the pane must have updated call.externalKind, as
    // ExternalKindForPane does.
    if (ExternalActionKindWritten(pane) == kKindExternalDLL)
        external = new TNTQuerySpecification;
    else
        external = new TUnixQuerySpecification;
    // A new object is made even when the old action already has the wanted class, so every
    // non-Java write reports a replaced action.
    external->TakeCommonPart(action);
    *replaced = &action;
    target = external;
    external->SetExternalKind(call.externalKind);
    external->SetTarget(ToCText(call.target));
    external->SetEventClass(call.eventClass);
    external->SetEventCode(call.eventCode);
    CExternalParameterArray records;
    for (const auto& [name, value] : ExternalParamTexts(params))
        records.Append(ToCText(ExternalParamNameWritten(name, call.externalKind)), ToCText(value));
    external->SetParameters(records);
    return target;
}

}  // namespace corvane::editors
