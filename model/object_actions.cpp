/*
 * Implements the actions that create an object and call a method on one, on top of a common part
 * that holds the object's identity and name. Saving writes the derived class's elements first and
 * the base class's after them, and loading follows the same order. Logins and licences pass
 * through one key pair, enciphered before they enter the document and deciphered after they are
 * read. The parameters of a call are owned by its action as raw pointers, and copying, loading and
 * destruction keep to that. Both actions match only when there is no data source, and their work
 * at run time is done by a query generator. RegisterObjectActionClasses makes the two kinds known
 * to the action factory.
 */
#include "model/object_actions.h"

#include "base/hex_digits.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "foundation/encipher.h"
#include "metaobj/meta_object.h"
#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

// The names under which the phrase and the vector are looked up. ObjectCredentialKey passes them
// together with the built-in pair below.
const char* const kObjectKeyPhraseSetting = "ObjectKeyPhrase";
const char* const kObjectKeyVectorSetting = "ObjectKeyVector";

namespace {

using MetaObj::CMetaObjectItem;
using MetaObj::CTypeDesc;

// The pair that the licences and logins of files written before the keys became settings were
// enciphered with.
constexpr const char kObjectPhrase[] = "Amber lanterns drift over the silent quarry.";
constexpr const char kObjectVector[] = "Lq3#Tm9w";
// sizeof counts the closing zero of the literal, hence the minus one: 45 bytes give 44 characters.
// An edit that changes the length of the phrase stops the build instead of making stored texts
// undecipherable unnoticed.
static_assert(sizeof kObjectPhrase - 1 == 44, "the object key phrase has 44 characters");
// The ciphers here work on blocks of 8 bytes, and the vector has to be exactly that long; the
// literal takes 9 bytes with its closing zero.
static_assert(sizeof kObjectVector - 1 == 8, "the object key vector has 8 characters");

// A wide text as the program's 8-bit text; a character the code page lacks becomes "?" rather
// than emptying the whole text.
CText NarrowText(const CWideString& wide) {
    CText out;
    const size_t length = wide.GetLength();
    if (length == 0)
        return out;
    std::string bytes;
    bytes.reserve(length);
    // The loop ends at the first zero unit, and the length serves only to reserve space. Each
    // 16-bit unit is converted by itself, so a euro sign gives one byte, while a character that
    // needs a surrogate pair gives two question marks.
    for (const char16_t* p = wide.GetString(); *p != 0; ++p) {
        // Set before the call, because the result of the conversion is not tested: whatever it
        // cannot convert keeps this question mark.
        unsigned char byte = '?';
        MetaObj::Cp1252FromWide(*p, &byte);
        bytes.push_back(char(byte));
    }
    out.AssignBytes(bytes.data(), uint32_t(bytes.size()));
    return out;
}

CWideString WideText(const CText& text) {
    CWideString out;
    // An empty text skips the conversion and yields the empty wide text as constructed. The text
    // is passed as a zero-terminated string, so it would end at an embedded zero.
    if (!text.IsEmpty())
        out.AssignNarrow(text.GetString());
    return out;
}

std::string NarrowString(const CWideString& wide) {
    return MakeStdString(NarrowText(wide));
}

CWideString WideString(const std::string& text) {
    CWideString out;
    if (!text.empty())
        out.AssignNarrow(text.c_str());
    return out;
}

// Files keep the scope "Local" of older engines; it is the request scope now.
void MapLocalScope(CText& scope) {
    // The length test makes sure that the whole text is meant. Upper and lower case do not matter:
    // "LOCAL" becomes "Request", while "Locals" or "Session" stays as it is.
    if (scope.GetCharCount() == 5 && AsciiCompareNoCase(scope.GetString(), "Local") == 0)
        scope.AssignString("Request");
}

bool SameText(const CText& a, const CText& b) {
    return a.EqualsCase(b, true);
}

// Compares the written forms of the two types besides kind and reference switch, which avoids a
// separate walk through members and bounds. ToText fills its argument, so both sides need a text
// of their own.
bool SameType(const CTypeDesc& a, const CTypeDesc& b) {
    CWideString left;
    CWideString right;
    a.ToText(left);
    b.ToText(right);
    return a.GetKind() == b.GetKind() && a.GetByReference() == b.GetByReference() && left == right;
}

bool SameItem(const CMetaObjectItem* a, const CMetaObjectItem* b) {
    // Parameter lists may hold null entries. Two nulls count as the same, and a null against an
    // item does not; the test also guards the accesses below.
    if (a == nullptr || b == nullptr)
        return a == b;
    if (!(a->GetName() == b->GetName()) || !SameType(a->GetTypeDesc(), b->GetTypeDesc()) ||
        a->GetDirection() != b->GetDirection() || a->IsOptional() != b->IsOptional() ||
        a->IsOmitted() != b->IsOmitted() || a->IsVariant() != b->IsVariant() ||
        !(a->GetValueExpression() == b->GetValueExpression())) {
        return false;
    }
    // The values are compared by their text, which works for items of differing value types
    // without knowing them. It is done last, since it builds two texts.
    CWideString left;
    CWideString right;
    a->GetValueText(left);
    b->GetValueText(right);
    return left == right;
}

struct TypeWord {
    uint32_t kind;
    const char* word;
};

// The words of the `Type` attribute, in the order the reader compares them.
constexpr TypeWord kTypeWords[] = {
    {MetaObj::kTypeVoid, "Void"},         {MetaObj::kTypeInt, "Int"},
    {MetaObj::kTypeReal, "Real"},         {MetaObj::kTypeString, "String"},
    {MetaObj::kTypeChar, "Char"},         {MetaObj::kTypeBool, "Bool"},
    {MetaObj::kTypeCurrency, "Currency"}, {MetaObj::kTypeDate, "Date"},
    {MetaObj::kTypeObject, "Object"},     {MetaObj::kTypeEnum, "Enum"},
    {MetaObj::kTypeStruct, "Struct"},
};

// A kind without an entry is written as "Unknown". That word is not in the table either, so
// ReadTypeAttributes falls back to kTypeInt for it. A new kind needs a table entry to survive a
// save and a load.
const char* TypeWordOf(uint32_t kind) {
    for (const TypeWord& entry : kTypeWords) {
        if (entry.kind == kind)
            return entry.word;
    }
    return "Unknown";
}

std::string ChildText(const dom::Element* parent, const char* name) {
    CText text;
    ReadChildText(parent, name, text);
    return MakeStdString(text);
}

}  // namespace

