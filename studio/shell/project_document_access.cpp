/*
 * Carries the project items' requests to the shell's document classes. Callers hold plain
 * CDocument pointers, and methods that need a concrete class find it again by dynamic_cast; null
 * gets an empty answer. A document from CreateDocument belongs to the caller and ends in
 * DeleteDocument, while those listed by GetOpenActionDocuments are only borrowed.
 */
#include "studio/shell/project_document_access.h"

#include <memory>

#include "studio/services/zelta_document.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/zaf_document.h"

void CShellProjectDocumentAccess::GetOpenActionDocuments(CList<CDocument*, CDocument*>& documents) {
    documents.RemoveAll();
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return;
    CPtrList open;
    pApp->GetOpenDocuments(&open, FALSE, FALSE);
    for (POSITION pos = open.GetHeadPosition(); pos != nullptr;) {
        // CPtrList holds untyped pointers, and dynamic_cast needs a class type to start from,
        // hence the static_cast first.
        auto* pDoc = static_cast<CDocument*>(open.GetNext(pos));
        if (dynamic_cast<CZeltaActionDocument*>(pDoc) != nullptr)
            documents.AddTail(pDoc);
    }
}

CDocument* CShellProjectDocumentAccess::CreateDocument(BOOL classFile, const CString& path) {
    if (!classFile) {
        auto document = std::make_unique<CZAFDocument>();
        return document->LoadFile(path, TRUE) ? document.release() : nullptr;
    }
    // Looked up by name at run time, so this code needs no header of the class-file editor.
    CRuntimeClass* pClass = CRuntimeClass::FromName("CZCFDocument");
    if (pClass == nullptr)
        return nullptr;
    std::unique_ptr<CObject> made(pClass->CreateObject());
    auto* pDoc = dynamic_cast<CZeltaActionDocument*>(made.get());
    if (pDoc == nullptr || !pDoc->LoadQuietly(path))
        return nullptr;
    // Both pointers name one object; releasing it only after a successful load lets each earlier
    // return destroy it.
    made.release();
    return pDoc;
}

TZeltaFile* CShellProjectDocumentAccess::GetModel(CDocument* document) {
    auto* pDoc = dynamic_cast<CZeltaActionDocument*>(document);
    return pDoc != nullptr ? pDoc->GetZeltaFile() : nullptr;
}

CString CShellProjectDocumentAccess::GetPathName(CDocument* document) {
    return document != nullptr ? document->GetPathName() : CString();
}

CString CShellProjectDocumentAccess::GetTitle(CDocument* document) {
    return document != nullptr ? document->GetTitle() : CString();
}

BOOL CShellProjectDocumentAccess::IsModified(CDocument* document) {
    return document != nullptr && document->IsModified();
}

BOOL CShellProjectDocumentAccess::SaveDocument(CDocument* document) {
    // Null fails this cast too and is then caught by the null test below, giving FALSE.
    if (auto* pZaf = dynamic_cast<CZAFDocument*>(document))
        return pZaf->SaveFile("", TRUE);
    return document != nullptr && document->DoSave(document->GetPathName());
}

void CShellProjectDocumentAccess::DeleteDocument(CDocument* document) {
    delete document;
}

void CShellProjectDocumentAccess::SetModifiedAndRefresh(CDocument* document, BOOL modified) {
    if (auto* pDoc = dynamic_cast<CZeltaActionDocument*>(document))
        pDoc->SetModifiedAndRefresh(modified);
}
