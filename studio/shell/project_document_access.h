#pragma once
// The shell lends its documents of application and class files to the project items: the open
// ones found by the items, new ones read for an item that then owns them.
//
// GUI thread only.

#include "studio/workspace/core/project_item.h"

class CShellProjectDocumentAccess : public CProjectDocumentAccess {
public:
    void GetOpenActionDocuments(CList<CDocument*, CDocument*>& documents) override;
    // An application file is read quietly (no message, no check-out); a class file through its
    // document class when the class-file editor is there, else none.
    CDocument* CreateDocument(BOOL classFile, const CString& path) override;
    TZeltaFile* GetModel(CDocument* document) override;
    CString GetPathName(CDocument* document) override;
    CString GetTitle(CDocument* document) override;
    BOOL IsModified(CDocument* document) override;
    BOOL SaveDocument(CDocument* document) override;
    void DeleteDocument(CDocument* document) override;
    void SetModifiedAndRefresh(CDocument* document, BOOL modified) override;
};