// --- Key material and the licence ---

TCredentialKey ObjectCredentialKey() {
    // Both directions take their key from here, for the user name, the password and the licence
    // alike. A text can be read back only while the same pair is in force as when it was written.
    return LoadCredentialKey(kObjectKeyPhraseSetting, kObjectPhrase, kObjectKeyVectorSetting,
                             kObjectVector);
}

// Turns the licence into padded 16-bit units, enciphers their bytes and writes them as hex digits.
// DecipherLicence reverses these steps and depends on the same padding, byte order and digit
// order. An empty licence succeeds with an empty text; false means that the cipher failed, and the
// output is then empty too.
bool EncipherLicence(const CWideString& licence, const TCredentialKey& key, CText& out) {
    out.Clear();
    if (licence.IsEmpty())
        return true;
    std::u16string units(licence.GetString());
    // The cipher needs whole blocks of 8 bytes, which is four units. A licence of 5 units has 10
    // bytes, so three newlines are added to reach 8 units and 16 bytes, or 32 hex digits in the
    // document.
    while ((units.size() * 2) % 8 != 0)
        units.push_back(u'\n');
    std::vector<BYTE> bytes(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        // High byte first whatever the machine, so that a file written on one platform can be
        // deciphered on another.
        PutBigEndian16(&bytes[2 * i], uint16_t(units[i]));
    }
    // The buffer is enciphered in place. The output was cleared at the start, so a failure here
    // leaves no partial licence behind.
    if (!EncipherBuffer(bytes.data(), bytes.size(), key.vector, key.phrase.c_str(), FALSE))
        return false;
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        // The high half of the byte goes first: 0x41 becomes the digits 4 and 1, the order in
        // which DecipherLicence puts them together again.
        hex.push_back(kHexDigits[b >> 4]);
        hex.push_back(kHexDigits[b & 15]);
    }
    out.AssignBytes(hex.data(), uint32_t(hex.size()));
    return true;
}

void DecipherLicence(const CText& stored, const TCredentialKey& key, CWideString& out) {
    // Cleared before anything can fail, so the early return below hands back an empty licence and
    // not the previous one. The function reports no status.
    out.Assign(nullptr);
    const uint32_t digits = stored.GetCharCount();
    std::vector<BYTE> bytes;
    bytes.reserve(digits / 2);
    // Takes whole pairs of digits only. The test on i + 1 leaves a single last digit out, so 33
    // digits give 16 bytes.
    for (uint32_t i = 0; i + 1 < digits; i += 2) {
        const char* pair = stored.GetString() + i;
        // The first digit counts sixteen times: 4 and 1 give 4 * 16 + 1 = 65, which is 0x41.
        bytes.push_back(BYTE(HexValue(pair[0]) * 16 + HexValue(pair[1])));
    }
    // Only whole cipher blocks can be deciphered; a damaged tail is left out, never read past.
    bytes.resize(bytes.size() - bytes.size() % 8);
    // A text of fewer than 16 digits has no whole block left after the cut, and the emptiness test
    // then returns before the cipher is called with no data. 17 bytes, in contrast, are cut to 16
    // and deciphered.
    if (bytes.empty() ||
        !DecipherBuffer(bytes.data(), bytes.size(), key.vector, key.phrase.c_str(), FALSE)) {
        return;
    }
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(GetBigEndian16(&bytes[i]));
        // The first newline is taken as the start of the padding, so a licence that contained a
        // newline itself would end there. A zero unit ends the text as well.
        if (unit == u'\n' || unit == 0)
            break;
        units.push_back(unit);
    }
    out.Assign(units.c_str());
}

// --- TObjectSpecification ---

TObjectSpecification::TObjectSpecification() {
    identity_.Clear();
}

TObjectSpecification::~TObjectSpecification() = default;

TQuerySpecification* TObjectSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        return nullptr;  // never made by itself; the subclasses pass their own object
    // The cast is unchecked; the derived Clone methods have made or received an object of their
    // own class before they pass it on to this one.
    auto* copy = static_cast<TObjectSpecification*>(target);
    // The identity is copied by way of its full text, so the copy is parsed anew from the same
    // form that IsEqual compares and WriteObjectXML stores.
    copy->identity_.AssignText(identity_.GetFullText().c_str());
    copy->objectName_.AssignText(objectName_);
    return TQuerySpecification::Clone(target);
}

