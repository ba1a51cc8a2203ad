#pragma once
// The studio's one project: the item tree with its root and five standard folders (Files, Data
// Sources, Objects, Presentation Pages, Sites), the properties and signature of the project,
// the path of its project file, and its binding to a source-control project. The project view
// owns the one instance and drives it; the file format is CProjectWriterClassic's.
//
// Saving writes a new file in the project's folder and renames it over the project file, so a
// failure leaves the old file whole. New and Open first close the current project, and stop
// when saving it fails.
//
// GUI thread only.

#include <map>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "studio/services/zelta_document.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_writer.h"

class TQuerySpecification;

class CProjectProperty : public CObject {
public:
    CProjectProperty(const CString& name, const CString& value)
        : m_strName(name), m_strValue(value) {}

    CString m_strName;
    CString m_strValue;
};

// Owns its properties; names compare without case.
class CPropertyList : public CList<CProjectProperty*, CProjectProperty*> {
public:
    CPropertyList() : CList<CProjectProperty*, CProjectProperty*>(10) {}
    ~CPropertyList() override { DeleteAll(); }
    CPropertyList(const CPropertyList&) = delete;
    CPropertyList& operator=(const CPropertyList&) = delete;

    // The position of the property of that name, or null.
    POSITION FindNode(const CString& name) const;
    void DeleteAll();
};

// The names of the source-control properties.
extern const char kSccProjectNameProperty[];
extern const char kSccLocalPathProperty[];
extern const char kSccProviderProperty[];

class CProjectDocument : public CZeltaDocument {
public:
    CProjectDocument();
    ~CProjectDocument() override;
    CProjectDocument(const CProjectDocument&) = delete;
    CProjectDocument& operator=(const CProjectDocument&) = delete;

    BOOL IsProjectDocument() override { return TRUE; }

    // A new project written at path: 1, or 0 when nothing was made (empty path, the current
    // project could not be saved, or the new file could not be written; a file that the call
    // made is removed again, a file that was there before is left).
    int NewProject(const CString& path);
    // The project read from path: the reader's result (0, or 7 read-only), 3 when the current
    // project could not be saved (it stays open), or the reader's failure with an empty,
    // untitled project left.
    int OpenProject(const CString& path);
    // 0 written; 3 no writer, under source control and not checked out by this user, a
    // read-only project file, or not written; 4 untitled.
    int Save();
    // Saves a project with a path first; a failed save is returned and the project stays.
    int Close();
    // Empties the project down to the root and the standard folders.
    void Clear();
    BOOL IsEmpty() const;
    // FALSE when another file item has the file item's path (case ignored), or another folder
    // the folder item's name.
    BOOL IsItemUnique(const CProjectItem* item) const;
    // TRUE when every folder between the item and the root (both excluded) is expanded.
    BOOL IsExpandedPath(const CProjectItem* item) const;
    // The file at path added to the folder, or null when refused (see AddProjectFileItem): a
    // path with ":" in a name or a "\" in a native name cannot be stored in the project file.
    CProjectItem* AddFileToProject(CProjectItemFolder* folder, const CString& path);

    const CString& GetSignature() const { return m_strSignature; }
    void SetSignature(const CString& signature) { m_strSignature = signature; }
    DWORD GetFormatVersion() const { return m_dwFormatVersion; }
    // Versions below 55 count as 55.0.
    void SetFormatVersion(DWORD version);

    void SetProperty(const CString& name, const CString& value);
    // Null when absent.
    const CString* GetProperty(const CString& name) const;
    void RemoveProperty(const CString& name);
    const CPropertyList& GetProperties() const { return m_properties; }

    // ---- Source control ----
    BOOL HasSccBinding() const { return GetProperty(kSccProjectNameProperty) != nullptr; }
    BOOL IsSccOpen() const { return m_bSccOpen; }
    // 1 when the project's source-control project was opened.
    int OpenSccBinding();
    // Lets the provider choose or create a project and binds to it: 0, the provider's result,
    // or -29 when the main frame could not open it.
    int BindToSourceControl();
    BOOL RemoveSccBinding(BOOL save);
    int CloseSccBinding();

