// The object and document tags: method calls (@CALLMETHOD), collections (@OBJECTS, @OBJECTAT,
// @NUMOBJECTS), the null object, documents (@DOM), object creation as an assignment's value, the
// handler list and the running class file.
//
// An object is reached only through its variable's live-object text: a forged or stale text
// gives no object. Each tag works on a facade of its own (a copy of the variable's), so a body
// or a method that replaces the variable cannot pull the handler away while the tag uses it.

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/object_pointer_text.h"
#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "metaobj/handler_loader.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "storage/zelta_file.h"
#include "xmltree/document.h"

namespace {

using MetaObj::CMetaObject;
using MetaObj::CMetaObjectItem;

// Result kinds whose text says nothing to a page.
constexpr uint32_t kSilentKinds[] = {0, 16, 0xFFFD, 0xFFFE, 0xFFFF};
// Elements fetched per NextElement call.
constexpr uint32_t kElementBatch = 8;
// The TZeltaFile kind that RunningClassFile accepts.
constexpr int32_t kClassFileKind = 2;

// A facade of its own over the object of a variable, released when it goes.
class ObjectHold {
public:
    ObjectHold() = default;
    ~ObjectHold() { facade_.Reset(); }
    // Copying is barred so that each facade is reset by one hold.
    ObjectHold(const ObjectHold&) = delete;
    ObjectHold& operator=(const ObjectHold&) = delete;

    // False when the variable holds no live object (or the handler refuses the copy).
    bool Take(TQueryThread* request, const CText& name, const CText& scope) {
        // CopyFrom answers 0 for success. Items fetched through the hold are handed back through
        // this same facade, so the hold must outlive them.
        CMetaObject* object = request->GetObjectFromVariable(name, scope);
        return object != nullptr && facade_.CopyFrom(*object) == 0;
    }
    CMetaObject* operator->() { return &facade_; }
    CMetaObject& Get() { return facade_; }

private:
    CMetaObject facade_;
};

// Handler status codes are a numbering of their own; they are mapped to the request's error
// numbers here, with the object's name as the detail.
void ReportStatus(TQueryThread* request, uint32_t status, const CText& object) {
    request->ReportError(request->MapObjectStatusToError(status), &object);
}

// Hands every item back to the handler that made it.
void FreeItems(CMetaObject& object, MetaObj::CItemList* items) {
    // The list's reference is dropped before the item goes back. Null slots are skipped, which
    // lets FetchElement keep one element by nulling its slot.
    for (CMetaObjectItem* item : *items) {
        if (item != nullptr) {
            item->DropReference();
            object.FreeItem(nullptr, item);
        }
    }
    items->clear();
}

// Converts through the wide form. A value without a narrow form gives an empty text, so out is
// overwritten either way.
void ItemText(const CMetaObjectItem& item, CText* out) {
    CWideString value;
    item.FormatValue(value);
    const char* narrow = value.GetNarrow();
    out->AssignString(narrow != nullptr ? narrow : "");
}

bool IsSilentKind(const CMetaObjectItem& item) {
    for (const uint32_t kind : kSilentKinds) {
        if (item.IsKind(kind)) {
            return true;
        }
    }
    return false;
}

// Element NUM (1-based) of the object's collection, or null. Every enumeration opened is ended.
CMetaObjectItem* FetchElement(TQueryThread* request, ObjectHold* hold, const CText& objectName,
                              const CText& scope, const CText& num) {
    // An empty NUM is no element and no error. It is tested on the text, before ReadTextInt32
    // turns it into a number.
    if (num.IsEmpty()) {
        return nullptr;
    }
    const int32_t n = ReadTextInt32(num);
    if (!CheckTagScope(request, scope, objectName)) {
        return nullptr;
    }
    // The hold belongs to the caller because the returned element has to go back through it, by
    // way of ReleaseElement, after this function has ended.
    if (!hold->Take(request, objectName, scope)) {
        request->ReportError(-2, &objectName);
        return nullptr;
    }
    if (!hold->Get().IsCollection()) {
        request->ReportError(-817, &objectName);
        return nullptr;
    }
    // Positions before the first give no element, like positions past the last.
    if (n <= 0) {
        return nullptr;
    }
    uint32_t status = hold->Get().BeginEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
        return nullptr;
    }
    CMetaObjectItem* element = nullptr;
    uint32_t count = 0;
    status = hold->Get().GetElementCount(&count);
    if (status != 0) {
        ReportStatus(request, status, objectName);
    } else if (static_cast<uint32_t>(n) <= count) {
        // NUM 3 skips two elements and then asks for one; NUM 1 skips none. The count was compared
        // first, so a NUM past the end never reaches the handler's skip.
        status = n > 1 ? hold->Get().SkipElements(static_cast<uint32_t>(n - 1)) : 0;
        MetaObj::CItemList items;
        uint32_t delivered = 0;
        if (status == 0) {
            status = hold->Get().NextElement(&items, 1, &delivered);
        }
        if (status != 0) {
            ReportStatus(request, status, objectName);
        } else if (delivered > 0 && !items.empty()) {
            element = items.front();
            // Emptying the slot keeps the FreeItems call below from handing this element back; its
            // reference passes to the caller.
            items.front() = nullptr;
        }
        FreeItems(hold->Get(), &items);
    }
    // Reached after a failed count, skip or fetch too, so the successful begin is always paired. A
    // failure here is reported, but an element already fetched is still returned and must be
    // released.
    status = hold->Get().EndEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
    }
    return element;
}

