/*
 * Makes the classes in class files usable as meta objects: it finds and loads a class definition,
 * creates an instance, runs methods on it and answers questions about its type. TZCFObject is a
 * state machine that goes from empty to type loaded or instance, and from an instance through call
 * open to call done. A loader holds the file that class_ points into, so the two are set and
 * dropped together. A call runs through BeginInvoke, SetArguments, Invoke, the out arguments and
 * EndInvoke, with the method itself run by the current request. TZCFObjectInfo lists class files
 * for the tools that pick them. The request finder, the environment copy and the chooser are
 * shared by the whole process, the first as an atomic and the others behind locks.
 */
#include "engine/class_file_handler.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>

#include "base/paths.h"
#include "engine/scopes.h"
#include "engine/server_string_table.h"
#include "metaobj/items.h"
#include "metaobj/security.h"
#include "metaobj/type_desc.h"
#include "model/engine_seams.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"

using namespace MetaObj;

namespace {

// The same key goes into the registration record, the identities made here and the permission
// check in CreateObject, so these places must keep using one constant.
constexpr char kHandlerKey[] = "ZCF";

// Atomic because it can be replaced while other threads look up their request.
std::atomic<ClassFileRequestFinder> requestFinder{nullptr};

// The handler's own copy of the environment block.
std::mutex& EnvironmentLock() {
    // A static inside the function is built on first use, so the lock exists even when another
    // static initializer asks for it. The environment copy and the chooser with its lock are made
    // the same way.
    static std::mutex lock;
    return lock;
}

CMetaObjectEnvironment& EnvironmentCopy() {
    static CMetaObjectEnvironment environment;
    return environment;
}

// Returns a copy, so the lock is held only while copying and a loader can search the disk without
// blocking a change of environment.
std::vector<std::string> ObjectPaths() {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    return EnvironmentCopy().m_objectPaths;
}

std::mutex& ChooserLock() {
    static std::mutex lock;
    return lock;
}

ClassFileChooser& Chooser() {
    static ClassFileChooser chooser;
    return chooser;
}

CWideString Wide(const CText& text) {
    CWideString wide;
    wide.AssignNarrow(text.IsEmpty() ? "" : text.GetString());
    return wide;
}

CText Narrow(const CWideString& wide) {
    const char* narrow = wide.GetNarrow();
    return CText(narrow != nullptr ? narrow : "");
}

std::string Std(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// The type descriptions of the kinds of parameters and results.
bool TypeOfKind(int32_t kind, bool forResult, CTypeDesc& type) {
    // The kind is the index into this table, so the order of the entries is part of the meaning:
    // kind 1 is "_STR" and kind 4 is "_DOM". The same kind can have a different type code as a
    // parameter and as a result; kind 1 is kTypeString for a parameter and kTypeVoid for a result.
    static const struct {
        uint32_t parameterKind;
        uint32_t resultKind;
        const char* typeName;
        const char* secondName;
    } kTypes[] = {
        {kTypeVoid, kTypeVoid, "_ANY", "Any"},   {kTypeString, kTypeVoid, "_STR", "Text"},
        {kTypeVoid, kTypeVoid, "_ARR", "Array"}, {kTypeVoid, kTypeVoid, "_OBJ", "Object Reference"},
        {kTypeVoid, kTypeVoid, "_DOM", "DOM"},
    };
    if (kind < 0 || kind >= int32_t(std::size(kTypes)))
        return false;
    const auto& entry = kTypes[kind];
    type = CTypeDesc(forResult ? entry.resultKind : entry.parameterKind,
                     CWideString(entry.typeName), CWideString(entry.secondName));
    return true;
}

void MakeScopeName(CText& out) {
    CText suffix;
    MakeInstanceKeySuffix(&suffix);
    out.AssignString(kInstanceKeyPrefix);
    out.AppendText(suffix);
}

// A class file on the disk, read with its bodies; null when it cannot be read.
TZeltaFile* OpenClassFileOnDisk(const CText& storedPath) {
    // On success the caller owns the returned file and must delete it. A failed allocation and a
    // failed load both run on to the Close at the end, so the disk file is closed on every path
    // after a successful Open.
    const std::string native = ToNativePath(Std(storedPath));
    if (native.empty())
        return nullptr;
    TDataFile in;
    CText path(native.c_str());
    if (in.Open(&path, TDiskFile::kModeReadAll) != kStorageOk)
        return nullptr;
    in.SetName(path);
    auto* file = new (std::nothrow) TZeltaFile(TZeltaFile::kKindClass);
    TQuerySpecificationServer factory;
    if (file != nullptr && file->Load(&in, &factory, nullptr, true, true) != kStorageOk) {
        delete file;
        file = nullptr;
    }
    in.Close();
    return file;
}

bool EndsWithClassFileExtension(const std::string& path) {
    if (path.size() < 3)
        return false;
    // Looks at the last three characters without regard to case, so cart.ZCF is accepted. The
    // length test above keeps the pointer from going before the start of a short path.
    return AsciiCompareNoCase(path.c_str() + path.size() - 3, "zcf") == 0;
}

// For a file cart.zcf in the folder app, the identity names cart.zcf, the development path is app
// and the object name is cart. The list takes over the new entry, which FreeAddObjectList deletes
// later; when memory runs out, the file is left out.
void AddClassFile(const std::filesystem::path& file, CAddObjectInfoList* list) {
    auto* info = new (std::nothrow) CAddObjectInfo;
    if (info == nullptr)
        return;
    const std::string name = file.filename().string();
    CObjectIdentity identity(kHandlerKey, name.c_str());
    info->m_identity = identity;
    info->SetHandlerName(kHandlerKey);
    info->SetDevPath(ToStoredPath(file.parent_path().string()).c_str());
    info->SetObjectName(file.stem().string().c_str());
    list->push_back(info);
}

// The file name in the folder: a backslash goes between them unless the folder already ends in a
// separator; an empty folder leaves the name as it is.
CText PathInFolder(const CText& folder, const CText& name) {
    CText path(folder);
    if (!path.IsEmpty()) {
        const char last = path.GetString()[path.GetCharCount() - 1];
        if (last != '\\' && last != '/')
            path.AppendChar('\\');
    }
    path.AppendText(name);
    return path;
}

}  // namespace

// Returns the finder that was installed before, so a caller can put it back. Null removes the
// finder, and FindClassFileRequest then answers null.
ClassFileRequestFinder SetClassFileRequestFinder(ClassFileRequestFinder finder) {
    return requestFinder.exchange(finder);
}

IClassFileRequest* FindClassFileRequest() {
    // Loaded once into a local, so the pointer that is tested is also the one that is called, even
    // if another thread exchanges it in between.
    ClassFileRequestFinder finder = requestFinder.load();
    return finder != nullptr ? finder() : nullptr;
}

// --- Loaders ---

TZCFObject::ClassFileLoader::~ClassFileLoader() = default;

// Class, file name and development folder come from the identity. An identity without a Class
// attribute is allowed: FindClassIn then asks the file for its default class.
void TZCFObject::ClassFileLoader::TakeIdentity(const CObjectIdentity& identity) {
    className_.AssignString(identity.GetAttribute("Class").c_str());
    fileName_.AssignString(identity.GetObjectName().c_str());
    developmentPath_.AssignString(identity.GetAttribute("DevPath").c_str());
}

// The default class name is stored in className_, so it also serves the rest of the search if this
// file does not have the class.
TClassDef* TZCFObject::ClassFileLoader::FindClassIn(TZeltaFile& file) {
    if (className_.IsEmpty())
        file.GetDefaultClass(className_);
    return file.FindClass(className_);
}

TZCFObject::LoadManually::LoadManually() {
    searchFolders_ = ObjectPaths();
}

TZCFObject::LoadManually::~LoadManually() {
    Close();
}

// Keeps the file in file_ when it contains the class, because the returned definition lives inside
// it. A file without the class is closed at once, which leaves file_ free for the next path. The
// tried path is recorded first, so GetObjectInfo can report it.
TClassDef* TZCFObject::LoadManually::TryPath(const CText& path) {
    triedPath_.AssignText(path);
    nameTried_.AssignText(fileName_);
    file_ = OpenClassFileOnDisk(path);
    if (file_ == nullptr)
        return nullptr;
    if (TClassDef* found = FindClassIn(*file_))
        return found;
    Close();
    return nullptr;
}

// The development folder from the identity goes before the environment's folders, which are tried
// in their order. The first file that has the class wins; a file of the right name without the
// class does not end the search.
TClassDef* TZCFObject::LoadManually::Load(const CObjectIdentity& identity) {
    TakeIdentity(identity);
    if (!developmentPath_.IsEmpty()) {
        if (TClassDef* found = TryPath(PathInFolder(developmentPath_, fileName_)))
            return found;
    }
    for (const std::string& folder : searchFolders_) {
        if (TClassDef* found = TryPath(PathInFolder(CText(folder.c_str()), fileName_)))
            return found;
    }
    return nullptr;
}

void TZCFObject::LoadManually::Close() {
    delete file_;
    file_ = nullptr;
}

// Splits the search path at semicolons: "a/;b/" gives "a/" and "b/". For the last piece the length
// computed from npos is huge, and substr cuts it at the end of the text. An empty folder is added
// at the end, so the bare file name is tried too. The release function is fetched now because
// Close may run after the request has gone.
TZCFObject::LoadFromQueryThread::LoadFromQueryThread(IClassFileRequest& request)
    : request_(&request), release_(request.GetClassFileRelease()) {
    CText searchPath;
    request.GetClassSearchPath(searchPath);
    std::string rest = Std(searchPath);
    for (size_t start = 0; !rest.empty();) {
        const size_t semicolon = rest.find(';', start);
        searchFolders_.push_back(rest.substr(start, semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    searchFolders_.emplace_back();
}

TZCFObject::LoadFromQueryThread::~LoadFromQueryThread() {
    Close();
}

// Differs from the manual loader in where the file comes from: the request opens it, so Close must
// give it back through release_ and not delete it.
TClassDef* TZCFObject::LoadFromQueryThread::TryPath(const CText& path) {
    triedPath_.AssignText(path);
    nameTried_.AssignText(fileName_);
    if (request_->GetLoggingLevel() > 1) {
        CText line("[Thread] Looking for class ");
        line.AppendText(className_);
        line.AppendString(" in ");
        line.AppendText(path);
        request_->WriteDebugLine(line);
    }
    file_ = request_->OpenClassFile(path);
    if (file_ == nullptr)
        return nullptr;
    if (TClassDef* found = FindClassIn(*file_))
        return found;
    Close();
    return nullptr;
}

// Folder and file name are joined as they stand, so an entry of the search path needs its own
// trailing separator; only the development folder goes through PathInFolder. Since request_ is
// cleared at the end, a loader can search once, and a second Load returns null.
TClassDef* TZCFObject::LoadFromQueryThread::Load(const CObjectIdentity& identity) {
    TClassDef* found = nullptr;
    if (request_ == nullptr)
        return found;
    TakeIdentity(identity);
    if (!developmentPath_.IsEmpty())
        found = TryPath(PathInFolder(developmentPath_, fileName_));
    for (size_t i = 0; found == nullptr && i < searchFolders_.size(); ++i) {
        CText path(searchFolders_[i].c_str());
        path.AppendText(fileName_);
        found = TryPath(path);
    }
    if (found == nullptr)
        found = TryPath(fileName_);
    // The object may outlive the request that made it.
    request_ = nullptr;
    return found;
}

// Setting file_ to null makes a second call harmless; FreeLoader closes the loader first and its
// destructor then closes it again.
void TZCFObject::LoadFromQueryThread::Close() {
    if (file_ != nullptr && release_)
        release_(file_);
    file_ = nullptr;
}

// --- TZCFObject ---

TZCFObject::TZCFObject() = default;

// Only frees what the object holds. On_Destroy is run by Release, so an instance has to be
// released before it is deleted if its destructor method is to run.
TZCFObject::~TZCFObject() {
    while (frame_ != nullptr) {
        CallFrame* previous = frame_->previous;
        delete frame_;
        frame_ = previous;
    }
    FreeLoader();
}

bool TZCFObject::TakeIdentity(const char* identity) {
    identityText_.AssignString(identity);
    identity_.AssignText(identity);
    return identity_.IsValid();
}

// With a request at hand, its search path and file access are used; without one, the folders of
// the environment copy are searched directly on disk. On failure the loader is dropped again, so
// class_ and loader_ are either both set or both null.
uint32_t TZCFObject::LoadClass() {
    IClassFileRequest* request = FindClassFileRequest();
    if (request != nullptr) {
        loader_ = std::make_unique<LoadFromQueryThread>(*request);
    } else {
        loader_ = std::make_unique<LoadManually>();
    }
    class_ = loader_->Load(identity_);
    if (class_ == nullptr) {
        FreeLoader();
        return kMetaObjClassNotFound;
    }
    return kMetaObjOk;
}

// Closing the loader gives up the file that class_ points into, so class_ must be cleared here as
// well.
void TZCFObject::FreeLoader() {
    if (loader_)
        loader_->Close();
    loader_.reset();
    class_ = nullptr;
}

// Checks the state, the server mode and the permission before the identity is stored or a file
// opened. The last step that can fail is On_Create, and its failure takes the object back to
// empty. On success the creator holds the one reference.
uint32_t TZCFObject::CreateObject(const char* identity, void* creationData) {
    if (state_ != kStateEmpty)
        return kMetaObjWrongState;
    if (!IsServerMode())
        return kMetaObjRuntimeMissing;
    const CObjectIdentity asked(identity);
    if (!IsObjectCreationAllowed(kHandlerKey, asked.GetObjectName().c_str()))
        return kMetaObjCreationRefused;
    if (!TakeIdentity(identity))
        return kMetaObjInvalidIdentity;
    const uint32_t loaded = LoadClass();
    if (loaded != kMetaObjOk)
        return loaded;
    MakeScopeName(instanceScope_);
    if (IClassFileRequest* request = FindClassFileRequest())
        request->CreateInstanceScope(instanceScope_);
    // State and reference count must be set before On_Create, because BeginInvoke refuses an
    // object that is not yet an instance. The call raises the count from 1 to 2 and EndInvoke
    // takes it back to 1.
    state_ = kStateInstance;
    references_ = 1;
    if (!RunSpecialMethod("On_Create")) {
        instanceScope_.Clear();
        FreeLoader();
        state_ = kStateEmpty;
        references_ = 0;
        return kMetaObjRuntimeMissing;
    }
    if (creationData != nullptr) {
        auto* data = static_cast<TZCFCreationData*>(creationData);
        data->created = 1;
        data->handler = this;
    }
    return kMetaObjOk;
}

// Runs On_Create or On_Destroy as an ordinary call without arguments. The answer tells only
// whether the call could be opened; the status from Invoke is not passed on, and a returned item
// is deleted.
bool TZCFObject::RunSpecialMethod(const char* name) {
    if (BeginInvoke(CWideString(name)) != kMetaObjOk)
        return false;
    CMethodInvokeStatus status;
    CMetaObjectItem* result = nullptr;
    Invoke(&status, &result);
    delete result;
    EndInvoke();
    return true;
}

uint32_t TZCFObject::AddRef() {
    if (state_ < kStateInstance)
        return kMetaObjWrongState;
    ++references_;
    return kMetaObjOk;
}

// Only the release that brings the count to 0 takes the instance down, in a fixed order: open
// calls are ended, On_Destroy runs, the instance scope is purged, and then the loader goes.
// On_Destroy needs both the scope and the class definition, so neither may be dropped before it.
uint32_t TZCFObject::Release() {
    if (state_ < kStateInstance)
        return kMetaObjWrongState;
    if (references_ > 0)
        --references_;
    if (references_ > 0)
        return kMetaObjOk;
    // Each EndInvoke restores the state saved by its frame. With nested calls that can again be an
    // open call, so the loop runs until the plain instance state is back.
    while (state_ == kStateCallOpen || state_ == kStateCallDone)
        EndInvoke();
    const uint32_t result =
        RunSpecialMethod("On_Destroy") ? kMetaObjLastReleased : kMetaObjNoObject;
    references_ = 0;
    if (IClassFileRequest* request = FindClassFileRequest())
        request->PurgeInstanceScope(instanceScope_);
    instanceScope_.Clear();
    FreeLoader();
    identityText_.Clear();
    identity_.Clear();
    state_ = kStateEmpty;
    return result;
}

// Deletes the object itself, so it must have been made with new, and the caller must not touch it
// after kMetaObjLastReleased. While other references remain, Release leaves the state above empty
// and the object stays alive.
uint32_t TZCFObject::ReleaseObject() {
    if (state_ == kStateTypeLoaded)
        UnloadType();
    if (state_ >= kStateInstance) {
        const uint32_t released = Release();
        if (state_ != kStateEmpty)
            return released;
    }
    delete this;
    return kMetaObjLastReleased;
}

void TZCFObject::FreeObjectInfo(CObjectInfo* info) {
    delete info;
}

void TZCFObject::FreeObjectInfoList(CObjectInfoList* list) {
    delete list;
}

void TZCFObject::FreeMethodInfo(CMethodInfo* info) {
    delete info;
}

void TZCFObject::FreeMethodInfoList(CMethodInfoList* list) {
    delete list;
}

void TZCFObject::FreeParamInfo(CParamInfo* info) {
    delete info;
}

void TZCFObject::FreeParamInfoList(CParamInfoList* list) {
    delete list;
}

void TZCFObject::FreeItem(CMetaObjectItem* item) {
    delete item;
}

// Deletes the texts as well as the list, which matches GetMethodList, where each name is a
// separately allocated CWideString.
void TZCFObject::FreeTextList(CWideStringList* list) {
    if (list == nullptr)
        return;
    for (CWideString* text : *list)
        delete text;
    delete list;
}

// Answers by really loading the type into a temporary object, so the file must be found and must
// contain the class. No instance is made and no method runs.
bool TZCFObject::IsTypeAvailable(const char* identity) {
    TZCFObject probe;
    if (probe.LoadType(identity) != kMetaObjOk)
        return false;
    probe.UnloadType();
    return true;
}

uint32_t TZCFObject::LoadTypeFrom(const char* identity, uint32_t) {
    return LoadType(identity);
}

// An object that already holds a type or an instance answers kMetaObjOk and keeps what it has; the
// identity passed in is then not looked at.
uint32_t TZCFObject::LoadType(const char* identity) {
    if (state_ != kStateEmpty)
        return kMetaObjOk;
    if (!TakeIdentity(identity))
        return kMetaObjInvalidIdentity;
    const uint32_t loaded = LoadClass();
    if (loaded != kMetaObjOk)
        return loaded;
    state_ = kStateTypeLoaded;
    return kMetaObjOk;
}

uint32_t TZCFObject::UnloadType() {
    if (state_ == kStateEmpty)
        return kMetaObjWrongState;
    // With an instance, nothing is unloaded although the answer is kMetaObjOk: the instance still
    // needs its class, and Release drops it later.
    if (state_ == kStateTypeLoaded) {
        FreeLoader();
        identityText_.Clear();
        identity_.Clear();
        state_ = kStateEmpty;
    }
    return kMetaObjOk;
}

uint32_t TZCFObject::GetMethodList(CWideStringList** list) {
    if (state_ == kStateEmpty || class_ == nullptr)
        return kMetaObjWrongState;
    if (list == nullptr)
        return kMetaObjNullArgument;
    auto* names = new (std::nothrow) CWideStringList;
    if (names == nullptr)
        return kMetaObjOutOfMemory;
    for (const TMethodDef& method : class_->methods)
        names->push_back(new CWideString(Wide(method.name)));
    *list = names;
    return kMetaObjOk;
}

uint32_t TZCFObject::GetMethodCount() {
    if (state_ == kStateEmpty || class_ == nullptr)
        return kMetaObjWrongState;
    return class_->GetMethodCount();
}

// On_Create and On_Destroy are kept apart from the other methods in the class definition, so they
// are matched first. The pointer leads into the loaded class file and is valid only until
// FreeLoader.
TMethodDef* TZCFObject::FindMethod(const CWideString& methodId) const {
    if (class_ == nullptr)
        return nullptr;
    const CText name = Narrow(methodId);
    if (name.EqualsCase(CText("On_Create"), true))
        return &class_->constructor;
    if (name.EqualsCase(CText("On_Destroy"), true))
        return &class_->destructor;
    return class_->FindMethod(name);
}

// Fills only the fields whose bits are set in mask; the user data and the method id are copied in
// any case. A return type that TypeOfKind does not know makes the whole request fail, and the
// half-filled record is deleted. The caller frees the record with FreeMethodInfo.
uint32_t TZCFObject::GetMethodInfo(const CWideString& methodId, uint32_t mask, CMethodInfo** info,
                                   uint32_t userData) {
    if (state_ == kStateEmpty)
        return kMetaObjWrongState;
    TMethodDef* method = FindMethod(methodId);
    if (method == nullptr)
        return kMetaObjNoTypeInfo;
    if (info == nullptr)
        return kMetaObjNullArgument;
    auto* record = new (std::nothrow) CMethodInfo;
    if (record == nullptr)
        return kMetaObjOutOfMemory;
    if (mask & kMethodInfoName)
        record->m_name = Wide(method->name);
    if (mask & kMethodInfoReturnType) {
        if (method->useReturnValue) {
            record->m_returnType = CTypeDesc(kTypeString, CWideString("_STR"), CWideString("Text"));
        } else if (!TypeOfKind(method->returnValueType, true, record->m_returnType)) {
            delete record;
            return kMetaObjNoTypeInfo;
        }
    }
    if (mask & kMethodInfoParamCount)
        record->m_paramCount = method->GetParameterCount();
    if (mask & kMethodInfoFlags)
        record->m_flags = 0;
    record->m_userData = userData;
    record->m_methodId = methodId;
    *info = record;
    return kMetaObjOk;
}

// Works like GetMethodInfo for one parameter. An unknown method and an index without a parameter
// give the same answer, kMetaObjNoTypeInfo, as do a type or direction out of range when the mask
// asks for them.
uint32_t TZCFObject::GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                                  CParamInfo** info, uint32_t userData) {
    if (state_ == kStateEmpty)
        return kMetaObjWrongState;
    TMethodDef* method = FindMethod(methodId);
    const TParamDef* parameter = method != nullptr ? method->GetParameter(index) : nullptr;
    if (parameter == nullptr)
        return kMetaObjNoTypeInfo;
    if (info == nullptr)
        return kMetaObjNullArgument;
    auto* record = new (std::nothrow) CParamInfo;
    if (record == nullptr)
        return kMetaObjOutOfMemory;
    if ((mask & kParamInfoType) && !TypeOfKind(parameter->type, false, record->m_type)) {
        delete record;
        return kMetaObjNoTypeInfo;
    }
    if (mask & kParamInfoName)
        record->m_name = Wide(parameter->name);
    if (mask & kParamInfoDirection) {
        if (parameter->direction < kInBound || parameter->direction > kInOutBound) {
            delete record;
            return kMetaObjNoTypeInfo;
        }
        record->m_direction = uint32_t(parameter->direction);
    }
    if (mask & kParamInfoOptional)
        record->m_optional = 0;
    if (mask & kParamInfoVariant)
        record->m_variant = 0;
    record->m_userData = userData;
    record->m_methodId = methodId;
    record->m_index = index;
    *info = record;
    return kMetaObjOk;
}

// Needs no loaded class: the path is given when a loader has tried one, and the properties are
// added only when a class is present.
uint32_t TZCFObject::GetObjectInfo(CObjectInfo** info, const char*, bool withProperties) {
    if (info == nullptr)
        return kMetaObjNullArgument;
    auto* record = new (std::nothrow) CObjectInfo;
    if (record == nullptr)
        return kMetaObjOutOfMemory;
    record->m_kind = 0;
    record->m_firstFlag = 1;
    if (loader_ && !loader_->GetTriedPath().IsEmpty())
        record->m_firstText = Wide(loader_->GetTriedPath());
    if (withProperties && class_ != nullptr) {
        // Sixteen characters are enough for any 32-bit int, whose longest form is "-2147483648"
        // with 11 characters and the final zero.
        char count[16];
        record->AddProperty(CObjectProperty(CWideString("Zelta Class"), Wide(class_->name), 1));
        std::snprintf(count, sizeof count, "%d", int(class_->GetMethodCount()));
        record->AddProperty(CObjectProperty(CWideString("Method Count"), CWideString(count), 1));
        std::snprintf(count, sizeof count, "%d", int(class_->GetVariableCount()));
        record->AddProperty(CObjectProperty(CWideString("Variable Count"), CWideString(count), 1));
    }
    *info = record;
    return kMetaObjOk;
}

// A method id is simply the method's name, so parsing, making and copying an id all just copy the
// text; the parameter types play no part in it.
uint32_t TZCFObject::ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t*,
                                   uint32_t) {
    name = methodId;
    return kMetaObjOk;
}

uint32_t TZCFObject::MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t,
                                  const CTypeDescList*, uint32_t) {
    methodId = name;
    return kMetaObjOk;
}

uint32_t TZCFObject::MapNativeType(const CWideString&, CWideString&, uint32_t) {
    return kMetaObjNotApplicable;
}

uint32_t TZCFObject::CopyMethodName(const CWideString& input, CWideString& output, uint32_t) {
    output = input;
    return kMetaObjOk;
}

// Puts a new frame on top of the stack and remembers the state to go back to, so a method may call
// another one on the same object while its own call is open. The extra reference keeps the
// instance alive during the call: with one reference held, two nested calls make it 3.
uint32_t TZCFObject::BeginInvoke(const CWideString& methodId) {
    if (state_ < kStateInstance)
        return kMetaObjWrongState;
    TMethodDef* method = FindMethod(methodId);
    if (method == nullptr)
        return kMetaObjNotFound;
    auto* frame = new (std::nothrow) CallFrame;
    if (frame == nullptr)
        return kMetaObjOutOfMemory;
    frame->method = method;
    frame->parameterCount = method->GetParameterCount();
    // One null slot per parameter. Invoke refuses a call with a slot still null, so a method with
    // parameters needs SetArguments first, while one without parameters can be invoked directly.
    frame->arguments.assign(frame->parameterCount, nullptr);
    for (const TParamDef& parameter : method->parameters)
        frame->directions.push_back(parameter.direction);
    frame->savedState = state_;
    frame->previous = frame_;
    frame_ = frame;
    state_ = kStateCallOpen;
    ++references_;
    return kMetaObjOk;
}

// The number of arguments must match exactly; a null list counts as 0. Only the pointers are
// stored, so the items must stay alive until the call has ended.
uint32_t TZCFObject::SetArguments(CItemList* arguments) {
    if (state_ != kStateCallOpen || frame_ == nullptr)
        return kMetaObjWrongState;
    const size_t given = arguments != nullptr ? arguments->size() : 0;
    if (given != frame_->parameterCount)
        return kMetaObjCountMismatch;
    for (size_t i = 0; i < given; ++i)
        frame_->arguments[i] = (*arguments)[i];
    return kMetaObjOk;
}

uint32_t TZCFObject::SetReturnType(const CTypeDesc&) {
    return kMetaObjOk;
}

// The request does the actual work in RunMethod and reads the frame through this object. If the
// method does not run, the state stays at call open, so no out arguments can be fetched, but
// EndInvoke is still due.
uint32_t TZCFObject::Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result) {
    if (state_ != kStateCallOpen || frame_ == nullptr)
        return kMetaObjWrongState;
    for (CMetaObjectItem* argument : frame_->arguments) {
        if (argument == nullptr)
            return kMetaObjNotFound;
    }
    IClassFileRequest* request = FindClassFileRequest();
    if (request == nullptr) {
        if (status != nullptr)
            status->m_status = 0xFFFF;
        return kMetaObjNotFound;
    }
    // Running a method may change the request's current object, so it is saved before and put back
    // afterwards, whether or not the method ran. Without this, a caller that is itself a method
    // would continue with the wrong object.
    void* currentObject = request->GetCurrentObject();
    CMetaObjectItem* item = nullptr;
    const bool ran = request->RunMethod(*this, &item);
    request->SetCurrentObject(currentObject);
    // The result item belongs to the caller. If the caller did not ask for it, it is deleted here,
    // as nobody else would have it.
    if (result != nullptr) {
        *result = item;
    } else {
        delete item;
    }
    if (!ran) {
        if (status != nullptr)
            status->m_status = 0xFFFF;
        return kMetaObjNotFound;
    }
    if (status != nullptr)
        status->m_status = 1;
    // A finished call hands out its out arguments until EndInvoke.
    state_ = kStateCallDone;
    return kMetaObjOk;
}

