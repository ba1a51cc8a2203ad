#pragma once
// The class-file object handler: serves the classes of a class file (.zcf) through the handler
// interface of the meta-object library, as the plug-ins serve COM objects and JavaBeans. The
// studio uses it to describe classes (methods, parameters, counts); the engine also creates
// instances and calls their methods, which run as action trees in the calling request.
//
// Identity: "ZCF://shop.zcf?Class=Cart?DevPath=C:\web\classes": the class file's name, the class
// within it (empty: the file's first class) and a folder searched first. Without a DevPath the
// class file is searched in the object paths of the handler's environment (the studio), or in
// the request's "ZCFSearchPath" through the server's class-file cache (the engine).
//
// The engine's request reaches the handler through IClassFileRequest, which the request that runs
// on the calling thread provides (SetClassFileRequestFinder); without one, creating an instance
// and calling a method end with "run time not available" or "call failed", as in the studio.
//
// A handler object is used by one thread at a time; the environment copy is process-wide and
// replaced under its own lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/class_file_request.h"
#include "foundation/text.h"
#include "metaobj/handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/identity.h"

class TClassDef;
class TMethodDef;
class TZCFObject;
class TZeltaFile;

// What CreateObject hands back through its creation data.
struct TZCFCreationData {
    uint32_t created = 0;
    TZCFObject* handler = nullptr;
};

class TZCFObject : public MetaObj::CMetaObjectHandler {
public:
    // States.
    static constexpr uint32_t kStateEmpty = 0;
    static constexpr uint32_t kStateTypeLoaded = 1;
    static constexpr uint32_t kStateInstance = 2;
    static constexpr uint32_t kStateCallOpen = 3;
    static constexpr uint32_t kStateCallDone = 4;

    // One open method call; calls nest.
    struct CallFrame {
        TMethodDef* method = nullptr;
        uint32_t parameterCount = 0;
        std::vector<MetaObj::CMetaObjectItem*> arguments;  // the caller's items
        std::vector<int32_t> directions;
        uint32_t savedState = 0;
        CallFrame* previous = nullptr;
    };

    // Finds and opens the class file of an identity.
    class ClassFileLoader {
    public:
        virtual ~ClassFileLoader();
        // The class the identity names, or null.
        virtual TClassDef* Load(const CObjectIdentity& identity) = 0;
        virtual void Close() = 0;
        // The full path tried last (the class file found, after a successful Load).
        const CText& GetTriedPath() const { return triedPath_; }

    protected:
        // Takes class, file and development path from the identity.
        void TakeIdentity(const CObjectIdentity& identity);
        // Looks the class up in an opened file; an empty class name means its first class.
        TClassDef* FindClassIn(TZeltaFile& file);

        std::vector<std::string> searchFolders_;
        CText className_;
        CText fileName_;
        CText developmentPath_;
        TZeltaFile* file_ = nullptr;
        CText triedPath_;
        CText nameTried_;
    };

    // Opens class files itself; searches the object paths of the handler's environment.
    class LoadManually : public ClassFileLoader {
    public:
        LoadManually();
        ~LoadManually() override;
        TClassDef* Load(const CObjectIdentity& identity) override;
        void Close() override;

    private:
        TClassDef* TryPath(const CText& path);
    };

    // Opens class files through the request's class-file cache; searches "ZCFSearchPath".
    // The request is used only while Load runs; the file goes back to the server's cache.
    class LoadFromQueryThread : public ClassFileLoader {
    public:
        explicit LoadFromQueryThread(IClassFileRequest& request);
        ~LoadFromQueryThread() override;
        TClassDef* Load(const CObjectIdentity& identity) override;
        void Close() override;

    private:
        TClassDef* TryPath(const CText& path);

        IClassFileRequest* request_;
        IClassFileRequest::ClassFileRelease release_;
    };

    TZCFObject();
    ~TZCFObject() override;

