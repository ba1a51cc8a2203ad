/*
 * Loads and saves text documents. Opening reads the bytes, turns them into UTF-8 with LF breaks
 * and remembers the encoding, byte order mark and line ending in m_format; saving fetches the text
 * and encodes it again by that format. While a view with a window exists the text lives there,
 * otherwise in m_textWithoutView. DoSave settles the encoding before the base class runs, and
 * OnSaveDocument writes through a temporary file renamed over the target.
 */
#include "studio/shell/text_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/paths.h"
#include "base/utf8_windows1252.h"
#include "platform/afx/afx_message_box.h"
#include "platform/core/afx_res.h"
#include "platform/win32/message_box.h"
#include "platform/win32/rich_edit_control.h"
#include "studio/services/editor_services.h"
#include "studio/shell/core/command_ids.h"
#include "studio/texteditor/syntax_color_edit_view.h"

namespace corvane::shell {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Steps through the bytes by the length the decoder reports and stops at the first bad sequence.
// Empty and plain ASCII input pass, so such files count as UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t taken = 0;
        if (DecodeUtf8(bytes.data() + i, bytes.size() - i, &taken) == kInvalidUtf8)
            return false;
        i += taken;
    }
    return true;
}

const char* BreakOf(LineEnding ending) {
    switch (ending) {
        case LineEnding::kLf:
            return "\n";
        case LineEnding::kCr:
            return "\r";
        case LineEnding::kCrLf:
            break;
    }
    return "\r\n";
}

}  // namespace

// Folds every break to LF whatever its kind, while the format records only the first. For example,
// "a\r\nb\rc" is recorded as CR LF and becomes "a\nb\nc", which is saved with CR LF in both
// places.
DecodedText DecodeTextFile(std::string_view bytes) {
    DecodedText decoded;
    // substr clamps to the length, so a file shorter than three bytes just fails the comparison.
    if (bytes.substr(0, 3) == kByteOrderMark) {
        decoded.format.byteOrderMark = true;
        bytes.remove_prefix(3);
    }
    // The first line break found is the file's; a file without one gets CR LF when saved with
    // breaks, as the studio always wrote.
    const size_t at = bytes.find_first_of("\r\n");
    if (at != std::string_view::npos) {
        if (bytes[at] == '\n')
            decoded.format.lineEnding = LineEnding::kLf;
        else if (at + 1 < bytes.size() && bytes[at + 1] == '\n')
            decoded.format.lineEnding = LineEnding::kCrLf;
        else
            decoded.format.lineEnding = LineEnding::kCr;
    }
    std::string text;
    // A mark settles UTF-8 without a check of the bytes; without one, valid UTF-8 wins over
    // Windows-1252. The bytes C3 A9 are read as one é, whereas a lone E9 before an ASCII letter is
    // not valid UTF-8 and sends the whole file through the Windows-1252 path.
    if (decoded.format.byteOrderMark || IsValidUtf8(bytes)) {
        decoded.format.encoding = TextFileEncoding::kUtf8;
        text.assign(bytes);
    } else {
        decoded.format.encoding = TextFileEncoding::kWindows1252;
        AppendUtf8OfWindows1252(text, bytes.data(), bytes.size());
    }
    decoded.utf8.reserve(text.size());
    // Working byte by byte is enough here, because in UTF-8 the CR and LF values never occur
    // inside a multi-byte character.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            decoded.utf8 += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            decoded.utf8 += text[i];
        }
    }
    return decoded;
}

// The reverse of DecodeTextFile: expects LF breaks and expands them before encoding. Returns
// false, with *out untouched, when the text has a character that Windows-1252 cannot hold; the
// UTF-8 path cannot fail.
bool EncodeTextFile(std::string_view utf8, const TextFileFormat& format, std::string* out) {
    std::string text;
    text.reserve(utf8.size() + utf8.size() / 16);
    const char* lineBreak = BreakOf(format.lineEnding);
    for (const char c : utf8) {
        if (c == '\n')
            text += lineBreak;
        else
            text += c;
    }
    if (format.encoding == TextFileEncoding::kUtf8) {
        *out = format.byteOrderMark ? kByteOrderMark + text : text;
        return true;
    }
    std::string bytes;
    if (AppendWindows1252OfUtf8(bytes, text.data(), text.size()) != 0)
        return false;
    *out = std::move(bytes);
    return true;
}

}  // namespace corvane::shell