// Hands out the same item pointer that SetArguments stored, not a copy. A parameter that is only
// inbound gives null together with kMetaObjOk, so the caller must look at the item as well as at
// the status.
uint32_t TZCFObject::GetOutArgument(uint32_t index, CMetaObjectItem** item) {
    if (state_ != kStateCallDone || frame_ == nullptr)
        return kMetaObjWrongState;
    if (index >= frame_->parameterCount)
        return kMetaObjCountMismatch;
    if (item != nullptr)
        *item = frame_->directions[index] != kInBound ? frame_->arguments[index] : nullptr;
    return kMetaObjOk;
}

uint32_t TZCFObject::GetOutArguments(CItemList** list) {
    if (state_ != kStateCallDone || frame_ == nullptr)
        return kMetaObjWrongState;
    if (list == nullptr)
        return kMetaObjNullArgument;
    auto* items = new (std::nothrow) CItemList;
    if (items == nullptr)
        return kMetaObjOutOfMemory;
    // Inbound parameters get a null entry so that positions match the parameter list: for one
    // inbound and one outbound parameter the list is null, then the item.
    for (uint32_t i = 0; i < frame_->parameterCount; ++i)
        items->push_back(frame_->directions[i] != kInBound ? frame_->arguments[i] : nullptr);
    *list = items;
    return kMetaObjOk;
}