bool TObjectSpecification::IsEqual(TQuerySpecification* other) {
    // The base comparison comes first because the cast after it relies on the other action being
    // an object action.
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TObjectSpecification*>(other);
    return identity_.GetFullText() == that->identity_.GetFullText() &&
           SameText(objectName_, that->objectName_);
}

int32_t TObjectSpecification::AddDependencies(TDependencyList& list) {
    // A dependency needs both halves. An action whose object was not chosen yet reports none, and
    // that is no error.
    if (identity_.GetFullText().empty() || objectName_.IsEmpty())
        return 0;
    auto* dependency =
        new (std::nothrow) TObjectDependency(MakeText(identity_.GetFullText()), objectName_);
    if (dependency == nullptr)
        return 0;
    // A result of 0 means that the list did not take the object, so it still belongs to this
    // method and is deleted here. After any other result the list has it and it must not be
    // touched.
    const int32_t added = list.Add(dependency);
    if (added == 0)
        delete dependency;
    return added;
}

// The counterpart of AddDependencies for a set of references. It returns 1 once a dependency was
// offered, even if the set already held an equal one and kept that instead.
int32_t TObjectSpecification::CollectDependencies(TDependencySet& set) {
    if (identity_.GetFullText().empty() || objectName_.IsEmpty())
        return 0;
    auto* dependency =
        new (std::nothrow) TObjectDependency(MakeText(identity_.GetFullText()), objectName_);
    if (dependency == nullptr)
        return 0;
    set.insert(DependencyRef(dependency));
    // The creation's own reference: the dependency lives on only when the set kept it.
    dependency->Release();
    return 1;
}

int32_t TObjectSpecification::WriteObjectXML(dom::Document* document, dom::Element* element) {
    WriteTextElement(document, element, "ObjectIdentity", MakeText(identity_.GetFullText()));
    WriteTextElement(document, element, "ObjectName", objectName_);
    return 1;
}

int32_t TObjectSpecification::ReadObjectXML(dom::Document*, dom::Element* element) {
    const std::string text = ChildText(element, "ObjectIdentity");
    CObjectIdentity parsed(text.c_str());
    // Older writers appended the class as "?Class=" and the object's own name; such a repeat is
    // dropped, but a class that differs from the name is part of the identity and stays.
    const size_t classMark = text.find("?Class=");
    // The repeat is looked for only where Class comes directly after the question mark and some
    // text stands in front of it. An object named Mailer with the class Mailer loses the
    // attribute; with the class SmtpMailer it keeps it, since that names something else.
    if (classMark != std::string::npos && classMark > 0 &&
        parsed.GetAttribute("Class") == parsed.GetObjectName()) {
        parsed.RemoveAttribute("Class");
    }
    // The identity is set from the parsed form, not from the text of the file, so the removal
    // above takes effect and a later save writes the shortened identity.
    identity_.AssignText(parsed.GetFullText().c_str());
    ReadChildText(element, "ObjectName", objectName_);
    return 1;
}

// --- TCallMethodSpecification ---

TCallMethodSpecification::TCallMethodSpecification() {
    SetKind(kKindCallMethod);
}

TCallMethodSpecification::~TCallMethodSpecification() {
    // The list holds plain pointers that nothing else frees, so the items have to be deleted here.
    ClearParameters();
}

int32_t TCallMethodSpecification::AddParameter(CMetaObjectItem* item) {
    // The action owns the item from here on and deletes it in ClearParameters. The caller must not
    // delete it or add it to a second action. Order counts: parameters are compared, indexed and
    // written in the order they were added.
    parameters_.push_back(item);
    return 0;
}

CMetaObjectItem* TCallMethodSpecification::GetParameter(uint32_t index) const {
    // Counts from 0 and gives null past the end. The pointer is lent and becomes invalid when the
    // parameters are cleared or the action is destroyed.
    return index < parameters_.size() ? parameters_[index] : nullptr;
}

void TCallMethodSpecification::ClearParameters() {
    // Deleting a null entry is harmless, so the list needs no test. The pointers are dropped right
    // afterwards, which makes a second call do nothing.
    for (CMetaObjectItem* item : parameters_)
        delete item;
    parameters_.clear();
    parameters_.shrink_to_fit();
}

// Builds a line such as "Mailer.Send: Request$m1" from object, method, scope and instance. Without
// an object name only "Request$m1" remains.
void TCallMethodSpecification::GetSummary(CText& out) {
    out.Clear();
    if (!objectName_.IsEmpty()) {
        MetaObj::CMetaObject facade;
        CWideString methodName;
        uint32_t handlerWord = 0;
        // The readable method name has to be parsed out of the stored id, for which the identity
        // and a yes-or-no return type are passed along. A code other than 0 means that no name was
        // found; the line then reads "Mailer.: " before the scope. The handler word is required by
        // the call but not used here.
        const uint32_t code =
            facade.ParseMethodId(identity_.GetFullText().c_str(), methodId, methodName,
                                 &handlerWord, returnType.GetKind() == MetaObj::kTypeBool);
        out.AssignText(objectName_);
        out.AppendString(".");
        if (code == 0)
            out.AppendText(NarrowText(methodName));
        out.AppendString(": ");
    }
    out.AppendText(instanceScope);
    out.AppendString("$");
    out.AppendText(instanceName);
}

