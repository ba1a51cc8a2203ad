/*
 * Lets code describe a type library in memory and serves the result through ITypeLib and
 * ITypeInfo. TypeLibBuilder and its TypeInfoBuilders collect records; Build checks the references
 * between them and copies everything into a BuiltTypeLib, whose data no longer changes. Types
 * refer to one another by index, and that same number serves as HREFTYPE and as the index of
 * GetTypeInfo. Getters hand out descriptor blocks that own whatever they point to, so each must go
 * back through its matching Release method. Type information objects share the library's reference
 * count.
 */
#include "platform/com/type_lib_builder.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/com/com.h"

namespace corvane::com {

// ---- Type descriptions ----

TypeSpec TypeSpec::Of(VARTYPE vt) {
    TypeSpec spec;
    spec.vt = vt;
    return spec;
}

TypeSpec TypeSpec::Pointer(const TypeSpec& element) {
    TypeSpec spec = Of(VT_PTR);
    // The element is copied to the heap, so the caller's spec may go away. Copies of the resulting
    // spec share that one element.
    spec.element = std::make_shared<TypeSpec>(element);
    return spec;
}

TypeSpec TypeSpec::SafeArray(const TypeSpec& element) {
    TypeSpec spec = Of(VT_SAFEARRAY);
    spec.element = std::make_shared<TypeSpec>(element);
    return spec;
}

TypeSpec TypeSpec::CArray(const TypeSpec& element, std::vector<SAFEARRAYBOUND> bounds) {
    TypeSpec spec = Of(VT_CARRAY);
    spec.element = std::make_shared<TypeSpec>(element);
    spec.bounds = std::move(bounds);
    return spec;
}

TypeSpec TypeSpec::UserDefined(int typeIndex) {
    TypeSpec spec = Of(VT_USERDEFINED);
    // The index is not checked here. Build rejects one outside the library, which lets a spec name
    // a type that is added later.
    spec.referencedType = typeIndex;
    return spec;
}

// ---- What the builders collect ----

namespace {

// A type as the built library keeps it.
struct TypeRecord {
    // AddType replaces this placeholder.
    TYPEKIND kind = TKIND_MAX;
    std::u16string name;
    GUID guid = GUID_NULL;
    std::u16string documentation;
    DWORD helpContext = 0;
    WORD flags = 0;
    WORD major = 0;
    WORD minor = 0;
    std::vector<FuncSpec> functions;
    std::vector<VarSpec> variables;
    std::vector<std::pair<int, INT>> implemented;  // type index, IMPLTYPEFLAG_*
    // Read and checked only when the kind is TKIND_ALIAS.
    TypeSpec alias;
};

}  // namespace

// Adds nothing to TypeRecord, so Build can copy the base part into the library without losing
// anything.
struct TypeInfoBuilder::Data : TypeRecord {};

struct TypeLibBuilder::Data {
    GUID id = GUID_NULL;
    std::u16string name;
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    std::u16string documentation;
    std::u16string helpFile;
    DWORD helpContext = 0;
    // Held by pointer because each TypeInfoBuilder keeps the address of its record, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<TypeInfoBuilder::Data>> types;
    // Runs parallel to types, index for index. Pointers here keep the references returned by
    // AddType valid while more types are added.
    std::vector<std::unique_ptr<TypeInfoBuilder>> builders;
};

TypeInfoBuilder& TypeInfoBuilder::SetDocumentation(std::u16string documentation,
                                                   DWORD helpContext) {
    data_->documentation = std::move(documentation);
    data_->helpContext = helpContext;
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::SetFlags(WORD typeFlags) {
    data_->flags = typeFlags;
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::SetVersion(WORD major, WORD minor) {
    data_->major = major;
    data_->minor = minor;
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::AddFunction(FuncSpec function) {
    // The order of the calls fixes the index that GetFuncDesc takes and the order in which name
    // and id lookups search.
    data_->functions.push_back(std::move(function));
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::AddVariable(VarSpec variable) {
    data_->variables.push_back(std::move(variable));
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::AddImplementedType(int typeIndex, INT implFlags) {
    // For an interface the first entry is its base, whose slots VtableSize counts.
    data_->implemented.emplace_back(typeIndex, implFlags);
    return *this;
}

TypeInfoBuilder& TypeInfoBuilder::SetAliasType(TypeSpec type) {
    data_->alias = std::move(type);
    return *this;
}

namespace {

using TypeData = TypeRecord;

// The finished description, a copy apart from the builder's data, so that later builder calls
// cannot alter a library in use.
struct LibraryData {
    GUID id = GUID_NULL;
    std::u16string name;
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    std::u16string documentation;
    std::u16string helpFile;
    DWORD helpContext = 0;
    std::vector<TypeData> types;
};

char16_t FoldCase(char16_t c) {
    // ASCII and Latin-1 letters; names of type libraries rarely use others.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 32);
    }
    return c;
}

bool SameName(const std::u16string& name, const OLECHAR* text) {
    if (text == nullptr) {
        return false;
    }
    size_t i = 0;
    for (; i < name.size(); ++i) {
        if (text[i] == 0 || FoldCase(name[i]) != FoldCase(text[i])) {
            return false;
        }
    }
    // Both texts must end together: "Add" against "AddRef" passes three characters, then finds 'R'
    // and fails. MatchNames relies on this equal length when it overwrites the caller's text.
    return text[i] == 0;
}

BSTR NewBstr(const std::u16string& text) {
    return SysAllocString(text.c_str());
}

void PutBstr(BSTR* out, const std::u16string& text) {
    // A null pointer means the caller does not want this text. Otherwise the caller owns the new
    // string and frees it.
    if (out != nullptr) {
        *out = NewBstr(text);
    }
}

// The description graphs hanging off a handed-out record; freed with the record.
class DescArena {
public:
    // Turns a spec into a TYPEDESC whose nested parts live in this arena. A pointer to VT_I4
    // returns VT_PTR by value, with lptdesc leading to an arena block that holds VT_I4. The result
    // must not outlive the arena. The element is dereferenced without a test because ValidSpec has
    // already refused pointers and arrays that lack one.
    TYPEDESC Describe(const TypeSpec& spec) {
        TYPEDESC desc{};
        desc.vt = spec.vt;
        switch (spec.vt) {
            case VT_PTR:
            case VT_SAFEARRAY:
                desc.lptdesc = NewTypeDesc(*spec.element);
                break;
            case VT_CARRAY:
                desc.lpadesc = NewArrayDesc(spec);
                break;
            case VT_USERDEFINED:
                // The type index becomes the reference itself; GetRefTypeInfo turns it back into a
                // type.
                desc.hreftype = static_cast<HREFTYPE>(spec.referencedType);
                break;
            default:
                break;
        }
        return desc;
    }

private:
    void* Allocate(size_t size) {
        // Each request gets its own heap block, so growth of the vector moves only the owners and
        // addresses already stored in descriptors stay valid. Blocks are freed as plain bytes
        // without destructor calls, so only types that need no cleanup belong here.
        blocks_.push_back(std::make_unique<std::byte[]>(size));
        return blocks_.back().get();
    }

    TYPEDESC* NewTypeDesc(const TypeSpec& spec) {
        return new (Allocate(sizeof(TYPEDESC))) TYPEDESC(Describe(spec));
    }

    ARRAYDESC* NewArrayDesc(const TypeSpec& spec) {
        const size_t dims = std::max<size_t>(spec.bounds.size(), 1);
        // ARRAYDESC ends in an array declared with a fixed length but used with cDims entries.
        // Three bounds therefore need the offset of rgbounds plus three SAFEARRAYBOUNDs. The
        // allocation below is never smaller than the whole struct, because the placement new
        // constructs all of it.
        const size_t size = offsetof(ARRAYDESC, rgbounds) + dims * sizeof(SAFEARRAYBOUND);
        auto* array = new (Allocate(std::max(size, sizeof(ARRAYDESC)))) ARRAYDESC{};
        array->tdescElem = Describe(*spec.element);
        array->cDims = static_cast<USHORT>(spec.bounds.size());
        std::copy(spec.bounds.begin(), spec.bounds.end(), array->rgbounds);
        return array;
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
};

// The caller sees only the TYPEATTR base, while the arena behind it owns the graph that tdescAlias
// points into. Copying just the base therefore does not copy what it refers to.
struct TypeAttrBlock : TYPEATTR {
    DescArena arena;
};

struct FuncDescBlock : FUNCDESC {
    DescArena arena;
    // Backs lprgelemdescParam, so the parameter array lives exactly as long as the block.
    std::vector<ELEMDESC> params;
};

struct VarDescBlock : VARDESC {
    DescArena arena;
    // Backs lpvarValue for constants.
    VARIANT value{};
};

// Instance layout of records, so fields get offsets and records a size as a compiler would
// lay them out.
struct Layout {
    ULONG size = 0;
    // Never zero, since RecordLayout divides by it; 1 leaves an offset unchanged.
    WORD alignment = 1;
};

Layout LayoutOf(const LibraryData& library, const TypeSpec& spec, int depth);

// Places the fields in order, rounding each offset up to the field's alignment and the total up to
// the largest one. Fields of VT_I2, VT_I4 and VT_I1 land at 0, 4 and 8; the size of 9 is then
// rounded to 12 with alignment 4, so that records in an array stay aligned. The offsets are
// optional, because nested records need only the size.
Layout RecordLayout(const LibraryData& library, const TypeData& type, int depth,
                    std::vector<ULONG>* offsets) {
    Layout record;
    for (const VarSpec& field : type.variables) {
        if (field.kind != VAR_PERINSTANCE) {
            if (offsets != nullptr) {
                // A placeholder for fields that take no room in the instance, so that offsets
                // keeps the same indexes as type.variables.
                offsets->push_back(0);
            }
            continue;
        }
        const Layout member = LayoutOf(library, field.type, depth + 1);
        record.size = (record.size + member.alignment - 1) / member.alignment * member.alignment;
        if (offsets != nullptr) {
            offsets->push_back(record.size);
        }
        record.size += member.size;
        record.alignment = std::max(record.alignment, member.alignment);
    }
    record.size = (record.size + record.alignment - 1) / record.alignment * record.alignment;
    return record;
}

Layout ScalarLayout(ULONG size) {
    // Scalars align to their own size, so the size must not be zero: it would become a zero
    // divisor in RecordLayout.
    return {size, static_cast<WORD>(size)};
}

Layout LayoutOf(const LibraryData& library, const TypeSpec& spec, int depth) {
    // A record that contains itself has no size; the depth stops the walk.
    if (depth > 32) {
        // Size 0 with alignment 1, which the rounding in RecordLayout can still divide by.
        return {};
    }
    switch (spec.vt) {
        case VT_I1:
        case VT_UI1:
            return ScalarLayout(1);
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return ScalarLayout(2);
        case VT_I4:
        case VT_UI4:
        case VT_R4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_HRESULT:
            return ScalarLayout(4);
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return ScalarLayout(8);
        case VT_DECIMAL:
            return {sizeof(DECIMAL), alignof(DECIMAL)};
        case VT_VARIANT:
            return {sizeof(VARIANT), alignof(VARIANT)};
        case VT_CARRAY: {
            // An array multiplies the size but keeps the alignment of its element: VT_I2 with
            // bounds of 3 and 4 gives 2 * 3 * 4 = 24 bytes, aligned to 2.
            Layout element = LayoutOf(library, *spec.element, depth + 1);
            for (const SAFEARRAYBOUND& bound : spec.bounds) {
                element.size *= bound.cElements;
            }
            return element;
        }
        case VT_USERDEFINED: {
            // Indexing without a range test relies on Build having run ValidType over every type.
            const TypeData& type = library.types[spec.referencedType];
            if (type.kind == TKIND_RECORD) {
                return RecordLayout(library, type, depth + 1, nullptr);
            }
            if (type.kind == TKIND_ALIAS) {
                return LayoutOf(library, type.alias, depth + 1);
            }
            // Enums are stored as 4 bytes. The remaining kinds, such as interfaces and classes,
            // are held by pointer.
            return type.kind == TKIND_ENUM ? ScalarLayout(4) : ScalarLayout(sizeof(void*));
        }
        case VT_EMPTY:
        case VT_VOID:
            return {};
        default:  // pointers, texts, interfaces, safe arrays
            return ScalarLayout(sizeof(void*));
    }
}

class BuiltTypeLib;

class BuiltTypeInfo final : public ITypeInfo {
public:
    // Takes no reference on the library: the library owns this object, and a counted pointer back
    // would keep both alive forever.
    BuiltTypeInfo(BuiltTypeLib* library, UINT index) : library_(library), index_(index) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** attributes) override;
    HRESULT GetTypeComp(ITypeComp** comp) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** description) override;
    HRESULT GetVarDesc(UINT index, VARDESC** description) override;
    HRESULT GetNames(MEMBERID member, BSTR* names, UINT maxNames, UINT* count) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override;
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) override;
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
    void ReleaseTypeAttr(TYPEATTR* attributes) override;
    void ReleaseFuncDesc(FUNCDESC* description) override;
    void ReleaseVarDesc(VARDESC* description) override;

private:
    const LibraryData& Library() const;
    const TypeData& Type() const;
    // True only for the dispatch kind. A TKIND_INTERFACE that carries the dual flag gets no
    // special answer for index -1.
    bool IsDual() const { return Type().kind == TKIND_DISPATCH && (Type().flags & TYPEFLAG_FDUAL); }
    WORD VtableSize(const TypeData& type, int depth) const;

    BuiltTypeLib* library_;
    UINT index_;
};

// The library and its type information share one reference count, so the library lives while
// any of them does and each type keeps one identity.
class BuiltTypeLib final : public ITypeLib {
public:
    // Makes one information object for each type at the same index, so data_.types[i] and
    // infos_[i] describe the same type. The objects are made once and handed out again on each
    // request, which gives callers a stable pointer to compare.
    explicit BuiltTypeLib(LibraryData data) : data_(std::move(data)) {
        infos_.reserve(data_.types.size());
        for (UINT i = 0; i < data_.types.size(); ++i) {
            infos_.push_back(std::make_unique<BuiltTypeInfo>(this, i));
        }
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_ITypeLib) {
            *object = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The decremented value is kept in a local because the object may be gone by the time it
        // is returned.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override;
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override;
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override;
    HRESULT GetLibAttr(TLIBATTR** attributes) override;
    HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* found) override;
    HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* members,
                     USHORT* found) override;
    // The record owns nothing further, so a plain delete matches the new in GetLibAttr.
    void ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }

    const LibraryData& Data() const { return data_; }
    // Returns a borrowed pointer without a range test; the caller checks the index and adds the
    // reference.
    ITypeInfo* Info(UINT index) const { return infos_[index].get(); }

    void Attach(std::shared_ptr<void> anchor) {
        // Loads on different threads may be served the same library, so the list is locked. Each
        // call adds an entry, even for an anchor already held, and all stay until the library is
        // destroyed.
        std::lock_guard<std::mutex> lock(anchorsLock_);
        anchors_.push_back(std::move(anchor));
    }

private:
    // Private so that the object can end only through Release.
    ~BuiltTypeLib() = default;

    // Matches a type or member name; on a match the caller's text takes the library's spelling.
    template <typename Visit>
    void MatchNames(LPOLESTR name, Visit visit) const;

    // Starts at one: the reference that Build hands to its caller.
    std::atomic<ULONG> references_{1};
    const LibraryData data_;
    std::vector<std::unique_ptr<BuiltTypeInfo>> infos_;
    std::mutex anchorsLock_;
    std::vector<std::shared_ptr<void>> anchors_;
};

// ---- Type information ----

const LibraryData& BuiltTypeInfo::Library() const {
    return library_->Data();
}

const TypeData& BuiltTypeInfo::Type() const {
    return Library().types[index_];
}

HRESULT BuiltTypeInfo::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG BuiltTypeInfo::AddRef() {
    // The count belongs to the library, so holding one type keeps the library and all its other
    // types alive.
    return library_->AddRef();
}

ULONG BuiltTypeInfo::Release() {
    return library_->Release();
}

// Computes the size in bytes of the function table. With 8-byte pointers, an interface without a
// listed base and with two functions gives 3 * 8 + 2 * 8 = 40, and one derived from it with one
// more function gives 48. A dispatch interface counts just the seven IDispatch slots, whatever
// functions it describes.
WORD BuiltTypeInfo::VtableSize(const TypeData& type, int depth) const {
    constexpr WORD kIUnknownSlots = 3;
    constexpr WORD kIDispatchSlots = 7;
    if (type.kind == TKIND_DISPATCH) {
        return kIDispatchSlots * sizeof(void*);
    }
    if (type.kind != TKIND_INTERFACE) {
        return 0;
    }
    WORD base = kIUnknownSlots * sizeof(void*);
    // Build checks that the base index is in range but not that the chain ends, so the depth stops
    // interfaces that inherit in a circle.
    if (!type.implemented.empty() && depth < 32) {
        base = VtableSize(Library().types[type.implemented.front().first], depth + 1);
    }
    return static_cast<WORD>(base + type.functions.size() * sizeof(void*));
}

HRESULT BuiltTypeInfo::GetTypeAttr(TYPEATTR** attributes) {
    if (attributes == nullptr) {
        return E_INVALIDARG;
    }
    const TypeData& type = Type();
    // Value initialisation zeroes the fields not set below. The caller owns the block until
    // ReleaseTypeAttr.
    auto* block = new TypeAttrBlock{};
    block->guid = type.guid;
    block->lcid = Library().lcid;
    block->memidConstructor = MEMBERID_NIL;
    block->memidDestructor = MEMBERID_NIL;
    block->typekind = type.kind;
    block->cFuncs = static_cast<WORD>(type.functions.size());
    block->cVars = static_cast<WORD>(type.variables.size());
    block->cImplTypes = static_cast<WORD>(type.implemented.size());
    block->cbSizeVft = VtableSize(type, 0);
    block->wTypeFlags = type.flags;
    block->wMajorVerNum = type.major;
    block->wMinorVerNum = type.minor;
    Layout layout;
    if (type.kind == TKIND_RECORD) {
        layout = RecordLayout(Library(), type, 0, nullptr);
    } else if (type.kind == TKIND_ALIAS) {
        // An alias reports the size and alignment of the type it stands for.
        layout = LayoutOf(Library(), type.alias, 0);
        block->tdescAlias = block->arena.Describe(type.alias);
    } else if (type.kind == TKIND_ENUM) {
        layout = ScalarLayout(4);
    } else {
        layout = ScalarLayout(sizeof(void*));
    }
    block->cbSizeInstance = layout.size;
    block->cbAlignment = layout.alignment;
    *attributes = block;
    return S_OK;
}

HRESULT BuiltTypeInfo::GetTypeComp(ITypeComp** comp) {
    if (comp != nullptr) {
        *comp = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT BuiltTypeInfo::GetFuncDesc(UINT index, FUNCDESC** description) {
    if (description == nullptr) {
        return E_INVALIDARG;
    }
    if (index >= Type().functions.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    const FuncSpec& function = Type().functions[index];
    // Starts zeroed, which the counting of optional parameters below depends on.
    auto* block = new FuncDescBlock{};
    block->memid = function.id;
    block->funckind = function.funcKind;
    block->invkind = function.invokeKind;
    block->callconv = CC_STDCALL;
    block->cParams = static_cast<SHORT>(function.params.size());
    block->wFuncFlags = function.flags;
    block->elemdescFunc.tdesc = block->arena.Describe(function.returnType);
    // Sized once before the loop, so data() taken afterwards stays valid for the life of the
    // block.
    block->params.resize(function.params.size());
    for (size_t i = 0; i < function.params.size(); ++i) {
        block->params[i].tdesc = block->arena.Describe(function.params[i].type);
        block->params[i].paramdesc.wParamFlags = function.params[i].flags;
        if (function.params[i].flags & PARAMFLAG_FOPT) {
            ++block->cParamsOpt;
        }
    }
    block->lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    *description = block;
    return S_OK;
}

HRESULT BuiltTypeInfo::GetVarDesc(UINT index, VARDESC** description) {
    if (description == nullptr) {
        return E_INVALIDARG;
    }
    const TypeData& type = Type();
    if (index >= type.variables.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    const VarSpec& variable = type.variables[index];
    auto* block = new VarDescBlock{};
    block->memid = variable.id;
    block->varkind = variable.kind;
    block->wVarFlags = variable.flags;
    // A constant without a declared type is described as VT_I4, in line with the value it carries
    // below.
    block->elemdescVar.tdesc = block->arena.Describe(
        variable.kind == VAR_CONST && variable.type.vt == VT_EMPTY ? TypeSpec::Of(VT_I4)
                                                                   : variable.type);
    if (variable.kind == VAR_CONST) {
        // The value is held as VT_I4, and a constant without a value reads as 0.
        block->value.vt = VT_I4;
        block->value.lVal = variable.constant.value_or(0);
        block->lpvarValue = &block->value;
    } else if (variable.kind == VAR_PERINSTANCE && type.kind == TKIND_RECORD) {
        // The whole record is laid out again for one field, since an offset depends on the fields
        // before it. RecordLayout adds an entry for each variable, so the index checked above fits
        // offsets too.
        std::vector<ULONG> offsets;
        RecordLayout(Library(), type, 0, &offsets);
        block->oInst = offsets[index];
    }
    *description = block;
    return S_OK;
}

// Gives the member's name first, then its parameters in order, up to maxNames. With room for 3, a
// function with three named parameters yields its own name and the first two. Functions are
// searched before variables, and the first one with the id wins when several share it. The caller
// frees the strings.
HRESULT BuiltTypeInfo::GetNames(MEMBERID member, BSTR* names, UINT maxNames, UINT* count) {
    if (count == nullptr || (names == nullptr && maxNames > 0)) {
        return E_INVALIDARG;
    }
    *count = 0;
    const TypeData& type = Type();
    for (const FuncSpec& function : type.functions) {
        if (function.id != member) {
            continue;
        }
        if (maxNames > 0) {
            names[(*count)++] = NewBstr(function.name);
        }
        for (const ParamSpec& param : function.params) {
            // Stops at the first unnamed parameter instead of skipping it, so that entry n + 1
            // always names parameter n.
            if (*count >= maxNames || param.name.empty()) {
                break;
            }
            names[(*count)++] = NewBstr(param.name);
        }
        return S_OK;
    }
    for (const VarSpec& variable : type.variables) {
        if (variable.id == member) {
            if (maxNames > 0) {
                names[(*count)++] = NewBstr(variable.name);
            }
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT BuiltTypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* reference) {
    if (reference == nullptr) {
        return E_INVALIDARG;
    }
    // Index -1 asks a dual interface for its other half. The answer is the type's own index, as
    // one record stands for both views.
    if (index == static_cast<UINT>(-1) && IsDual()) {
        *reference = index_;
        return S_OK;
    }
    if (index >= Type().implemented.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *reference = static_cast<HREFTYPE>(Type().implemented[index].first);
    return S_OK;
}

HRESULT BuiltTypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
    if (flags == nullptr) {
        return E_INVALIDARG;
    }
    // Accepts the same special index as GetRefTypeOfImplType, so a caller can pass -1 to both.
    if (index == static_cast<UINT>(-1) && IsDual()) {
        *flags = 0;
        return S_OK;
    }
    if (index >= Type().implemented.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *flags = Type().implemented[index].second;
    return S_OK;
}

// The first name is a member and the others are parameters of it, whose ids are their positions.
// For a function Move(x, y), the names "Move" and "y" give the function's id and 1. Matching
// ignores case as FoldCase defines it.
HRESULT BuiltTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    // MEMBERID_NIL marks the names not found yet; the tests below depend on it.
    std::fill(ids, ids + count, MEMBERID_NIL);
    const TypeData& type = Type();
    const std::vector<ParamSpec>* params = nullptr;
    for (const FuncSpec& function : type.functions) {
        if (SameName(function.name, names[0])) {
            ids[0] = function.id;
            params = &function.params;
            break;
        }
    }
    // Variables are consulted only when no function matched, so a function hides a variable of the
    // same name.
    if (params == nullptr) {
        for (const VarSpec& variable : type.variables) {
            if (SameName(variable.name, names[0])) {
                ids[0] = variable.id;
                break;
            }
        }
    }
    if (ids[0] == MEMBERID_NIL) {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT result = S_OK;
    for (UINT i = 1; i < count; ++i) {
        // A variable has no parameters, so params stays null and each further name is reported as
        // unknown.
        for (size_t p = 0; params != nullptr && p < params->size(); ++p) {
            if (!(*params)[p].name.empty() && SameName((*params)[p].name, names[i])) {
                ids[i] = static_cast<MEMBERID>(p);
                break;
            }
        }
        if (ids[i] == MEMBERID_NIL) {
            // The loop goes on after a miss, so the caller still gets the ids of the names that
            // did match.
            result = DISP_E_UNKNOWNNAME;
        }
    }
    return result;
}

HRESULT BuiltTypeInfo::GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString,
                                        DWORD* helpContext, BSTR* helpFile) {
    const TypeData& type = Type();
    const std::u16string* foundName = nullptr;
    const std::u16string* foundDocumentation = nullptr;
    DWORD foundContext = 0;
    if (member == MEMBERID_NIL) {
        foundName = &type.name;
        foundDocumentation = &type.documentation;
        foundContext = type.helpContext;
    }
    // The test of foundName ends each search at the first hit and skips both when the type itself
    // was asked for. Members leave the help context at 0.
    for (size_t i = 0; foundName == nullptr && i < type.functions.size(); ++i) {
        if (type.functions[i].id == member) {
            foundName = &type.functions[i].name;
            foundDocumentation = &type.functions[i].documentation;
        }
    }
    for (size_t i = 0; foundName == nullptr && i < type.variables.size(); ++i) {
        if (type.variables[i].id == member) {
            foundName = &type.variables[i].name;
            foundDocumentation = &type.variables[i].documentation;
        }
    }
    if (foundName == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // Nothing is written until the member is found, so a failed call leaves the outputs untouched.
    PutBstr(name, *foundName);
    PutBstr(docString, *foundDocumentation);
    if (helpContext != nullptr) {
        *helpContext = foundContext;
    }
    PutBstr(helpFile, Library().helpFile);
    return S_OK;
}

HRESULT BuiltTypeInfo::GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) {
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    // References are type indexes of this same library, so the range test is all the resolving
    // needed.
    if (reference >= Library().types.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *info = library_->Info(reference);
    (*info)->AddRef();
    return S_OK;
}

HRESULT BuiltTypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index) {
    // Both outputs are optional. The library comes back with a reference that the caller must
    // release.
    if (library != nullptr) {
        *library = library_;
        library_->AddRef();
    }
    if (index != nullptr) {
        *index = index_;
    }
    return S_OK;
}

void BuiltTypeInfo::ReleaseTypeAttr(TYPEATTR* attributes) {
    // The cast back to the full block is needed so that the arena is destroyed too. Only records
    // from GetTypeAttr may come here; null does nothing.
    delete static_cast<TypeAttrBlock*>(attributes);
}

void BuiltTypeInfo::ReleaseFuncDesc(FUNCDESC* description) {
    // Frees the parameter array and its type graphs together with the record, so pointers taken
    // from it end here.
    delete static_cast<FuncDescBlock*>(description);
}

void BuiltTypeInfo::ReleaseVarDesc(VARDESC* description) {
    // Frees the constant's VARIANT as well, so lpvarValue must not be used after this.
    delete static_cast<VarDescBlock*>(description);
}

// ---- The library ----

HRESULT BuiltTypeLib::GetTypeInfo(UINT index, ITypeInfo** info) {
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    if (index >= infos_.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *info = infos_[index].get();
    // Counts on the library, which is what a call to AddRef on the type would do.
    AddRef();
    return S_OK;
}

HRESULT BuiltTypeLib::GetTypeInfoType(UINT index, TYPEKIND* kind) {
    if (kind == nullptr) {
        return E_INVALIDARG;
    }
    if (index >= infos_.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *kind = data_.types[index].kind;
    return S_OK;
}

HRESULT BuiltTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) {
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    // Types without an id may hold GUID_NULL, and a search for it would return the first of them.
    if (guid == GUID_NULL) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    for (UINT i = 0; i < infos_.size(); ++i) {
        if (data_.types[i].guid == guid) {
            return GetTypeInfo(i, info);
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT BuiltTypeLib::GetLibAttr(TLIBATTR** attributes) {
    if (attributes == nullptr) {
        return E_INVALIDARG;
    }
    // Registered under "win32" like every library of the runtime, so that is its system.
    *attributes = new TLIBATTR{data_.id, data_.lcid, SYS_WIN32, data_.major, data_.minor, 0};
    return S_OK;
}

HRESULT BuiltTypeLib::GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                                       BSTR* helpFile) {
    const std::u16string* foundName = &data_.name;
    const std::u16string* foundDocumentation = &data_.documentation;
    DWORD foundContext = data_.helpContext;
    // Index -1 means the library itself; other negative values are refused before the index is
    // used.
    if (index != -1) {
        if (index < 0 || static_cast<size_t>(index) >= data_.types.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        foundName = &data_.types[index].name;
        foundDocumentation = &data_.types[index].documentation;
        foundContext = data_.types[index].helpContext;
    }
    PutBstr(name, *foundName);
    PutBstr(docString, *foundDocumentation);
    if (helpContext != nullptr) {
        *helpContext = foundContext;
    }
    // There is one help file for the whole library, so types report it too.
    PutBstr(helpFile, data_.helpFile);
    return S_OK;
}

// Calls visit with the type index and member id for each match, in order of types and within each
// the type's name, its functions and its variables. A type's own name comes with MEMBERID_NIL. The
// visitor returns false to end the walk.
template <typename Visit>
void BuiltTypeLib::MatchNames(LPOLESTR name, Visit visit) const {
    const auto match = [name](const std::u16string& candidate) {
        if (!SameName(candidate, name)) {
            return false;
        }
        // Writes no terminator: SameName has ensured equal length, so the caller's own stays in
        // place. The walk can go on with the changed text, since only case differs.
        std::copy(candidate.begin(), candidate.end(), name);
        return true;
    };
    for (UINT i = 0; i < data_.types.size(); ++i) {
        const TypeData& type = data_.types[i];
        if (match(type.name) && !visit(i, MEMBERID_NIL)) {
            return;
        }
        for (const FuncSpec& function : type.functions) {
            if (match(function.name) && !visit(i, function.id)) {
                return;
            }
        }
        for (const VarSpec& variable : type.variables) {
            if (match(variable.name) && !visit(i, variable.id)) {
                return;
            }
        }
    }
}

HRESULT BuiltTypeLib::IsName(LPOLESTR name, ULONG /*hash*/, BOOL* found) {
    if (name == nullptr || found == nullptr) {
        return E_INVALIDARG;
    }
    *found = FALSE;
    // Returning false stops at the first match, which is enough for a yes or no.
    MatchNames(name, [found](UINT, MEMBERID) {
        *found = TRUE;
        return false;
    });
    return S_OK;
}

HRESULT BuiltTypeLib::FindName(LPOLESTR name, ULONG /*hash*/, ITypeInfo** infos, MEMBERID* members,
                               USHORT* found) {
    if (name == nullptr || infos == nullptr || members == nullptr || found == nullptr) {
        return E_INVALIDARG;
    }
    // On entry found holds the room in both arrays; on return it holds the number of entries
    // filled.
    const USHORT room = *found;
    USHORT count = 0;
    MatchNames(name, [&](UINT index, MEMBERID member) {
        // Ends the walk once the arrays are full, before anything is written past them.
        if (count >= room) {
            return false;
        }
        // A type is named once even when members of it bear the same name.
        for (USHORT i = 0; i < count; ++i) {
            // The type's own name is visited before its members, so when both match, the entry
            // kept is the one with MEMBERID_NIL.
            if (infos[i] == infos_[index].get()) {
                return true;
            }
        }
        infos[count] = infos_[index].get();
        // Each entry carries its own reference, which the caller releases.
        infos[count]->AddRef();
        members[count] = member;
        ++count;
        return true;
    });
    *found = count;
    return S_OK;
}

// ---- Checking the references of a description ----

bool ValidSpec(const TypeSpec& spec, size_t typeCount) {
    // Walks down to the innermost element, refusing a missing element, an array without bounds and
    // a type index out of range. Describe and LayoutOf skip these tests because of it.
    switch (spec.vt) {
        case VT_PTR:
        case VT_SAFEARRAY:
            return spec.element != nullptr && ValidSpec(*spec.element, typeCount);
        case VT_CARRAY:
            return spec.element != nullptr && !spec.bounds.empty() &&
                   ValidSpec(*spec.element, typeCount);
        case VT_USERDEFINED:
            return spec.referencedType >= 0 && static_cast<size_t>(spec.referencedType) < typeCount;
        default:
            return true;
    }
}

// Covers each place where a record can hold a type index, so a new field of that sort needs its
// check here.
bool ValidType(const TypeData& type, size_t typeCount) {
    for (const FuncSpec& function : type.functions) {
        if (!ValidSpec(function.returnType, typeCount)) {
            return false;
        }
        for (const ParamSpec& param : function.params) {
            if (!ValidSpec(param.type, typeCount)) {
                return false;
            }
        }
    }
    for (const VarSpec& variable : type.variables) {
        if (!ValidSpec(variable.type, typeCount)) {
            return false;
        }
    }
    for (const auto& [index, flags] : type.implemented) {
        if (index < 0 || static_cast<size_t>(index) >= typeCount) {
            return false;
        }
    }
    // The alias spec is left unchecked for other kinds, which never read it.
    return type.kind != TKIND_ALIAS || ValidSpec(type.alias, typeCount);
}

}  // namespace

// ---- The library builder ----

TypeLibBuilder::TypeLibBuilder(const GUID& id, std::u16string name, WORD major, WORD minor,
                               LCID lcid)
    : data_(std::make_unique<Data>()) {
    data_->id = id;
    data_->name = std::move(name);
    data_->major = major;
    data_->minor = minor;
    data_->lcid = lcid;
}

TypeLibBuilder::~TypeLibBuilder() = default;

TypeLibBuilder& TypeLibBuilder::SetDocumentation(std::u16string documentation,
                                                 std::u16string helpFile, DWORD helpContext) {
    data_->documentation = std::move(documentation);
    data_->helpFile = std::move(helpFile);
    data_->helpContext = helpContext;
    return *this;
}

TypeInfoBuilder& TypeLibBuilder::AddType(TYPEKIND kind, std::u16string name, const GUID& guid) {
    auto type = std::make_unique<TypeInfoBuilder::Data>();
    type->kind = kind;
    type->name = std::move(name);
    type->guid = guid;
    // The position at which the record is about to be stored, and so the index by which specs and
    // implemented types refer to it.
    const int index = static_cast<int>(data_->types.size());
    data_->builders.push_back(
        std::unique_ptr<TypeInfoBuilder>(new TypeInfoBuilder(index, type.get())));
    data_->types.push_back(std::move(type));
    return *data_->builders.back();
}

TypeInfoBuilder& TypeLibBuilder::Type(int index) {
    // A bad index throws std::out_of_range; a negative one turns into a huge size_t and fails the
    // same way.
    return *data_->builders.at(static_cast<size_t>(index));
}

int TypeLibBuilder::TypeCount() const {
    return static_cast<int>(data_->types.size());
}

HRESULT TypeLibBuilder::Build(ITypeLib** library) {
    if (library == nullptr) {
        return E_POINTER;
    }
    *library = nullptr;
    // Copies rather than moves, so the builder stays usable and can build again, each time giving
    // a separate library.
    LibraryData data{data_->id,       data_->name,        data_->major,
                     data_->minor,    data_->lcid,        data_->documentation,
                     data_->helpFile, data_->helpContext, {}};
    for (const auto& type : data_->types) {
        // Checked against the full number of types, so references to types added later are
        // accepted. On failure the caller's pointer stays null.
        if (!ValidType(*type, data_->types.size())) {
            return E_INVALIDARG;
        }
        // Copies only the TypeRecord part of the builder's data.
        data.types.push_back(*type);
    }
    *library = new BuiltTypeLib(std::move(data));
    return S_OK;
}

bool AttachLibraryAnchor(ITypeLib* library, std::shared_ptr<void> anchor) {
    // A null library or another implementation of ITypeLib gives null here. The function then
    // returns false without keeping the anchor, and the caller must hold the module by other
    // means.
    auto* built = dynamic_cast<BuiltTypeLib*>(library);
    if (built == nullptr) {
        return false;
    }
    built->Attach(std::move(anchor));
    return true;
}

}  // namespace corvane::com
