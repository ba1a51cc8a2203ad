/*
 * Turns two paths and a flag into an include tag when the results output is asked for in server
 * mode, and carries these three values through copying, comparing, chunk files, XML and the
 * property walk. The overrides that copy, compare, store or list values deal with the paths and
 * the flag themselves and leave everything else to TQuerySpecification, so their base calls have
 * to stay. The walk passes the base ids first, then the page path, then the server path.
 */
#include "model/presentation_action.h"

#include <new>

#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "xmltree/dom.h"

namespace {

constexpr uint32_t kTagPagePath = MakeKind("ppgt");
constexpr uint32_t kTagServerPath = MakeKind("psvr");
constexpr uint32_t kTagUseOther = MakeKind("puse");

}  // namespace

TPresentationSpecification::TPresentationSpecification() {
    // The base constructor has already set kKindResults; this replaces the kind and, when the kind
    // is known, the record size that goes with it.
    SetKind(kKindPresentation);
}

TPresentationSpecification::~TPresentationSpecification() = default;

void TPresentationSpecification::GetSummary(CText& out) {
    out.AssignText(pagePath_);
}

TQuerySpecification* TPresentationSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TPresentationSpecification;
    // A target of another type gets only the common part from the base call below, and cloning an
    // action onto itself copies nothing.
    if (auto* copy = dynamic_cast<TPresentationSpecification*>(target);
        copy != nullptr && copy != this) {
        copy->pagePath_.AssignText(pagePath_);
        copy->serverPath_.AssignText(serverPath_);
        copy->useOther_ = useOther_;
    }
    return TQuerySpecification::Clone(target);
}

bool TPresentationSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    // The base call above has already turned away null and a different kind, so the cast only
    // guards against an object of another class that carries the same kind.
    auto* that = dynamic_cast<TPresentationSpecification*>(other);
    return that != nullptr && pagePath_.EqualsCase(that->pagePath_, true) &&
           serverPath_.EqualsCase(that->serverPath_, true) && useOther_ == that->useOther_;
}

uint16_t TPresentationSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                               uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagPagePath: {
            const uint16_t status = ReadTextChunk(file, tag, offset, length, pagePath_);
            // A slash straight after the tag is dropped, so the tag, a slash and a.htm are held as
            // the tag followed directly by a.htm. ReadXML makes no such change.
            if (status == 0)
                pagePath_.ReplaceAllExact("<@APPFILEPATH>/", "<@APPFILEPATH>");
            return status;
        }
        case kTagServerPath:
            return ReadTextChunk(file, tag, offset, length, serverPath_);
        case kTagUseOther: {
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            // Any nonzero stored value is held as 1, so IsEqual can compare the flags directly; a
            // failed read leaves the flag as it was.
            if (status == 0)
                useOther_ = value != 0 ? 1 : 0;
            return status;
        }
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TPresentationSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                 TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagPagePath, pagePath_);
    out.Text(kTagServerPath, serverPath_);
    out.Flag(kTagUseOther, useOther_ != 0);
    // The three writes are checked together here; after a failure the base class does not add its
    // own chunks.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

void TPresentationSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Presentation Action] ");
    suffix.AssignString("to ");
    if (!pagePath_.IsEmpty())
        suffix.AppendString(serverPath_.IsEmpty() ? " the beginning of " : " at ");
}

void TPresentationSpecification::GetResultsOutput(CText& out) {
    if (!IsServerMode()) {
        out.Clear();
        return;
    }
    // Nothing is put between the two parts, so a server path must bring its own separator: /pages/
    // and a.htm give /pages/a.htm, while /pages would give /pagesa.htm.
    out.AssignString("<@INCLUDE ");
    if (useOther_ != 0)
        out.AppendText(serverPath_);
    else
        out.AppendString("<@APPFILEPATH>");
    out.AppendText(pagePath_);
    out.AppendChar('>');
    ConvertCRLFToCR(out);
}

int32_t TPresentationSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    // The base answers kPropertyEnd at its last id, which starts this class's ids at 600. It does
    // not know 600 itself, so the second test moves on to 601, for which neither test holds.
    if (step == kPropertyEnd || id == kPropertyPagePath) {
        id = step == kPropertyEnd ? kPropertyPagePath : kPropertyServerPath;
        index = 0;
        return kPropertyFound;
    }
    // After the server path the walk answers as for an id it does not own.
    return kPropertyNotMine;
}

bool TPresentationSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    return TQuerySpecification::IsValidPropertyId(id, index) || id == kPropertyPagePath ||
           id == kPropertyServerPath;
}

int32_t TPresentationSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyPagePath) {
        out.AssignText(pagePath_);
        return kPropertyFound;
    }
    if (id == kPropertyServerPath) {
        out.AssignText(serverPath_);
        return kPropertyFound;
    }
    return TQuerySpecification::GetPropertyText(out, id, index);
}

int32_t TPresentationSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyPagePath) {
        pagePath_.AssignText(text);
        // Reports kPropertyNotMine although the text was stored, as the base class does for its
        // own ids, so the result does not tell a caller whether the id was known.
        return kPropertyNotMine;
    }
    if (id == kPropertyServerPath) {
        serverPath_.AssignText(text);
        return kPropertyNotMine;
    }
    return TQuerySpecification::SetPropertyText(text, id, index);
}

dom::Element* TPresentationSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                   dom::Node* actionParent, dom::Node* outputParent,
                                                   dom::Node* dataSourceParent,
                                                   const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "PresentationAction");
        if (element == nullptr)
            return nullptr;
    }
    SetFlagAttribute(element, "UseOther", useOther_ != 0);
    WriteTextElement(document, element, "PagePath", pagePath_);
    // An empty server path leaves no ServerPath element, while PagePath is written even when
    // empty.
    if (!serverPath_.IsEmpty())
        WriteTextElement(document, element, "ServerPath", serverPath_);
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TPresentationSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                             dom::Node* outputScope, dom::Node* dataSourceScope,
                                             const TNameMangler& mangler) {
    useOther_ = ReadFlagAttribute(element, "UseOther") ? 1 : 0;
    ReadChildText(element, "PagePath", pagePath_);
    ReadChildText(element, "ServerPath", serverPath_);
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

void RegisterPresentationActionClasses() {
    RegisterActionClass(kKindPresentation, []() -> TQuerySpecification* {
        // Allocates without exceptions: the factory gets null when memory runs out.
        return new (std::nothrow) TPresentationSpecification;
    });
}
