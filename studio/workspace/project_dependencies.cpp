/*
 * Turns the dependencies that application files and actions report into project items, and keeps
 * the project's object and data source folders in step with them by reference counts.
 * BuildDependencyItems makes parentless items from a dependency list; MergeDependencies then moves
 * them into the folders or adds their counts to equal items there, and ReleaseDependencyItems
 * takes such counts off again. Whether an item can be found on this machine is kept as its
 * kProjectItemUnresolved flag, which ResolveDependencyItem sets and the warning and the repair
 * dialogue read. Files are loaded under the global quiet-loading switch, which also silences that
 * warning.
 */
#include "studio/workspace/project_dependencies.h"

#include "metaobj/identity.h"
#include "metaobj/meta_object.h"
#include "model/dependency.h"
#include "model/query_specification.h"
#include "model/source_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "storage/zelta_file.h"
#include "studio/services/application_services.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/resource_text.h"

const char kLocateObjectQuestion[] =
    "The object \"%s\" could not be located. Do you want to locate the object now?";
const char kDefineDataSourceQuestion[] =
    "The data source \"%s\" has not been defined. Do you want to define the data source now?";
const char kDependencyNotResolvedMessage[] =
    "The data source or object dependency was not resolved.";

namespace {

constexpr UINT kLocateObjectQuestionId = 611;
constexpr UINT kDefineDataSourceQuestionId = 612;
constexpr UINT kNotResolvedMessageId = 614;

// Whether held carries every attribute of wanted with the same value; attributes that only held
// has (its development path) do not count.
bool CarriesAttributesOf(const CObjectIdentity& held, const CObjectIdentity& wanted) {
    // An identity without attributes matches any held one, since there is nothing to compare.
    for (const CObjectIdentity::Attribute& attribute : wanted.GetAttributes()) {
        if (held.GetAttribute(attribute.key.c_str()) != attribute.value)
            return false;
    }
    return true;
}

// The container's object whose identity names the same handler and object, or null. Attributes
// the container added are passed over, but not those of the dependency: two classes of one class
// file differ only by theirs.
CProjectItemObject* FindSameObject(CObjectContainer* container, const CString& identity) {
    if (container == nullptr || container->GetRoot() == nullptr)
        return nullptr;
    const CObjectIdentity wanted(static_cast<const char*>(identity));
    // Rebuilding both identities from handler and object name alone leaves the attributes out of
    // the text comparison; CarriesAttributesOf judges those separately and in one direction only.
    const CObjectIdentity wantedBase(wanted.GetHandlerName().c_str(),
                                     wanted.GetObjectName().c_str());
    CProjectItemIterator walk(container->GetRoot(), kProjectKindObject);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        // The walk can run on past the root's own subtree, so the first item outside it ends the
        // search.
        if (!item->IsDescendantOf(container->GetRoot()))
            break;
        auto* object = static_cast<CProjectItemObject*>(item);
        const CObjectIdentity held(static_cast<const char*>(object->m_strIdentity));
        const CObjectIdentity heldBase(held.GetHandlerName().c_str(), held.GetObjectName().c_str());
        if (heldBase.GetFullText() == wantedBase.GetFullText() && CarriesAttributesOf(held, wanted))
            return object;
    }
    return nullptr;
}

// The new item has no parent and belongs to the caller until a folder takes it. The shown name is
// copied after SetKindAndName, from the data source name the item then holds.
CProjectItem* MakeDataSourceItem(const TDataSourceDependency& dependency) {
    auto* item = new CProjectItemDataSource(nullptr, kProjectItemRefCounted);
    item->SetKindAndName(dependency.GetKind(), ToCString(dependency.GetName()));
    item->m_strName = item->m_strDataSourceName;
    return item;
}

CProjectItem* MakeObjectItem(const TObjectDependency& dependency) {
    CString identity = ToCString(dependency.GetIdentity());
    CObjectContainer* container = GetApplicationObjectContainer();
    // The container's own text of the object wins, so that the project and the Objects tab
    // name it alike.
    if (CProjectItemObject* same = FindSameObject(container, identity))
        identity = same->m_strIdentity;
    auto* item = new CProjectItemObject(nullptr, kProjectItemRefCounted);
    item->m_strName = ToCString(dependency.GetName());
    item->m_strIdentity = identity;
    // The lookup uses the identity as possibly replaced above, so it can find the container's item
    // even when the dependency's own text differed from it. Without such an item the new one keeps
    // the images it was created with.
    if (CProjectItemObject* held = container != nullptr ? container->FindObject(identity) : nullptr)
        item->CopyImagesFrom(*held);
    return item;
}

