/*
 * Keeps the settings of a Java call and moves them between memory and three outside forms: tagged
 * chunks, numbered properties and XML. Each form works on the same public members and passes what
 * it does not know to the base class, which also adds its own part. To run, the action asks the
 * data access for a Java data source and then for a generator that receives the action itself. The
 * argument list holds raw pointers it owns, so code that fills, replaces or drops entries must
 * also settle who deletes them.
 */
#include "model/java_action.h"

#include <new>

#include "model/action_record.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

// ReadChunk and WriteChunks must agree on these tags. If one changed, chunks stored under the old
// tag would fall through to the base class.
constexpr uint32_t kTagName = MakeKind("name");
constexpr uint32_t kTagHost = MakeKind("host");
constexpr uint32_t kTagPort = MakeKind("port");
constexpr uint32_t kTagType = MakeKind("type");
constexpr uint32_t kTagArguments = MakeKind("argu");
// CreateDataSource asks for this kind and MatchesDataSource tests for it, so both must use the
// same value.
constexpr uint32_t kDataSourceJava = MakeKind("java");

}  // namespace

TJavaQuerySpecification::TJavaQuerySpecification() {
    SetKind(kKindJava);
}

TJavaQuerySpecification::~TJavaQuerySpecification() {
    // The texts were allocated one by one in AppendArgument or handed over by ReadChunk, and this
    // action is their owner.
    arguments.DeleteAll();
}

void TJavaQuerySpecification::AppendArgument(const CText& argument) {
    auto* text = new (std::nothrow) CText(argument);
    // A negative result means the array did not take the pointer, so it is still owned here and
    // must be deleted. Either failure is silent: the argument is absent and the caller can tell
    // only from the count.
    if (text != nullptr && arguments.AddObject(text) < 0)
        delete text;
}

void TJavaQuerySpecification::GetSummary(CText& out) {
    out.AssignString("Java");
}

TQuerySpecification* TJavaQuerySpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TJavaQuerySpecification;
    if (target == nullptr)
        return nullptr;
    // The cast is unchecked, so a target passed in must be a Java action. A null target is
    // replaced by a new one above.
    auto* copy = static_cast<TJavaQuerySpecification*>(target);
    copy->type = type;
    copy->className.AssignText(className);
    copy->host.AssignText(host);
    copy->port.AssignText(port);
    // Each argument goes through AppendArgument, which allocates a new text, so the two actions
    // can each delete their own list.
    for (uint32_t i = 0; i < GetArgumentCount(); ++i)
        copy->AppendArgument(GetArgument(i));
    return TQuerySpecification::Clone(target);
}

bool TJavaQuerySpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    // The cast is unchecked: whatever passes the base comparison is treated as a Java action.
    auto* that = static_cast<TJavaQuerySpecification*>(other);
    if (type != that->type || !host.EqualsCase(that->host, true) ||
        !port.EqualsCase(that->port, true) || !className.EqualsCase(that->className, true) ||
        GetArgumentCount() != that->GetArgumentCount()) {
        return false;
    }
    // The equal counts tested above keep the index valid in both lists. Position matters: the same
    // arguments in another order make the actions unequal.
    for (uint32_t i = 0; i < GetArgumentCount(); ++i) {
        if (!GetArgument(i).EqualsCase(that->GetArgument(i), true))
            return false;
    }
    return true;
}

uint16_t TJavaQuerySpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                            uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagName:
            return ReadTextChunk(file, tag, offset, length, className);
        case kTagHost:
            return ReadTextChunk(file, tag, offset, length, host);
        case kTagPort:
            return ReadTextChunk(file, tag, offset, length, port);
        case kTagType:
            return ReadInt32Chunk(file, tag, offset, length, type);
        case kTagArguments: {
            // The list is read into a temporary array first, so a failed read leaves the present
            // arguments untouched.
            CTextArray read;
            const uint16_t status = ReadStringListChunk(file, tag, offset, length, read);
            if (status == 0) {
                // The old texts are deleted before the new pointers move in. If two arguments are
                // held and three are read, the two are freed and the three change owner without
                // being copied.
                arguments.DeleteAll();
                for (uint32_t i = 0; i < read.GetCount(); ++i)
                    arguments.AddObject(read.GetObjectAt(i));
                // Empties the temporary array without deleting the texts, which now belong to the
                // action. Without this the DeleteAll below would free them while the action still
                // points to them.
                read.RemoveAllObjects();
            }
            // After a failure this frees whatever was read before the error; after a success the
            // array is already empty.
            read.DeleteAll();
            return status;
        }
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TJavaQuerySpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                              TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagName, className);
    out.Text(kTagHost, host);
    out.Text(kTagPort, port);
    out.Int32(kTagType, type);
    out.StringList(kTagArguments, arguments);
    // One test covers all five chunks, and the base class writes its own only when they succeeded.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

IDataSource* TJavaQuerySpecification::CreateDataSource(IActionRequest* request) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    // Host and port are not passed here; the generator can take them from the action it is given
    // in CreateQueryGenerator.
    return access->CreateDataSource(kDataSourceJava, request, CText(), CText());
}