TQuerySpecification* TCallMethodSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TCallMethodSpecification;
    if (target == nullptr)
        return nullptr;
    auto* copy = static_cast<TCallMethodSpecification*>(target);
    // The items are cloned, since two actions sharing a pointer would both delete it. They are
    // appended, so a target passed in should hold no parameters yet. Null entries are left out,
    // which makes the copy's list shorter than this one.
    for (const CMetaObjectItem* item : parameters_) {
        if (item == nullptr)
            continue;
        if (CMetaObjectItem* itemCopy = item->Clone())
            copy->AddParameter(itemCopy);
    }
    copy->methodId = methodId;
    copy->instanceName.AssignText(instanceName);
    copy->instanceScope.AssignText(instanceScope);
    copy->resultName.AssignText(resultName);
    copy->resultScope.AssignText(resultScope);
    copy->returnType = returnType;
    return TObjectSpecification::Clone(target);
}

bool TCallMethodSpecification::IsEqual(TQuerySpecification* other) {
    if (!TObjectSpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TCallMethodSpecification*>(other);
    // The sizes have to agree before the loop below starts, because it indexes both lists with one
    // counter and would otherwise run past the shorter one.
    if (!(methodId == that->methodId) || !SameText(instanceName, that->instanceName) ||
        !SameText(instanceScope, that->instanceScope) || !SameText(resultName, that->resultName) ||
        !SameText(resultScope, that->resultScope) || !SameType(returnType, that->returnType) ||
        parameters_.size() != that->parameters_.size()) {
        return false;
    }
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (!SameItem(parameters_[i], that->parameters_[i]))
            return false;
    }
    return true;
}

bool TCallMethodSpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest*) {
    // A method call needs no data source, so it matches exactly when none is given; a request for
    // a particular source passes it by.
    return dataSource == nullptr;
}

TQueryGenerator* TCallMethodSpecification::CreateQueryGenerator(IActionRequest* request,
                                                                IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::CallMethod, request, this, dataSource);
}

void TCallMethodSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Call Method Action] ");
    suffix.Clear();
}

int32_t TCallMethodSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // Starts where the base class ends. The ids of this class are not known to the base class, so
    // for them it is expected to answer neither found nor end, and the switch takes over.
    const int32_t result = TObjectSpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyInstanceScope;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    switch (id) {
        case kPropertyInstanceScope:
        case kPropertyInstanceName:
        case kPropertyResultScope:
        case kPropertyResultName:
        case kPropertyParameterScope:
            // The step by one relies on these ids being consecutive in the order listed, from the
            // instance scope to the parameter value.
            ++id;
            return kPropertyFound;
        case kPropertyParameterValue:
            // With two parameters the walk gives scope 0, value 0, scope 1, value 1 and ends.
            // Without parameters it still passes scope 0 and value 0 once. The signed conversion
            // matters there: the unsigned size 0 minus 1 would be huge and the walk would go on,
            // whereas -1 ends it.
            if (int64_t(index) < int64_t(parameters_.size()) - 1) {
                id = kPropertyParameterScope;
                ++index;
                return kPropertyFound;
            }
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TCallMethodSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The index is not tested against the number of parameters. GetPropertyText and
    // SetPropertyText deal with a missing parameter themselves.
    return (id >= kPropertyInstanceScope && id <= kPropertyParameterValue) ||
           TObjectSpecification::IsValidPropertyId(id, index);
}

int32_t TCallMethodSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyInstanceScope:
            out.AssignText(instanceScope);
            return kPropertyFound;
        case kPropertyInstanceName:
            out.AssignText(instanceName);
            return kPropertyFound;
        case kPropertyResultScope:
            out.AssignText(resultScope);
            return kPropertyFound;
        case kPropertyResultName:
            out.AssignText(resultName);
            return kPropertyFound;
        case kPropertyParameterScope:
        case kPropertyParameterValue: {
            const CMetaObjectItem* item = index >= 0 ? GetParameter(uint32_t(index)) : nullptr;
            // A missing parameter counts as found with the output left as it was, which lets the
            // walk over an action without parameters pass through its first pair of ids.
            if (item == nullptr)
                return kPropertyFound;
            // A parameter with a plain value or expression has no scope and answers the scope id
            // with an empty text. For a variable the value id gives the name, and the scope id
            // gives the scope.
            if (!item->IsVariableReference()) {
                out.AssignText(id == kPropertyParameterValue
                                   ? NarrowText(item->GetValueExpression())
                                   : CText());
                return kPropertyFound;
            }
            CWideString name;
            CWideString scope;
            item->GetVariableReference(name, scope);
            out.AssignText(NarrowText(id == kPropertyParameterValue ? name : scope));
            return kPropertyFound;
        }
        default:
            return TObjectSpecification::GetPropertyText(out, id, index);
    }
}

