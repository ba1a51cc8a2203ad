/*
 * Stores a script action, moves it between memory and two file forms (binary chunks and XML), and
 * carries out the checks and the evaluation when the script runs. Each override handles the
 * script, language, scope and block flag, then hands over to the base class for the parts every
 * action has. Scripts and scopes of older files are brought to the present form while being read,
 * so later code sees one form. A run goes through Generate, Execute and FetchInto in that order:
 * Generate fills the text that FetchInto evaluates, and Execute decides whether evaluation may
 * happen.
 */
#include "model/script_action.h"

#include <new>
#include <string>

#include "model/action_factory.h"
#include "model/action_record.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

// These tags are the stored format: WriteChunks writes them and ReadChunk matches them. Changing
// one would send that chunk of existing files to the base class instead of to the member here.
constexpr uint32_t kTagLanguage = MakeKind("flav");
constexpr uint32_t kTagScript = MakeKind("scrp");
constexpr uint32_t kTagScope = MakeKind("scop");
constexpr uint32_t kTagBlock = MakeKind("blok");

// An empty text never matches, whatever the word, so callers for whom empty has a meaning test for
// it separately.
bool EqualsNoCase(const CText& text, const char* word) {
    return !text.IsEmpty() && AsciiCompareNoCase(text.GetString(), word) == 0;
}

// Older files keep scripts with bare CR line ends; those become CR LF. A CR that already has
// its LF stays as it is, so a script written with CR LF reads back unchanged.
void ConvertBareCRToCRLF(CText& text) {
    if (text.IsEmpty())
        return;
    std::string converted;
    const char* bytes = text.GetString();
    const uint32_t count = text.GetCharCount();
    for (uint32_t i = 0; i < count; ++i) {
        converted.push_back(bytes[i]);
        // Testing for the last position first keeps the look-ahead inside the text, and a CR at
        // the very end still gains its LF. For example, the five bytes "a CR b CR LF" become the
        // six bytes "a CR LF b CR LF": the first CR is bare, the second already has its LF.
        if (bytes[i] == '\r' && (i + 1 == count || bytes[i + 1] != '\n'))
            converted.push_back('\n');
    }
    text.AssignBytes(converted.data(), uint32_t(converted.size()));
}

// Files keep the scope "Local" of older engines; it is the request scope now.
void MapLocalScope(CText& scope) {
    // Both readers call this after filling the scope, so "local" or "LOCAL" from a file is held as
    // "Request" and is written back that way.
    if (EqualsNoCase(scope, "Local"))
        scope.AssignString("Request");
}

}  // namespace

TScriptSpecification::TScriptSpecification() {
    SetKind(kKindScript);
}

TScriptSpecification::~TScriptSpecification() = default;

void TScriptSpecification::SetScript(const CText* text) {
    if (text == nullptr) {
        script_.Clear();
    } else {
        script_.AssignText(*text);
    }
}

void TScriptSpecification::SetScope(const CText* text) {
    if (text == nullptr) {
        scope_.Clear();
    } else {
        scope_.AssignText(*text);
    }
}

void TScriptSpecification::GetSummary(CText& out) {
    if (scope_.IsEmpty()) {
        out.AssignString("Default");
    } else {
        out.AssignText(scope_);
    }
}

TQuerySpecification* TScriptSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TScriptSpecification;
    // The non-throwing new gives null when memory runs out, and the caller gets that null back.
    if (target == nullptr)
        return nullptr;
    // The cast is unchecked, so a target passed in must be a TScriptSpecification or derived from
    // it.
    auto* copy = static_cast<TScriptSpecification*>(target);
    copy->script_.AssignText(script_);
    copy->language = language;
    copy->block = block;
    copy->scope_.AssignText(scope_);
    return TQuerySpecification::Clone(target);
}

bool TScriptSpecification::IsEqual(TQuerySpecification* other) {
    // The base comparison has to come first: it confirms that both actions have the same kind,
    // which the cast below relies on.
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TScriptSpecification*>(other);
    return language == that->language && block == that->block &&
           script_.EqualsCase(that->script_, true) && scope_.EqualsCase(that->scope_, true);
}

uint16_t TScriptSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagScript: {
            // Reading into a local text means a failed read leaves the script already held
            // untouched.
            CText text;
            const uint16_t status = ReadTextChunk(file, tag, offset, length, text);
            if (status == 0) {
                ConvertBareCRToCRLF(text);
                script_.AssignText(text);
            }
            return status;
        }
        case kTagScope: {
            const uint16_t status = ReadTextChunk(file, tag, offset, length, scope_);
            MapLocalScope(scope_);
            return status;
        }
        case kTagBlock: {
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            // Any non-zero value becomes 1. IsEqual compares the stored numbers, so without this
            // two set flags could count as different.
            if (status == 0)
                block = value != 0 ? 1 : 0;
            return status;
        }
        case kTagLanguage:
            return ReadInt32Chunk(file, tag, offset, length, language);
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TScriptSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Int32(kTagLanguage, language);
    out.Text(kTagScript, script_);
    out.Text(kTagScope, scope_);
    out.Flag(kTagBlock, block != 0);
    // One check after the four writes is enough to stop before the base class adds its own chunks.
    // On success the base continues at the same offset and in the same map.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

TQueryGenerator* TScriptSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Script, request, this, dataSource);
}

void TScriptSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Script Action] ");
    suffix.Clear();
}

int32_t TScriptSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base walks its own ids first. When it reports the end, the walk is redirected to id 130.
    // On the next call the base does not know 130 and answers kPropertyNotMine, so control reaches
    // the test below, which ends the walk.
    const int32_t result = TQuerySpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyScript;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    if (id == kPropertyScript) {
        index = 0;
        return kPropertyEnd;
    }
    return kPropertyNotMine;
}

bool TScriptSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The index is ignored for the script, which is a single text.
    return id == kPropertyScript || TQuerySpecification::IsValidPropertyId(id, index);
}

int32_t TScriptSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyScript) {
        out.AssignText(script_);
        return kPropertyFound;
    }
    return TQuerySpecification::GetPropertyText(out, id, index);
}

int32_t TScriptSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyScript) {
        script_.AssignText(text);
        return kPropertyNotMine;
    }
    return TQuerySpecification::SetPropertyText(text, id, index);
}

dom::Element* TScriptSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    // A caller that already made an element passes it in, and the attributes and children are then
    // added to that one.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ScriptAction");
        if (element == nullptr)
            return nullptr;
    }
    switch (language) {
        case kScriptAppleScript:
            element->setAttribute("Type", "AppleScript");
            break;
        case kScriptJavaScript:
            element->setAttribute("Type", "JavaScript");
            break;
        case kScriptVBScript:
            element->setAttribute("Type", "VBScript");
            break;
        default:
            break;
    }
    SetFlagAttribute(element, "Block", block != 0);
    WriteTextElement(document, element, "Script", script_);
    // GetSummary shows an empty scope as "Default", so the word carries no more than an empty
    // scope does. The chunk writer makes no such change and stores the scope as it stands.
    if (EqualsNoCase(scope_, "Default"))
        scope_.Clear();
    WriteTextElement(document, element, "Scope", scope_);
    // The element is no longer null here, which keeps the base from creating a ResultAction of its
    // own.
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TScriptSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    const std::string typeName = element->getAttribute("Type");
    // A missing attribute reads as an empty string, so an element without a Type is JavaScript,
    // the same as a newly constructed action. The comparison is case-sensitive.
    if (typeName.empty() || typeName == "JavaScript") {
        language = kScriptJavaScript;
    } else if (typeName == "AppleScript") {
        language = kScriptAppleScript;
    } else if (typeName == "VBScript") {
        language = kScriptVBScript;
    } else {
        return kActionStructureCorrupt;
    }
    block = ReadFlagAttribute(element, "Block") ? 1 : 0;
    ReadChildText(element, "Script", script_);
    ReadChildText(element, "Scope", scope_);
    MapLocalScope(scope_);
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- TScriptRun ---

void TScriptRun::Generate() {
    // Clearing first means a run without an action leaves no text from an earlier call.
    scriptText_.Clear();
    if (specification_ == nullptr)
        return;
    specification_->GetScript(scriptText_);
    // Expansion works on the run's own text, so the action keeps its script with the tags
    // unexpanded and can be run again.
    if (request_ != nullptr)
        request_->ExpandMetaTags(scriptText_, {.displayText = 1});
}

uint16_t TScriptRun::Execute() {
    if (specification_ == nullptr)
        return kActionOk;
    CText scriptSwitch;
    if (request_ != nullptr)
        request_->GetFeatureSwitch("javaScriptSwitch", scriptSwitch);
    // The language is tested before the switch, so a VBScript action is refused without a report
    // even when the switch is off.
    if (specification_->language != kScriptJavaScript)
        return kScriptNotAvailable;
    // An empty switch allows the script, which also covers a run without a request. "on" and "ON"
    // pass, while "off" is refused.
    if (!scriptSwitch.IsEmpty() && !EqualsNoCase(scriptSwitch, "on")) {
        if (request_ != nullptr) {
            const CText message("Javascript is not available");
            request_->ReportError(-401, &message);
        }
        // The code is -401 held in 16 unsigned bits: 65536 - 401 = 65135, or 0xFE6F.
        return kScriptNotAvailable;
    }
    return kActionOk;
}

uintptr_t TScriptRun::FetchInto(uintptr_t resultObject, IResultScriptHost* host) {
    uintptr_t word = resultObject;
    if (host == nullptr)
        return word;
    // Both calls work on the same word, so the second sees what the first left there, and with an
    // empty script that word is the result.
    host->Prepare(&word);
    host->PrepareScope(&word);
    if (scriptText_.IsEmpty())
        return word;
    uintptr_t copy = word;
    const int32_t answer =
        host->Evaluate(&copy, 1, 1, scriptText_.GetString(), scriptText_.GetCharCount());
    // Every other answer counts as success and returns the word as Evaluate left it.
    if (answer == IResultScriptHost::kScriptError) {
        if (request_ != nullptr) {
            CText position("row = ");
            position.AppendNumber(1);
            position.AppendString(" col = ");
            position.AppendNumber(1);
            request_->ReportError(-603, &position);
        }
        return 0;
    }
    return copy;
}

void RegisterScriptActionClasses() {
    // The creator also gives null when memory runs out, as Clone does.
    RegisterActionClass(kKindScript, []() -> TQuerySpecification* {
        return new (std::nothrow) TScriptSpecification;
    });
}
