/*
 * Shows the file, colour, font and print dialogs modally and writes the user's choice into
 * Win32-style structures. Each run fills a request, moves to the GUI thread, takes a scripted
 * answer if the modal service has one and otherwise opens the Qt dialog, then records the result
 * code. File dialogs pass through the free functions into RunFileDialog and StoreChoice, and the
 * CFileDialog getters later parse the buffer those filled. The other three classes do the run in
 * their own DoModal. The shared state is a per-thread error code for file dialogs and one table of
 * custom colours.
 */
#include "platform/afx/common_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/printing.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

namespace {

// Written only outside the lambda given to RunOnGuiThread, so the code lands in the calling
// thread's copy, where CommDlgExtendedError reads it.
thread_local DWORD tLastError = 0;

// Falls back to the main window when the handle has no widget. The answer is the top-level window
// around the widget, so the dialog is modal to the whole window and not to a child control; null
// leaves the dialog without a parent.
QWidget* OwnerWidget(HWND owner) {
    QWidget* widget = corvane::win::WidgetOf(owner);
    if (!widget) {
        if (CWnd* main = AfxGetMainWnd()) {
            widget = main->GetWidget();
        }
    }
    return widget ? widget->window() : nullptr;
}

// "Text (*.txt)\0*.txt\0\0" as Qt's "Text (*.txt) (*.txt);;..."; "*.*" means every file.
QString QtFilter(LPCSTR filter) {
    QStringList parts;
    // Each round takes one name and one pattern string. An empty name is the closing NUL, and a
    // last name without a pattern is dropped.
    for (const char* p = filter; p && *p;) {
        const char* name = p;
        p += std::strlen(p) + 1;
        if (!*p) {
            break;
        }
        // "Logs\0*.log;*.txt\0\0" gives "Logs (*.log *.txt)": Win32 separates patterns with
        // semicolons, Qt with spaces.
        QString patterns = QStringFromCp1252(p).replace(';', ' ');
        p += std::strlen(p) + 1;
        // As a Qt wildcard "*.*" would match only names with a dot.
        patterns.replace("*.*", "*");
        parts << QStringFromCp1252(name) + " (" + patterns + ")";
    }
    return parts.join(";;");
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The chosen native paths as the program's texts ('/' kept); false when a name has a character
// the code page lacks, which is refused rather than replaced by a look-alike.
bool ToStoredForm(std::vector<std::string>& paths) {
    // Converts in place, so after a false the entries before the refused one are already changed
    // and the list must not be used further.
    for (std::string& path : paths) {
        std::optional<std::string> stored = StoredNameOf(path);
        if (!stored) {
            return false;
        }
        path = std::move(*stored);
    }
    return true;
}

// A stored path given to the Qt dialog; drive-letter paths mean nothing here.
QString DialogPath(LPCSTR stored) {
    return QString::fromStdString(ToNativePath(stored));
}

// Writes the choice into the caller's buffers; false (with the error set) when they are short.
bool StoreChoice(LPOPENFILENAME ofn, std::vector<std::string> paths) {
    // The extension is added only when the name itself has no dot; dots in folder names do not
    // count. With "txt", "/my.dir/report" becomes "/my.dir/report.txt" while "/d/report.v2" stays
    // as it is.
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        for (std::string& path : paths) {
            if (NameOf(path).find('.') == std::string::npos) {
                path += std::string(".") + ofn->lpstrDefExt;
            }
        }
    }
    std::string buffer;
    if (paths.size() == 1 || !(ofn->Flags & OFN_ALLOWMULTISELECT)) {
        buffer = paths.front();
        buffer.push_back('\0');
    } else {
        // Only the first path's folder is written, so the files must share it. "/d/a.txt" and
        // "/d/b.txt" become "/d", "a.txt" and "b.txt", each with a NUL, and one more NUL at the
        // end: 16 bytes.
        const std::string& first = paths.front();
        const size_t slash = first.find_last_of('/');
        buffer = slash == std::string::npos ? std::string(".") : first.substr(0, slash);
        buffer.push_back('\0');
        for (const std::string& path : paths) {
            buffer += NameOf(path);
            buffer.push_back('\0');
        }
    }
    buffer.push_back('\0');
    // The size counts the terminators. A single path ends in two NULs, so a buffer of 260 bytes
    // takes a path of at most 258.
    if (!ofn->lpstrFile || buffer.size() > ofn->nMaxFile) {
        tLastError = FNERR_BUFFERTOOSMALL;
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // The needed size goes out in two bytes, low byte first, hence the cap at 0xFFFF. For
            // 300, which is 0x012C, the bytes are 0x2C and 0x01. This overwrites the file name the
            // caller had there.
            const size_t needed = std::min<size_t>(buffer.size(), 0xFFFF);
            ofn->lpstrFile[0] = static_cast<char>(needed & 0xFF);
            ofn->lpstrFile[1] = static_cast<char>((needed >> 8) & 0xFF);
        }
        return false;
    }
    // The text has NULs inside it, so a string copy would stop after the folder.
    std::memcpy(ofn->lpstrFile, buffer.data(), buffer.size());
    const std::string& single = paths.front();
    const size_t slash = single.find_last_of('/');
    // For "/d/a.txt" the slash is at 2 and the name starts at 3. In the several-files form the NUL
    // after "/d" takes the slash's place, so strlen + 1 is 3 as well.
    ofn->nFileOffset = static_cast<WORD>(paths.size() > 1 && (ofn->Flags & OFN_ALLOWMULTISELECT)
                                             ? std::strlen(ofn->lpstrFile) + 1
                                             : (slash == std::string::npos ? 0 : slash + 1));
    const size_t dot = single.find_last_of('.');
    // The dot must come after the last slash, or a folder such as "/my.dir/file" would seem to
    // have an extension. 0 stands for none; "/d/a.txt" gives 5.
    ofn->nFileExtension = static_cast<WORD>(
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::string title = NameOf(single);
        // A long title is cut to leave room for the NUL. It keeps its extension, unlike the result
        // of CFileDialog::GetFileTitle.
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return true;
}

// TRUE is returned only once the choice is in the caller's buffers. FALSE covers both a cancel and
// a failure; the error code tells them apart, since it is cleared here and a cancel leaves it 0.
BOOL RunFileDialog(LPOPENFILENAME ofn, bool open) {
    tLastError = 0;
    if (!ofn) {
        tLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kFileDialog;
    request.caption = ofn->lpstrTitle ? ofn->lpstrTitle : (open ? "Open" : "Save As");
    request.text = ofn->lpstrFile ? ofn->lpstrFile : "";
    request.flags = ofn->Flags;
    request.cancelResult = IDCANCEL;
    // For a file dialog a callback finds the OPENFILENAME here; the other kinds of dialog pass the
    // dialog object itself.
    request.object = ofn;
    std::vector<std::string> paths;
    BOOL ok = FALSE;
    // The code below reads what the lambda stores in paths, so it relies on the lambda having
    // finished when this call returns.
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            // The callback decides the result only when the answer is marked as matched; otherwise
            // the fixed result counts. An IDOK without paths leaves the list empty and the
            // function returns FALSE, as after a cancel.
            const int result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
            if (result == IDOK && !answer->paths.empty()) {
                paths = answer->paths;
            }
            corvane::modal::SetLastResult(result);
            return;
        }
        QFileDialog dialog(OwnerWidget(ofn->hwndOwner), QStringFromCp1252(request.caption.c_str()));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (open) {
            // Multiple selection is tested first and so wins over OFN_FILEMUSTEXIST. With neither
            // flag the user may type the name of a file that does not exist.
            dialog.setFileMode((ofn->Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                               : (ofn->Flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
        }
        // Qt asks before overwriting by default, so it is the missing flag that needs an option.
        if (!(ofn->Flags & OFN_OVERWRITEPROMPT)) {
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
        if (ofn->lpstrInitialDir) {
            dialog.setDirectory(DialogPath(ofn->lpstrInitialDir));
        }
        if (ofn->lpstrFile && *ofn->lpstrFile) {
            dialog.selectFile(DialogPath(ofn->lpstrFile));
        }
        const QString filter = QtFilter(ofn->lpstrFilter);
        if (!filter.isEmpty()) {
            dialog.setNameFilter(filter);
            const QStringList names = filter.split(";;");
            // nFilterIndex counts from 1: 2 picks names.at(1). With 0 or an index past the end,
            // Qt's own initial filter stays.
            const int index = static_cast<int>(ofn->nFilterIndex) - 1;
            if (index >= 0 && index < names.size()) {
                dialog.selectNameFilter(names.at(index));
            }
        }
        bool accepted = false;
        // The same dialog is shown again until its names can be stored or the user cancels.
        while (!accepted && dialog.exec() == QDialog::Accepted) {
            paths.clear();
            for (const QString& file : dialog.selectedFiles()) {
                paths.push_back(file.toUtf8().toStdString());
            }
            // The check works on a copy. Scripted and chosen paths both leave this lambda in
            // native form and are converted once, after it.
            std::vector<std::string> stored = paths;
            accepted = ToStoredForm(stored);
            if (!accepted) {
                // The user can still pick another name; the program cannot hold this one.
                QMessageBox::warning(&dialog, dialog.windowTitle(),
                                     QObject::tr("A chosen name has characters this program "
                                                 "cannot store. Choose or type another name."));
            }
        }
        // A cancel after a refused name would leave that name in the list, and the code below
        // would then report FNERR_INVALIDFILENAME instead of a plain cancel.
        if (!accepted) {
            paths.clear();
        }
        corvane::modal::SetLastResult(accepted ? IDOK : IDCANCEL);
    });
    if (!paths.empty()) {
        // This is the first check for scripted paths; those from the Qt dialog have passed it
        // already.
        if (!ToStoredForm(paths)) {
            tLastError = FNERR_INVALIDFILENAME;
            return FALSE;
        }
        ok = StoreChoice(ofn, std::move(paths)) ? TRUE : FALSE;
    }
    return ok;
}

// One table for the whole program, white at start and kept in memory only. GetSavedCustomColors
// returns the table itself, so a write through it is seen by every dialog whose lpCustColors still
// points here.
COLORREF gCustomColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) {
    return RunFileDialog(ofn, true);
}

BOOL GetSaveFileName(LPOPENFILENAME ofn) {
    return RunFileDialog(ofn, false);
}

// Reading does not clear the code: it stays until the next file dialog on the same thread. Colour,
// font and print dialogs do not touch it.
DWORD CommDlgExtendedError() {
    return tLastError;
}

CCommonDialog::CCommonDialog(CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
}

// =============================================================================================
// CFileDialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
    // The structure points into this object's own arrays and strings, so m_ofn may be used only
    // while the dialog object exists.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.lpstrFile = fileName_;
    m_ofn.nMaxFile = sizeof fileName_;
    m_ofn.lpstrFileTitle = fileTitle_;
    m_ofn.nMaxFileTitle = sizeof fileTitle_;
    if (lpszDefExt) {
        // Kept as a copy because m_ofn holds only a pointer, and the caller's text may be gone
        // when DoModal runs.
        defExt_ = lpszDefExt;
        m_ofn.lpstrDefExt = defExt_.c_str();
    }
    if (lpszFileName) {
        // The array starts zeroed and the last byte is never written, so even a name that is cut
        // short ends in a NUL.
        std::strncpy(fileName_, lpszFileName, sizeof fileName_ - 1);
    }
    if (lpszFilter) {
        // "A|a|B|b||" becomes the NUL-separated form.
        filter_ = lpszFilter;
        for (char& c : filter_) {
            if (c == '|') {
                c = '\0';
            }
        }
        // This NUL and the one c_str() adds close the list even when the caller left out the final
        // bars: "Text|*.txt" still ends in two NULs. The pointer is taken afterwards because
        // push_back may move the text.
        filter_.push_back('\0');
        m_ofn.lpstrFilter = filter_.c_str();
    }
}

INT_PTR CFileDialog::DoModal() {
    // The handle is read at each run, so the parent's window may be created after this object.
    m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    const BOOL ok = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    // A failure also comes back as IDCANCEL; CommDlgExtendedError is then nonzero.
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    if (!m_ofn.lpstrFile) {
        return CString();
    }
    // With several files the buffer starts with the folder: the path is then the first file.
    const char* second = m_ofn.lpstrFile + std::strlen(m_ofn.lpstrFile) + 1;
    // A single path is followed by a second NUL, so the string after it is empty. In
    // "/d\0a.txt\0b.txt\0\0" it is "a.txt" and the result is "/d/a.txt".
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && *m_ofn.lpstrFile && *second) {
        return CString(m_ofn.lpstrFile) + "/" + second;
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    // Without a slash ReverseFind gives -1, and Mid(0) returns the whole path.
    return path.Mid(path.ReverseFind('/') + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // Only the last dot splits the name: "archive.tar.gz" has the title "archive.tar" and the
    // extension "gz".
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    const CString path = GetPathName();
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const {
    if (!m_ofn.lpstrFile || !*m_ofn.lpstrFile) {
        return nullptr;
    }
    // The position is a plain pointer into the file buffer, so it is good only until another run
    // rewrites that buffer.
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const char* buffer = m_ofn.lpstrFile;
    const char* at = reinterpret_cast<const char*>(pos);
    if (!buffer || !at) {
        pos = nullptr;
        return CString();
    }
    const char* firstName = buffer + std::strlen(buffer) + 1;
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || !*firstName) {
        // One file: the buffer is its path.
        pos = nullptr;
        return CString(buffer);
    }
    // The start position points at the folder, so the first call moves on to the first name; later
    // calls already stand on a name.
    if (at == buffer) {
        at = firstName;
    }
    const CString path = CString(buffer) + "/" + at;
    const char* next = at + std::strlen(at) + 1;
    // An empty string after the name is the end of the list. "/d\0a\0b\0\0" gives "/d/a", then
    // "/d/b" with pos set to null.
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    return path;
}

// =============================================================================================
// CColorDialog

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    m_cc.rgbResult = clrInit;
    // Black is 0, the default argument, so it does not set CC_RGBINIT. DoModal still starts from
    // rgbResult in either case.
    m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
    m_cc.lpCustColors = gCustomColors;
}

COLORREF* CColorDialog::GetSavedCustomColors() {
    return gCustomColors;
}

INT_PTR CColorDialog::DoModal() {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kColorDialog;
    request.caption = "Color";
    request.flags = m_cc.Flags;
    request.cancelResult = IDCANCEL;
    request.object = this;
    int result = IDCANCEL;
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
            // With a callback the answer's colour is ignored; the callback can reach this dialog
            // through request.object and set m_cc itself.
            if (result == IDOK && !answer->callback) {
                m_cc.rgbResult = answer->color;
            }
        } else {
            const QColor chosen =
                QColorDialog::getColor(corvane::gdi::ColorOf(m_cc.rgbResult),
                                       OwnerWidget(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr));
            // Qt returns an invalid colour on cancel, so the earlier rgbResult is kept.
            result = chosen.isValid() ? IDOK : IDCANCEL;
            if (chosen.isValid()) {
                m_cc.rgbResult = corvane::gdi::ColorRefOf(chosen);
            }
        }
        corvane::modal::SetLastResult(result);
    });
    return result;
}