bool TJavaQuerySpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest*) {
    return dataSource != nullptr && dataSource->GetKindCode() == kDataSourceJava;
}

TQueryGenerator* TJavaQuerySpecification::CreateQueryGenerator(IActionRequest* request,
                                                               IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Java, request, this, dataSource);
}

void TJavaQuerySpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Java External Action] ");
    suffix.Clear();
}

int32_t TJavaQuerySpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base class goes first. Its kPropertyEnd starts this action's ids at 120, its
    // kPropertyFound is passed on, and other results mean the current id may be one of those
    // below. With two arguments the walk goes on with 120, 121, 122, (123, 1), (123, 2) and ends.
    const int32_t result = TQuerySpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyHost;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    switch (id) {
        case kPropertyHost:
        case kPropertyPort:
            ++id;
            index = 0;
            return kPropertyFound;
        case kPropertyClassName:
            // Without arguments the walk ends at the class name, so it offers no argument index
            // that GetPropertyText would refuse.
            if (GetArgumentCount() == 0)
                return kPropertyEnd;
            id = kPropertyArgument;
            index = 1;
            return kPropertyFound;
        case kPropertyArgument:
            // The index is the argument just visited, counted from 1, so a smaller value than the
            // count means another follows. With two arguments, 1 moves to 2 and 2 ends the walk.
            // The sign is tested first because a negative index would turn into a huge unsigned
            // number.
            if (index >= 0 && uint32_t(index) < GetArgumentCount()) {
                ++index;
                return kPropertyFound;
            }
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TJavaQuerySpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The three single texts accept any index; only arguments have a range.
    if (id >= kPropertyHost && id <= kPropertyClassName)
        return true;
    if (id == kPropertyArgument)
        return index >= 1 && uint32_t(index) <= GetArgumentCount();
    return TQuerySpecification::IsValidPropertyId(id, index);
}

int32_t TJavaQuerySpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyHost:
            out.AssignText(host);
            return kPropertyFound;
        case kPropertyPort:
            out.AssignText(port);
            return kPropertyFound;
        case kPropertyClassName:
            out.AssignText(className);
            return kPropertyFound;
        case kPropertyArgument:
            // GetArgument dereferences without a range test, so the index must be checked here.
            // Index 1 then reads entry 0.
            if (index < 1 || uint32_t(index) > GetArgumentCount())
                return kPropertyNotMine;
            out.AssignText(GetArgument(uint32_t(index) - 1));
            return kPropertyFound;
        default:
            return TQuerySpecification::GetPropertyText(out, id, index);
    }
}

int32_t TJavaQuerySpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyHost:
            host.AssignText(text);
            return kPropertyFound;
        case kPropertyPort:
            port.AssignText(text);
            return kPropertyFound;
        case kPropertyClassName:
            className.AssignText(text);
            return kPropertyFound;
        case kPropertyArgument:
            // Only existing arguments can be changed. With two arguments, index 3 is refused and
            // does not append.
            if (index < 1 || uint32_t(index) > GetArgumentCount())
                return kPropertyNotMine;
            arguments.GetTextAt(uint32_t(index) - 1)->AssignText(text);
            return kPropertyFound;
        default:
            return TQuerySpecification::SetPropertyText(text, id, index);
    }
}

dom::Element* TJavaQuerySpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                dom::Node* actionParent, dom::Node* outputParent,
                                                dom::Node* dataSourceParent,
                                                const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    // A caller may pass an element it has already made, which is then filled instead of creating a
    // new one.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "JavaAction");
        if (element == nullptr)
            return nullptr;
    }
    // Two values are possible here: a type other than kJavaTypeBean, even an unknown number read
    // from a chunk, is written as Class.
    element->setAttribute("Type", type == kJavaTypeBean ? "Bean" : "Class");
    WriteTextElement(document, element, "Class", className);
    WriteTextElement(document, element, "JavaServer", host);
    WriteTextElement(document, element, "JavaServerPort", port);
    // The list element is written even when there are no arguments. If it cannot be created, the
    // arguments are left out and writing continues.
    if (dom::Element* list = document->createElement("ParameterList")) {
        element->appendChild(list);
        for (uint32_t i = 0; i < GetArgumentCount(); ++i)
            WriteTextElement(document, list, "ParameterItem", GetArgument(i));
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TJavaQuerySpecification::ReadXML(dom::Document* context, dom::Element* element,
                                          dom::Node* outputScope, dom::Node* dataSourceScope,
                                          const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    // The type is settled before other members change. The comparison is exact, so a missing
    // attribute or a lower-case "bean" is rejected.
    const std::string typeName = element->getAttribute("Type");
    if (typeName == "Bean") {
        type = kJavaTypeBean;
    } else if (typeName == "Class") {
        type = kJavaTypeClass;
    } else {
        return kActionStructureCorrupt;
    }
    ReadChildText(element, "Class", className);
    ReadChildText(element, "JavaServer", host);
    ReadChildText(element, "JavaServerPort", port);
    // Items are appended in document order, which becomes the argument order.
    TChildElementIterator items(FindChildElement(element, "ParameterList"), "ParameterItem");
    for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
        CText argument;
        ReadElementText(item, argument);
        AppendArgument(argument);
    }
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