// Objects are equal when their identities match regardless of case. An object and a data source
// are never equal.
BOOL IsEqualDependency(const CProjectItem* a, const CProjectItem* b) {
    if (a->IsObject() && b->IsObject())
        return static_cast<const CProjectItemObject*>(a)->m_strIdentity.CompareNoCase(
                   static_cast<const CProjectItemObject*>(b)->m_strIdentity) == 0;
    if (a->IsDataSource() && b->IsDataSource())
        return static_cast<const CProjectItemDataSource*>(a)->IsSameDataSource(
            *static_cast<const CProjectItemDataSource*>(b));
    return FALSE;
}

// Two sources can resolve an object: its type is available right now, or the container holds the
// object and can supply a cache entry for it. An object known to neither is unresolved.
BOOL IsObjectResolved(CProjectItemObject* item) {
    MetaObj::CMetaObject meta;
    if (meta.IsTypeAvailable(item->m_strIdentity))
        return TRUE;
    // Only the container's own item is asked for its description: asking with a project item
    // would store a description of an object the Objects tab does not hold.
    CObjectContainer* container = GetApplicationObjectContainer();
    CProjectItemObject* held =
        container != nullptr ? container->FindObject(item->m_strIdentity) : nullptr;
    // A held object implies a container, so the pointer needs no second test here.
    return held != nullptr && container->GetCacheEntry(held, nullptr, 0) != nullptr;
}

// Kind and name must both match, and the name match is case-sensitive. Every manager of the kind
// is asked until one lists the name; an item whose kind and name cannot be read counts as not
// defined.
BOOL IsDataSourceDefined(const CProjectItemDataSource* item) {
    DWORD kind = 0;
    CString name;
    if (!item->GetKindAndName(kind, name))
        return FALSE;
    TDSrcTypeManagerList managers;
    for (INT_PTR i = 0; i < managers.GetSize(); ++i) {
        TDSrcTypeManager* manager = managers.GetManager(i);
        if (manager->GetKind() != kind)
            continue;
        CDSBasicInfoArray defined;
        manager->EnumDataSources(&defined);
        for (INT_PTR j = 0; j < defined.GetSize(); ++j) {
            if (defined.GetInfo(j)->m_strName == name)
                return TRUE;
        }
    }
    return FALSE;
}

// The unresolved items of the kind within the folder, appended to out.
void CollectUnresolved(CProjectItemFolder* folder, DWORD mask, CProjectItemList& out) {
    if (folder == nullptr)
        return;
    CProjectItemIterator walk(folder, mask);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        if (!item->IsDescendantOf(folder))
            break;
        if ((item->m_dwFlags & kProjectItemUnresolved) != 0)
            out.AddTail(item);
    }
}

// The folder's equal item of a dependency item, or null.
CProjectItem* FindEqualIn(CProjectItemFolder* folder, const CProjectItem* item) {
    if (folder == nullptr || item == nullptr)
        return nullptr;
    if (item->IsObject())
        return folder->FindObject(static_cast<const CProjectItemObject*>(item)->m_strIdentity,
                                  TRUE);
    DWORD kind = 0;
    CString name;
    if (item->IsDataSource() &&
        static_cast<const CProjectItemDataSource*>(item)->GetKindAndName(kind, name))
        return folder->FindDataSource(kind, name, TRUE);
    return nullptr;
}

// Keeps the quiet-loading switch on for a scope and puts back what it was.
class CQuietLoading {
public:
    // The old value is saved before the switch goes on. Putting that back, rather than FALSE, lets
    // scopes nest: an inner one does not end the quiet of an outer one.
    CQuietLoading() : m_bWas(IsQuietProjectLoading()) { SetQuietProjectLoading(TRUE); }
    ~CQuietLoading() { SetQuietProjectLoading(m_bWas); }
    // A copy would restore the switch a second time, at the end of its own scope.
    CQuietLoading(const CQuietLoading&) = delete;
    CQuietLoading& operator=(const CQuietLoading&) = delete;

private:
    BOOL m_bWas;
};