// =============================================================================================
// CFontDialog

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    // The caller's font is copied, so it need not outlive the constructor; without one the dialog
    // starts from the default GUI font.
    if (lplfInitial) {
        m_lf = *lplfInitial;
        dwFlags |= CF_INITTOLOGFONTSTRUCT;
    } else {
        ::GetObject(corvane::gdi::DefaultGuiFont(), sizeof m_lf, &m_lf);
    }
    m_cf.Flags = dwFlags;
    m_cf.lpLogFont = &m_lf;
    // Converts pixels at 96 per inch to tenths of a point: a height of -16 gives 16 * 720 / 96 =
    // 120, or 12 points. The sign is dropped because a negative lfHeight only says how the height
    // is measured.
    m_cf.iPointSize = static_cast<INT>(std::lround(std::abs(m_lf.lfHeight) * 720.0 / 96));
}

INT_PTR CFontDialog::DoModal() {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kFontDialog;
    request.caption = "Font";
    request.text = m_lf.lfFaceName;
    request.flags = m_cf.Flags;
    request.cancelResult = IDCANCEL;
    request.object = this;
    int result = IDCANCEL;
    // Both the scripted and the Qt route store their choice through this, so m_lf and iPointSize
    // change together.
    auto apply = [this](const std::string& face, int points, bool bold, bool italic) {
        std::memset(m_lf.lfFaceName, 0, sizeof m_lf.lfFaceName);
        // The cleared array and the limit of LF_FACESIZE - 1 keep a NUL at the end of a long name.
        std::strncpy(m_lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        // 12 points give -16 and 10 points give -13, rounded from 13.33. The point size below
        // comes from points directly, because going back from 13 pixels would give 98 tenths
        // instead of 100.
        m_lf.lfHeight = -static_cast<LONG>(std::lround(points * 96 / 72.0));
        m_lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        m_lf.lfItalic = italic ? 1 : 0;
        m_cf.iPointSize = points * 10;
    };
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
            // An empty face leaves the font as it was. A scripted answer keeps the present bold
            // and italic state and gets 8 points when it names no positive size.
            if (result == IDOK && !answer->callback && !answer->fontFace.empty()) {
                apply(answer->fontFace, answer->fontPointSize > 0 ? answer->fontPointSize : 8,
                      m_lf.lfWeight >= FW_SEMIBOLD, m_lf.lfItalic != 0);
            }
        } else {
            bool ok = false;
            const QFont chosen =
                QFontDialog::getFont(&ok, corvane::gdi::FontFromLogFont(m_lf),
                                     OwnerWidget(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr));
            result = ok ? IDOK : IDCANCEL;
            if (ok) {
                // A Qt font set in pixels reports a point size of -1, so the size is then worked
                // out from the pixels: 16 * 72 / 96 = 12.
                const int points =
                    chosen.pointSize() > 0
                        ? chosen.pointSize()
                        : static_cast<int>(std::lround(chosen.pixelSize() * 72 / 96.0));
                apply(chosen.family().toUtf8().toStdString(), points, chosen.bold(),
                      chosen.italic());
            }
        }
        corvane::modal::SetLastResult(result);
    });
    return result;
}

