#pragma once
// The studio's document template: an MDI template whose frames share the menu and
// accelerators of a second resource id (the main menu, 100, for every template of the studio),
// while the template's own id gives only its document strings and icon.
//
// GUI thread only.

#include "platform/afx/doc_template.h"

class CActionDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CActionDocTemplate)
public:
    // A menu id of 0 makes the template the class library's plain MDI template.
    CActionDocTemplate(UINT nIDResource, UINT nIDMenu, CRuntimeClass* pDocClass,
                       CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    ~CActionDocTemplate() override;

    void LoadTemplate() override;

    UINT GetMenuResourceID() const { return m_nIDMenu; }

private:
    UINT m_nIDMenu;
    UINT m_nIDOwnResource;
};
