// Record information over the layout a type library gives a record type.

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace {

// One per-instance variable of the record type. VT_EMPTY as its type marks a field that is known
// by name but whose value cannot be read or written; the offset counts bytes from the start of the
// record.
struct Field {
    std::u16string name;
    VARTYPE type = VT_EMPTY;
    ULONG offset = 0;
};

// The size of a field of the type in the record; 0 for a type this layer cannot hold.
size_t FieldSize(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return sizeof(void*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

// Describes a record type to code that holds records as raw memory. The constructor reads the
// layout once into m_fields; the methods then use that list to find, copy and release what a
// record's fields own. Methods that release old contents expect the memory to be zeroed or to hold
// valid fields. An object deletes itself when its reference count reaches zero.
class RecordInfo : public IRecordInfo {
public:
    RecordInfo(ITypeInfo* info, const TYPEATTR& attributes) : m_info(info) {
        // Held until the destructor, since GetTypeInfo hands the same pointer out later.
        m_info->AddRef();
        m_guid = attributes.guid;
        m_size = attributes.cbSizeInstance;
        BSTR name = nullptr;
        if (SUCCEEDED(m_info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) &&
            name != nullptr) {
            m_name = name;
        }
        SysFreeString(name);
        for (WORD n = 0; n < attributes.cVars; ++n) {
            VARDESC* variable = nullptr;
            if (FAILED(m_info->GetVarDesc(n, &variable))) {
                continue;
            }
            if (variable->varkind == VAR_PERINSTANCE) {
                Field field;
                field.type = variable->elemdescVar.tdesc.vt;
                field.offset = variable->oInst;
                BSTR fieldName = nullptr;
                UINT count = 0;
                if (SUCCEEDED(m_info->GetNames(variable->memid, &fieldName, 1, &count)) &&
                    count == 1 && fieldName != nullptr) {
                    field.name = fieldName;
                }
                SysFreeString(fieldName);
                // A field that would not fit the record is never touched.
                const size_t size = FieldSize(field.type);
                // With a record of 12 bytes, an 8-byte field at offset 4 ends at 12 and fits,
                // while one at offset 8 would end at 16 and is marked VT_EMPTY. It still enters
                // the list, so its name is reported and GetField and PutField answer
                // DISP_E_BADVARTYPE instead of an unknown name.
                if (size == 0 || field.offset + size > m_size) {
                    field.type = VT_EMPTY;
                }
                m_fields.push_back(field);
            }
            m_info->ReleaseVarDesc(variable);
        }
    }
    virtual ~RecordInfo() { m_info->Release(); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IRecordInfo) {
            *object = static_cast<IRecordInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // For memory that holds nothing yet: old strings and references are overwritten, not released,
    // which is RecordClear's work.
    HRESULT RecordInit(void* record) override {
        if (record == nullptr) {
            return E_INVALIDARG;
        }
        std::memset(record, 0, m_size);
        return S_OK;
    }
    // Releases what the fields own and zeroes the record but keeps its memory. Zeroed fields are
    // null strings, null interfaces and VT_EMPTY variants, so clearing again releases nothing.
    HRESULT RecordClear(void* record) override {
        if (record == nullptr) {
            return E_INVALIDARG;
        }
        for (const Field& field : m_fields) {
            void* at = At(record, field);
            switch (field.type) {
                case VT_BSTR:
                    SysFreeString(*static_cast<BSTR*>(at));
                    break;
                case VT_DISPATCH:
                case VT_UNKNOWN:
                    if (IUnknown* object = *static_cast<IUnknown**>(at)) {
                        object->Release();
                    }
                    break;
                case VT_VARIANT:
                    VariantClear(static_cast<VARIANT*>(at));
                    break;
                default:
                    break;
            }
        }
        std::memset(record, 0, m_size);
        return S_OK;
    }
    // The destination is cleared first and so must be zeroed or hold a valid record; in unset
    // memory, stray bytes would be released as pointers.
    HRESULT RecordCopy(void* source, void* destination) override {
        if (source == nullptr || destination == nullptr) {
            return E_INVALIDARG;
        }
        // Without this test, clearing the destination would destroy the source.
        if (source == destination) {
            return S_OK;
        }
        RecordClear(destination);
        std::memcpy(destination, source, m_size);
        // The copy owns copies of what the source owns.
        for (const Field& field : m_fields) {
            void* at = At(destination, field);
            switch (field.type) {
                case VT_BSTR: {
                    BSTR& text = *static_cast<BSTR*>(at);
                    if (text != nullptr) {
                        // At this point the field still holds the source's pointer from the byte
                        // copy. Taking the stored length keeps NULs inside the string.
                        text = SysAllocStringLen(text, SysStringLen(text));
                    }
                    break;
                }
                case VT_DISPATCH:
                case VT_UNKNOWN:
                    if (IUnknown* object = *static_cast<IUnknown**>(at)) {
                        object->AddRef();
                    }
                    break;
                case VT_VARIANT: {
                    auto* value = static_cast<VARIANT*>(at);
                    // VariantCopy clears its destination first. The field still shares the
                    // source's contents, so they are set aside and the field emptied, or that
                    // clear would free what the source owns. The shallow original is not cleared
                    // for the same reason.
                    VARIANT original = *value;
                    VariantInit(value);
                    VariantCopy(value, &original);
                    break;
                }
                default:
                    break;
            }
        }
        return S_OK;
    }
    HRESULT GetGuid(GUID* guid) override {
        if (guid == nullptr) {
            return E_INVALIDARG;
        }
        *guid = m_guid;
        return S_OK;
    }
    HRESULT GetName(BSTR* name) override {
        if (name == nullptr) {
            return E_INVALIDARG;
        }
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT GetSize(ULONG* size) override {
        if (size == nullptr) {
            return E_INVALIDARG;
        }
        *size = m_size;
        return S_OK;
    }
    HRESULT GetTypeInfo(ITypeInfo** info) override {
        if (info == nullptr) {
            return E_INVALIDARG;
        }
        m_info->AddRef();
        *info = m_info;
        return S_OK;
    }
    HRESULT GetField(void* record, LPCOLESTR name, VARIANT* value) override {
        if (record == nullptr || name == nullptr || value == nullptr) {
            return E_INVALIDARG;
        }
        const Field* field = Find(name);
        if (field == nullptr) {
            return DISP_E_UNKNOWNNAME;
        }
        if (field->type == VT_EMPTY) {
            return DISP_E_BADVARTYPE;
        }
        // The caller's variant must be initialised, as its old contents are released here; the
        // lookup errors above leave it untouched.
        VariantClear(value);
        void* at = At(record, *field);
        if (field->type == VT_VARIANT) {
            return VariantCopy(value, static_cast<VARIANT*>(at));
        }
        // The field seen through a reference, copied out as an owning value.
        VARIANT view;
        VariantInit(&view);
        // A VT_I4 field becomes VT_I4 | VT_BYREF with byref pointing into the record. The view
        // owns nothing, so it needs no clearing.
        view.vt = static_cast<VARTYPE>(field->type | VT_BYREF);
        view.byref = at;
        return VariantCopyInd(value, &view);
    }
    HRESULT GetFieldNoCopy(void*, LPCOLESTR, VARIANT*, void**) override { return E_NOTIMPL; }
    // Both paths build the new value in full before the old one is released, so a failed copy or
    // conversion leaves the field as it was. The first argument is not consulted.
    HRESULT PutField(ULONG, void* record, LPCOLESTR name, VARIANT* value) override {
        if (record == nullptr || name == nullptr || value == nullptr) {
            return E_INVALIDARG;
        }
        const Field* field = Find(name);
        if (field == nullptr) {
            return DISP_E_UNKNOWNNAME;
        }
        if (field->type == VT_EMPTY) {
            return DISP_E_BADVARTYPE;
        }
        void* at = At(record, *field);
        if (field->type == VT_VARIANT) {
            auto* stored = static_cast<VARIANT*>(at);
            VARIANT copy;
            VariantInit(&copy);
            // VariantCopyInd resolves a by-reference value, so the record does not keep a pointer
            // to the caller's storage.
            const HRESULT result = VariantCopyInd(&copy, value);
            if (FAILED(result)) {
                return result;
            }
            VariantClear(stored);
            *stored = copy;
            return S_OK;
        }
        VARIANT converted;
        VariantInit(&converted);
        // The value takes on the field's type: the text "12" put into a VT_I4 field is stored as
        // the number 12, while a VT_I4 of 70000 does not fit a VT_I2 field and fails.
        const HRESULT result = VariantChangeType(&converted, value, 0, field->type);
        if (FAILED(result)) {
            return result;
        }
        switch (field->type) {
            case VT_BSTR:
                SysFreeString(*static_cast<BSTR*>(at));
                break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (IUnknown* object = *static_cast<IUnknown**>(at)) {
                    object->Release();
                }
                break;
            default:
                break;
        }
        // The converted value's text or reference passes to the field.
        std::memcpy(at, &converted.llVal, FieldSize(field->type));
        return S_OK;
    }
    HRESULT PutFieldNoCopy(ULONG, void*, LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
    // With null names it gives the number of fields, so a caller can size its array. Otherwise
    // count is the room in the array going in and the number of names written coming out. The
    // caller frees the strings.
    HRESULT GetFieldNames(ULONG* count, BSTR* names) override {
        if (count == nullptr) {
            return E_INVALIDARG;
        }
        if (names == nullptr) {
            *count = static_cast<ULONG>(m_fields.size());
            return S_OK;
        }
        // With 5 fields, room for 3 gives the first 3 names, and room for 8 gives 5.
        const ULONG wanted =
            *count < m_fields.size() ? *count : static_cast<ULONG>(m_fields.size());
        for (ULONG n = 0; n < wanted; ++n) {
            names[n] = SysAllocString(m_fields[n].name.c_str());
        }
        *count = wanted;
        return S_OK;
    }
    BOOL IsMatchingType(IRecordInfo* other) override {
        GUID guid{};
        return other != nullptr && SUCCEEDED(other->GetGuid(&guid)) && guid == m_guid;
    }
    void* RecordCreate() override {
        // A record of size 0 still gets one byte, so a null result stands for lack of memory
        // alone.
        void* record = CoTaskMemAlloc(m_size > 0 ? m_size : 1);
        if (record != nullptr) {
            std::memset(record, 0, m_size > 0 ? m_size : 1);
        }
        return record;
    }
    HRESULT RecordCreateCopy(void* source, void** copy) override {
        if (source == nullptr || copy == nullptr) {
            return E_INVALIDARG;
        }
        *copy = RecordCreate();
        if (*copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        // The new record is zeroed, so the clear inside RecordCopy finds nothing to release.
        return RecordCopy(source, *copy);
    }
    // For records from RecordCreate or RecordCreateCopy, whose memory CoTaskMemFree gives back; a
    // null record is accepted.
    HRESULT RecordDestroy(void* record) override {
        if (record == nullptr) {
            return S_OK;
        }
        RecordClear(record);
        CoTaskMemFree(record);
        return S_OK;
    }

private:
    static void* At(void* record, const Field& field) {
        return static_cast<char*>(record) + field.offset;
    }
    const Field* Find(LPCOLESTR name) const {
        // The match is exact, case included, and the first field of a name wins.
        for (const Field& field : m_fields) {
            if (field.name == name) {
                return &field;
            }
        }
        return nullptr;
    }

    ITypeInfo* m_info;
    GUID m_guid{};
    ULONG m_size = 0;
    std::u16string m_name;
    std::vector<Field> m_fields;
    // Starts at 1 for the reference handed to whoever creates the object.
    std::atomic<ULONG> m_references{1};
};

}  // namespace

HRESULT GetRecordInfoFromTypeInfo(ITypeInfo* info, IRecordInfo** recordInfo) {
    if (info == nullptr || recordInfo == nullptr) {
        return E_INVALIDARG;
    }
    *recordInfo = nullptr;
    TYPEATTR* attributes = nullptr;
    HRESULT result = info->GetTypeAttr(&attributes);
    if (FAILED(result)) {
        return result;
    }
    if (attributes->typekind != TKIND_RECORD) {
        info->ReleaseTypeAttr(attributes);
        return TYPE_E_WRONGTYPEKIND;
    }
    // The constructor copies what it needs from the attributes, so they can be released right
    // after it.
    auto* record = new (std::nothrow) RecordInfo(info, *attributes);
    info->ReleaseTypeAttr(attributes);
    if (record == nullptr) {
        return E_OUTOFMEMORY;
    }
    *recordInfo = record;
    return S_OK;
}