int32_t TCallMethodSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyInstanceScope:
            instanceScope.AssignText(text);
            return kPropertyNotMine;
        case kPropertyInstanceName:
            instanceName.AssignText(text);
            return kPropertyNotMine;
        case kPropertyResultScope:
            resultScope.AssignText(text);
            return kPropertyNotMine;
        case kPropertyResultName:
            resultName.AssignText(text);
            return kPropertyNotMine;
        case kPropertyParameterScope:
        case kPropertyParameterValue: {
            CMetaObjectItem* item = index >= 0 ? GetParameter(uint32_t(index)) : nullptr;
            if (item == nullptr)
                return kPropertyNotMine;
            if (!item->IsVariableReference()) {
                // A value parameter has no scope: giving it one would turn it into a reference
                // to a variable without a name.
                if (id == kPropertyParameterValue)
                    item->SetValueExpression(WideText(text));
                return kPropertyNotMine;
            }
            CWideString name;
            CWideString scope;
            // Name and scope can only be set together, so both are read first and the one not
            // being changed is put back. Setting the scope of variable total to Request thus keeps
            // the name total.
            item->GetVariableReference(name, scope);
            if (id == kPropertyParameterValue) {
                item->SetVariableReference(WideText(text), scope);
            } else {
                item->SetVariableReference(name, WideText(text));
            }
            return kPropertyNotMine;
        }
        default:
            return TObjectSpecification::SetPropertyText(text, id, index);
    }
}

// Used for the method result and for the parameters. ReadTypeAttributes is its counterpart, so an
// attribute added here needs a line there.
void TCallMethodSpecification::WriteTypeAttributes(dom::Element* element, const CTypeDesc& type) {
    if (element == nullptr)
        return;
    element->setAttribute("Type", TypeWordOf(type.GetKind()));
    if (type.GetKind() == MetaObj::kTypeStruct) {
        CWideString members;
        // The member list may be missing. The attribute is then written empty, so a structure can
        // be told from its attributes even when its members are unknown.
        if (type.GetStructMembers() != nullptr)
            type.GetStructMembers()->ToText(members);
        element->setAttribute("Members", NarrowString(members));
    } else if (type.GetKind() == MetaObj::kTypeEnum) {
        CWideString enumeration;
        if (type.GetEnumMembers() != nullptr)
            type.GetEnumMembers()->ToText(enumeration);
        element->setAttribute("Enumeration", NarrowString(enumeration));
    }
    if (type.GetByReference() == 1)
        element->setAttribute("Reference", kTrueAttributeValue);
    // The switch and the bounds are written together because the reader accepts an array only when
    // it finds both.
    if (type.GetArrayBounds() != nullptr) {
        CWideString bounds;
        type.GetArrayBounds()->ToText(bounds);
        element->setAttribute("Array", kTrueAttributeValue);
        element->setAttribute("ArrayInfo", NarrowString(bounds));
    }
    if (!type.GetTypeName().IsEmpty())
        element->setAttribute("Description", NarrowString(type.GetTypeName()));
    if (!type.GetSecondName().IsEmpty())
        element->setAttribute("NativeType", NarrowString(type.GetSecondName()));
}

int32_t TCallMethodSpecification::ReadTypeAttributes(const dom::Element* element, CTypeDesc& type) {
    const std::string word = element != nullptr ? element->getAttribute("Type") : std::string();
    // The starting kind is also the answer for an absent or unknown word, so a document with an
    // unfamiliar type still loads and its parameter is treated as an Int.
    uint32_t kind = MetaObj::kTypeInt;
    for (const TypeWord& entry : kTypeWords) {
        if (word == entry.word) {
            kind = entry.kind;
            break;
        }
    }
    // The description is replaced as a whole before the attributes are applied. Bounds, members or
    // names that the caller's object held before therefore cannot survive into the new type.
    type = CTypeDesc(kind, 0, false);
    if (element == nullptr)
        return 1;
    // The detail attributes are read only for the kind they belong to; an Enumeration on a String
    // element is ignored.
    if (kind == MetaObj::kTypeEnum)
        type.SetEnumerationFromText(WideString(element->getAttribute("Enumeration")));
    if (kind == MetaObj::kTypeStruct)
        type.SetStructureFromText(WideString(element->getAttribute("Members")));
    if (element->getAttribute("Reference") == kTrueAttributeValue)
        type.SetByReference(1);
    const std::string bounds = element->getAttribute("ArrayInfo");
    if (element->getAttribute("Array") == kTrueAttributeValue && !bounds.empty())
        type.SetArrayBounds(WideString(bounds));
    type.SetTypeName(WideString(element->getAttribute("Description")));
    type.SetSecondName(WideString(element->getAttribute("NativeType")));
    return 1;
}