namespace {

using corvane::shell::TextFileEncoding;

constexpr char kTextFilterName[] =
    "Text Files (*.txt;*.html;*.zml;*.xml;*.dtd;*.java;*.inc;*.cfm;*.asp;*.htx;*.sql;*.cfm;*.log;"
    "*.XSL)";
constexpr char kTextFilterPatterns[] =
    "*.txt;*.html;*.htm;*.htx;*.css;*.inc;*.log;*.xml;*.XSL;*.dtd;*.sql;*.java;*.cfm;*.asp;*.zml";

// A null path becomes an empty view, since building a string_view from a null pointer is
// undefined.
std::string Native(LPCSTR stored) {
    return ToNativePath(stored != nullptr ? std::string_view(stored) : std::string_view());
}

bool ReadWholeFile(const std::string& native, std::string* bytes) {
    FILE* file = native.empty() ? nullptr : std::fopen(native.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes->clear();
    char chunk[65536];
    size_t got = 0;
    // fread returns 0 both at the end of the file and on an error, so ferror decides the result
    // afterwards. An empty file succeeds with no bytes; after a failure the buffer may hold part
    // of the file.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) != 0)
        bytes->append(chunk, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// A new file beside the target, flushed to disk and renamed over it with the target's mode; on
// any failure it is removed and the target stays as it was.
bool WriteFileAtomically(const std::string& native, const std::string& bytes) {
    if (native.empty())
        return false;
    // The temporary file must share the target's folder, because rename cannot cross file systems.
    // "/home/a/x.txt" gives the folder "/home/a" and a pattern "/home/a/.x.txt.XXXXXX"; "/x.txt"
    // keeps "/" as its folder, and a bare name uses ".".
    const size_t slash = native.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
    std::string pattern = folder + "/." + base + ".XXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer; rename and unlink later use the resulting name.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file readable and writable by its owner only, so the mode has to be set
    // explicitly.
    struct stat existing {};
    if (::stat(native.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    } else {
        // umask can be read only by setting it, hence the second call to restore it. With a mask
        // of 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from what is done. An interrupted
    // call is retried, and a result of zero counts as failure so that the loop cannot spin.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += static_cast<size_t>(wrote);
    }
    // Flushed before the rename, so that the target's name does not come to refer to data still
    // waiting to be written.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.data(), native.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.data());
    return ok;
}

}  // namespace

IMPLEMENT_DYNCREATE(CTextEditDocument, CZeltaDocument)

BEGIN_MESSAGE_MAP(CTextEditDocument, CZeltaDocument)
ON_COMMAND(ID_FILE_SAVE, &CTextEditDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CTextEditDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CTextEditDocument::CTextEditDocument() : CZeltaDocument(TRUE) {
    m_bRTF = FALSE;
}

CTextEditDocument::~CTextEditDocument() = default;

BOOL CTextEditDocument::IsModified() {
    return m_bTextModified;
}

// Keeps the document's own flag, which IsModified reads, in step with the base class's.
void CTextEditDocument::SetModifiedFlag(BOOL bModified) {
    m_bTextModified = bModified;
    CZeltaDocument::SetModifiedFlag(bModified);
}

std::string CTextEditDocument::GetText() const {
    CRichEditView* pView = GetView();
    if (pView != nullptr && pView->GetSafeHwnd() != nullptr)
        return corvane::win::RichEditUtf8Text(pView->GetSafeHwnd());
    return m_textWithoutView;
}

void CTextEditDocument::SetText(std::string_view utf8) {
    CRichEditView* pView = GetView();
    // The colouring view takes the text as a load: its undo history starts afresh and the
    // whole text is coloured.
    if (auto* pColorView = dynamic_cast<CSyntaxColorEditView*>(pView);
        pColorView != nullptr && pColorView->GetSafeHwnd() != nullptr) {
        pColorView->SetViewTextUtf8(std::string(utf8));
        pColorView->GetRichEditCtrl().SetModify(FALSE);
        pColorView->SetSel(0, 0);
        return;
    }
    if (pView != nullptr && pView->GetSafeHwnd() != nullptr) {
        corvane::win::SetRichEditUtf8Text(pView->GetSafeHwnd(), utf8);
        pView->GetRichEditCtrl().EmptyUndoBuffer();
        pView->GetRichEditCtrl().SetModify(FALSE);
        pView->GetRichEditCtrl().SetSel(0, 0);
        return;
    }
    m_textWithoutView.assign(utf8);
}

// A refused save prompt returns before anything is reset, so the current text and format survive.
BOOL CTextEditDocument::OnNewDocument() {
    if (IsModified() && !SaveModified())
        return FALSE;
    if (!CZeltaDocument::OnNewDocument())
        return FALSE;
    m_format = corvane::shell::TextFileFormat();
    m_textWithoutView.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CTextEditDocument::OnOpenDocument(LPCSTR lpszPathName) {
    m_bRTF = FALSE;
    SetModifiedFlag(FALSE);
    std::string bytes;
    if (!ReadWholeFile(Native(lpszPathName), &bytes)) {
        ReportSaveLoadException(lpszPathName, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    // Reached only once the whole file has been read, so a failed read leaves the text and
    // m_format as they were.
    const corvane::shell::DecodedText decoded = corvane::shell::DecodeTextFile(bytes);
    m_format = decoded.format;
    SetText(decoded.utf8);
    // Putting the text into the view counts as a change there; the file is as it was.
    SetModifiedFlag(FALSE);
    return UpdateFileStamp(lpszPathName);
}

// A character typed into a Windows-1252 file that the code page cannot hold is never dropped:
// the user chooses between writing the file as UTF-8 and not saving.
BOOL CTextEditDocument::PrepareEncoding(const std::string& text) {
    // A trial run whose bytes are discarded. Since UTF-8 output cannot fail, the question arises
    // only for a Windows-1252 format.
    std::string bytes;
    if (corvane::shell::EncodeTextFile(text, m_format, &bytes))
        return TRUE;
    CString question;
    const CString name = GetPathName().IsEmpty() ? GetTitle() : GetPathName();
    question.Format(
        "%s\r\ncontains characters that cannot be saved in the Windows-1252 encoding of this "
        "file.\r\n\r\nDo you want to save it as UTF-8?",
        name.GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    // The change stays in m_format, so the encoding that follows, and later saves, succeed without
    // asking again.
    m_format.encoding = TextFileEncoding::kUtf8;
    return TRUE;
}

BOOL CTextEditDocument::OnSaveDocument(LPCSTR lpszPathName) {
    m_bRTF = FALSE;
    const std::string text = GetText();
    // Covers saves that do not come through DoSave; after DoSave has settled the encoding for the
    // same text, this returns at once without a second question.
    BOOL saved = PrepareEncoding(text);
    std::string bytes;
    if (saved)
        saved = corvane::shell::EncodeTextFile(text, m_format, &bytes) &&
                WriteFileAtomically(Native(lpszPathName), bytes);
    // A refused or failed save leaves the document marked as modified.
    SetModifiedFlag(!saved);
    if (m_pSnippet != nullptr)
        CommitSnippetText();
    return saved;
}

// A document tied to a snippet never prompts. For others the own flag is pushed to the base class
// first, so that its decision rests on the current state.
BOOL CTextEditDocument::SaveModified() {
    if (m_pSnippet != nullptr)
        return TRUE;
    SetModifiedFlag(m_bTextModified);
    return CZeltaDocument::SaveModified();
}

BOOL CTextEditDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    m_bRTF = FALSE;
    // Asked before any name or file: a refusal writes nothing.
    if (!PrepareEncoding(GetText()))
        return FALSE;
    const BOOL saved = CZeltaDocument::DoSave(lpszPathName, bReplace);
    if (saved) {
        SetModifiedFlag(FALSE);
        UpdateAllViews(nullptr, 1);
    }
    return saved;
}

// Saves in place only if the path exists and has some write bit set: mode 0644 qualifies, 0444
// does not. Otherwise it passes a null name, which in MFC's DoSave means asking the user for one.
BOOL CTextEditDocument::DoFileSave() {
    const std::string native = Native(GetPathName());
    struct stat st {};
    const bool usable = !native.empty() && ::stat(native.c_str(), &st) == 0 &&
                        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return usable ? DoSave(GetPathName(), TRUE) : DoSave(nullptr, TRUE);
}

// Replaces the text without asking about unsaved edits, because OnOpenDocument clears the modified
// flag first; a caller that wants to keep them must deal with them beforehand.
BOOL CTextEditDocument::ReloadFromDisk() {
    if (GetPathName().IsEmpty() || !OnOpenDocument(GetPathName()))
        return FALSE;
    UpdateAllViews(nullptr, 1);
    return TRUE;
}

void CTextEditDocument::NotifyViews(LPARAM lHint) {
    (void)lHint;
    UpdateAllViews(nullptr, 2);
}

// The platform's file dialog appends its default extension only to a name without one, so the
// chosen name is taken as it is ("index.en.html" stays whole).
BOOL CTextEditDocument::BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags,
                                     BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    const char* const extra[] = {kTextFilterName, kTextFilterPatterns};
    return corvane::shell::PromptForDocumentFile(rName, nIDSTitle, lFlags, bOpenFileDialog,
                                                 pTemplate, extra);
}

// Hands the view's text to the snippet service, and does nothing if the snippet, the view or the
// service is absent.
void CTextEditDocument::CommitSnippetText() {
    const auto& setText = corvane::shell::Editors().setSnippetText;
    CRichEditView* pView = GetView();
    if (m_pSnippet == nullptr || pView == nullptr || !setText)
        return;
    CString text;
    pView->GetWindowText(text);
    setText(m_pSnippet, text);
}