// Counterpart of FetchElement: drops the reference, then frees the element through the hold that
// fetched it. Null does nothing, so callers need no test of their own.
void ReleaseElement(ObjectHold* hold, CMetaObjectItem* element) {
    if (element != nullptr) {
        element->DropReference();
        hold->Get().FreeItem(nullptr, element);
    }
}

// The variable that a reference output names, when the request may address it, displayed in
// place of the reference.
void RenderReferenceOutput(TQueryThread* request, CTagIterator* tags, CText* output,
                           bool* htmlEncode) {
    std::unique_ptr<Variable> found(ResolveObjectReference(request, *output));
    // Without a variable the reference text and the encoding flag both stay as they were.
    if (!found) {
        return;
    }
    char name[256];
    char key[256];
    found->GetName(name, sizeof(name));
    found->GetUserRef(key, sizeof(key));
    RenderVariable(request, tags, CText(name), CText(key), output);
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
}

// The release routine of document variables.
void ReleaseDocumentVariable(uintptr_t, Variable* variable, VariableStore*) {
    // BuildDomFromTag installs this routine on a scalar whose text is the document's address; a
    // variable of another kind holds no such text and is left alone.
    if (variable == nullptr || variable->GetKind() != Variable::kKindScalar) {
        return;
    }
    const auto* scalar = static_cast<const Scalar*>(variable);
    // The address is looked up in the live table, so a text that no longer names a registered
    // object deletes nothing.
    void* document = ParseObjectPointerText(scalar->GetData(), scalar->GetLength());
    if (document != nullptr) {
        // Unregistered before the delete, so that no text reads back as the document while it is
        // being destroyed.
        UnregisterLiveObject(document);
        delete static_cast<dom::Document*>(document);
    }
}

// Reads a named or positional token of @VARPARAM as "NAME=value" (unnamed) or as it stands.
void AppendVarParamToken(CTagIterator* tags, int32_t index, const char* name, CText* out) {
    CText token;
    tags->GetToken(index, &token);
    // A positional token "total" in quotes, asked for as NAME, comes out as NAME=total. A named
    // token keeps its own name and quotes, whatever name was asked for.
    if (tags->IsNamedToken(index)) {
        out->AppendText(token);
        return;
    }
    token.Unquote();
    out->AppendString(name);
    out->AppendChar('=');
    out->AppendText(token);
}

bool StartsWithNoCase(const CText& text, const char* prefix) {
    // Only the leading characters count, in any case: "name=x" starts with NAME. A text shorter
    // than the prefix fails before the comparison.
    const uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(prefix));
    return text.GetCharCount() >= length &&
           AsciiCompareNoCase(text.Left(length).GetString(), prefix) == 0;
}

}  // namespace

// Appends the comma-separated pieces of text to list, which is not cleared first. Quotes are
// counted, not matched: a comma splits where both kinds have occurred an even number of times
// since the last split. With unquote and trim, the text a, "b,c" gives the pieces a and b,c. An
// empty text adds nothing.
void SplitArgumentList(const CText& text, std::vector<CText>* list, bool unquote, bool trim) {
    const uint32_t length = text.GetCharCount();
    if (length == 0) {
        return;
    }
    const char* bytes = text.GetString();
    uint32_t start = 0;
    uint32_t doubles = 0;
    uint32_t singles = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '"') {
            ++doubles;
        } else if (c == '\'') {
            ++singles;
        }
        // A comma that is the very last byte is no separator but part of the final piece: "a,"
        // gives the one piece "a,".
        const bool comma = c == ',' && doubles % 2 == 0 && singles % 2 == 0 && i + 1 < length;
        const bool last = i + 1 == length;
        if (!comma && !last) {
            continue;
        }
        uint32_t begin = start;
        uint32_t end = comma ? i : length;
        // Trimming comes before unquoting, so that quotes behind blanks stand at the ends when the
        // next step looks for them. Blanks inside the quotes are kept.
        if (trim) {
            while (end > begin && bytes[end - 1] == ' ') {
                --end;
            }
            while (begin < end && bytes[begin] == ' ') {
                ++begin;
            }
        }
        // Two bytes are needed, so that a lone quote is not taken for both the opening and the
        // closing one.
        if (unquote && end - begin >= 2 && (bytes[begin] == '"' || bytes[begin] == '\'') &&
            bytes[end - 1] == bytes[begin]) {
            ++begin;
            --end;
        }
        // Two commas in a row give an empty piece, which keeps the later arguments in their
        // positions.
        CText piece;
        piece.AssignBytes(bytes + begin, end - begin);
        list->push_back(piece);
        start = i + 1;
        doubles = 0;
        singles = 0;
    }
}