// Takes the top frame off and returns to the state from before its BeginInvoke, then gives back
// the reference taken there. It is needed after a failed Invoke too, because the frame stays on
// the stack until this call.
uint32_t TZCFObject::EndInvoke() {
    if ((state_ != kStateCallOpen && state_ != kStateCallDone) || frame_ == nullptr)
        return state_;
    CallFrame* frame = frame_;
    frame_ = frame->previous;
    state_ = frame->savedState;
    delete frame;
    if (references_ > 0)
        --references_;
    return references_;
}

uint32_t TZCFObject::BeginEnumeration() {
    return kMetaObjNotSupported;
}

uint32_t TZCFObject::ResetEnumeration() {
    return kMetaObjNotSupported;
}

uint32_t TZCFObject::NextElement(CItemList*, uint32_t, uint32_t*) {
    return kMetaObjNotSupported;
}

uint32_t TZCFObject::SkipElements(uint32_t) {
    return kMetaObjNotSupported;
}

uint32_t TZCFObject::GetElementCount(uint32_t* count) {
    if (count != nullptr)
        *count = 0;
    return kMetaObjNotSupported;
}

uint32_t TZCFObject::EndEnumeration() {
    return kMetaObjNotSupported;
}

CMetaObjectHandlerInfo* TZCFObject::GetHandlerInfo() {
    // One for the process, never released.
    static TZCFObjectInfo* info = new TZCFObjectInfo;
    return info;
}

