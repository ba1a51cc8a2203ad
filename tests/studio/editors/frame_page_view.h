#pragma once
// The text editor's HTML page view is not in this program: a page of the HTML frame is the
// plain action-text view, as the frame asks for it by name. Including this header registers it.

#include "platform/core/afx_object.h"
#include "studio/editors/result_html_views.h"

class FramePageView : public CActionHtmlEditView {
public:
    static CObject* CreateObject() { return new FramePageView; }
    static CRuntimeClass* GetThisClass() {
        static CRuntimeClass rc = {"CHTMLView",
                                   static_cast<int>(sizeof(FramePageView)),
                                   0xFFFF,
                                   &FramePageView::CreateObject,
                                   &CActionHtmlEditView::GetThisClass,
                                   nullptr};
        return &rc;
    }
    CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
};
inline const AFX_CLASSINIT kFramePageInit(FramePageView::GetThisClass());