    // ---- Dependencies (project_dependencies.cpp) ----
    // The dependency items of an application file, or of every application file within a
    // folder, appended to out (with clear, out's items are deleted first). A file that was not
    // open is read for the purpose and let go again unsaved. The number of items in out.
    int CollectFileDependencies(CProjectItem* item, CProjectItemList& out, BOOL clear, BOOL resolve,
                                BOOL unique);
    // Objects go to the Objects folder, data sources to the Data Sources folder: an equal item
    // there takes the new one's count and the new one is deleted, else the new one is inserted.
    // Items deleted (merged, refused or of another kind) are nulled in the list; the list does
    // not own those that stay. The number of items inserted.
    int MergeDependencies(CProjectItemList& items);
    // Releases the equal item of the Objects or Data Sources folder by the item's count; the
    // count left, 0 when none is left or there is no equal item.
    DWORD ReleaseDependency(CProjectItem* item);
    // An application file's dependencies, or an object or data-source item, released: 1, 0 for
    // none.
    int ReleaseItemDependencies(CProjectItem* item);
    // Releases the dependencies of every item of the list and deletes the items that are in no
    // tree; the list is emptied.
    void ReleaseDependencyItems(CProjectItemList& items);
    // The Data Sources and Objects folders rebuilt from the application files; the number of
    // items collected.
    int RebuildDependencies(BOOL unique);
    // The file's dependencies merged into the folders; the number of items built, 0 for an item
    // that is no application file.
    int AddFileDependencies(CProjectItem* item);
    // The action's dependencies merged into the folders: 1, 0 when it has none.
    int AddActionDependencies(TQuerySpecification* action);
    void RemoveActionDependencies(TQuerySpecification* action);
    // The warning about the unresolved items of the folders; the number of unresolved items.
    int WarnUnresolved();

    CProjectItemFolder* GetRootFolder() { return &m_root; }
    CProjectItemFolder* GetFilesFolder() const { return m_pFiles; }
    CProjectItemFolder* GetDataSourcesFolder() const { return m_pDataSources; }
    CProjectItemFolder* GetObjectsFolder() const { return m_pObjects; }
    CProjectItemFolder* GetPagesFolder() const { return m_pPages; }
    CProjectItemFolder* GetSitesFolder() const { return m_pSites; }
    CProjectWriter* GetWriter() const { return m_pWriter.get(); }

    // The stored form of a site's password as read from the project file, written again while
    // it still gives the site's password (enciphering is salted).
    void RememberStoredPassword(const CProjectItemSite* site, const CString& stored);
    BOOL GetStoredPassword(const CProjectItemSite* site, CString& stored) const;

    // The number of projects made since the program started (the default names count with it).
    static int GetNewProjectCount();

private:
    void MakeStandardFolders();
    CString FileTitleOf(const CString& path) const;
    void WarnMissingFiles();

    CString m_strSignature;
    std::unique_ptr<CProjectWriter> m_pWriter;
    CPropertyList m_properties;
    DWORD m_dwFormatVersion = 0;
    BOOL m_bSccOpen = FALSE;
    CProjectItemFolder m_root{nullptr, kProjectItemFixed | kProjectItemStandard};
    CProjectItemFolder* m_pFiles = nullptr;
    CProjectItemFolder* m_pDataSources = nullptr;
    CProjectItemFolder* m_pObjects = nullptr;
    CProjectItemFolder* m_pPages = nullptr;
    CProjectItemFolder* m_pSites = nullptr;
    std::map<const CProjectItemSite*, CString> m_storedPasswords;
};

// Set while a project is read and while application files are loaded only for their
// dependencies: the unresolved-dependencies warning stays away meanwhile.
BOOL IsQuietProjectLoading();
void SetQuietProjectLoading(BOOL quiet);

// Message 12206, the reconnect question after the source-control project was not found.
extern const char kSccReconnectQuestion[];
// Message 12200, asked after a new project when new projects go under source control.
extern const char kSccAddNewProjectQuestion[];
