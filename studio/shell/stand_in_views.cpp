/*
 * Registers run-time class records so that a lookup by class name can produce a view when no
 * linked library supplies that class. Both functions look the name up first and return if it is
 * present; otherwise they build a record whose factory makes the substitute and hand it to
 * AFX_CLASSINIT, so a repeated call adds nothing.
 */
#include "studio/shell/stand_in_views.h"

#include "platform/afx/rich_edit_view.h"
#include "platform/afx/view.h"

namespace {

CObject* CreatePlainTextView() {
    return new CRichEditView;
}

class CPlaceholderView : public CView {
public:
    static CObject* CreateObject() { return new CPlaceholderView; }
    // CView leaves OnDraw pure virtual, so the class could not be instantiated without this empty
    // override.
    void OnDraw(CDC*) override {}
};

}  // namespace

void RegisterPlainTextView() {
    if (CRuntimeClass::FromName("CTextEditView") != nullptr)
        return;
    static CRuntimeClass plainTextView = {"CTextEditView",
                                          static_cast<int>(sizeof(CRichEditView)),
                                          0xFFFF,
                                          &CreatePlainTextView,
                                          &CRichEditView::GetThisClass,
                                          nullptr};
    static const AFX_CLASSINIT registration(&plainTextView);
}

// The record keeps the name pointer itself, so pass a string that lives as long as the program,
// such as a literal.
void RegisterPlaceholderView(const char* name) {
    if (CRuntimeClass::FromName(name) != nullptr)
        return;
    // One class record per name, kept for the life of the program as the class table wants.
    auto* pClass = new CRuntimeClass{name,
                                     static_cast<int>(sizeof(CPlaceholderView)),
                                     0xFFFF,
                                     &CPlaceholderView::CreateObject,
                                     &CView::GetThisClass,
                                     nullptr};
    const AFX_CLASSINIT registration(pClass);
}