// One application file's dependency items appended to out.
void CollectOneFile(CProjectItemZAF* item, CProjectItemList& out, BOOL resolve, BOOL unique) {
    // An open editor's document becomes the item's current one here.
    item->GetDocument(FALSE);
    // This must be read before GetDocument(TRUE), after which a file loaded here could not be told
    // from one that was already open.
    const BOOL wasOpen = item->GetCurrentDocument() != nullptr;
    TZeltaFile* model = nullptr;
    {
        // The scope covers the load alone, so that reading a file for its dependencies does not
        // bring up the unresolved warning.
        CQuietLoading quiet;
        model = item->GetDocument(TRUE);
    }
    if (model != nullptr) {
        TDependencyList dependencies;
        model->AddDependencies(dependencies);
        // The items are built while the document is still held; it may be released just below. A
        // file that gives no model adds nothing.
        BuildDependencyItems(dependencies, out, resolve, unique);
    }
    // A file read only for its dependencies goes unsaved: loading may have brought an older
    // file forward, and writing that back is the user's decision, not this one's.
    if (!wasOpen)
        item->ReleaseDocument();
}

}  // namespace

// ---- Building and checking items -----------------------------------------------------------

int BuildDependencyItems(const TDependencyList& dependencies, CProjectItemList& out, BOOL resolve,
                         BOOL unique) {
    for (const TDependency* dependency : dependencies) {
        if (dependency == nullptr)
            continue;
        CProjectItem* item = nullptr;
        if (dependency->IsDataSource())
            item = MakeDataSourceItem(*static_cast<const TDataSourceDependency*>(dependency));
        else if (dependency->IsObject())
            item = MakeObjectItem(*static_cast<const TObjectDependency*>(dependency));
        if (item == nullptr)
            continue;
        // Carries the dependency's use count over to the item. A count of 3 makes two AddRef calls
        // (for 3 and 2); counts of 1 and 0 make none.
        for (DWORD uses = dependency->GetReferenceCount(); uses > 1; --uses)
            item->AddRef();
        if (resolve)
            ResolveDependencyItem(item);
        BOOL duplicate = FALSE;
        // The comparison runs over the whole list, so with unique set an item collected from an
        // earlier file also counts. The first item stays with its own count, and the later one is
        // deleted together with its references.
        for (POSITION pos = out.GetHeadPosition(); unique && pos != nullptr && !duplicate;) {
            const CProjectItem* listed = out.GetNext(pos);
            duplicate = listed != nullptr && IsEqualDependency(listed, item);
        }
        if (duplicate)
            delete item;
        else
            out.AddTail(item);
    }
    // The result is the length of the whole list, including items that were in it before the call.
    return int(out.GetCount());
}

// The result says whether the item is of a kind that can be checked, not whether it was found: 1
// for objects and data sources, 0 for anything else. The outcome is in the kProjectItemUnresolved
// flag.
int ResolveDependencyItem(CProjectItem* item) {
    if (item == nullptr)
        return 0;
    if (item->IsObject()) {
        item->SetFlags(kProjectItemUnresolved,
                       !IsObjectResolved(static_cast<CProjectItemObject*>(item)));
        return 1;
    }
    if (item->IsDataSource()) {
        item->SetFlags(kProjectItemUnresolved, TRUE);
        if (IsDataSourceDefined(static_cast<CProjectItemDataSource*>(item)))
            item->SetFlags(kProjectItemUnresolved, FALSE);
        return 1;
    }
    return 0;
}

// For lists that own their items. After MergeDependencies a list may still point to items that the
// tree has taken over, and deleting those here would leave the folders with dangling pointers.
void DeleteDependencyItems(CProjectItemList& items) {
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;)
        delete items.GetNext(pos);
    items.RemoveAll();
}

void ShowUnresolvedWarning(const CProjectItemList& items) {
    if (IsQuietProjectLoading() || items.IsEmpty())
        return;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // The warning is on unless the user's profile holds 0 for it; a missing value reads as 1.
    DWORD warn = 1;
    profile.GetDword("GeneralOptions", "UnresolvedWarn", 1, &warn);
    if (warn == 0)
        return;
    if (const auto& show = ProjectDialogServices().showUnresolvedDependencies)
        show(items);
}