// Calls a method and routes its result: with store set it goes into the target variable and output
// stays empty, otherwise its text goes to output. False means that the call was not attempted.
// True does not promise a result: it is also the answer without installed services and after a
// call that gave no item.
bool InvokeObjectMethod(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                        const CText& targetName, const CText& targetScope, bool store,
                        const VariableAttributes* attributes) {
    if (early) {
        return false;
    }
    output->Clear();
    CText objectName;
    CText method;
    CText scope;
    CText methodType;
    CText paramTypes;
    ReadExpandedAttribute(tags, request, "OBJECT", 1, &objectName, false);
    // METHOD is not expanded here, unlike the other attributes, so variable references among its
    // arguments reach CallMethodForTag as references and not as values.
    tags->GetAttribute("METHOD", 2, &method, true);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "METHODTYPE", 0, &methodType, false);
    ReadExpandedAttribute(tags, request, "PARAMTYPES", 0, &paramTypes, false);
    if (!CheckTagScope(request, scope, objectName)) {
        return false;
    }
    ObjectHold hold;
    if (!hold.Take(request, objectName, scope)) {
        request->ReportError(-2, &objectName);
        return false;
    }

    // "name(arguments)": the arguments run to the last ")" after the "(", or to the end.
    const int32_t open = method.Find("(", 0, true);
    CText name(method);
    CText arguments;
    // A "(" in first place would leave no name before it, so the whole text then stays the name
    // and there are no arguments.
    if (open > 0) {
        name = method.Left(static_cast<uint32_t>(open));
        const uint32_t from = static_cast<uint32_t>(open) + 1;
        uint32_t to = method.GetCharCount();
        // For "Sum(1, (2))" the search from the end stops at the outer bracket and leaves "1,
        // (2)". It never goes below from, so the length taken afterwards cannot be negative.
        for (uint32_t i = method.GetCharCount(); i > from; --i) {
            if (method.GetString()[i - 1] == ')') {
                to = i - 1;
                break;
            }
        }
        arguments.AssignBytes(method.GetString() + from, to - from);
    }
    name.TrimSpaces(true);
    name.TrimSpaces(false);
    std::vector<CText> argumentList;
    std::vector<CText> typeList;
    SplitArgumentList(arguments, &argumentList, true, true);
    SplitArgumentList(paramTypes, &typeList, true, true);
    methodType.MakeUpper();
    // The text was upper-cased first, so "get" counts as GET; an empty or other METHODTYPE gives
    // 0.
    const uint32_t kind = methodType == CText("GET") ? 1 : methodType == CText("SET") ? 2 : 0;

    IObjectTagServices* services = GetObjectTagServices();
    // Without services the tag succeeds with empty output and reports nothing.
    if (services == nullptr) {
        return true;
    }
    CMetaObjectItem* result = nullptr;
    // The result pointer starts as null, so a failed call that leaves it alone ends at the test
    // below. The service has reported the failure itself, so the returned flag is not needed.
    services->CallMethodForTag(request, &hold.Get(), CWideString(TextOrEmpty(name)), kind,
                               argumentList, typeList, &result, name);
    if (result == nullptr) {
        return true;
    }
    if (store) {
        // The count tells whether the assignment reported its own failure; an error is added below
        // only when it did not, so that one failure is not reported twice.
        const int32_t errors = request->GetErrorCount();
        const int32_t status =
            services->AssignItemToVariable(result, request, targetName, targetScope, 0, attributes);
        if (status != 0 && request->GetErrorCount() == errors) {
            request->ReportError(status, &objectName);
        }
    } else if (!IsSilentKind(*result)) {
        ItemText(*result, output);
    }
    // The item goes back to the facade that made the call, and only after its text or value has
    // been taken.
    result->DropReference();
    hold->FreeItem(nullptr, result);
    return true;
}