dom::Element* TCallMethodSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                 dom::Node* actionParent, dom::Node* outputParent,
                                                 dom::Node* dataSourceParent,
                                                 const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "CallMethodAction");
        if (element == nullptr)
            return nullptr;
    }
    // Written before the other elements, which can still fail. A null result below therefore
    // leaves an element that already has part of its content, and the caller should not treat it
    // as a complete action.
    WriteObjectXML(document, element);
    if (!methodId.IsEmpty())
        element->setAttribute("MethodID", NarrowString(methodId));

    dom::Element* instance = document->createElement("ObjectInstance");
    if (instance == nullptr)
        return nullptr;
    element->appendChild(instance);
    WriteTextElement(document, instance, "Name", instanceName);
    WriteTextElement(document, instance, "Scope", instanceScope);

    if (dom::Element* result = document->createElement("MethodResult")) {
        element->appendChild(result);
        WriteTypeAttributes(result, returnType);
        // The scope means nothing without a variable name, so it is written only together with it.
        // The type is written in either case, because it describes what the method returns even if
        // the result is not kept.
        if (!resultName.IsEmpty()) {
            WriteTextElement(document, result, "Name", resultName);
            WriteTextElement(document, result, "Scope", resultScope);
        }
    }

    dom::Element* list = document->createElement("CallParameterList");
    if (list == nullptr)
        return nullptr;
    element->appendChild(list);
    for (const CMetaObjectItem* item : parameters_) {
        if (item == nullptr)
            continue;
        dom::Element* parameter = document->createElement("CallParameterItem");
        if (parameter == nullptr)
            continue;
        list->appendChild(parameter);
        WriteTypeAttributes(parameter, item->GetTypeDesc());
        // Specified is meaningful for an optional parameter alone, and the reader looks at it only
        // under that condition. An optional one that is left out gets Optional "True" and
        // Specified "False".
        if (item->IsOptional()) {
            parameter->setAttribute("Optional", kTrueAttributeValue);
            parameter->setAttribute("Specified", item->IsOmitted() ? "False" : "True");
        }
        if (item->IsVariant())
            parameter->setAttribute("Variant", kTrueAttributeValue);
        WriteTextElement(document, parameter, "Name", NarrowText(item->GetName()));
        const int32_t direction = item->GetDirection();
        // A direction other than the two outbound ones is written as "InBound", which is also what
        // the reader assumes for a word it does not know.
        WriteTextElement(document, parameter, "Direction",
                         CText(direction == MetaObj::kOutBound     ? "OutBound"
                               : direction == MetaObj::kInOutBound ? "InOutBound"
                                                                   : "InBound"));
        if (item->IsVariableReference()) {
            CWideString name;
            CWideString scope;
            item->GetVariableReference(name, scope);
            if (dom::Element* variable = document->createElement("CallParameterVariable")) {
                parameter->appendChild(variable);
                WriteTextElement(document, variable, "Name", NarrowText(name));
                WriteTextElement(document, variable, "Scope", NarrowText(scope));
            }
            // A parameter has either a variable or a value child. The reader tests for the
            // variable first, so this branch must not go on to write a value as well.
            continue;
        }
        dom::Element* value = document->createElement("CallParameterValue");
        if (value == nullptr)
            continue;
        parameter->appendChild(value);
        // A literal goes into Value and an expression into VariableName. The reader prefers
        // VariableName when it has text, so just one of them may be written, or the literal would
        // be overlooked.
        if (item->GetValueExpression().IsEmpty()) {
            CWideString formatted;
            item->FormatValue(formatted);
            WriteTextElement(document, value, "Value", NarrowText(formatted));
        } else {
            WriteTextElement(document, value, "VariableName",
                             NarrowText(item->GetValueExpression()));
        }
    }
    return TObjectSpecification::WriteXML(document, element, actionParent, outputParent,
                                          dataSourceParent, mangler);
}