// Answers for the innermost open call only. The first parameter with the name decides, and it
// counts as present only when its slot has an item.
bool TZCFObject::HasArgument(const CText& name) const {
    if (frame_ == nullptr || (state_ != kStateCallOpen && state_ != kStateCallDone))
        return false;
    for (uint32_t i = 0; i < frame_->parameterCount; ++i) {
        const TParamDef* parameter = frame_->method->GetParameter(i);
        if (parameter != nullptr && parameter->name.EqualsCase(name, true))
            return frame_->arguments[i] != nullptr;
    }
    return false;
}

// Asks lookup for each parameter that takes a value in, in declaration order, and stops at the
// first one it accepts. Parameters that are only outbound are not offered.
bool TZCFObject::OffersArgument(const std::function<bool(const CText&)>& lookup) const {
    if (frame_ == nullptr || (state_ != kStateCallOpen && state_ != kStateCallDone))
        return false;
    for (uint32_t i = 0; i < frame_->parameterCount; ++i) {
        const TParamDef* parameter = frame_->method->GetParameter(i);
        if (parameter != nullptr && frame_->directions[i] != kOutBound && lookup(parameter->name))
            return true;
    }
    return false;
}

// --- TZCFObjectInfo ---

TZCFObjectInfo::TZCFObjectInfo() = default;

