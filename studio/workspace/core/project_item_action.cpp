/*
 * Keeps two alternative sets of arguments in one shared block of texts, a value and a flag, and
 * hands them back on request. Each setter raises its own form flag and lowers the other, so the
 * flags tell which form was stored last. The getters copy without looking at those flags.
 */
#include "studio/workspace/core/project_item_action.h"

IMPLEMENT_DYNAMIC(CProjectItem, CObject)
IMPLEMENT_DYNAMIC(CProjectItemAction, CProjectItem)

void CProjectItemAction::SetFormA(const CString& text1, const CString& text2, const CString& text3,
                                  int value) {
    // The remaining texts and the flag byte keep whatever an earlier SetFormB stored.
    m_strTexts[0] = text1;
    m_strTexts[1] = text2;
    m_strTexts[2] = text3;
    m_nValue = value;
    m_bFormA = TRUE;
    m_bFormB = FALSE;
}

void CProjectItemAction::SetFormB(const CString& text1, const CString& text2, const CString& text3,
                                  const CString& text4, const CString& text5, const CString& text6,
                                  BYTE flag, int value) {
    m_strTexts[0] = text1;
    m_strTexts[1] = text2;
    m_strTexts[2] = text3;
    m_strTexts[3] = text4;
    m_strTexts[4] = text5;
    m_strTexts[5] = text6;
    m_bFlag = flag;
    m_nValue = value;
    m_bFormA = FALSE;
    m_bFormB = TRUE;
}

void CProjectItemAction::GetFormA(CString& text1, CString& text2, CString& text3,
                                  int& value) const {
    text1 = m_strTexts[0];
    text2 = m_strTexts[1];
    text3 = m_strTexts[2];
    value = m_nValue;
}

void CProjectItemAction::GetFormB(CString& text1, CString& text2, CString& text3, CString& text4,
                                  CString& text5, CString& text6, BYTE& flag, int& value) const {
    // Both forms keep their first three texts and the value in the same places.
    GetFormA(text1, text2, text3, value);
    text4 = m_strTexts[3];
    text5 = m_strTexts[4];
    text6 = m_strTexts[5];
    flag = m_bFlag;
}
