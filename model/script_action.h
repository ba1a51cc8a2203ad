#pragma once
// The Script action ('scrp', element `ScriptAction`): a script in JavaScript, VBScript or
// AppleScript, the scope its variables live in and a block flag. Only JavaScript runs.
//
// TScriptRun is the script action's own generator logic (expand the script's tags, refuse every
// language but JavaScript, check the server's JavaScript switch, hand the script to the result
// object's script host). The data subsystem's script generator wraps it, so the rules live here
// beside the action and need no engine to be tested.
//
// Not thread-safe: an action, and a run, is used by one thread at a time.

#include <cstdint>

#include "model/query_specification.h"

// Script languages.
constexpr uint32_t kScriptJavaScript = MakeKind("jscr");
constexpr uint32_t kScriptVBScript = MakeKind("vscr");
constexpr uint32_t kScriptAppleScript = MakeKind("ascr");

class TScriptSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyScript = 130;

    // Kind 'scrp', JavaScript, empty script and scope, block 0.
    TScriptSpecification();
    ~TScriptSpecification() override;

    // The scope, "Default" when it is empty.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'flav', 'scrp', 'scop', 'blok'.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the base ids: 130, the script.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    // A scope "Default" (any case) is emptied in the action itself before it is written.
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt, with nothing else read, for an unknown `Type`.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    void GetScript(CText& out) const { out.AssignText(script_); }
    // Null empties the script.
    void SetScript(const CText* text);
    void GetScope(CText& out) const { out.AssignText(scope_); }
    // Null empties the scope.
    void SetScope(const CText* text);

    // Read and written directly by the editor.
    uint32_t language = kScriptJavaScript;
    uint32_t block = 0;

private:
    CText script_;
    CText scope_;
};

// The result object's script host, as the engine's result object carries it.
class IResultScriptHost {
public:
    virtual ~IResultScriptHost() = default;
    // The two preparatory operations; each fills the result word it is given.
    virtual void Prepare(uintptr_t* resultWord) = 0;
    virtual void PrepareScope(uintptr_t* resultWord) = 0;
    // Evaluates the script; answers kScriptError on a script error.
    virtual int32_t Evaluate(uintptr_t* resultWord, int32_t flag1, int32_t flag2,
                             const char* script, uint32_t length) = 0;

    static constexpr int32_t kScriptError = 3;
};

// One run of a Script action: Generate, then Execute, then FetchInto.
class TScriptRun {
public:
    // -401: the language cannot run or JavaScript is switched off.
    static constexpr uint16_t kScriptNotAvailable = 0xFE6F;

    TScriptRun(IActionRequest* request, TScriptSpecification* specification)
        : request_(request), specification_(specification) {}

    // The script text becomes the action's script with its meta tags expanded.
    void Generate();
    // 0 when the script may run. Every language but JavaScript gives kScriptNotAvailable
    // silently; JavaScript with the "javaScriptSwitch" neither empty nor "on" (any case) reports
    // -401 "Javascript is not available" and gives kScriptNotAvailable.
    uint16_t Execute();
    // Runs the script through the host: the result word starts as the result object, the two
    // preparatory operations fill it, and a non-empty script is evaluated on a copy. A script
    // error reports -603 "row = 1 col = 1" and gives 0; otherwise the word.
    uintptr_t FetchInto(uintptr_t resultObject, IResultScriptHost* host);

    void GetText(CText& out) const { out.AssignText(scriptText_); }

private:
    IActionRequest* request_;
    TScriptSpecification* specification_;
    CText scriptText_;
};

// Registers 'scrp' with the action factory.
void RegisterScriptActionClasses();