TZCFObjectInfo::~TZCFObjectInfo() = default;

// Meant for objects made by CreateClassFileHandlerInfo. The one returned by GetHandlerInfo is
// shared by the process and must not be released this way, since later callers would get a deleted
// object.
void TZCFObjectInfo::Release() {
    delete this;
}

const char* TZCFObjectInfo::GetName() {
    const char* text = FindServerStringEntry(kClassFileHandlerListId, 1);
    return text != nullptr ? text : "";
}

// Without an entry in the string table the handler key stands in, so the short name is not empty;
// the other two texts fall back to an empty string.
const char* TZCFObjectInfo::GetShortName() {
    const char* text = FindServerStringEntry(kClassFileHandlerListId, 2);
    return text != nullptr ? text : kHandlerKey;
}

const char* TZCFObjectInfo::GetDescription() {
    const char* text = FindServerStringEntry(kClassFileHandlerListId, 3);
    return text != nullptr ? text : "";
}

// The chooser is copied under the lock and called after it is released, so a dialog that stays
// open does not block SetClassFileChooser. Chosen files with another extension are passed over,
// and the answer is 1 as soon as anything was chosen.
int32_t TZCFObjectInfo::AddObjects(HANDLE parentWindow, CAddObjectInfoList* list) {
    ClassFileChooser chooser;
    {
        std::lock_guard<std::mutex> guard(ChooserLock());
        chooser = Chooser();
    }
    if (!chooser || list == nullptr)
        return 0;
    const std::vector<std::string> chosen = chooser(parentWindow, true);
    if (chosen.empty())
        return 0;
    for (const std::string& path : chosen) {
        if (EndsWithClassFileExtension(path))
            AddClassFile(std::filesystem::path(path), list);
    }
    return 1;
}