bool CallMethodTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool*, TQueryThread* request) {
    const bool done =
        InvokeObjectMethod(early, output, tags, request, CText(), CText(), false, nullptr);
    // The low byte of displayText says whether the result is to be shown. If so, a result that is
    // an object reference is replaced by the display of its variable; otherwise the reference text
    // itself is passed on.
    if (done && displayText != nullptr && (*displayText & 0xFF) != 0 &&
        IsObjectReference(*output)) {
        RenderReferenceOutput(request, tags, output, htmlEncode);
    }
    return done;
}

// Fills a creation record from the tag's attributes and has the services create the object in the
// named variable. Output stays empty, since the object is reached through the variable and not
// through text.
bool CreateObjectFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                         const CText& name, const CText& scope, const VariableAttributes*) {
    output->Clear();
    if (name.IsEmpty()) {
        return false;
    }
    CText type;
    CText objectId;
    ObjectCreationRecord record;
    CText systemObject;
    // Each attribute is expanded with the caller's early flag; an absent one leaves its text
    // empty.
    const auto read = [&](const char* attribute, int32_t position, CText* out) {
        out->Clear();
        if (tags->GetAttribute(attribute, position, out, true)) {
            request->ExpandMetaTags(out, {.early = early});
        }
    };
    read("TYPE", 1, &type);
    read("OBJECTID", 2, &objectId);
    read("INITSTRING", 0, &record.initString);
    read("EXPIRYURL", 0, &record.expiryUrl);
    read("USER", 0, &record.userName);
    read("PASSWORD", 0, &record.password);
    read("SYSTEMOBJECT", 0, &systemObject);
    if (objectId.IsEmpty()) {
        request->ReportError(-814, &name);
        return false;
    }
    // The type errors come in pairs: -622 names the object, then a second number gives the reason,
    // -10 for a missing TYPE and -626 for one outside the three accepted below.
    if (type.IsEmpty()) {
        request->ReportError(-622, &objectId);
        request->ReportError(-10);
        return false;
    }
    CText upper(type);
    upper.MakeUpper();
    if (!(upper == CText("COM") || upper == CText("JAVABEAN") || upper == CText("ZCF"))) {
        request->ReportError(-622, &objectId);
        request->ReportError(-626);
        return false;
    }
    record.handlerType = upper;
    record.objectName = objectId;
    // Only "true", in any case, asks for an existing object; an empty or other text gives 0.
    record.connectToExisting = AsciiCompareNoCase(TextOrEmpty(systemObject), "true") == 0 ? 1 : 0;
    IObjectTagServices* services = GetObjectTagServices();
    // Missing services and a failed creation both end as null and are reported as -622. The
    // variable owns the object, so the pointer is tested and then dropped.
    CMetaObject* created = services != nullptr
                               ? services->CreateObjectInVariable(name, scope, record, request)
                               : nullptr;
    if (created == nullptr) {
        request->ReportError(-622, &objectId);
        return false;
    }
    return true;
}

// Creates nothing and gives empty text: creation needs a variable to own the object, and
// CreateObjectFromTag does it when it is given a name.
bool CreateObjectTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                            TQueryThread*) {
    if (early) {
        return false;
    }
    output->Clear();
    return true;
}

// Parses VALUE into a document and stores its address text in the named variable. The unique_ptr
// owns the document until the store succeeds, so each return before that frees it.
bool BuildDomFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                     const CText& name, const CText& scope, const VariableAttributes* attributes) {
    if (early) {
        return false;
    }
    output->Clear();
    if (name.IsEmpty() || request->GetServerContext() == nullptr) {
        return false;
    }
    CText value;
    if (tags->GetAttribute("VALUE", 0, &value, true)) {
        request->ExpandMetaTags(&value, {});
    }
    std::unique_ptr<dom::Document> document(dom::DOMImplementation::createDocument());
    if (!document) {
        request->ReportError(-906);
        return false;
    }
    // An absent or empty VALUE is no error: the variable then holds an empty document.
    if (!value.IsEmpty()) {
        // Text that does not parse, or whose entities pass the parser's limits, makes nothing.
        std::unique_ptr<dom::DocumentFragment> fragment(
            dom::DOMImplementation::createDocumentFragment(document.get(), value.GetString(),
                                                           value.GetCharCount()));
        if (!fragment) {
            request->ReportError(-902);
            return false;
        }
        // An append that throws is reported with the same -902 as text that does not parse. The
        // fragment is destroyed at the end of this block, before the document it was made for.
        try {
            document->appendChild(fragment.get());
        } catch (...) {
            request->ReportError(-902);
            return false;
        }
    }
    CText text;
    FormatObjectPointerText(document.get(), &text);
    Scalar stored(TextOrEmpty(name), TextOrEmpty(scope), nullptr, text.GetString(),
                  text.GetCharCount());
    // Flag and routine tie the document's life to the variable: when the routine runs, it finds
    // the document through the stored text.
    stored.SetFlags(Variable::kDocument | Variable::kHasReleaseCallback);
    stored.SetReleaseCallback(&ReleaseDocumentVariable, 0);
    stored.SetAttributes(attributes);
    // Registered before the store. The other way round, the variable could be seen while its text
    // still read back as null.
    RegisterLiveObject(document.get());
    if (request->GetServerContext()->StoreVariable(request, name, scope, &stored, nullptr) != 0) {
        // The unique_ptr is about to delete the document, so its address must leave the table
        // first; it could later belong to another object.
        UnregisterLiveObject(document.get());
        return false;
    }
    document.release();  // the variable's release routine frees it
    return true;
}