uint16_t TCallMethodSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                           dom::Node* outputScope, dom::Node* dataSourceScope,
                                           const TNameMangler& mangler) {
    // Loading is meant for a fresh action: the parameters read below are appended to those already
    // present, not put in their place.
    ReadObjectXML(context, element);
    methodId = WideString(element->getAttribute("MethodID"));

    dom::Element* instance = FindChildElement(element, "ObjectInstance");
    if (instance == nullptr)
        return kActionStructureCorrupt;
    ReadChildText(instance, "Name", instanceName);
    ReadChildText(instance, "Scope", instanceScope);
    // Applied while loading, so the rest of the program sees the request scope and the next save
    // writes the new word. The result scope below gets the same treatment.
    MapLocalScope(instanceScope);

    // The result is optional, unlike the instance and the parameter list, whose absence makes the
    // element corrupt. Without it the return type and the result variable stay as constructed.
    if (dom::Element* result = FindChildElement(element, "MethodResult")) {
        ReadTypeAttributes(result, returnType);
        ReadChildText(result, "Name", resultName);
        ReadChildText(result, "Scope", resultScope);
        MapLocalScope(resultScope);
    }

    dom::Element* list = FindChildElement(element, "CallParameterList");
    if (list == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(list, "CallParameterItem");
    for (dom::Element* parameter = items.First(); parameter != nullptr; parameter = items.Next()) {
        const CWideString name = WideString(ChildText(parameter, "Name"));
        const std::string direction = ChildText(parameter, "Direction");
        CTypeDesc type;
        ReadTypeAttributes(parameter, type);
        // The type is read first because it decides which kind of item is made. The smart pointer
        // frees the item if one of the returns below leaves the loop early; the parameters added
        // before it stay with the action.
        std::unique_ptr<CMetaObjectItem> item(MetaObj::CreateItemForType(type));
        if (item == nullptr)
            return kActionItemNotMade;
        if (parameter->getAttribute("Optional") == kTrueAttributeValue) {
            item->SetOptional(1);
            // Anything but the true value counts as left out, a missing Specified attribute
            // included.
            if (parameter->getAttribute("Specified") != kTrueAttributeValue)
                item->SetOmitted(1);
        }
        if (parameter->getAttribute("Variant") == kTrueAttributeValue)
            item->SetVariant(1);
        if (dom::Element* variable = FindChildElement(parameter, "CallParameterVariable")) {
            item->SetVariableReference(WideString(ChildText(variable, "Name")),
                                       WideString(ChildText(variable, "Scope")));
            item->SetName(name);
            // Only the exact words for the outbound directions are recognised. A missing or
            // differently spelled Direction gives an inbound parameter.
            item->SetDirection(direction == "OutBound"     ? MetaObj::kOutBound
                               : direction == "InOutBound" ? MetaObj::kInOutBound
                                                           : MetaObj::kInBound);
        } else {
            dom::Element* value = FindChildElement(parameter, "CallParameterValue");
            if (value == nullptr)
                return kActionStructureCorrupt;
            const std::string expression = ChildText(value, "VariableName");
            // An expression with text wins, and Value is then not even looked for. An empty or
            // absent one leads to the literal branch, where the Value element is required.
            if (!expression.empty()) {
                item->SetValueExpression(WideString(expression));
            } else {
                dom::Element* valueText = FindChildElement(value, "Value");
                if (valueText == nullptr)
                    return kActionStructureCorrupt;
                CText text;
                ReadElementText(valueText, text);
                // An empty Value element is accepted, but not parsed; the item keeps the value it
                // was made with.
                if (!text.IsEmpty())
                    item->ParseValue(WideText(text));
            }
            item->SetName(name);
            // The Direction child is not applied to a value: only a variable reference can be
            // outbound after a load.
            item->SetDirection(MetaObj::kInBound);
        }
        // Ownership moves from the smart pointer to the parameter list, so the item is freed once,
        // by ClearParameters.
        AddParameter(item.release());
    }
    return TObjectSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- TCreateObjectSpecification ---

TCreateObjectSpecification::TCreateObjectSpecification() {
    SetKind(kKindCreateObject);
}

TCreateObjectSpecification::~TCreateObjectSpecification() {
    Clear();
}

// Resets the creation settings, but not the identity and the name of the object, which belong to
// the base class. A new member has to be reset here too, or it keeps its value when an action is
// cleared for reuse.
void TCreateObjectSpecification::Clear() {
    instanceName.Clear();
    instanceScope.Clear();
    password.Clear();
    userName.Clear();
    expiry.Clear();
    initString.Clear();
    connectToExisting = 0;
    licence.Assign(nullptr);
}

// Gives a line such as "Mailer: Request$m1", or "Request$m1" while no object is chosen. Login and
// licence are kept out of it.
void TCreateObjectSpecification::GetSummary(CText& out) {
    out.Clear();
    if (!objectName_.IsEmpty()) {
        out.AssignText(objectName_);
        out.AppendString(": ");
    }
    out.AppendText(instanceScope);
    out.AppendString("$");
    out.AppendText(instanceName);
}

TQuerySpecification* TCreateObjectSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TCreateObjectSpecification;
    if (target == nullptr)
        return nullptr;
    // An unchecked cast, as in the other Clone methods. The login and the licence are copied in
    // their plain form, since enciphering takes place only in WriteXML.
    auto* copy = static_cast<TCreateObjectSpecification*>(target);
    copy->instanceName.AssignText(instanceName);
    copy->instanceScope.AssignText(instanceScope);
    copy->password.AssignText(password);
    copy->userName.AssignText(userName);
    copy->expiry.AssignText(expiry);
    copy->initString.AssignText(initString);
    copy->connectToExisting = connectToExisting;
    copy->licence = licence;
    return TObjectSpecification::Clone(target);
}

bool TCreateObjectSpecification::IsEqual(TQuerySpecification* other) {
    if (!TObjectSpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TCreateObjectSpecification*>(other);
    return SameText(instanceName, that->instanceName) &&
           SameText(instanceScope, that->instanceScope) && SameText(password, that->password) &&
           SameText(userName, that->userName) && SameText(expiry, that->expiry) &&
           SameText(initString, that->initString) && connectToExisting == that->connectToExisting &&
           licence == that->licence;
}

bool TCreateObjectSpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest*) {
    // As with a method call, the action matches only when no data source is given.
    return dataSource == nullptr;
}

TQueryGenerator* TCreateObjectSpecification::CreateQueryGenerator(IActionRequest* request,
                                                                  IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::CreateObject, request, this, dataSource);
}

void TCreateObjectSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Create Object Action] ");
    suffix.Clear();
}

int32_t TCreateObjectSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t result = TObjectSpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertyInstanceScope;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    // Walks the single texts from the instance scope to the expiry, one id at a time, then ends.
    // The index stays 0 throughout. This needs the ids to be consecutive with the expiry last; an
    // id added after it would not be visited.
    if (id >= kPropertyInstanceScope && id < kPropertyExpiry) {
        ++id;
        return kPropertyFound;
    }
    return id == kPropertyExpiry ? kPropertyEnd : kPropertyNotMine;
}

bool TCreateObjectSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    return (id >= kPropertyInstanceScope && id <= kPropertyExpiry) ||
           TObjectSpecification::IsValidPropertyId(id, index);
}

namespace {

// The one table from property id to member, shared by reading and writing so that the two cannot
// disagree. The pointer leads into the action itself, so an assignment through it changes the
// action. Null says that the id belongs to the base class.
CText* CreateObjectText(TCreateObjectSpecification& spec, int32_t id) {
    switch (id) {
        case TCreateObjectSpecification::kPropertyInstanceScope:
            return &spec.instanceScope;
        case TCreateObjectSpecification::kPropertyInstanceName:
            return &spec.instanceName;
        case TCreateObjectSpecification::kPropertyInitString:
            return &spec.initString;
        case TCreateObjectSpecification::kPropertyUserName:
            return &spec.userName;
        case TCreateObjectSpecification::kPropertyPassword:
            return &spec.password;
        case TCreateObjectSpecification::kPropertyExpiry:
            return &spec.expiry;
        default:
            return nullptr;
    }
}

}  // namespace

