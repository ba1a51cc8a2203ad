// The automation interface of CSccComponent: 21 members by name over ISccManager, and the type
// library that describes them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/type_lib_builder.h"
#include "srcctl/scc_component.h"
#include "srcctl/srcctl_module.h"

namespace srcctl {
namespace {

// Wire types for the dispatch map. A Ref type adds VT_BYREF, so its handler reads the argument
// through TextRef, LongRef or BoolRef, and BuildTypeLib describes it as an in/out pointer.
constexpr VARTYPE kText = VT_BSTR;
constexpr VARTYPE kTextRef = VT_BSTR | VT_BYREF;
constexpr VARTYPE kLong = VT_I4;
constexpr VARTYPE kLongRef = VT_I4 | VT_BYREF;
constexpr VARTYPE kBool = VT_BOOL;
constexpr VARTYPE kBoolRef = VT_BOOL | VT_BYREF;

// The in/out texts a provider may rewrite get room for this many characters.
constexpr size_t kTextBufferSize = 1024;

// The provider's option pointer as scripts pass it.
void* OptionsPointer(LONG value) {
    // Going through intptr_t makes the integer as wide as a pointer before the cast. The sign is
    // extended, and 0 becomes a null pointer.
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// In/out texts of an automation call as 8-bit buffers the provider may rewrite.
class TextBuffers {
public:
    // False when any text is missing, empty or does not fit.
    bool Load(const COleDispatchCall& call, std::initializer_list<UINT> indices) {
        // Slots follow the order of this list, not the argument numbers: after Load(call, {0, 1,
        // 3}), slot 2 holds argument 3.
        for (UINT index : indices) {
            BSTR* text = call.TextRef(index);
            const std::string narrow =
                *text != nullptr ? corvane::com::NarrowFromWide(*text) : std::string();
            // The size is that of the converted 8-bit text, so 1023 bytes is the longest that fits
            // beside its NUL. Earlier slots may already be filled when this fails; the callers
            // then return without StoreBack, which leaves the script's texts as they were.
            if (narrow.empty() || narrow.size() >= kTextBufferSize) {
                return false;
            }
            // The zero fill supplies the terminator, because std::string::copy writes none.
            std::vector<char> buffer(kTextBufferSize, '\0');
            narrow.copy(buffer.data(), narrow.size());
            // The address of the script's BSTR is kept with the buffer, so StoreBack can replace
            // that very string.
            slots_.push_back({text, std::move(buffer)});
        }
        return true;
    }
    // The pointer leads into the slot's own buffer of kTextBufferSize bytes and is good only while
    // this object lives. The slot number is not checked.
    char* operator[](size_t slot) { return slots_[slot].buffer.data(); }
    void StoreBack() {
        for (Slot& slot : slots_) {
            // A provider may fill the buffer to its last byte. Ending it here keeps the conversion
            // from reading past the buffer, at the cost of that byte.
            slot.buffer.back() = '\0';
            const std::u16string wide = corvane::com::WideFromNarrow(slot.buffer.data());
            // The old BSTR is freed and the script's variable receives the new one, so nothing is
            // left here to release.
            SysReAllocString(slot.text, wide.c_str());
        }
    }

private:
    struct Slot {
        BSTR* text;
        std::vector<char> buffer;
    };
    std::vector<Slot> slots_;
};

}  // namespace

// Each row's types must agree with the accessors and zero-based indices in its handler: CheckOut's
// kText, kText, kLong, kLong are read as Text(0), Text(1), Long(2), Long(3). BuildTypeLib walks
// the same rows, so a change here also changes the published type library.
BEGIN_DISPATCH_MAP(CSccComponent, COleCmdTarget)
DISP_PROPERTY_GET_ID(1, u"SccManagerVersion", &ThisClass::DispManagerVersion)
DISP_PROPERTY_GET_ID(2, u"SccVersion", &ThisClass::DispSccVersion)
DISP_FUNCTION_ID(3, u"Initialize", &ThisClass::DispInitialize, kText, kText, kLong)
DISP_FUNCTION_ID(4, u"Uninitialize", &ThisClass::DispUninitialize)
DISP_FUNCTION_ID(5, u"OpenProject", &ThisClass::DispOpenProject, kTextRef, kTextRef, kText,
                 kTextRef, kText, kLong)
DISP_FUNCTION_ID(6, u"CloseProject", &ThisClass::DispCloseProject)
DISP_FUNCTION_ID(7, u"CheckOut", &ThisClass::DispCheckOut, kText, kText, kLong, kLong)
DISP_FUNCTION_ID(8, u"GetFile", &ThisClass::DispGetFile, kText, kLong, kLong)
DISP_FUNCTION_ID(9, u"Checkin", &ThisClass::DispCheckin, kText, kText, kLong, kLong)
DISP_FUNCTION_ID(10, u"Uncheckout", &ThisClass::DispUncheckout, kText, kLong, kLong)
DISP_FUNCTION_ID(11, u"AddFile", &ThisClass::DispAddFile, kText, kText, kLongRef, kLong)
DISP_FUNCTION_ID(12, u"RemoveFile", &ThisClass::DispRemoveFile, kText, kText, kLong, kLong)
DISP_FUNCTION_ID(13, u"RenameFile", &ThisClass::DispRenameFile, kText, kText)
DISP_FUNCTION_ID(14, u"Difference", &ThisClass::DispDifference, kText, kLong, kLong)
DISP_FUNCTION_ID(15, u"ShowHistory", &ThisClass::DispShowHistory, kText, kLong, kLong)
DISP_FUNCTION_ID(16, u"ShowProperties", &ThisClass::DispShowProperties, kText)
DISP_FUNCTION_ID(17, u"RunSccBrowser", &ThisClass::DispRunSccBrowser)
DISP_FUNCTION_ID(18, u"QueryInfo", &ThisClass::DispQueryInfo, kText, kLongRef)
DISP_FUNCTION_ID(19, u"SetOption", &ThisClass::DispSetOption, kLong, kLong)
DISP_FUNCTION_ID(20, u"GetProjectPath", &ThisClass::DispGetProjectPath, kTextRef, kTextRef,
                 kTextRef, kTextRef, kBool, kBoolRef)
DISP_FUNCTION_ID(21, u"GetEvents", &ThisClass::DispGetEvents, kText, kLongRef, kLongRef)
END_DISPATCH_MAP()

LONG CSccComponent::DispManagerVersion(COleDispatchCall&) {
    LONG version = 0;
    manager_.GetManagerVersion(&version);
    return version;
}

LONG CSccComponent::DispSccVersion(COleDispatchCall&) {
    LONG version = 0;
    // A property hands back just the number, so a failed call reads as 0.
    return SUCCEEDED(manager_.GetSccVersion(&version)) ? version : 0;
}

LONG CSccComponent::DispInitialize(COleDispatchCall& call) {
    LONG projectOpen = 0;
    // Scripts pass the caller name first and the provider name second, the reverse of
    // ISccManager::Initialize. The projectOpen answer is dropped, as the automation method has no
    // argument to return it in.
    return manager_.Initialize(call.Text(1), nullptr, call.Text(0), &projectOpen, call.Long(2));
}

LONG CSccComponent::DispUninitialize(COleDispatchCall&) {
    // Scripts have no say in the force flag: it is FALSE here and TRUE in DispCloseProject.
    return manager_.Uninitialize(FALSE);
}

LONG CSccComponent::DispOpenProject(COleDispatchCall& call) {
    TextBuffers texts;  // user, project name, auxiliary project path
    // An empty user, project name or auxiliary path is refused before the manager is called. The
    // local path (argument 2) and the comment (argument 4) are input only and bypass the buffers.
    if (!texts.Load(call, {0, 1, 3})) {
        return E_INVALIDARG;
    }
    const HRESULT result = manager_.OpenProject(nullptr, texts[0], texts[1], call.Text(2), texts[2],
                                                call.Text(4), nullptr, call.Long(5));
    // The texts go back whatever the result, so a script also sees what was written during a
    // failed call.
    texts.StoreBack();
    return result;
}

LONG CSccComponent::DispCloseProject(COleDispatchCall&) {
    return manager_.CloseProject(TRUE);
}

LONG CSccComponent::DispCheckOut(COleDispatchCall& call) {
    // Scripts name one file per call while the manager takes a list, hence an array of one with
    // count 1. The other handlers with a files array do the same.
    const char* files[] = {call.Text(0)};
    return manager_.Checkout(nullptr, 1, files, call.Text(1), call.Long(2),
                             OptionsPointer(call.Long(3)));
}

LONG CSccComponent::DispGetFile(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    return manager_.Get(nullptr, 1, files, call.Long(1), OptionsPointer(call.Long(2)));
}

LONG CSccComponent::DispCheckin(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    return manager_.Checkin(nullptr, 1, files, call.Text(1), call.Long(2),
                            OptionsPointer(call.Long(3)));
}

LONG CSccComponent::DispUncheckout(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    return manager_.Uncheckout(nullptr, 1, files, call.Long(1), OptionsPointer(call.Long(2)));
}

LONG CSccComponent::DispAddFile(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    // Add takes its options by pointer, so the script's own variable is passed and a value written
    // there reaches the script.
    return manager_.Add(nullptr, 1, files, call.Text(1), call.LongRef(2),
                        OptionsPointer(call.Long(3)));
}

LONG CSccComponent::DispRemoveFile(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    return manager_.Remove(nullptr, 1, files, call.Text(1), call.Long(2),
                           OptionsPointer(call.Long(3)));
}

LONG CSccComponent::DispRenameFile(COleDispatchCall& call) {
    return manager_.Rename(nullptr, call.Text(0), call.Text(1));
}

LONG CSccComponent::DispDifference(COleDispatchCall& call) {
    return manager_.Diff(nullptr, call.Text(0), call.Long(1), OptionsPointer(call.Long(2)));
}

LONG CSccComponent::DispShowHistory(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    return manager_.History(nullptr, 1, files, call.Long(1), OptionsPointer(call.Long(2)));
}

LONG CSccComponent::DispShowProperties(COleDispatchCall& call) {
    return manager_.Properties(nullptr, call.Text(0));
}

LONG CSccComponent::DispRunSccBrowser(COleDispatchCall&) {
    // Count 0 with a null array means that no files are named.
    return manager_.RunScc(nullptr, 0, nullptr);
}

LONG CSccComponent::DispQueryInfo(COleDispatchCall& call) {
    const char* files[] = {call.Text(0)};
    // With a count of 1 the status array has a single element, so the script's variable can serve
    // as that array.
    return manager_.QueryInfo(1, files, call.LongRef(1));
}

LONG CSccComponent::DispSetOption(COleDispatchCall& call) {
    return manager_.SetOption(call.Long(0), call.Long(1));
}

LONG CSccComponent::DispGetProjectPath(COleDispatchCall& call) {
    TextBuffers texts;  // user, project name, local path, auxiliary project path
    if (!texts.Load(call, {0, 1, 2, 3})) {
        return E_INVALIDARG;
    }
    // The manager answers with a BOOL, but automation's true is VARIANT_TRUE (-1), not 1, so the
    // flag is translated below. It starts as FALSE, which is what the script gets when the call
    // leaves it unset.
    BOOL isNew = FALSE;
    const HRESULT result =
        manager_.GetProjPath(nullptr, texts[0], texts[1], texts[2], texts[3], call.Bool(4), &isNew);
    texts.StoreBack();
    *call.BoolRef(5) = isNew ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

LONG CSccComponent::DispGetEvents(COleDispatchCall& call) {
    // The provider may name the file it reports in the buffer.
    std::vector<char> file(kTextBufferSize, '\0');
    // At most 1023 bytes are copied into the zeroed buffer, which keeps the text terminated. The
    // argument came by value, so a name written into the buffer is not passed back.
    std::string(call.Text(0)).copy(file.data(), kTextBufferSize - 1);
    return manager_.GetEvents(file.data(), call.LongRef(1), call.LongRef(2));
}

// ---- The type library ----

namespace {

corvane::com::TypeSpec WireType(VARTYPE type) {
    using corvane::com::TypeSpec;
    // VT_BYREF is a flag bit on the base type: 0x4003 (VT_I4 with VT_BYREF) loses the bit and
    // becomes a pointer to 0x0003, VT_I4.
    if ((type & VT_BYREF) != 0) {
        return TypeSpec::Pointer(TypeSpec::Of(static_cast<VARTYPE>(type & ~VT_BYREF)));
    }
    return TypeSpec::Of(type);
}

}  // namespace

// Derives the dispatch interface from the component's own dispatch map, so the described ids,
// names and types are those of the map's rows. A new row needs no change here.
HRESULT BuildTypeLib(ITypeLib** library) {
    using corvane::com::FuncSpec;
    using corvane::com::ParamSpec;
    using corvane::com::TypeSpec;
    corvane::com::TypeLibBuilder builder(LIBID_SccManager, u"SccManagerLib", 1, 0);
    builder.SetDocumentation(u"Source control manager");
    auto& dispatch =
        builder.AddType(TKIND_DISPATCH, u"ISccManagerDispatch", IID_ISccManagerDispatch);
    dispatch.SetFlags(TYPEFLAG_FDISPATCHABLE);
    // The map ends with an entry whose name is null.
    for (const AFX_DISPMAP_ENTRY* e = CSccComponent::AutomationMap()->pEntries; e->name != nullptr;
         ++e) {
        FuncSpec function;
        function.id = e->id;
        function.name = e->name;
        function.invokeKind = e->kind == DISPATCH_PROPERTYGET ? INVOKE_PROPERTYGET : INVOKE_FUNC;
        function.returnType = TypeSpec::Of(e->resultType);
        // The first VT_EMPTY ends a row's parameters: RenameFile yields two, and Uninitialize
        // yields none.
        for (VARTYPE type : e->params) {
            if (type == VT_EMPTY) {
                break;
            }
            // AddFile's third parameter, kLongRef, is marked in and out; its two texts and its
            // last LONG are marked in only.
            const USHORT flags =
                (type & VT_BYREF) != 0 ? PARAMFLAG_FIN | PARAMFLAG_FOUT : PARAMFLAG_FIN;
            function.params.push_back(ParamSpec{u"", WireType(type), flags});
        }
        dispatch.AddFunction(std::move(function));
    }
    // The class refers to the dispatch interface by index, so that type has to be added first.
    // IMPLTYPEFLAG_FDEFAULT makes it the interface that clients of the class get by default.
    builder.AddType(TKIND_COCLASS, u"SccManager", CLSID_SccManager)
        .SetFlags(TYPEFLAG_FCANCREATE)
        .AddImplementedType(dispatch.Index(), IMPLTYPEFLAG_FDEFAULT);
    return builder.Build(library);
}

}  // namespace srcctl
