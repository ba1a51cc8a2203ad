#pragma once
// The frames of a class file and of its method-definition windows, and the method-definition
// document: a small window on one method of a class file, at most one per class file and method
// name. Its Save, Find and Replace act on the class file that owns it.
//
// GUI thread only.

#include "platform/afx/document.h"
#include "platform/sec/sec_frame_wnd.h"

class CZCFDocument;
class TMethodDef;

class CMDIChildZCFDocWnd : public SECMDIChildWnd {
    DECLARE_DYNCREATE(CMDIChildZCFDocWnd)
public:
    CMDIChildZCFDocWnd() = default;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnClose();
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    DECLARE_MESSAGE_MAP()
};

class CMethodDefMDIChild : public SECMDIChildWnd {
    DECLARE_DYNCREATE(CMethodDefMDIChild)
public:
    CMethodDefMDIChild() = default;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    DECLARE_MESSAGE_MAP()
};

class CMethodDefinitionDoc : public CDocument {
    DECLARE_DYNCREATE(CMethodDefinitionDoc)
public:
    CMethodDefinitionDoc() = default;

    // Empty without a method.
    void GetMethodName(CString& rName) const;
    TMethodDef* GetMethod() const { return m_pMethod; }
    void SetMethod(TMethodDef* pMethod) { m_pMethod = pMethod; }
    CZCFDocument* GetOwner() const { return m_pOwner; }
    void SetOwner(CZCFDocument* pOwner) { m_pOwner = pOwner; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    TMethodDef* m_pMethod = nullptr;
    CZCFDocument* m_pOwner = nullptr;
};
