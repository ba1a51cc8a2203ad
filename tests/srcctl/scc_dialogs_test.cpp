// The server's dialogs as the ISccDialogs members open them: the five file-list dialogs answered
// through the modal service (what is written back on OK, nothing on Cancel), their Select All,
// comment, keep-checked-out, Advanced and Differences controls, the provider selection dialog
// and the error texts of the provider codes. The callback and its ISccManager are plain test
// classes that record what the dialogs ask of them.

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "srcctl/scc_dialog_classes.h"
#include "srcctl/scc_dialogs.h"
#include "srcctl/srcctl_module.h"

namespace {

using corvane::test::ClickAt;
using srcctl::kAddTemplate;
using srcctl::kCheckInTemplate;
using srcctl::kCheckOutTemplate;
using srcctl::kGetLatestTemplate;
using srcctl::kUndoCheckOutTemplate;

// The provider codes' texts as the studio shows them.
struct CodeText {
    // Signed provider code as it is handed to LoadErrorMessage; the entries that have a text of
    // their own are negative, since success and informational results need no error text.
    LONG code;
    UINT id;
    const char* text;
};
// The codes run from -1 to -28 with gaps at -15, -16 and -20, and EachProviderCodeHasItsText
// checks that those gaps fall back to kGeneralError. Texts are compared character by character, so
// the double spaces, the final full stops and their absence are part of what is expected.
const CodeText kCodeTexts[] = {
    {-1, 12020, "Failed to initialize source code control system."},
    {-2, 12005, "Source code control project not found"},
    {-3, 12006,
     "An error occurred creating the new source code control project.  No project was "
     "created."},
    {-4, 12009, "File(s) are not currently checked out by you"},
    {-5, 12013, "File(s) already checked out."},
    {-6, 12014, "File(s) are locked.  No new versions can be created."},
    {-7, 12015, "File(s) are checked out exclusively by another user.  Try again later."},
    {-8, 12021, "A problem occurred accessing the source code control system.  Try again later."},
    {-9, 12010, "Could not merge changes.  The file(s) have not been checked in."},
    {-10, 12019, "File(s) already exist."},
    {-11, 12008, "File(s) are not under source control"},
    {-12, 12016, "One or more files are already checked out by you and have not been replaced."},
    {-13, 12017, "Cannot get file(s).  Invalid version or date/time specified."},
    {-14, 12001, "The source code control system does not support this operation."},
    {-17, 12000, "Unsupported file type encountered.  File(s) were not added."},
    {-18, 12011,
     "File(s) have been merged, but not checked in.  Verify that the merge was successful and "
     "re-checkin the file(s)."},
    {-19, 12012,
     "File(s) have been merged, but not checked in due to a conflict.  Manually resolve the "
     "conflict and re-checkin the file(s)."},
    {-21, 12007, "Invalid user"},
    {-22, 12022, "The specified project is already open."},
    {-23, 12024, "An error occurred accessing the project."},
    {-24, 12023, "The specified file(s) cannot be found."},
    {-25, 12018,
     "Cannot perform this operation because no source code control project is currently open."},
    {-26, 12003, "Insufficient authorization for this operation"},
    {-27, 12025, "An errorr occurred accessing the given file(s)."},
    {-28, 12002, "Local file(s) not found"},
};
// Expected in two places: from LoadErrorMessage for a code without its own text, and in the
// Differences message box when the callback returns an empty text.
constexpr const char* kGeneralError = "An error occurred accessing the source code control system";

// The provider side the dialogs reach: only the options and comparison calls answer.
class FakeManager : public ISccManager {
public:
    // Preset answer of GetCommandOptions. The same value is returned for the dialog's opening
    // question and for the click on Advanced, so a test sets it before it opens the dialog.
    HRESULT optionsResult = SccResult(SCC_OK);
    HRESULT diffResult = SccResult(SCC_OK);
    // Keeps the options argument as the bare pointer and does not look behind it, so a test can
    // tell a null query from a call that passes the caller's own block.
    struct OptionsCall {
        LONG command;
        void** options;
    };
    std::vector<OptionsCall> optionsCalls;
    std::vector<std::string> diffFiles;
    std::vector<void*> diffOptions;
    // Starts at 0 rather than 1 because the fixture owns the object. A value of 0 after the
    // dialogs have closed means that each reference taken through QueryInterface was released
    // again.
    int references = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    // Counts down but does not delete: the manager is a plain member of the fixture and must
    // outlive the dialogs that borrow it.
    ULONG Release() override { return static_cast<ULONG>(--references); }
    // Records the call before answering, so failing answers leave a trace too and the number of
    // entries tells how often the dialog asked.
    HRESULT GetCommandOptions(HWND, LONG command, void** options) override {
        optionsCalls.push_back({command, options});
        return optionsResult;
    }
    // The path is copied into a string, so the later comparison does not depend on the caller's
    // buffer still being there. The options pointer is kept as it came, for a comparison by
    // address.
    HRESULT Diff(HWND, const char* file, LONG, void* options) override {
        diffFiles.emplace_back(file);
        diffOptions.push_back(options);
        return diffResult;
    }

