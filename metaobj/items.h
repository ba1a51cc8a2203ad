#pragma once
// Value items: everything that crosses between the studio, the engine and an object handler
// (parameters, results, collection elements, object references) travels as one of these.
// Items are owned by whoever created them; what a handler returns goes back to that handler's
// FreeItem. Not thread-safe; one item is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"

namespace MetaObj {

class CMetaProxy;
class CMetaObjectItem;

// A list of item pointers. Whether the list owns its items is said where it is used.
using CItemList = std::vector<CMetaObjectItem*>;

// Directions of a parameter item.
constexpr int32_t kInBound = 0;
constexpr int32_t kOutBound = 1;
constexpr int32_t kInOutBound = 2;

// The common part of every value item. A new item has empty texts, direction 0, every flag 0 and
// a Void type without lists.
class CMetaObjectItem {
public:
    CMetaObjectItem() = default;
    CMetaObjectItem(const CMetaObjectItem& other) = default;
    CMetaObjectItem& operator=(const CMetaObjectItem& other) = default;

    virtual ~CMetaObjectItem();
    // Releases whatever native reference the item holds.
    virtual void DropReference();
    // A new heap copy of the same kind; null on allocation failure.
    virtual CMetaObjectItem* Clone() const = 0;
    virtual const CTypeDesc& GetTypeDesc() const;
    virtual CTypeDesc& GetMutableTypeDesc();
    virtual bool IsKind(uint32_t kind) const;
    virtual void GetValueText(CWideString& out) const = 0;
    virtual void SetValueText(const CWideString& text) = 0;
    virtual void FormatValue(CWideString& out) const;
    virtual void ParseValue(const CWideString& text);
    virtual void SetName(const CWideString& name);
    virtual const CWideString& GetName() const;
    virtual void SetValueExpression(const CWideString& expression);
    virtual const CWideString& GetValueExpression() const;
    virtual void SetDirection(int32_t direction);
    virtual int32_t GetDirection() const;
    virtual bool HasValueExpression() const;
    // True when the value expression begins with "<@VARPA" in any letter case.
    virtual bool IsVariableReference() const;
    virtual bool IsOptional() const;
    virtual uint8_t SetOptional(uint8_t optional);
    virtual uint8_t SetOmitted(uint8_t omitted);
    virtual bool IsOmitted() const;
    virtual uint8_t SetNoValue(uint8_t noValue);
    virtual bool HasNoValue() const;
    virtual uint8_t GetAuxFlag() const;
    virtual uint8_t SetAuxFlag(uint8_t auxFlag);
    virtual bool IsVariant() const;
    virtual uint8_t SetVariant(uint8_t variant);
    // Reads NAME= and SCOPE= of a "<@VARPARAM ...>" value expression. 0 when the expression is
    // not a variable reference or has no complete NAME; otherwise 1, the scope left unchanged
    // when the expression has none.
    virtual int32_t GetVariableReference(CWideString& name, CWideString& scope) const;
    // Makes the value expression <@VARPARAM NAME="name" SCOPE="scope">. Returns 1.
    virtual int32_t SetVariableReference(const CWideString& name, const CWideString& scope);
    virtual void SetAuxText(const CWideString& text);
    virtual const CWideString& GetAuxText() const;

    // The format of the value text of Int and Real items ("%d", "%f"); empty otherwise.
    const CWideString& GetFormatText() const { return m_formatText; }

protected:
    void SetFormatText(const char16_t* format) { m_formatText.Assign(format); }

private:
    CWideString m_name;
    CWideString m_valueExpression;
    int32_t m_direction = kInBound;
    CTypeDesc m_type;
    uint8_t m_optional = 0;
    uint8_t m_omitted = 0;
    uint8_t m_auxFlag = 0;
    uint8_t m_variant = 0;
    uint8_t m_noValue = 0;
    CWideString m_formatText;
    CWideString m_auxText;
};

// Kind 0: no value; the value text is always empty.
class CMetaObjectVoid : public CMetaObjectItem {
public:
    CMetaObjectVoid();
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
};

// Kind 1: a signed 32-bit value shown with "%d".
class CMetaObjectInt : public CMetaObjectItem {
public:
    explicit CMetaObjectInt(int32_t value = 0);
    CMetaObjectItem* Clone() const override;
    // Empty text gives 0; otherwise leading white space, a sign and decimal digits (saturating).
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    int32_t m_value;
};

// Kind 2: a double shown with "%f" (six decimals, always with a full stop).
class CMetaObjectReal : public CMetaObjectItem {
public:
    explicit CMetaObjectReal(double value = 0.0);
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }

private:
    double m_value;
};