// Builds no document: it gives the text of VALUE, not expanded here, and passes on GetAttribute's
// answer as its own. BuildDomFromTag makes the document for a variable.
bool DomTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                   TQueryThread*) {
    if (early) {
        return false;
    }
    output->Clear();
    return tags->GetAttribute("VALUE", 0, output, true);
}

bool AssignNullObject(bool, CText* output, CTagIterator*, TQueryThread* request, const CText& name,
                      const CText& scope, const VariableAttributes* attributes) {
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if (server == nullptr || name.IsEmpty()) {
        return false;
    }
    // The value is a scalar with the text "NULL", but the flag is what makes it the null object:
    // IsNullObjectTagHandler tests the flag, so a plain text "NULL" does not count.
    Scalar value(TextOrEmpty(name), TextOrEmpty(scope), nullptr, "NULL", 4);
    value.SetFlags(Variable::kNullObject);
    value.SetAttributes(attributes);
    if (server->StoreVariable(request, name, scope, &value, nullptr) != 0) {
        return false;
    }
    CText key;
    CText canonical;
    // The reference names the scope by its key. When the scope is unknown, has the id 0 or gives
    // an empty key, the scope text as passed in takes the key's place.
    const int32_t id = NormalizeScope(request, scope, &canonical);
    if (id != kScopeUnknown && id != 0) {
        request->GetScopeKey(id, &key);
    }
    if (key.IsEmpty()) {
        key.AssignText(scope);
    }
    output->AssignString("<@__REF name=");
    output->AppendText(name);
    output->AppendString(" userref=");
    output->AppendText(key);
    output->AppendChar('>');
    return true;
}

bool NullObjectTagHandler(bool, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool*, TQueryThread* request) {
    CText name;
    // A null object needs a variable to live in, so one with a generated name is made in the local
    // scope, and output becomes the reference to it.
    request->NextGeneratedName(&name);
    if (!AssignNullObject(false, output, tags, request, name, CText("local"), nullptr)) {
        request->ReportError(-622, "NULL object couldn't be created.");
        return false;
    }
    if (displayText != nullptr && (*displayText & 0xFF) != 0 && IsObjectReference(*output)) {
        RenderReferenceOutput(request, tags, output, htmlEncode);
    }
    return true;
}

bool IsNullObjectTagHandler(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                            TQueryThread* request) {
    // Set first, so that an empty OBJECT, an unknown variable and an ordinary value all answer
    // "0". The tag returns true on each path.
    output->AssignString("0");
    CText name;
    CText scope;
    tags->GetAttribute("OBJECT", 1, &name, true);
    tags->GetAttribute("SCOPE", 2, &scope, true);
    if (name.IsEmpty()) {
        return true;
    }
    std::unique_ptr<Variable> found(FindRequestVariable(request, name, scope));
    if (found && (found->GetFlags() & Variable::kNullObject) != 0) {
        output->AssignString("1");
    }
    return true;
}

bool NumObjectsTagHandler(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    // The answer stays "0", and the tag succeeds, when the scope check fails, the name is empty or
    // the variable holds no live object. A live object that is no collection is an error instead.
    output->AssignString("0");
    CText objectName;
    CText scope;
    ReadExpandedAttribute(tags, request, "OBJECT", 1, &objectName, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    if (!CheckTagScope(request, scope, objectName)) {
        return true;
    }
    ObjectHold hold;
    if (objectName.IsEmpty() || !hold.Take(request, objectName, scope)) {
        return true;
    }
    if (!hold->IsCollection()) {
        request->ReportError(-817, &objectName);
        return false;
    }
    // The count is asked for inside an open enumeration, as in FetchElement, and the enumeration
    // is ended even when the count fails.
    uint32_t status = hold->BeginEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
        return false;
    }
    uint32_t count = 0;
    status = hold->GetElementCount(&count);
    if (status == 0) {
        output->AssignNumber(static_cast<int64_t>(count));
    } else {
        ReportStatus(request, status, objectName);
    }
    status = hold->EndEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
    }
    return true;
}