    // From here on the members exist so that the class can be instantiated. They record nothing
    // and fail with E_NOTIMPL, so a dialog that came to rely on one of them would see a failure.
    HRESULT GetManagerVersion(LONG*) override { return E_NOTIMPL; }
    HRESULT GetSccVersion(LONG*) override { return E_NOTIMPL; }
    HRESULT Initialize(const char*, HWND, const char*, LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT Uninitialize(BOOL) override { return E_NOTIMPL; }
    HRESULT OpenProject(HWND, char*, const char*, const char*, char*, const char*, SccTextOutProc,
                        LONG) override {
        return E_NOTIMPL;
    }
    HRESULT CloseProject(BOOL) override { return E_NOTIMPL; }
    HRESULT Get(HWND, LONG, const char**, LONG, void*) override { return E_NOTIMPL; }
    HRESULT Checkout(HWND, LONG, const char**, const char*, LONG, void*) override {
        return E_NOTIMPL;
    }
    HRESULT Checkin(HWND, LONG, const char**, const char*, LONG, void*) override {
        return E_NOTIMPL;
    }
    HRESULT Uncheckout(HWND, LONG, const char**, LONG, void*) override { return E_NOTIMPL; }
    HRESULT Add(HWND, LONG, const char**, const char*, LONG*, void*) override { return E_NOTIMPL; }
    HRESULT Remove(HWND, LONG, const char**, const char*, LONG, void*) override {
        return E_NOTIMPL;
    }
    HRESULT Rename(HWND, const char*, const char*) override { return E_NOTIMPL; }
    HRESULT History(HWND, LONG, const char**, LONG, void*) override { return E_NOTIMPL; }
    HRESULT Properties(HWND, const char*) override { return E_NOTIMPL; }
    HRESULT RunScc(HWND, LONG, const char**) override { return E_NOTIMPL; }
    HRESULT PopulateList(LONG, LONG, const char**, SccPopulateListProc, void*, LONG*,
                         LONG) override {
        return E_NOTIMPL;
    }
    HRESULT QueryInfo(LONG, const char**, LONG*) override { return E_NOTIMPL; }
    HRESULT GetEvents(char*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetProjPath(HWND, char*, char*, char*, char*, BOOL, BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT AddFromScc(HWND, LONG*, const char***) override { return E_NOTIMPL; }
    HRESULT SetOption(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT GetProviderInfo(LONG*, int, char*, int, char*, LONG*, LONG*) override {
        return E_NOTIMPL;
    }
    HRESULT TestCapabilities(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetProviderName(int, char*) override { return E_NOTIMPL; }
};

// The interface the dialog members were called on: it hands out the manager (when it has one)
// and answers error texts.
class FakeCallback : public ISccDialogs {
public:
    // Null stands for a callback that has no manager: QueryInterface then answers E_NOINTERFACE
    // even for IID_ISccManager. Tests switch this between dialogs to take the provider away.
    FakeManager* manager = nullptr;
    // Left empty, it makes GetErrorMessage succeed with an empty buffer, which is the case where
    // the dialog must supply the general text itself.
    std::string errorText;
    std::vector<LONG> errorCodes;

    // Follows the COM contract: the out pointer is cleared first so that a refusal leaves null,
    // and the reference is added before the pointer is handed over, which the receiver then has to
    // release. The pointer is stored without a cast to ISccManager, which works because that is
    // the sole base of FakeManager.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_ISccManager && manager != nullptr) {
            manager->AddRef();
            *out = manager;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The callback lives in the fixture, so its count is a constant and the tests draw no
    // conclusion from it; references are checked on the manager alone.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Notes the code it was asked for and answers S_OK even when errorText is empty, so the
    // fallback to the general text is driven by the empty buffer and not by a failed call.
    HRESULT GetErrorMessage(LONG code, char* buffer, int maxLength) override {
        errorCodes.push_back(code);
        std::strncpy(buffer, errorText.c_str(), static_cast<size_t>(maxLength) - 1);
        return S_OK;
    }
    // The dialog members of the interface stay unimplemented because the tests call the
    // srcctl::Show functions directly and pass this object as the interface they belong to.
    HRESULT GetVersion(LONG*) override { return E_NOTIMPL; }
    HRESULT CheckInDialog(HWND, LONG, const char**, LONG*, LONG, char*, LONG*, void*) override {
        return E_NOTIMPL;
    }
    HRESULT CheckOutDialog(HWND, LONG, const char**, LONG*, LONG, char*, void*) override {
        return E_NOTIMPL;
    }
    HRESULT AddDialog(HWND, LONG, const char**, LONG*, LONG, char*, LONG*, void*) override {
        return E_NOTIMPL;
    }
    HRESULT GetLatestDialog(HWND, LONG, const char**, LONG*, void*) override { return E_NOTIMPL; }
    HRESULT UndoCheckOutDialog(HWND, LONG, const char**, LONG*, void*) override {
        return E_NOTIMPL;
    }
};

// What one call of a file-list dialog member gets besides the files.
struct Call {
    // May be null: the dialog must still open and close then, as
    // DifferencesWithoutTheProviderOnlyBeepsOrStops checks.
    FakeCallback* callback = nullptr;
    // The default leaves room for the short comments of most tests; CommentIsBoundByItsLimit
    // overrides it for each case, including 0.
    LONG commentMax = 50;
    char* comment = nullptr;
    // In and out: a value of 1 ticks the box when the dialog opens, and OK writes the box's final
    // state back through the same pointer.
    LONG* keepCheckedOut = nullptr;
    // Opaque to the dialog, which passes it on to the manager. The tests therefore put any
    // convenient address here and compare pointers.
    void* options = nullptr;
};

// One of the five dialogs: its template, provider command and member.
struct FileListKind {
    const char* name;
    UINT templateId;
    // The command the dialog is expected to name when it asks the manager for options.
    LONG command;
    // Wraps members with different parameter lists behind one signature, so a test can run the
    // same steps over all five. The plain parameters are the file count, the paths and the state
    // array.
    std::function<HRESULT(const Call&, LONG, const char**, LONG*)> open;
};

// The order matters. Tests pick entries by index (0 check out, 1 check in, 2 add, 3 get latest),
// and the caption checks expect the dialogs' records in this sequence. Append new kinds at the
// end, and adjust the expected record count when doing so.
const FileListKind kKinds[] = {
    {"CheckOut", kCheckOutTemplate, SCC_COMMAND_CHECKOUT,
     [](const Call& c, LONG n, const char** f, LONG* s) {
         // Check out takes a comment but has no keep-checked-out argument, so that field of the
         // Call is dropped here. This is why the missing-pointer test treats kKinds[0] apart from
         // check in and add.
         return srcctl::ShowCheckOutDialog(c.callback, nullptr, n, f, s, c.commentMax, c.comment,
                                           c.options);
     }},
    {"CheckIn", kCheckInTemplate, SCC_COMMAND_CHECKIN,
     [](const Call& c, LONG n, const char** f, LONG* s) {
         return srcctl::ShowCheckInDialog(c.callback, nullptr, n, f, s, c.commentMax, c.comment,
                                          c.keepCheckedOut, c.options);
     }},
    {"Add", kAddTemplate, SCC_COMMAND_ADD,
     [](const Call& c, LONG n, const char** f, LONG* s) {
         return srcctl::ShowAddDialog(c.callback, nullptr, n, f, s, c.commentMax, c.comment,
                                      c.keepCheckedOut, c.options);
     }},
    {"GetLatest", kGetLatestTemplate, SCC_COMMAND_GET,
     [](const Call& c, LONG n, const char** f, LONG* s) {
         // Takes neither a comment nor a keep-checked-out pointer, so those fields of the Call
         // have no effect for this kind or for undo check out.
         return srcctl::ShowGetLatestDialog(c.callback, nullptr, n, f, s, c.options);
     }},
    {"UndoCheckOut", kUndoCheckOutTemplate, SCC_COMMAND_UNCHECKOUT,
     [](const Call& c, LONG n, const char** f, LONG* s) {
         return srcctl::ShowUndoCheckOutDialog(c.callback, nullptr, n, f, s, c.options);
     }},
};

// The cast is unchecked and the result is dereferenced at once, so this may be used only on a
// dialog opened from one of the five file-list templates.
CCheckListBox& FileList(CDialog& dialog) {
    return *static_cast<CCheckListBox*>(dialog.GetDlgItem(srcctl::kFileList));
}

// A click as the user makes it on a row of the list: on its check box or on its text.
void ClickRow(CListBox& list, int row, bool onBox, Qt::KeyboardModifiers modifiers = {}) {
    // Row 0's height serves for all rows and y is counted from the top of the client area, so the
    // list must not be scrolled. With a height of 20, row 1 is hit at 1 * 20 + 10 = 30.
    // Horizontally, 5 lands in the check box and 60 on the text.
    const int height = list.GetItemHeight(0);
    ClickAt(list.GetClientWidget(), QPoint(onBox ? 5 : 60, row * height + height / 2), modifiers);
}

void ClickButton(CDialog& dialog, int id) {
    CWnd* button = dialog.GetDlgItem(id);
    // A fatal assertion leaves this helper but not the caller: the dialog callback goes on after a
    // missing button, and the test is still marked as failed.
    ASSERT_NE(button, nullptr);
    ClickAt(button->GetWidget(), QPoint(5, 5));
}

// Returns the raw check values in row order, so one comparison covers both the number of rows and
// each state.
std::vector<int> Checks(CCheckListBox& list) {
    std::vector<int> checks;
    for (int i = 0; i < list.GetCount(); ++i) {
        checks.push_back(list.GetCheck(i));
    }
    return checks;
}

std::vector<int> Selection(CListBox& list) {
    std::vector<int> selected;
    for (int i = 0; i < list.GetCount(); ++i) {
        // GetSel is positive for a selected row, 0 for an unselected one and LB_ERR, which is
        // negative, on error. Comparing with > 0 keeps an error from counting as selected.
        selected.push_back(list.GetSel(i) > 0 ? 1 : 0);
    }
    return selected;
}

std::string TextOf(CDialog& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.GetString();
}

class SccDialogsTest : public corvane::test::GuiTest {
protected:
    // The base class sets up first. The beep count is reset because it is not part of the fixture
    // and would carry over from an earlier test. The text "before" is a marker: finding it after a
    // dialog shows that nothing else was written.
    void SetUp() override {
        GuiTest::SetUp();
        ResetBeepCount();
        callback.manager = &manager;
        call.callback = &callback;
        call.comment = comment;
        call.keepCheckedOut = &keep;
        std::strcpy(comment, "before");
    }

    FakeManager manager;
    FakeCallback callback;
    // Larger than the biggest commentMax used, so there are bytes after the terminator that can be
    // checked for stray writes.
    char comment[128] = {};
    // Besides being the keep-checked-out value, its address is used as a recognisable options
    // pointer in the Differences test.
    LONG keep = 0;
    Call call;
    const char* files[3] = {"/work/site/index.html", "/work/site/app.css", "/work/site/logo.png"};
};

// Each file starts checked and selected as its state says; on OK each state is the file's check
// (1 or 0); Cancel leaves every array and buffer as it was.
TEST_F(SccDialogsTest, FileListDialogsHandBackTheChecksOnOkAndNothingOnCancel) {
    for (const FileListKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // The 4 shows that any nonzero state means checked, not just 1. After the clicks on rows 0
        // and 1 the array {1, 0, 4} comes back as {0, 1, 1}: two states flipped and the untouched
        // one normalised to 1.
        LONG states[3] = {1, 0, 4};
        // The answer has to be registered before the member is called, because the dialog is modal
        // and the call returns only once it has ended.
        corvane::afx::ExpectDialog(kind.templateId, [](CDialog& dialog) {
            CCheckListBox& list = FileList(dialog);
            EXPECT_EQ(Checks(list), (std::vector<int>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
            EXPECT_EQ(Selection(list), (std::vector<int>{1, 0, 1}));
            ClickRow(list, 0, true);
            ClickRow(list, 1, true);
            return IDOK;
        });
        EXPECT_EQ(kind.open(call, 3, files, states), S_OK);
        EXPECT_EQ(states[0], 0);
        EXPECT_EQ(states[1], 1);
        EXPECT_EQ(states[2], 1);

        // The second round starts from {0, 1, 1}. The click on row 0 would turn its state into 1
        // if Cancel wrote anything back, and the comment and the box are changed for the same
        // reason.
        corvane::afx::ExpectDialog(kind.templateId, [](CDialog& dialog) {
            ClickRow(FileList(dialog), 0, true);
            dialog.SetDlgItemText(srcctl::kCommentEdit, "never");
            dialog.CheckDlgButton(srcctl::kKeepCheckedOutBox, BST_CHECKED);
            return IDCANCEL;
        });
        EXPECT_EQ(kind.open(call, 3, files, states), E_ABORT);
        EXPECT_EQ(states[0], 0);
        EXPECT_EQ(states[1], 1);
        EXPECT_EQ(states[2], 1);
        EXPECT_STREQ(comment, "before");
        EXPECT_EQ(keep, 0);

        // No files: an empty list, and OK writes nothing.
        LONG untouched = 7;
        corvane::afx::ExpectDialog(kind.templateId, [](CDialog& dialog) {
            EXPECT_EQ(FileList(dialog).GetCount(), 0);
            return IDOK;
        });
        // A null file array is accepted when the count is 0. The 7 is neither 0 nor 1, so a
        // written check state would show.
        EXPECT_EQ(kind.open(call, 0, nullptr, &untouched), S_OK);
        EXPECT_EQ(untouched, 7);
    }
    const auto records = corvane::modal::Records();
    // Five kinds with three dialogs each give 15 records, so the first dialog of each kind sits at
    // index 0, 3, 6, 9 and 12. The assertion is fatal because the lines after it index into the
    // list.
    ASSERT_EQ(records.size(), 15u);
    EXPECT_EQ(records[0].caption, "Check Out File(s)");
    EXPECT_EQ(records[3].caption, "Check In File(s)");
    EXPECT_EQ(records[6].caption, "Add to Source Control");
    EXPECT_EQ(records[9].caption, "Get Latest Version");
    EXPECT_EQ(records[12].caption, "Undo Check Out");
}

TEST_F(SccDialogsTest, MissingArraysAndBuffersAreRefusedBeforeAnyWindow) {
    LONG states[3] = {};
    for (const FileListKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.open(call, 3, files, nullptr), E_INVALIDARG);
    }
    // Copies of the shared Call with a single pointer removed, so that each refusal can be traced
    // to that one argument.
    Call noComment = call;
    noComment.comment = nullptr;
    Call noKeep = call;
    noKeep.keepCheckedOut = nullptr;
    // Check out requires the comment buffer only; the loop below covers check in and add, which
    // require the keep-checked-out pointer as well.
    EXPECT_EQ(kKinds[0].open(noComment, 3, files, states), E_INVALIDARG);
    for (const FileListKind* kind : {&kKinds[1], &kKinds[2]}) {
        SCOPED_TRACE(kind->name);
        EXPECT_EQ(kind->open(noComment, 3, files, states), E_INVALIDARG);
        EXPECT_EQ(kind->open(noKeep, 3, files, states), E_INVALIDARG);
    }
    // No dialog was registered in this test either, so an empty record list confirms that the
    // arguments are checked before a window is opened.
    EXPECT_TRUE(corvane::modal::Records().empty());
}

TEST_F(SccDialogsTest, SelectAllChecksAndSelectsEveryFile) {
    // A mixed start shows that the button sets the checks instead of toggling them: toggling would
    // turn {0, 1, 0} into {1, 0, 1}.
    LONG states[3] = {0, 1, 0};
    corvane::afx::ExpectDialog(kCheckInTemplate, [](CDialog& dialog) {
        ClickButton(dialog, srcctl::kSelectAllButton);
        CCheckListBox& list = FileList(dialog);
        EXPECT_EQ(Checks(list), (std::vector<int>{BST_CHECKED, BST_CHECKED, BST_CHECKED}));
        EXPECT_EQ(Selection(list), (std::vector<int>{1, 1, 1}));
        // Several files selected: nothing to compare.
        EXPECT_FALSE(dialog.GetDlgItem(srcctl::kDifferencesButton)->IsWindowEnabled());
        return IDOK;
    });
    EXPECT_EQ(kKinds[1].open(call, 3, files, states), S_OK);
    EXPECT_EQ(states[0], 1);
    EXPECT_EQ(states[1], 1);
    EXPECT_EQ(states[2], 1);
}

// The comment goes back cut to the caller's room (commentMax with the NUL); a limit of 0 offers
// no room, so nothing is written whatever the edit took.
TEST_F(SccDialogsTest, CommentIsBoundByItsLimit) {
    LONG states[1] = {1};
    // Longer than both limits that are tried (50 and 10), yet short enough to fit the 128-byte
    // buffer with its terminator.
    const std::string longText(80, 'c');
    struct Case {
        const FileListKind* kind;
        LONG commentMax;
        // False only for check out with a limit of 0. Check in and add leave the edit usable in
        // that case, and the text typed there is dropped on OK.
        bool editEnabled;
        UINT editLimit;  // 0: more than the comment could ever need
        const char* written;
    };
    // A null in the last column stands for 50 letters. With a limit of 10 the edit takes 10 of the
    // 80 letters typed and all 10 come back with the NUL in the eleventh byte, so the buffer has
    // to hold one byte more than commentMax.
    const Case cases[] = {
        {&kKinds[0], 50, true, 50, nullptr},      {&kKinds[0], 0, false, 0, "before"},
        {&kKinds[1], 10, true, 10, "cccccccccc"}, {&kKinds[1], 0, true, 0, "before"},
        {&kKinds[2], 0, true, 0, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind->name) + " " + std::to_string(c.commentMax));
        // Fills the buffer with a marker byte before each case, so that a write past the
        // terminator can be seen afterwards.
        std::memset(comment, '#', sizeof comment);
        std::strcpy(comment, "before");
        call.commentMax = c.commentMax;
        corvane::afx::ExpectDialog(c.kind->templateId, [&](CDialog& dialog) {
            EXPECT_EQ(TextOf(dialog, srcctl::kCommentEdit), "before");
            auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(srcctl::kCommentEdit));
            EXPECT_EQ(edit->IsWindowEnabled() != FALSE, c.editEnabled);
            if (c.editLimit != 0) {
                EXPECT_EQ(edit->GetLimitText(), c.editLimit);
            } else {
                EXPECT_GT(edit->GetLimitText(), 1024u);
            }
            if (c.editEnabled) {
                // The initial "before" is removed first; otherwise its six letters would use up
                // part of the limit and lead the result.
                edit->SetWindowText("");
                // The letters are typed, not set, because an edit control's text limit applies to
                // user input and not to text set by the program.
                QTest::keyClicks(edit->GetWidget(), QString::fromStdString(longText));
            }
            return IDOK;
        });
        EXPECT_EQ(c.kind->open(call, 1, files, states), S_OK);
        if (c.written != nullptr) {
            EXPECT_STREQ(comment, c.written);
        } else {
            EXPECT_EQ(std::string(comment), std::string(50, 'c'));
        }
        EXPECT_EQ(comment[std::strlen(comment) + 1], '#');  // nothing beyond the NUL
    }
}

TEST_F(SccDialogsTest, KeepCheckedOutStartsAsGivenAndIsHandedBack) {
    LONG states[1] = {1};
    for (const FileListKind* kind : {&kKinds[1], &kKinds[2]}) {
        SCOPED_TRACE(kind->name);
        // Set again for each kind, since the previous round handed back 0. The single click then
        // clears a ticked box, so the 0 found afterwards must have been written by OK.
        keep = 1;
        corvane::afx::ExpectDialog(kind->templateId, [](CDialog& dialog) {
            EXPECT_EQ(dialog.IsDlgButtonChecked(srcctl::kKeepCheckedOutBox), BST_CHECKED);
            ClickButton(dialog, srcctl::kKeepCheckedOutBox);
            dialog.SetDlgItemText(srcctl::kCommentEdit, "Fixed the header");
            return IDOK;
        });
        EXPECT_EQ(kind->open(call, 1, files, states), S_OK);
        EXPECT_EQ(keep, 0);
        EXPECT_STREQ(comment, "Fixed the header");
    }
}

// "&Advanced..." shows only when the provider, asked without an options block, answers that it
// has options for the dialog's command; clicking it hands the caller's block to the provider.
TEST_F(SccDialogsTest, AdvancedButtonFollowsTheProvidersAnswer) {
    LONG states[1] = {1};
    // Its own value does not matter. Its address travels through the untyped options field and is
    // expected at the manager as the same void**.
    void* optionsBlock = nullptr;
    call.options = &optionsBlock;
    for (const FileListKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Cleared per kind so that the count of 2 belongs to one dialog: the query while opening,
        // with null options, and the call made by the click.
        manager.optionsCalls.clear();
        manager.optionsResult = SccResult(SCC_I_ADV_SUPPORT);
        corvane::afx::ExpectDialog(kind.templateId, [](CDialog& dialog) {
            EXPECT_TRUE(dialog.GetDlgItem(srcctl::kAdvancedButton)->IsWindowVisible());
            ClickButton(dialog, srcctl::kAdvancedButton);
            return IDOK;
        });
        EXPECT_EQ(kind.open(call, 1, files, states), S_OK);
        ASSERT_EQ(manager.optionsCalls.size(), 2u);
        EXPECT_EQ(manager.optionsCalls[0].command, kind.command);
        EXPECT_EQ(manager.optionsCalls[0].options, nullptr);
        EXPECT_EQ(manager.optionsCalls[1].command, kind.command);
        EXPECT_EQ(manager.optionsCalls[1].options, &optionsBlock);
    }
    // Five dialogs have used the manager by now, so a reference kept by any of them would leave
    // the count above 0.
    EXPECT_EQ(manager.references, 0);

    struct Hidden {
        const char* name;
        HRESULT result;
        bool hasManager;
    };
    // The last case keeps the answer that would show the button but removes the manager, so the
    // button must be hidden because there is nobody to ask. E_POINTER stands for a failure that is
    // not built from a provider code.
    const Hidden hidden[] = {
        {"success without options", SccResult(SCC_OK), true},
        {"provider failure", SccResult(SCC_E_NONSPECIFICERROR), true},
        {"no provider", E_POINTER, true},
        {"no manager", SccResult(SCC_I_ADV_SUPPORT), false},
    };
    for (const Hidden& h : hidden) {
        SCOPED_TRACE(h.name);
        manager.optionsResult = h.result;
        callback.manager = h.hasManager ? &manager : nullptr;
        corvane::afx::ExpectDialog(kGetLatestTemplate, [](CDialog& dialog) {
            EXPECT_FALSE(dialog.GetDlgItem(srcctl::kAdvancedButton)->IsWindowVisible());
            return IDOK;
        });
        EXPECT_EQ(kKinds[3].open(call, 1, files, states), S_OK);
    }
}

// Differences compares the one selected file; a failure is told in the module's stop box with
// the callback's text, or the general text when the callback has none.
TEST_F(SccDialogsTest, DifferencesComparesTheOneSelectedFile) {
    // Two nonzero states mean two selected rows, so Differences starts disabled. OK writes the
    // checks back here after each case, and the next case needs two selected rows again, so the
    // click on a row's text must not change its check.
    LONG states[3] = {1, 1, 0};
    call.options = &keep;
    struct Case {
        const char* name;
        HRESULT diffResult;
        const char* errorText;
        const char* shown;  // null: no message
    };
    // An informational result such as SCC_I_FILEDIFFERS counts as success and shows no message.
    // The last two cases fail with the same code and differ only in whether the callback has a
    // text for it.
    const Case cases[] = {
        {"success", SccResult(SCC_OK), "", nullptr},
        {"information", SccResult(SCC_I_FILEDIFFERS), "", nullptr},
        {"provider's text", SccResult(SCC_E_NOTCHECKEDOUT), "Not yours", "Not yours"},
        {"general text", SccResult(SCC_E_NOTCHECKEDOUT), "", kGeneralError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.diffResult = c.diffResult;
        manager.diffFiles.clear();
        callback.errorText = c.errorText;
        callback.errorCodes.clear();
        // Drops the previous case's records, so index 0 is this case's dialog and index 1 its
        // message box.
        corvane::modal::ClearRecords();
        corvane::afx::ExpectDialog(kCheckInTemplate, [](CDialog& dialog) {
            CWnd* differences = dialog.GetDlgItem(srcctl::kDifferencesButton);
            EXPECT_FALSE(differences->IsWindowEnabled());  // two files selected
            // A plain click on the text of row 1 reduces the selection to that row, which enables
            // the button and makes files[1] the expected path.
            ClickRow(FileList(dialog), 1, false);
            EXPECT_TRUE(differences->IsWindowEnabled());
            ClickButton(dialog, srcctl::kDifferencesButton);
            return IDOK;
        });
        if (c.shown != nullptr) {
            // Registered after the dialog because the box appears second, while the dialog is
            // still open.
            corvane::modal::ExpectMessageBox(c.shown, IDOK);
        }
        EXPECT_EQ(kKinds[1].open(call, 3, files, states), S_OK);
        EXPECT_EQ(manager.diffFiles, std::vector<std::string>{files[1]});
        // The options list is not cleared between cases, so the last entry is the one that belongs
        // to this case.
        EXPECT_EQ(manager.diffOptions.back(), &keep);
        if (c.shown != nullptr) {
            // The callback is asked once, with the bare provider code, although diffResult holds
            // it wrapped by SccResult.
            EXPECT_EQ(callback.errorCodes, std::vector<LONG>{SCC_E_NOTCHECKEDOUT});
            const auto records = corvane::modal::Records();
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[1].kind, corvane::modal::Kind::kMessageBox);
            EXPECT_EQ(records[1].caption, "Source Control");
            EXPECT_EQ(records[1].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        } else {
            EXPECT_TRUE(callback.errorCodes.empty());
        }
    }
    EXPECT_EQ(BeepCount(), 0);
}

TEST_F(SccDialogsTest, DifferencesWithoutTheProviderOnlyBeepsOrStops) {
    LONG states[1] = {1};
    // Shared by both situations. The single file starts selected, so the button is enabled without
    // a click on the row.
    const auto clickDifferences = [](CDialog& dialog) {
        ClickButton(dialog, srcctl::kDifferencesButton);
        return IDOK;
    };
    // Without any callback the click gives one beep and the dialog still ends normally with S_OK.
    call.callback = nullptr;
    corvane::afx::ExpectDialog(kCheckInTemplate, clickDifferences);
    EXPECT_EQ(kKinds[1].open(call, 1, files, states), S_OK);
    EXPECT_EQ(BeepCount(), 1);

    call.callback = &callback;
    callback.manager = nullptr;
    corvane::afx::ExpectDialog(kCheckInTemplate, clickDifferences);
    EXPECT_EQ(kKinds[1].open(call, 1, files, states), S_OK);
    // Still 1: a callback that has no manager makes the click end silently, without a second beep
    // or a message box.
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_TRUE(manager.diffFiles.empty());
}

// A path too long for its row is drawn with its middle left out; the list keeps it whole.
TEST_F(SccDialogsTest, LongPathsAreDrawnShortenedAndHandedBackWhole) {
    const CString longPath =
        "/home/builder/projects/customer-portal/web/templates/reports/quarterly/summary.html";
    LONG states[1] = {1};
    // Points into longPath's own buffer, so longPath must stay unchanged and alive until the
    // dialog has returned.
    const char* longFiles[1] = {longPath.GetString()};
    corvane::afx::ExpectDialog(kGetLatestTemplate, [&](CDialog& dialog) {
        CCheckListBox& list = FileList(dialog);
        CClientDC dc(&list);
        CRect row;
        list.GetItemRect(0, &row);
        // Half the row's width is used to force the shortening whatever the font. The result keeps
        // the first directory "/home/" (6 characters) and the file name "/summary.html" (13
        // characters) around the dots.
        const CString shown = srcctl::FitPathText(dc, longPath, row.Width() / 2);
        EXPECT_LT(shown.GetLength(), longPath.GetLength());
        EXPECT_EQ(shown.Left(6), "/home/");
        EXPECT_NE(shown.Find("..."), -1);
        EXPECT_EQ(shown.Right(13), "/summary.html");
        EXPECT_LE(dc.GetTextExtent(shown).cx, row.Width() / 2);
        // A text that already fits comes back unchanged, without dots.
        EXPECT_EQ(srcctl::FitPathText(dc, "/a/b.txt", row.Width()), "/a/b.txt");

        // Grabbing the widget makes it paint, so the row's drawing code has run before the stored
        // text is read back.
        const QImage painted = list.GetClientWidget()->grab().toImage();
        EXPECT_FALSE(painted.isNull());
        CString kept;
        list.GetText(0, kept);
        EXPECT_EQ(kept, longPath);
        return IDOK;
    });
    EXPECT_EQ(kKinds[3].open(call, 1, longFiles, states), S_OK);
    EXPECT_EQ(states[0], 1);
}

// ---------------------------------------------------------------------------------------------
// Provider selection

SccProviderRecord Record(const char* name, bool isDefault) {
    // Value initialisation zeroes the fields not set here. The name is copied without a length
    // check, so it must fit displayName with its terminator.
    SccProviderRecord record{};
    std::strcpy(record.displayName, name);
    record.isDefault = isDefault ? 1 : 0;
    return record;
}

class ProviderDialogTest : public SccDialogsTest {
protected:
    // Deliberately not in alphabetical order and with the default in the middle, so a position in
    // the sorted list differs from the position in this array.
    SccProviderRecord records[3] = {Record("Folder Server", false), Record("Team Vault", true),
                                    Record("Archive", false)};
    // Pointers into records: the dialog hands back one of these, so the tests can compare
    // addresses.
    std::vector<SccProviderRecord*> offered = {&records[0], &records[1], &records[2]};
    // Starts on a record that is not the default, which keeps three outcomes apart: unchanged
    // after Cancel, null for no selection, and the record chosen.
    SccProviderRecord* chosen = &records[0];
};

TEST_F(ProviderDialogTest, NamesAreSortedAndTheDefaultIsSelected) {
    corvane::afx::ExpectDialog(srcctl::kProviderTemplate, [](CDialog& dialog) {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(srcctl::kProviderList));
        std::vector<std::string> names;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString name;
            list->GetText(i, name);
            names.emplace_back(name.GetString());
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Archive", "Folder Server", "Team Vault"}));
        // "Team Vault" is row 2 after sorting but records[1] in the array, so the later check on
        // chosen proves that a row is mapped back to its record and not used as an index.
        EXPECT_EQ(list->GetCurSel(), 2);
        EXPECT_EQ(dialog.GetParent(), nullptr);
        return IDOK;
    });
    EXPECT_TRUE(srcctl::ShowProviderDialog(offered, &chosen));
    EXPECT_EQ(chosen, &records[1]);
    EXPECT_EQ(corvane::modal::Records().at(0).caption, "Select Source Code Control Provider");
}

TEST_F(ProviderDialogTest, CancelAndNoSelection) {
    corvane::modal::ExpectDialog(srcctl::kProviderTemplate, IDCANCEL);
    EXPECT_FALSE(srcctl::ShowProviderDialog(offered, &chosen));
    EXPECT_EQ(chosen, &records[0]);

    // With no default left, no row is selected on opening. OK still returns true but sets chosen
    // to null, so a caller has to test the pointer as well as the result.
    records[1].isDefault = 0;
    corvane::afx::ExpectDialog(srcctl::kProviderTemplate, [](CDialog& dialog) {
        EXPECT_EQ(static_cast<CListBox*>(dialog.GetDlgItem(srcctl::kProviderList))->GetCurSel(),
                  LB_ERR);
        return IDOK;
    });
    EXPECT_TRUE(srcctl::ShowProviderDialog(offered, &chosen));
    EXPECT_EQ(chosen, nullptr);
}

TEST_F(ProviderDialogTest, DoubleClickChoosesTheEntry) {
    corvane::afx::ExpectDialog(srcctl::kProviderTemplate, [](CDialog& dialog) {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(srcctl::kProviderList));
        const int height = list->GetItemHeight(0);
        const QPoint at(20, height / 2);  // "Archive"
        QWidget* target = list->GetClientWidget();
        // An ordinary click comes first, followed by the double-click event and its release, which
        // is the order in which Qt delivers a real double click.
        ClickAt(target, at);
        const QPointF global = target->mapToGlobal(QPointF(at));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dbl);
        // The held-buttons argument is NoButton because Qt reports the state after the event, when
        // the left button is already up.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        // The double click itself must have ended the dialog, before the callback returns its own
        // IDOK. Row 0, "Archive", is records[2] and not the default, so the result comes from the
        // click.
        EXPECT_TRUE(dialog.IsEnded());
        return IDOK;
    });
    EXPECT_TRUE(srcctl::ShowProviderDialog(offered, &chosen));
    EXPECT_EQ(chosen, &records[2]);
}

// ---------------------------------------------------------------------------------------------
// Error texts

TEST(SccErrorTextTest, EachProviderCodeHasItsText) {
    char buffer[256];
    for (const CodeText& entry : kCodeTexts) {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(srcctl::LoadErrorMessage(entry.code, buffer, sizeof buffer), S_OK);
        EXPECT_STREQ(buffer, entry.text);
    }
    // Covers the gaps in the table, the first code below its end (-29), and zero and positive
    // values. All of them succeed with the general text instead of failing.
    for (LONG code : {-15, -16, -20, -29, 0, 1, 7, 0x7FFF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(srcctl::LoadErrorMessage(code, buffer, sizeof buffer), S_OK);
        EXPECT_STREQ(buffer, kGeneralError);
    }
}

TEST(SccErrorTextTest, TextIsCutToTheBuffer) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The size counts the terminator: 5 leaves room for the four letters "Inva" and the NUL. The
    // buffer is really 8 bytes long, so the untouched marker at index 5 shows that the given size
    // is respected.
    EXPECT_EQ(srcctl::LoadErrorMessage(SCC_E_INVALIDUSER, buffer, 5), S_OK);
    EXPECT_STREQ(buffer, "Inva");
    EXPECT_EQ(buffer[5], '#');
    // A size of 0 leaves no room even for the terminator, and it is refused with E_FAIL just as a
    // null buffer is.
    EXPECT_EQ(srcctl::LoadErrorMessage(SCC_E_INVALIDUSER, buffer, 0), E_FAIL);
    EXPECT_EQ(srcctl::LoadErrorMessage(SCC_E_INVALIDUSER, nullptr, 8), E_FAIL);
}

}  // namespace
