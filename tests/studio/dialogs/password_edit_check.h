#pragma once
// Checks that a password edit shows no text and hands none out: the keyboard's Copy, the copy and
// cut messages and the smart edit's own Copy and Cut commands leave the clipboard as it was, and
// the typed text stays in the edit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/messages.h"
#include "support/clipboard_text.h"

namespace corvane::test {

inline void ExpectPasswordGivesNothingAway(CWnd& password, const std::string& shown) {
    EXPECT_NE(password.GetStyle() & ES_PASSWORD, 0u);
    PutClipboard("before");
    password.SetFocus();
    password.SendMessage(EM_SETSEL, 0, -1);
    QTest::keyClick(password.GetWidget(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(password.GetWidget(), Qt::Key_X, Qt::ControlModifier);
    password.SendMessage(WM_COPY, 0, 0);
    password.SendMessage(WM_CUT, 0, 0);
    // The smart edit's own Copy and Cut commands, as its context menu sends them.
    password.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    password.SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
    QApplication::processEvents();
    EXPECT_EQ(ClipboardText(), "before");
    CString text;
    password.GetWindowText(text);
    EXPECT_EQ(std::string(text), shown);
}

}  // namespace corvane::test