bool ObjectAtTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                        bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText objectName;
    CText scope;
    CText num;
    ReadExpandedAttribute(tags, request, "OBJECT", 1, &objectName, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "NUM", 0, &num, false);
    ObjectHold hold;
    CMetaObjectItem* element = FetchElement(request, &hold, objectName, scope, num);
    if (element == nullptr) {
        // No element is a success with empty output as long as the request has no errors. The
        // count covers the whole request, so an error from before this tag also gives false.
        return request->GetErrorCount() == 0;
    }
    // The text is copied out before the element goes back to its handler.
    ItemText(*element, output);
    ReleaseElement(&hold, element);
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    return true;
}

bool AssignObjectAtFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                           const CText& name, const CText& scope,
                           const VariableAttributes* attributes) {
    output->Clear();
    CText objectName;
    CText objectScope;
    CText num;
    const auto read = [&](const char* attribute, int32_t position, CText* out) {
        if (tags->GetAttribute(attribute, position, out, true)) {
            request->ExpandMetaTags(out, {.early = early});
        }
    };
    read("OBJECT", 1, &objectName);
    read("SCOPE", 0, &objectScope);
    read("NUM", 0, &num);
    ObjectHold hold;
    CMetaObjectItem* element = FetchElement(request, &hold, objectName, objectScope, num);
    // Having no element fails the assignment, even where @OBJECTAT would succeed with empty text;
    // a NUM past the end adds no error of its own.
    if (element == nullptr) {
        return false;
    }
    IObjectTagServices* services = GetObjectTagServices();
    // Missing services are treated like an item that cannot be converted, -800, so both are
    // reported below and the element is released in either case.
    const int32_t status = services != nullptr ? services->AssignItemToVariable(
                                                     element, request, name, scope, 0, attributes)
                                               : -800;
    if (status != 0) {
        request->ReportError(status, &objectName);
    }
    ReleaseElement(&hold, element);
    return status == 0;
}