// =============================================================================================
// CPrintDialog

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bPrintSetupOnly(bPrintSetupOnly) {
    // The print dialog hands back a DC; setup only, it does not.
    m_pd.Flags = (dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC)) & ~PD_RETURNIC;
}

namespace {

// A printer with the settings of another (QPrinter cannot be copied).
std::unique_ptr<QPrinter> CopyOfPrinter(const QPrinter& chosen) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The format comes first because it selects the print engine that takes the settings after it.
    printer->setOutputFormat(chosen.outputFormat());
    // A printer name applies only to a native printer; PDF output goes by its file name.
    if (chosen.outputFormat() == QPrinter::NativeFormat) {
        printer->setPrinterName(chosen.printerName());
    }
    printer->setOutputFileName(chosen.outputFileName());
    printer->setResolution(chosen.resolution());
    printer->setPageLayout(chosen.pageLayout());
    printer->setCopyCount(chosen.copyCount());
    printer->setColorMode(chosen.colorMode());
    printer->setDuplex(chosen.duplex());
    return printer;
}

// A real print dialog; fills the dialog's choice and answers IDOK or IDCANCEL.
int RunPrintDialog(PRINTDLG& pd, QWidget* owner, std::shared_ptr<QPrinter>& chosen) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), owner);
    // The PD_NO and PD_HIDE flags forbid what the Qt options allow, so an option is on when its
    // flag is clear.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, (pd.Flags & PD_NOSELECTION) == 0);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, (pd.Flags & PD_NOPAGENUMS) == 0);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, (pd.Flags & PD_HIDEPRINTTOFILE) == 0);
    // A maximum of 0 means the caller gave no page limits.
    if (pd.nMaxPage > 0) {
        dialog.setMinMax(pd.nMinPage, pd.nMaxPage);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return IDCANCEL;
    }
    // Both bits are cleared first so a choice from an earlier run does not linger. Neither bit set
    // means all pages, as PrintAll reads it.
    pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        pd.Flags |= PD_PAGENUMS;
        pd.nFromPage = static_cast<WORD>(dialog.fromPage());
        pd.nToPage = static_cast<WORD>(dialog.toPage());
    } else if (dialog.printRange() == QAbstractPrintDialog::Selection) {
        pd.Flags |= PD_SELECTION;
    }
    pd.nCopies = static_cast<WORD>(std::max(1, printer->copyCount()));
    // The choice is replaced only on acceptance, so a cancel keeps the previous printer.
    chosen = std::move(printer);
    return IDOK;
}

}  // namespace