// Asks the user, starts the matching dialog and then checks the item again. That second check
// decides the outcome, not the dialog's result. Answering No ends it without a further message,
// while a dialog that did not help ends in the not-resolved message.
void ResolveDependency(CProjectItem* item) {
    if (item == nullptr || (item->m_dwFlags & kProjectItemUnresolved) == 0)
        return;
    CString question;
    if (item->IsObject()) {
        question.Format(ResourceText(kLocateObjectQuestionId, kLocateObjectQuestion),
                        item->m_strName.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        const CObjectIdentity identity(
            static_cast<const char*>(static_cast<CProjectItemObject*>(item)->m_strIdentity));
        // The view may not exist; the check below then still runs and reports the item as
        // unresolved.
        auto* view = dynamic_cast<CObjectViewOps*>(
            corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceObjectView));
        if (view != nullptr)
            view->AddObjectsWithHandler(identity.GetHandlerName().c_str());
    } else if (item->IsDataSource()) {
        question.Format(ResourceText(kDefineDataSourceQuestionId, kDefineDataSourceQuestion),
                        item->m_strName.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        DWORD kind = 0;
        CString name;
        static_cast<CProjectItemDataSource*>(item)->GetKindAndName(kind, name);
        // A kind other than these three leaves the command at 0, so no dialog opens and only the
        // check below runs.
        UINT command = 0;
        if (kind == kSourceJDBC)
            command = ID_DATASOURCE_NEW_JDBC;
        else if (kind == kSourceOracle)
            command = ID_DATASOURCE_NEW_ORACLE;
        else if (kind == kSourceODBC)
            command = ID_DATASOURCE_NEW_ODBC;
        // SendMessage returns only after the command has been handled, so the check below sees a
        // data source defined in its dialog. A posted message would be handled after the check.
        CWnd* mainWindow = AfxGetMainWnd();
        if (command != 0 && mainWindow != nullptr)
            mainWindow->SendMessage(WM_COMMAND, command, 0);
    } else {
        return;
    }
    ResolveDependencyItem(item);
    if ((item->m_dwFlags & kProjectItemUnresolved) == 0) {
        if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
            app->GetBroadcast().Broadcast(kBroadcastDependencyResolved,
                                          reinterpret_cast<LPARAM>(item), FALSE);
        return;
    }
    AfxMessageBox(ResourceText(kNotResolvedMessageId, kDependencyNotResolvedMessage),
                  MB_OK | MB_ICONINFORMATION);
}

// ---- The project's folders ------------------------------------------------------------------

int CProjectDocument::CollectFileDependencies(CProjectItem* item, CProjectItemList& out, BOOL clear,
                                              BOOL resolve, BOOL unique) {
    // Clearing deletes the listed items themselves, so the list must own them.
    if (clear)
        DeleteDependencyItems(out);
    if (item == nullptr)
        return int(out.GetCount());
    if (item->IsZAF()) {
        CollectOneFile(static_cast<CProjectItemZAF*>(item), out, resolve, unique);
    } else if (item->IsFolder()) {
        // The walk would climb on to the folder's later siblings: the folder's own files only.
        CProjectItemIterator walk(item, kProjectKindZAF);
        for (CProjectItem* file = walk.First(); file != nullptr; file = walk.Next()) {
            if (!file->IsDescendantOf(item))
                break;
            CollectOneFile(static_cast<CProjectItemZAF*>(file), out, resolve, unique);
        }
    }
    return int(out.GetCount());
}

// Takes over each item of the list. An inserted item now belongs to its folder and its pointer
// stays in the list; a merged or refused one is deleted and its entry becomes null. The list is
// therefore not to be deleted item by item afterwards. The result counts insertions only.
int CProjectDocument::MergeDependencies(CProjectItemList& items) {
    int inserted = 0;
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the entry's own position is kept for SetAt below.
        POSITION here = pos;
        CProjectItem* item = items.GetNext(pos);
        if (item == nullptr)
            continue;
        CProjectItemFolder* folder = item->IsObject()       ? m_pObjects
                                     : item->IsDataSource() ? m_pDataSources
                                                            : nullptr;
        CProjectItem* existing = FindEqualIn(folder, item);
        if (existing != nullptr && existing != item) {
            if ((existing->m_dwFlags & kProjectItemRefCounted) != 0 &&
                (item->m_dwFlags & kProjectItemRefCounted) != 0) {
                // The loop runs down to 0, unlike the one in BuildDependencyItems, because the
                // existing item takes over all of the new one's references: 2 held and 3 merged
                // make 5.
                for (DWORD uses = item->GetRefCount(); uses > 0; --uses)
                    existing->AddRef();
            }
        } else if (existing == nullptr && folder != nullptr &&
                   folder->AddChild(item, FALSE, item->IsObject())) {
            ++inserted;
            continue;
        } else if (existing == item) {
            // The item is already the folder's own, so deleting it or adding its count to itself
            // would be wrong.
            continue;
        }
        // Reached by items merged into an equal one, by items that belong in neither folder and by
        // those the folder did not accept.
        delete item;
        items.SetAt(here, nullptr);
    }
    return inserted;
}