bool ObjectsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText body;
    if (!tags->GetBlockContent(&body)) {
        return false;
    }
    CText objectName;
    CText itemName;
    CText scope;
    CText itemScope;
    CText startText;
    CText stopText;
    ReadExpandedAttribute(tags, request, "OBJECT", 1, &objectName, false);
    ReadExpandedAttribute(tags, request, "ITEMVAR", 2, &itemName, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "ITEMSCOPE", 0, &itemScope, false);
    tags->GetAttribute("START", 0, &startText, true);
    tags->GetAttribute("STOP", 0, &stopText, true);
    // Zero stands for "not given" in both bounds: the range then runs from the first element or to
    // the last.
    const int32_t start = startText.IsEmpty() ? 0 : ReadTextInt32(startText);
    const int32_t stop = stopText.IsEmpty() ? 0 : ReadTextInt32(stopText);
    if (!CheckTagScope(request, scope, objectName)) {
        return false;
    }
    ObjectHold hold;
    if (!hold.Take(request, objectName, scope)) {
        request->ReportError(-2, &objectName);
        return false;
    }
    if (!hold->IsCollection()) {
        request->ReportError(-817, &objectName);
        return false;
    }
    uint32_t status = hold->BeginEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
        return false;
    }
    // Kept so that the end of this tag restores the state of a loop around it.
    const bool wasInLoop = request->IsInLoop();
    request->SetInLoop(true);
    IObjectTagServices* services = GetObjectTagServices();
    // The caller's settings are read before the loop and applied to each pass.
    const bool bodyHtml = htmlEncode != nullptr && *htmlEncode;
    const int32_t bodyDisplay = displayText != nullptr ? *displayText : 0;

    uint32_t count = 0;
    status = hold->GetElementCount(&count);
    // A negative STOP ends the range before the first element; a START below 1 is the first.
    if (status == 0 && stop < 0) {
        count = 0;
    } else if (status == 0 && stop > 0 && static_cast<uint32_t>(stop) < count) {
        count = static_cast<uint32_t>(stop);
    }
    // With 10 elements, START 3 and STOP 5, the count is already cut to 5; two elements are
    // skipped and 5 - 3 + 1 = 3 remain, the elements 3, 4 and 5.
    if (status == 0 && start > 1) {
        if (static_cast<uint32_t>(start) > count) {
            count = 0;  // nothing from START on
        } else {
            status = hold->SkipElements(static_cast<uint32_t>(start - 1));
            count = count - static_cast<uint32_t>(start) + 1;
        }
    }
    uint32_t visited = 0;
    while (status == 0 && visited < count && !request->GetStopFlag()) {
        // Twenty elements are asked for as 8, 8 and 4, so the handler is never asked for elements
        // past the range.
        const uint32_t wanted = count - visited < kElementBatch ? count - visited : kElementBatch;
        MetaObj::CItemList items;
        uint32_t delivered = 0;
        status = hold->NextElement(&items, wanted, &delivered);
        if (status != 0) {
            // A failed call may have filled part of the list, so it is freed before the loop is
            // left.
            FreeItems(hold.Get(), &items);
            break;
        }
        // The handler may claim more than it handed over, or more than was asked.
        if (delivered > items.size()) {
            delivered = static_cast<uint32_t>(items.size());
        }
        if (delivered > wanted) {
            delivered = wanted;
        }
        for (uint32_t i = 0; i < delivered && !request->GetStopFlag(); ++i) {
            // A null slot runs no pass but still counts as visited, because visited grows by the
            // number delivered.
            if (items[i] == nullptr) {
                continue;
            }
            // Assigned before the body is expanded, so that the body finds this element in
            // ITEMVAR.
            if (services != nullptr) {
                services->AssignItemToVariable(items[i], request, itemName, itemScope, 0, nullptr);
            }
            // Expansion rewrites the text in place, so each pass starts from a fresh copy of the
            // body.
            CText pass(body);
            request->ExpandMetaTags(&pass, {.encodeHtml = bodyHtml, .displayText = bodyDisplay});
            output->AppendText(pass);
            // Cleared after each pass, so that a continue ends that pass and does not carry over
            // into the next.
            request->SetContinueFlag(false);
            if (request->GetBreakFlag()) {
                break;
            }
        }
        FreeItems(hold.Get(), &items);
        // The inner loop leaves the break flag set, so that it can be seen here once the batch has
        // been freed. Clearing it ends this loop alone and not one around it.
        if (request->GetBreakFlag()) {
            request->SetBreakFlag(false);
            break;
        }
        if (delivered == 0) {
            break;  // success with nothing delivered: no element left
        }
        visited += delivered;
    }
    if (status != 0) {
        ReportStatus(request, status, objectName);
    }
    // Each way out of the loop leads here, so the enumeration is ended and the loop state restored
    // after a break, a stop or an error. Errors are reported, but the output gathered so far stays
    // and the tag returns true.
    status = hold->EndEnumeration();
    if (status != 0) {
        ReportStatus(request, status, objectName);
    }
    request->SetInLoop(wasInLoop);
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    return true;
}

bool MetaObjectHandlersTagHandler(bool, CText* output, CTagIterator* tags, bool* htmlEncode,
                                  int32_t* displayText, bool*, TQueryThread* request) {
    struct Row {
        CText name;
        CText description;
        CText path;
    };
    // The handlers are gathered first because the result array needs its row count when it is
    // made.
    std::vector<Row> rows;
    MetaObj::CMetaObjectHandlerEnumerator handlers;
    for (MetaObj::CMetaObjectHandlerEnumInfo* info = handlers.First(false); info != nullptr;
         info = handlers.Next()) {
        Row row;
        // The name, description and path are fixed-size arrays; strnlen ends at the array's size,
        // so a full field without a terminator is not read past its end.
        row.name.AssignBytes(
            info->m_displayName,
            static_cast<uint32_t>(strnlen(info->m_displayName, sizeof(info->m_displayName))));
        row.description.AssignBytes(
            info->m_description,
            static_cast<uint32_t>(strnlen(info->m_description, sizeof(info->m_description))));
        row.path.AssignBytes(
            info->m_serverPath,
            static_cast<uint32_t>(strnlen(info->m_serverPath, sizeof(info->m_serverPath))));
        rows.push_back(row);
    }
    // One row more than there are handlers, for the headings; without handlers the array holds the
    // headings alone.
    std::unique_ptr<Array> array = MakeResultArray(request, rows.size() + 1, 3);
    if (!array) {
        return false;
    }
    const char* headings[] = {"Name", "Type", "Path"};
    for (uint32_t c = 0; c < 3; ++c) {
        array->SetElement(1, c + 1, headings[c], static_cast<uint32_t>(strlen(headings[c])));
    }
    for (uint32_t r = 0; r < rows.size(); ++r) {
        const CText* cells[] = {&rows[r].name, &rows[r].description, &rows[r].path};
        for (uint32_t c = 0; c < 3; ++c) {
            // Row 1 holds the headings and r starts at 0, so the third handler, r = 2, fills row
            // 4. Its description goes under the heading "Type".
            array->SetElement(r + 2, c + 1, cells[c]->GetString(), cells[c]->GetCharCount());
        }
    }
    return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
}