    uint32_t CreateObject(const char* identity, void* creationData) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void* GetNativeObject() override { return this; }
    void FreeObjectInfo(MetaObj::CObjectInfo* info) override;
    void FreeObjectInfoList(MetaObj::CObjectInfoList* list) override;
    void FreeMethodInfo(MetaObj::CMethodInfo* info) override;
    void FreeMethodInfoList(MetaObj::CMethodInfoList* list) override;
    void FreeParamInfo(MetaObj::CParamInfo* info) override;
    void FreeParamInfoList(MetaObj::CParamInfoList* list) override;
    void FreeItem(MetaObj::CMetaObjectItem* item) override;
    void FreeTextList(MetaObj::CWideStringList* list) override;
    uint32_t ReleaseObject() override;
    bool IsTypeAvailable(const char* identity) override;
    uint32_t LoadTypeFrom(const char* identity, uint32_t source) override;
    uint32_t LoadType(const char* identity) override;
    uint32_t UnloadType() override;
    uint32_t GetMethodList(MetaObj::CWideStringList** list) override;
    uint32_t GetMethodCount() override;
    uint32_t GetMethodInfo(const CWideString& methodId, uint32_t mask, MetaObj::CMethodInfo** info,
                           uint32_t userData) override;
    uint32_t GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                          MetaObj::CParamInfo** info, uint32_t userData) override;
    uint32_t GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                           bool withProperties) override;
    uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t* kind,
                           uint32_t flag) override;
    uint32_t MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t kind,
                          const MetaObj::CTypeDescList* argumentTypes, uint32_t reserved) override;
    uint32_t MapNativeType(const CWideString& keyword, CWideString& nativeName,
                           uint32_t byReference) override;
    uint32_t BeginInvoke(const CWideString& methodId) override;
    uint32_t SetArguments(MetaObj::CItemList* arguments) override;
    uint32_t SetReturnType(const MetaObj::CTypeDesc& type) override;
    uint32_t Invoke(MetaObj::CMethodInvokeStatus* status,
                    MetaObj::CMetaObjectItem** result) override;
    uint32_t GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) override;
    uint32_t GetOutArguments(MetaObj::CItemList** list) override;
    uint32_t EndInvoke() override;
    bool IsCollection() override { return false; }
    uint32_t BeginEnumeration() override;
    uint32_t ResetEnumeration() override;
    uint32_t NextElement(MetaObj::CItemList* items, uint32_t count, uint32_t* delivered) override;
    uint32_t SkipElements(uint32_t count) override;
    uint32_t GetElementCount(uint32_t* count) override;
    uint32_t EndEnumeration() override;
    const CWideString* GetLastErrorText() override { return &lastError_; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override;

    // Copies the method name as it is; 0.
    uint32_t CopyMethodName(const CWideString& input, CWideString& output, uint32_t reserved);

    // --- What the engine reads while a call runs ---

    uint32_t GetState() const { return state_; }
    uint32_t GetReferenceCount() const { return references_; }
    TClassDef* GetClass() const { return class_; }
    const CText& GetInstanceScope() const { return instanceScope_; }
    const CObjectIdentity& GetIdentity() const { return identity_; }
    CallFrame* GetCurrentFrame() const { return frame_; }
    // While a call is open: whether an argument of that name (compared exactly) is set.
    bool HasArgument(const CText& name) const;
    // While a call is open: offers the name of every argument that is not OutBound to the
    // lookup; true at its first hit.
    bool OffersArgument(const std::function<bool(const CText&)>& lookup) const;

private:
    // Finds the method of an identifier: "On_Create" and "On_Destroy" (exactly) give the two
    // special methods, any other name is looked up in the class.
    TMethodDef* FindMethod(const CWideString& methodId) const;
    // Stores and parses the identity; false when it is invalid.
    bool TakeIdentity(const char* identity);
    uint32_t LoadClass();
    void FreeLoader();
    // Runs one of the special methods: false when it cannot be begun.
    bool RunSpecialMethod(const char* name);

    uint32_t state_ = kStateEmpty;
    uint32_t references_ = 0;
    CObjectIdentity identity_;
    CWideString lastError_;
    CText identityText_;
    std::unique_ptr<ClassFileLoader> loader_;
    TClassDef* class_ = nullptr;
    CText instanceScope_;
    CallFrame* frame_ = nullptr;
};

class TZCFObjectInfo : public MetaObj::CMetaObjectHandlerInfo {
public:
    TZCFObjectInfo();
    ~TZCFObjectInfo() override;

    void Release() override;
    const char* GetName() override;
    const char* GetShortName() override;
    const char* GetDescription() override;
    const char* GetModulePath() override { return "."; }
    const char* GetModuleDirectory() override { return "."; }
    HANDLE GetSmallIcon() override { return nullptr; }
    HANDLE GetLargeIcon() override { return nullptr; }
    int32_t AddObjects(HANDLE parentWindow, MetaObj::CAddObjectInfoList* list) override;
    // Each existing path of the ";"-separated list: a folder is searched for class files at any
    // depth, a file is added when it is a class file. 1, or 0 when a path named a file that is no
    // class file or the text is empty.
    int32_t ScanForObjects(const char* paths, MetaObj::CAddObjectInfoList* list) override;
    int32_t GetAvailability() override { return 0; }
    int32_t BrowseForObject(HANDLE parentWindow, CWideString* identity) override;
    int32_t Unload() override { return 1; }
    void FreeList(MetaObj::CPointerList* list) override;
    void FreeTextList(MetaObj::CPointerList* list) override;
    void FreeAddObjectList(MetaObj::CAddObjectInfoList* list) override;
    uint32_t FilterCapabilities(uint32_t mask) override { return mask & 0x3005; }
};

// The studio's open-file dialog for class files ("Corvane Class Files" / "*.zcf"): the chosen
// paths, empty when cancelled. The studio installs it; without one the dialogs are cancelled.
using ClassFileChooser = std::function<std::vector<std::string>(HANDLE parent, bool multiple)>;
void SetClassFileChooser(ClassFileChooser chooser);

// The registration of the built-in handler under the key "ZCF".
void RegisterClassFileHandler();
MetaObj::CMetaObjectHandler* CreateClassFileHandler(const char* shortName);
MetaObj::CMetaObjectHandlerInfo* CreateClassFileHandlerInfo(const char* shortName);
uint32_t GetClassFileHandlerVersion();
void SetClassFileHandlerEnvironment(MetaObj::CMetaObjectEnvironment* environment);