// Kind 3: a text; also the base of Date and Currency, which keep their value as text.
class CMetaObjectString : public CMetaObjectItem {
public:
    CMetaObjectString();
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    const CWideString& GetValue() const { return m_value; }
    void SetValue(const CWideString& value) { m_value = value; }

protected:
    explicit CMetaObjectString(uint32_t kind);

private:
    CWideString m_value;
};

// Kind 4: one 16-bit character; a text sets the first character (0 for an empty text).
class CMetaObjectChar : public CMetaObjectItem {
public:
    explicit CMetaObjectChar(char16_t value = 0);
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    char16_t GetValue() const { return m_value; }
    void SetValue(char16_t value) { m_value = value; }

private:
    char16_t m_value;
};

// Kind 5: "true" when the byte is 1, else "false"; only the text "true" (case counts) sets 1.
class CMetaObjectBool : public CMetaObjectItem {
public:
    explicit CMetaObjectBool(uint8_t value = 0);
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    uint8_t GetValue() const { return m_value; }
    void SetValue(uint8_t value) { m_value = value; }

private:
    uint8_t m_value;
};

// Kind 6: a date kept as its text.
class CMetaObjectDate : public CMetaObjectString {
public:
    CMetaObjectDate();
    CMetaObjectItem* Clone() const override;
};

// Kind 7: a currency amount kept as its text.
class CMetaObjectCurrency : public CMetaObjectString {
public:
    CMetaObjectCurrency();
    CMetaObjectItem* Clone() const override;
};

// Kind 16: a structure of member items, owned by it. The value text is always "structure".
class CMetaObjectStruct : public CMetaObjectItem {
public:
    // Each member of the list is cloned into the new item.
    explicit CMetaObjectStruct(const CItemList* members = nullptr);
    CMetaObjectStruct(const CMetaObjectStruct& other);
    CMetaObjectStruct& operator=(const CMetaObjectStruct&) = delete;
    ~CMetaObjectStruct() override;
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;

    const CItemList& GetMembers() const { return m_members; }
    // Takes ownership of the member.
    void AddMember(CMetaObjectItem* member);

private:
    CItemList m_members;
};

// Kind 0xFFFE: an enumeration value shown with "%d" and read as Int.
class CMetaObjectEnum : public CMetaObjectItem {
public:
    explicit CMetaObjectEnum(int32_t value = 0);
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    int32_t m_value;
};

// Kind 0xFFFF: a reference to a native object, held through a proxy with one reference on the
// object's handler. The value text is the native object as an unsigned decimal (empty without a
// handler or for a null object); a text is ignored.
class CMetaObjectObject : public CMetaObjectItem {
public:
    CMetaObjectObject();
    // The copy holds the same handler with an added reference.
    CMetaObjectObject(const CMetaObjectObject& other);
    CMetaObjectObject& operator=(const CMetaObjectObject&) = delete;
    // Releases the handler first.
    ~CMetaObjectObject() override;
    void DropReference() override;
    CMetaObjectItem* Clone() const override;
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;

    CMetaProxy& GetProxy() { return *m_proxy; }
    const CMetaProxy& GetProxy() const { return *m_proxy; }

private:
    std::unique_ptr<CMetaProxy> m_proxy;
};

// A new item for a type description, or null for an unknown kind (0xFFFD included) or on
// allocation failure. A second name containing "VT_ARRAY" or a type name containing "array"
// gives an array item whose value text is the second name. The whole description is copied into
// the item. CMetaObject::CreateItem forwards here.
CMetaObjectItem* CreateItemForType(const CTypeDesc& type);

}  // namespace MetaObj