// Takes files and folders separated by semicolons and searches folders with all their subfolders.
// Empty pieces and paths that do not exist are skipped without changing the answer. An existing
// file that is not a class file makes it 0, yet the remaining pieces are still scanned.
int32_t TZCFObjectInfo::ScanForObjects(const char* paths, CAddObjectInfoList* list) {
    if (paths == nullptr || *paths == 0 || list == nullptr)
        return 0;
    int32_t result = 1;
    const std::string all = paths;
    for (size_t start = 0; start <= all.size();) {
        const size_t semicolon = all.find(';', start);
        const std::string piece = all.substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        // After the last piece, start is set beyond the size to end the loop. "a;b" gives "a" with
        // start 2, then "b" with start 4, which is greater than the size 3.
        start = semicolon == std::string::npos ? all.size() + 1 : semicolon + 1;
        const std::filesystem::path path(ToNativePath(piece));
        std::error_code error;
        if (path.empty() || !std::filesystem::exists(path, error))
            continue;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> found;
            // The error code form of the iterator is used so that an unreadable folder does not
            // throw. If the walk fails, it ends there, and the files found so far are still added.
            for (auto it = std::filesystem::recursive_directory_iterator(
                     path, std::filesystem::directory_options::skip_permission_denied, error);
                 !error && it != std::filesystem::recursive_directory_iterator();
                 it.increment(error)) {
                if (it->is_regular_file(error) && EndsWithClassFileExtension(it->path().string()))
                    found.push_back(it->path());
            }
            // The order of a directory walk is not specified, so sorting makes the list the same
            // on each run.
            std::sort(found.begin(), found.end());
            for (const auto& file : found)
                AddClassFile(file, list);
            continue;
        }
        if (EndsWithClassFileExtension(path.string())) {
            AddClassFile(path, list);
        } else {
            result = 0;
        }
    }
    return result;
}

