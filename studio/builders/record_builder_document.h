#pragma once
// CRecordBuilderDocument: the document of a New Record Builder editor frame. It owns the
// builder (the form model and the data source of the generated actions) and hands it itself as
// the host that names and allows the generated actions; it answers the frame's Attributes
// commands: the header, footer and response HTML pages, Page Format, Button Titles and Field
// Properties.
//
// The shell creates it by its run-time class name. GUI thread only.

#include "studio/builders/core/new_record_build.h"
#include "studio/editors/action_window_doc.h"

class CRecordBuilderWindow;

class CRecordBuilderDocument : public CActionWindowDoc {
    DECLARE_DYNCREATE(CRecordBuilderDocument)
public:
    CRecordBuilderDocument();
    ~CRecordBuilderDocument() override;

    CFormInfo& GetForm() { return m_builder.GetForm(); }
    CDSPref& GetDataSource() { return m_builder.GetDataSource(); }
    CRecordBuilder& GetBuilder() { return m_builder; }

    void SetActiveEditor(CRecordBuilderWindow* editor) { m_pActiveEditor = editor; }
    // The active editor, else the first view.
    CRecordBuilderWindow* GetEditor() const;
    void SetFieldPropertiesEnabled(BOOL enabled) { m_bFieldProperties = enabled; }
    BOOL IsFieldPropertiesEnabled() const { return m_bFieldProperties; }

    // FALSE with the message for the user that says why.
    BOOL CanBuildActions(CUserMessage& message) { return m_builder.CanBuildActions(message); }
    // A new list the caller owns, or null with the message for the user that says why.
    CBuiltActionList* BuildActions(CUserMessage& message) {
        return m_builder.BuildActions(message);
    }

    void OnHeaderHtml();
    void OnFooterHtml();
    void OnResponseHtml();
    void OnPageFormat();
    void OnButtonTitles();
    void OnFieldProperties();

protected:
    void OnUpdateAttributes(CCmdUI* pCmdUI);
    void OnUpdateFieldProperties(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    void ShowPage(int pageKind);

    CRecordBuilder m_builder;
    CRecordBuilderWindow* m_pActiveEditor = nullptr;
    BOOL m_bFieldProperties = TRUE;
};
