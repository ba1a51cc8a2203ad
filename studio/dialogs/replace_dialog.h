#pragma once
// The studio's modeless Replace dialog: the Find dialog with a replacement text and its history,
// Replace (the current match, then on to the next) and Replace All over the current window, the
// current file, the current method of a class file or every file of the project. Every change
// asks the document for permission first; a refusal leaves that text as it was and the walk goes
// on. Text windows are changed through their selection, one undoable step per match; the texts
// of actions, of a file and of its methods are rewritten whole.
//
// GUI thread only. The dialog deletes itself when its window goes.

#include "studio/dialogs/find_dialog.h"

class CZeltaDocument;

namespace corvane::shell {
class CClassFileMethods;
}  // namespace corvane::shell

class CReplaceDialog : public CFindDialog {
public:
    static constexpr UINT IDD = 10019;
    static constexpr UINT IDC_REPLACE_TEXT = 1561;
    static constexpr UINT IDC_REPLACE = 1562;
    static constexpr UINT IDC_REPLACE_ALL = 1563;

    // Creates the window over the parent and shows it.
    explicit CReplaceDialog(CWnd* parent);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();
    void OnReplaceTextChange();
    void OnReplaceTextSelect();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The document that is asked before the current match changes; null when none asks.
    CZeltaDocument* MatchDocument() const;
    BOOL MayEdit(CZeltaDocument* pDocument);
    // Replaces the match the last search showed; FALSE when nothing changed.
    BOOL ReplaceCurrentMatch();
    BOOL ReplaceInActionText(CActionItem* pItem);
    BOOL ReplaceInFileText();
    // Searches on in the scope, as Find Next does, with the pattern that found the last match.
    void SearchOn();

    BOOL ReplaceAllInCurrentWindow();
    BOOL ReplaceAllInCurrentFile(BOOL wholeFile);
    BOOL ReplaceAllInCurrentMethod();
    BOOL ReplaceAllInProject();
    // Every match in the window's text from start on; stops at a refused edit.
    BOOL ReplaceAllInView(CWnd* pView, long start, CZeltaDocument* pDocument);
    // The actions of the actions window from the index on; file texts first when asked.
    BOOL ReplaceAllInActionList(int startIndex, BOOL withFileTexts);
    BOOL ReplaceInItemName(CActionItem* pItem);
    // FALSE in *refused when the document refused the edit.
    BOOL ReplaceInItemTexts(CActionItem* pItem, BOOL* refused);
    BOOL ReplaceAllInFileProperties();
    BOOL ReplaceAllInClassFile();
    // The class file's methods, null when the target is no class file.
    corvane::shell::CClassFileMethods* ClassFileMethods() const;
    // The last match lies in the name of the class-file method being searched.
    BOOL IsMethodNameMatch() const;
    // Through the class file's methods view; FALSE when the method keeps its name.
    BOOL RenameMethod(const CString& name, const CText& newName);
    // Every match in the method's name, renaming it; TRUE with the new name when renamed.
    BOOL ReplaceInMethodName(CString* name);
    // The method's own texts, then its actions.
    BOOL ReplaceAllInMethod(const CString& oldName);
    BOOL ReplaceAllInMethodProperties(const CString& methodName);
    // Every match of the text replaced at once: TRUE with the new text when it held one.
    BOOL ReplaceAllInText(const CText& text, CText* replaced, int* count);

    CString m_strReplaceText;
    // The matches replaced by this Replace All: a match found but refused is not one.
    int m_nReplacedCount = 0;
};