// Takes the first chosen file and builds an identity from its name and folder. The DevPath
// attribute is the one the loaders read first, so the same file is found again later. No Class
// attribute is set, which leads to the file's default class.
int32_t TZCFObjectInfo::BrowseForObject(HANDLE parentWindow, CWideString* identity) {
    ClassFileChooser chooser;
    {
        std::lock_guard<std::mutex> guard(ChooserLock());
        chooser = Chooser();
    }
    if (!chooser || identity == nullptr)
        return 0;
    const std::vector<std::string> chosen = chooser(parentWindow, false);
    if (chosen.empty())
        return 0;
    const std::filesystem::path path(chosen.front());
    CObjectIdentity made(kHandlerKey, path.filename().string().c_str());
    made.SetAttribute("DevPath", ToStoredPath(path.parent_path().string()).c_str());
    identity->AssignNarrow(made.GetFullText().c_str());
    return 1;
}

// Deletes only the list; what its pointers lead to stays with the caller.
void TZCFObjectInfo::FreeList(CPointerList* list) {
    delete list;
}

// These texts are released with free, unlike those of TZCFObject::FreeTextList, which are deleted
// as CWideString objects; the two functions cannot stand in for each other.
void TZCFObjectInfo::FreeTextList(CPointerList* list) {
    if (list == nullptr)
        return;
    for (void* text : *list)
        std::free(text);
    delete list;
}

