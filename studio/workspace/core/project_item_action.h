#pragma once
// The project item by which an action editor announces its current action, and the list that
// carries project items between windows. Here only what the editors' grids hand to the
// properties window: an Assign editor's selected assignment.
//
// Form A describes a plain assignment (name, value, scope and the grid row), form B a
// Cookie-scope assignment with its cookie attributes; SetAssignment and SetCookieAssignment are
// the same two operations under the names the grids use.
//
// GUI thread only.

#include "platform/afx/afx_collections.h"
#include "platform/afx/afx_object.h"
#include "platform/afx/afx_string.h"

class CProjectItemFolder;

// Base of the project items; an item outside a tree has no parent.
class CProjectItem : public CObject {
    DECLARE_DYNAMIC(CProjectItem)
public:
    CProjectItem(CProjectItemFolder* parent, DWORD flags) : m_pParent(parent), m_dwFlags(flags) {}
    ~CProjectItem() override = default;

    virtual BOOL IsAction() const { return FALSE; }

    CString m_strName;
    CProjectItemFolder* m_pParent;
    DWORD m_dwFlags;
};

// A list of project items that owns none of them.
class CProjectItemList : public CList<CProjectItem*, CProjectItem*> {
public:
    CProjectItemList() : CList<CProjectItem*, CProjectItem*>(10) {}
};

class CProjectItemAction : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemAction)
public:
    CProjectItemAction(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}
    ~CProjectItemAction() override = default;

    BOOL IsAction() const override { return TRUE; }

    // Form A: the first three texts and the value; marks form A.
    void SetFormA(const CString& text1, const CString& text2, const CString& text3, int value);
    // Form B: all six texts, the flag word and the value; marks form B.
    void SetFormB(const CString& text1, const CString& text2, const CString& text3,
                  const CString& text4, const CString& text5, const CString& text6, BYTE flag,
                  int value);
    // The fields whatever the form.
    void GetFormA(CString& text1, CString& text2, CString& text3, int& value) const;
    void GetFormB(CString& text1, CString& text2, CString& text3, CString& text4, CString& text5,
                  CString& text6, BYTE& flag, int& value) const;

    // An assignment: name, value, scope and its grid row (form A).
    void SetAssignment(const CString& name, const CString& value, const CString& scope, int row) {
        SetFormA(name, value, scope, row);
    }
    // A Cookie-scope assignment with expiry, path, domain and the secure flag (form B).
    void SetCookieAssignment(const CString& name, const CString& value, const CString& scope,
                             const CString& expiry, const CString& path, const CString& domain,
                             BYTE secure, int row) {
        SetFormB(name, value, scope, expiry, path, domain, secure, row);
    }

    BOOL IsFormA() const { return m_bFormA; }
    BOOL IsFormB() const { return m_bFormB; }

    // The grid that announces the item edits assignments of a class-file method.
    BOOL m_bClassMethod = FALSE;
    DWORD m_dwReserved = 0;

private:
    CString m_strTexts[6];
    BYTE m_bFlag = 0;
    int m_nValue = 0;
    BOOL m_bFormA = FALSE;
    BOOL m_bFormB = FALSE;
};
