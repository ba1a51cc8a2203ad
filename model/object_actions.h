#pragma once
// The object actions: Create Object Instance makes a native object (a class-file object, a
// JavaBean, a COM object) and keeps it in a variable; Call Method calls one method of such an
// instance. Both name the object's class by its identity (metaobj/identity.h) and a display name,
// which TObjectSpecification holds together with the object dependency they contribute.
//
// Call Method parameters are value items of the meta-object library, owned by the action. The
// Create Object licence and login are stored enciphered under a key pair of their own (settings
// "ObjectKeyPhrase" and "ObjectKeyVector", whose defaults are the pair files were written with).
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>
#include <vector>

#include "metaobj/identity.h"
#include "metaobj/items.h"
#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"
#include "model/credential_cipher.h"
#include "model/query_specification.h"

// The identity and display name of the object an object action works on. Never made by itself.
class TObjectSpecification : public TQuerySpecification {
public:
    TObjectSpecification();
    ~TObjectSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // The base comparison, then the identity text and the object name exactly.
    bool IsEqual(TQuerySpecification* other) override;
    // An object dependency (identity text, object name) when both are non-empty.
    int32_t CollectDependencies(TDependencySet& set) override;
    int32_t AddDependencies(TDependencyList& list) override;

    // Appends the text elements `ObjectIdentity` and `ObjectName`, also when empty. Returns 1.
    int32_t WriteObjectXML(dom::Document* document, dom::Element* element);
    // Reads `ObjectIdentity` into the identity (stored in its rebuilt form) and `ObjectName`.
    // A "Class=" attribute that only repeats the object's own name is dropped; one that names
    // another class is kept. Returns 1.
    int32_t ReadObjectXML(dom::Document* context, dom::Element* element);

    const CObjectIdentity& GetIdentity() const { return identity_; }
    // Sets the identity from its text form (null clears it).
    void SetIdentityText(const char* text) { identity_.AssignText(text); }
    CObjectIdentity& Identity() { return identity_; }
    void GetObjectName(CText& out) const { out.AssignText(objectName_); }
    void SetObjectName(const CText& name) { objectName_.AssignText(name); }

protected:
    CObjectIdentity identity_;
    CText objectName_;
};

// The Call Method action ('calm', element `CallMethodAction`).
class TCallMethodSpecification : public TObjectSpecification {
public:
    static constexpr int32_t kPropertyInstanceScope = 900;
    static constexpr int32_t kPropertyInstanceName = 901;
    static constexpr int32_t kPropertyResultScope = 902;
    static constexpr int32_t kPropertyResultName = 903;
    // Index: the zero-based parameter.
    static constexpr int32_t kPropertyParameterScope = 904;
    static constexpr int32_t kPropertyParameterValue = 905;

    TCallMethodSpecification();
    ~TCallMethodSpecification() override;

    // "Object.Method: " when the object has a display name (the method's name comes from the
    // object's handler, empty when it cannot be asked), then scope "$" instance name.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // The object part, then the method, the four variable texts, the return type and every
    // parameter (name, type, direction, flags, value expression and value).
    bool IsEqual(TQuerySpecification* other) override;
    // True only without a data source: an object action needs none.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the base ids: 900 to 903, then (904, i) and (905, i) for every parameter i (at least
    // once, also without parameters).
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt without `ObjectInstance`, `CallParameterList` or a parameter's
    // value; kActionItemNotMade when no item can be made for a parameter's type. Parameters are
    // appended to those already held.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // Appends the item (which becomes the action's) at the end of the parameter list. Returns 0.
    int32_t AddParameter(MetaObj::CMetaObjectItem* item);
    // The item at the zero-based position, or null.
    MetaObj::CMetaObjectItem* GetParameter(uint32_t index) const;
    uint32_t GetParameterCount() const { return uint32_t(parameters_.size()); }
    // Deletes every item.
    void ClearParameters();

    // The attribute form of a type on `MethodResult` and `CallParameterItem`.
    static void WriteTypeAttributes(dom::Element* element, const MetaObj::CTypeDesc& type);
    // Replaces the type by the one the attributes describe; an unknown or missing `Type` gives
    // Int. Returns 1.
    static int32_t ReadTypeAttributes(const dom::Element* element, MetaObj::CTypeDesc& type);

    // Members read and written directly by the editor and the engine.
    CWideString methodId;
    CText instanceName;
    CText instanceScope;
    CText resultName;
    CText resultScope;
    MetaObj::CTypeDesc returnType;

private:
    std::vector<MetaObj::CMetaObjectItem*> parameters_;  // owned; may hold null entries
};

// The Create Object Instance action ('cobj', element `CreateObjectAction`).
class TCreateObjectSpecification : public TObjectSpecification {
public:
    static constexpr int32_t kPropertyInstanceScope = 700;
    static constexpr int32_t kPropertyInstanceName = 701;
    static constexpr int32_t kPropertyInitString = 702;
    static constexpr int32_t kPropertyUserName = 703;
    static constexpr int32_t kPropertyPassword = 704;
    static constexpr int32_t kPropertyExpiry = 705;

    TCreateObjectSpecification();
    ~TCreateObjectSpecification() override;

    // Empties the six texts and the licence and clears the flag.
    void Clear();

    // "Object: " when the object has a display name, then scope "$" instance name.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // The object part, then the six texts, the flag and the licence.
    bool IsEqual(TQuerySpecification* other) override;
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the base ids: 700 to 705.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    // The password (704).
    bool IsSecretProperty(int32_t id, int32_t index) override;
    // Null when the element or `ObjectInstance` cannot be made or a credential cannot be
    // enciphered (nothing is ever written in clear under `Encrypted`="True").
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt without `ObjectInstance`.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // Members read and written directly by the editor and the engine.
    CText instanceName;
    CText instanceScope;
    CText password;
    CText userName;
    CText expiry;
    CText initString;
    uint8_t connectToExisting = 0;
    CWideString licence;
};

// The key pair of the Create Object licence and login (settings "ObjectKeyPhrase" and
// "ObjectKeyVector", defaults the built-in pair).
TCredentialKey ObjectCredentialKey();
extern const char* const kObjectKeyPhraseSetting;
extern const char* const kObjectKeyVectorSetting;

// The stored form of a licence: its UTF-16 units padded with line feeds to a multiple of 8 bytes,
// each unit high byte first, enciphered, as upper-case hexadecimal digits. False (out empty) when
// it could not be enciphered.
bool EncipherLicence(const CWideString& licence, const TCredentialKey& key, CText& out);
// The inverse; the licence ends at its first line feed. Digits other than 0-9 count as their code
// minus 55 ("A"-"F" give 10-15); an odd last digit and a last partial block are not used.
void DecipherLicence(const CText& stored, const TCredentialKey& key, CWideString& out);

// Registers 'calm' and 'cobj' with the action factory.
void RegisterObjectActionClasses();