namespace {

// The running file when it is a class file; its path and folder.
bool RunningClassFile(TQueryThread* request, CText* path, CText* folder) {
    auto* file = dynamic_cast<TZeltaFile*>(request->GetCurrentFile());
    // The cast gives null both for no current file and for a file of another type. Path and folder
    // are filled only when the answer is true.
    if (file == nullptr || file->GetKind() != kClassFileKind) {
        return false;
    }
    request->GetCurrentFilePath(path);
    request->GetCurrentFileFolder(folder);
    return true;
}

}  // namespace

bool ClassFileTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    output->Clear();
    CText path;
    CText folder;
    if (RunningClassFile(request, &path, &folder)) {
        // The name is the path after its folder, or after its last separator.
        uint32_t cut = folder.GetCharCount();
        // The folder is cut off only when the path really begins with it: "/a/b/" and "/a/b/c.x"
        // leave "c.x". Otherwise the last slash of either kind decides, and a path without one is
        // the name as a whole.
        if (cut > path.GetCharCount() || !(path.Left(cut) == folder)) {
            cut = 0;
            for (uint32_t i = 0; i < path.GetCharCount(); ++i) {
                const char c = path.GetString()[i];
                if (c == '/' || c == '\\') {
                    cut = i + 1;
                }
            }
        }
        output->AssignBytes(path.GetString() + cut, path.GetCharCount() - cut);
    }
    return true;
}

bool ClassFilePathTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                             TQueryThread* request) {
    output->Clear();
    CText path;
    CText folder;
    // Without a running class file the output is empty and the tag still succeeds.
    if (RunningClassFile(request, &path, &folder)) {
        output->AssignText(path);
    }
    return true;
}

// Writes the tag out again in one form, NAME first and SCOPE second, both named, with further
// tokens after them. It does not read the variable.
bool VarParamTagHandler(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread*) {
    output->Clear();
    const int32_t tokens = tags->GetTokenCount();
    CText first;
    CText second;
    tags->GetToken(1, &first);
    tags->GetToken(2, &second);
    const bool bothNamed = tags->IsNamedToken(1) && tags->IsNamedToken(2);
    // Already in that form, so the tag's own text is copied byte for byte.
    if (bothNamed && StartsWithNoCase(first, "NAME") && StartsWithNoCase(second, "SCOPE")) {
        output->AssignBytes(tags->GetTagStart(), tags->GetTagLength());
        return true;
    }
    output->AssignChar('<');
    output->AppendText(tags->GetTagName());
    output->AppendChar(' ');
    // Two named tokens in another order are looked up by name: SCOPE=s NAME=n becomes NAME=n
    // SCOPE=s.
    if (bothNamed) {
        CText value;
        if (tags->GetAttribute("NAME", 0, &value, false)) {
            output->AppendString("NAME=");
            output->AppendText(value);
        }
        if (tags->GetAttribute("SCOPE", 0, &value, false)) {
            output->AppendString(" SCOPE=");
            output->AppendText(value);
        }
        for (int32_t i = 1; i < tokens; ++i) {
            CText token;
            tags->GetToken(i, &token);
            // NAME and SCOPE were written above; copying them here would repeat them.
            if (!StartsWithNoCase(token, "NAME") && !StartsWithNoCase(token, "SCOPE")) {
                output->AppendChar(' ');
                output->AppendText(token);
            }
        }
    } else {
        // At least one of the first two is positional, so their places give the names: total and
        // local become NAME=total SCOPE=local.
        AppendVarParamToken(tags, 1, "NAME", output);
        int32_t next = 2;
        // Arguments start at token 1, so a count above 2 means that there is a second one. With a
        // single argument no SCOPE is written.
        if (tokens > 2) {
            output->AppendChar(' ');
            AppendVarParamToken(tags, 2, "SCOPE", output);
            next = 3;
        }
        // Starts behind the tokens already written and copies the rest unchanged, in their order.
        for (int32_t i = next; i < tokens; ++i) {
            CText token;
            tags->GetToken(i, &token);
            output->AppendChar(' ');
            output->AppendText(token);
        }
    }
    output->AppendChar('>');
    return true;
}