void TZCFObjectInfo::FreeAddObjectList(CAddObjectInfoList* list) {
    if (list == nullptr)
        return;
    for (CAddObjectInfo* info : *list)
        delete info;
    delete list;
}

void SetClassFileChooser(ClassFileChooser chooser) {
    std::lock_guard<std::mutex> guard(ChooserLock());
    Chooser() = std::move(chooser);
}

// --- Registration ---

CMetaObjectHandler* CreateClassFileHandler(const char*) {
    return new (std::nothrow) TZCFObject;
}

CMetaObjectHandlerInfo* CreateClassFileHandlerInfo(const char*) {
    return new (std::nothrow) TZCFObjectInfo;
}

uint32_t GetClassFileHandlerVersion() {
    return kHandlerInterfaceVersion;
}

// Keeps a copy of the block, and a null pointer leaves the earlier copy in place. A LoadManually
// object made before the change goes on with the folders it copied when it was built.
void SetClassFileHandlerEnvironment(CMetaObjectEnvironment* environment) {
    if (environment == nullptr)
        return;
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    EnvironmentCopy() = *environment;
}

// Tells the registry how to make the handler and its info object, which version it has and where
// to deliver the environment. Until the environment has been delivered, the manual loader has no
// folders beyond the development path.
void RegisterClassFileHandler() {
    CStaticRegistrationInfo record;
    CopyField(record.m_key, kHandlerKey);
    CopyField(record.m_displayName, "Corvane Class Files");
    CopyField(record.m_description, "Corvane Class File Handler");
    record.m_createHandler = &CreateClassFileHandler;
    record.m_createInfo = &CreateClassFileHandlerInfo;
    record.m_version = &GetClassFileHandlerVersion;
    record.m_setEnvironment = &SetClassFileHandlerEnvironment;
    record.m_supportsScanning = 1;
    RegisterStaticHandler(&record);
}