// Takes the item's references off the equal item in the folder: with 5 held and 3 on the item,
// three are released. The item passed in may be a separate carrier or the folder's own; in the
// latter case its whole count goes.
DWORD CProjectDocument::ReleaseDependency(CProjectItem* item) {
    if (item == nullptr)
        return 0;
    CProjectItemFolder* folder = item->IsObject()       ? m_pObjects
                                 : item->IsDataSource() ? m_pDataSources
                                                        : nullptr;
    CProjectItem* existing = FindEqualIn(folder, item);
    if (existing == nullptr)
        return 0;
    // Read before Release, which may delete the existing item, and that can be this very item.
    const DWORD count = (item->m_dwFlags & kProjectItemRefCounted) != 0 ? item->GetRefCount() : 0;
    return existing->Release(count);
}

int CProjectDocument::ReleaseItemDependencies(CProjectItem* item) {
    if (item == nullptr)
        return 0;
    if (item->IsZAF()) {
        CProjectItemList dependencies;
        // Unresolved flags do not matter for a release, so nothing is resolved. Duplicates stay in
        // the list, as in AddFileDependencies, so that each one's count is taken off again.
        CollectFileDependencies(item, dependencies, FALSE, FALSE, FALSE);
        ReleaseDependencyItems(dependencies);
    } else if (item->IsObject() || item->IsDataSource()) {
        ReleaseDependency(item);
    }
    return 1;
}

void CProjectDocument::ReleaseDependencyItems(CProjectItemList& items) {
    // GetNext comes before the release, and entries that MergeDependencies set to null are
    // skipped.
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = items.GetNext(pos);
        if (item == nullptr)
            continue;
        // An item of the tree is the tree's to delete (its release may already have done so).
        const BOOL carrier = item->m_pParent == nullptr;
        // For an object or data source this ends in ReleaseDependency; a file in the list would
        // have its own dependencies collected and released in turn.
        ReleaseItemDependencies(item);
        if (carrier)
            delete item;
    }
    items.RemoveAll();
}

int CProjectDocument::RebuildDependencies(BOOL unique) {
    CProjectItemList collected;
    CProjectItemIterator walk(m_pFiles, kProjectKindAnyFile);
    for (CProjectItem* file = walk.First(); file != nullptr; file = walk.Next()) {
        if (file->IsZAF())
            CollectOneFile(static_cast<CProjectItemZAF*>(file), collected, TRUE, unique);
    }
    const int count = int(collected.GetCount());
    // Both folders must be empty before the merge, which adds to the counts it finds: an object
    // used 3 times would otherwise stand at 6 after a rebuild.
    m_pObjects->RemoveAllChildren(TRUE);
    m_pDataSources->RemoveAllChildren(TRUE);
    MergeDependencies(collected);
    return count;
}

int CProjectDocument::AddFileDependencies(CProjectItem* item) {
    if (item == nullptr || !item->IsZAF())
        return 0;
    CProjectItemList built;
    CollectFileDependencies(item, built, FALSE, TRUE, FALSE);
    // Counts the items built, not the ones inserted, so dependencies that the project already had
    // are included.
    const int count = int(built.GetCount());
    MergeDependencies(built);
    return count;
}

// The result is 1 when the action had dependencies to add and 0 otherwise; it is not a count.
int CProjectDocument::AddActionDependencies(TQuerySpecification* action) {
    if (action == nullptr)
        return 0;
    TDependencyList dependencies;
    if (action->AddDependencies(dependencies) <= 0)
        return 0;
    CProjectItemList built;
    BuildDependencyItems(dependencies, built, TRUE, FALSE);
    MergeDependencies(built);
    return 1;
}

void CProjectDocument::RemoveActionDependencies(TQuerySpecification* action) {
    if (action == nullptr)
        return;
    TDependencyList dependencies;
    action->AddDependencies(dependencies);
    CProjectItemList built;
    BuildDependencyItems(dependencies, built, TRUE, TRUE);
    // The built items have no parent and serve only to carry the counts, so this call deletes them
    // after releasing their references from the folders.
    ReleaseDependencyItems(built);
}

// Relies on the flags as last set and resolves nothing again. The count is returned even when the
// warning itself is suppressed.
int CProjectDocument::WarnUnresolved() {
    CProjectItemList unresolved;
    CollectUnresolved(m_pObjects, kProjectKindObject, unresolved);
    CollectUnresolved(m_pDataSources, kProjectKindDataSource, unresolved);
    ShowUnresolvedWarning(unresolved);
    return int(unresolved.GetCount());
}
