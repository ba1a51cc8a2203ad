/*
 * Fills the base template's menu and accelerator handles from the second resource id before the
 * base class loads, and destroys that menu with the template.
 */
#include "studio/shell/action_doc_template.h"

#include "platform/afx/menu.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CActionDocTemplate, CMultiDocTemplate)

CActionDocTemplate::CActionDocTemplate(UINT nIDResource, UINT nIDMenu, CRuntimeClass* pDocClass,
                                       CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass),
      m_nIDMenu(nIDMenu),
      m_nIDOwnResource(nIDResource) {}

CActionDocTemplate::~CActionDocTemplate() {
    // Each template owns its copy of the shared menu.
    if (m_hMenuShared != nullptr) {
        ::DestroyMenu(m_hMenuShared);
        // The base class destructor runs next and must not find the handle of a destroyed menu.
        m_hMenuShared = nullptr;
    }
}

void CActionDocTemplate::LoadTemplate() {
    // A repeated call keeps the menu already held, which a second load would leak; with id 0 the
    // base class does all the loading.
    if (m_nIDMenu != 0 && m_hMenuShared == nullptr) {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(m_nIDMenu), RT_MENU);
        m_hMenuShared = ::LoadMenu(hInst, MAKEINTRESOURCE(m_nIDMenu));
        // Looked up in the module that was found for the menu, under the same id.
        m_hAccelTable = ::LoadAccelerators(hInst, MAKEINTRESOURCE(m_nIDMenu));
    }
    CMultiDocTemplate::LoadTemplate();
}