int32_t TCreateObjectSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (const CText* text = CreateObjectText(*this, id)) {
        out.AssignText(*text);
        return kPropertyFound;
    }
    return TObjectSpecification::GetPropertyText(out, id, index);
}

int32_t TCreateObjectSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    // Uses the same lookup as GetPropertyText; an id that the table does not know goes on to the
    // base class.
    if (CText* member = CreateObjectText(*this, id)) {
        member->AssignText(text);
        return kPropertyNotMine;
    }
    return TObjectSpecification::SetPropertyText(text, id, index);
}

bool TCreateObjectSpecification::IsSecretProperty(int32_t id, int32_t index) {
    // Marks the password for callers that must not show the text. GetPropertyText still returns it
    // in plain form, so the caller has to ask here first.
    return id == kPropertyPassword || TObjectSpecification::IsSecretProperty(id, index);
}

dom::Element* TCreateObjectSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                   dom::Node* actionParent, dom::Node* outputParent,
                                                   dom::Node* dataSourceParent,
                                                   const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "CreateObjectAction");
        if (element == nullptr)
            return nullptr;
    }
    const TCredentialKey key = ObjectCredentialKey();
    CText storedUser;
    CText storedPassword;
    CText storedLicence;
    // The three texts are enciphered before the first child is added, so a failure stops the save
    // with neither a plain text nor half a login in the element. An element created just above has
    // already been attached to the document by then.
    if (!EncipherCredential(userName, key, storedUser) ||
        !EncipherCredential(password, key, storedPassword) ||
        !EncipherLicence(licence, key, storedLicence)) {
        return nullptr;
    }

    WriteObjectXML(document, element);
    if (!storedLicence.IsEmpty())
        WriteTextElement(document, element, "License", storedLicence);

    dom::Element* instance = document->createElement("ObjectInstance");
    if (instance == nullptr)
        return nullptr;
    element->appendChild(instance);
    WriteTextElement(document, instance, "Name", instanceName);
    WriteTextElement(document, instance, "Scope", instanceScope);
    if (!expiry.IsEmpty())
        WriteTextElement(document, instance, "Expiry", expiry);
    if (!initString.IsEmpty())
        WriteTextElement(document, instance, "InitString", initString);

    if (dom::Element* user = document->createElement("UserInfo")) {
        element->appendChild(user);
        // Set on each save, because the two texts below are the enciphered ones. Without this mark
        // ReadXML would take the cipher text for the login itself.
        user->setAttribute("Encrypted", kTrueAttributeValue);
        WriteTextElement(document, user, "UserName", storedUser);
        WriteTextElement(document, user, "Password", storedPassword);
    }
    instance->setAttribute("ConnectToExisting", connectToExisting != 0 ? "True" : "False");
    return TObjectSpecification::WriteXML(document, element, actionParent, outputParent,
                                          dataSourceParent, mangler);
}

uint16_t TCreateObjectSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                             dom::Node* outputScope, dom::Node* dataSourceScope,
                                             const TNameMangler& mangler) {
    ReadObjectXML(context, element);
    const TCredentialKey key = ObjectCredentialKey();
    CText stored;
    ReadChildText(element, "License", stored);
    // Without a licence element the member is not touched, so an action that is loaded twice would
    // keep the first licence; a fresh action has none.
    if (!stored.IsEmpty())
        DecipherLicence(stored, key, licence);

    dom::Element* instance = FindChildElement(element, "ObjectInstance");
    if (instance == nullptr)
        return kActionStructureCorrupt;
    ReadChildText(instance, "Name", instanceName);
    ReadChildText(instance, "Scope", instanceScope);

    if (dom::Element* user = FindChildElement(element, "UserInfo")) {
        CText storedUser;
        CText storedPassword;
        ReadChildText(user, "UserName", storedUser);
        ReadChildText(user, "Password", storedPassword);
        // Documents without the mark hold the login as plain text, which is taken over as it
        // stands. The next save writes it enciphered and adds the mark.
        if (user->getAttribute("Encrypted") == kTrueAttributeValue) {
            DecipherCredential(storedUser, key, userName);
            DecipherCredential(storedPassword, key, password);
        } else {
            userName.AssignText(storedUser);
            password.AssignText(storedPassword);
        }
    }
    ReadChildText(instance, "Expiry", expiry);
    ReadChildText(instance, "InitString", initString);
    // A missing attribute counts as no, and so does any text but the true value, so the member is
    // 0 or 1 after a load whatever was in it before.
    connectToExisting = instance->getAttribute("ConnectToExisting") == kTrueAttributeValue ? 1 : 0;
    return TObjectSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Registration ---

void RegisterObjectActionClasses() {
    // Ties each kind to a function that makes an empty action of its class, so code that knows
    // only the kind can create one. It has to run before the factory is asked for these kinds. The
    // functions give null when memory runs out, so their result needs a test.
    RegisterActionClass(kKindCallMethod, []() -> TQuerySpecification* {
        return new (std::nothrow) TCallMethodSpecification;
    });
    RegisterActionClass(kKindCreateObject, []() -> TQuerySpecification* {
        return new (std::nothrow) TCreateObjectSpecification;
    });
}