HDC CPrintDialog::CreatePrinterDC() {
    HDC dc = nullptr;
    // The printer is tried first because a real choice also fills m_strOutput, possibly with a
    // printer name, which must not be taken for a PDF path. Each DC gets its own copy, so chosen_
    // stays available for the next one.
    if (chosen_) {
        dc = corvane::win::CreatePrinterDC(CopyOfPrinter(*chosen_));
    } else if (!m_strOutput.IsEmpty()) {
        dc = corvane::win::CreatePdfPrinterDC(m_strOutput.GetString());
    }
    m_pd.hDC = dc;
    return dc;
}

INT_PTR CPrintDialog::DoModal() {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kPrintDialog;
    request.caption = m_bPrintSetupOnly ? "Print Setup" : "Print";
    request.flags = m_pd.Flags;
    request.cancelResult = IDCANCEL;
    request.object = this;
    int result = IDCANCEL;
    // Without this, GetPrinterDC after a cancel would return the DC of an earlier run. The old DC
    // is only forgotten here, not deleted.
    m_pd.hDC = nullptr;
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
            if (result == IDOK && !answer->paths.empty()) {
                m_strOutput = answer->paths.front().c_str();
                // CreatePrinterDC prefers chosen_, so a printer left from an earlier real run
                // would win over the scripted file.
                chosen_.reset();
            }
        } else {
            result = RunPrintDialog(
                m_pd, OwnerWidget(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr), chosen_);
            if (result == IDOK) {
                // The temporary byte arrays live until the end of this statement, long enough for
                // the assignment to copy the text.
                m_strOutput = chosen_->outputFormat() == QPrinter::PdfFormat
                                  ? chosen_->outputFileName().toUtf8().constData()
                                  : chosen_->printerName().toUtf8().constData();
            }
        }
        corvane::modal::SetLastResult(result);
    });
    // Runs after either route, once chosen_ or m_strOutput is settled. A setup-only dialog does
    // not get PD_RETURNDC from the constructor, so normally it makes no DC here.
    if (result == IDOK && (m_pd.Flags & PD_RETURNDC)) {
        CreatePrinterDC();
    }
    return result;
}
