#pragma once
// The document of a plain text file (HTML, markup and other text), and of a snippet's text while
// it is edited. The file opens in its own encoding (UTF-8 when its bytes are valid UTF-8, else
// Windows-1252) and with its own line ends, and is saved in both again: a file opened and saved
// unchanged is byte-identical. A typed character that a Windows-1252 file cannot hold is never
// dropped: the save offers to write the file as UTF-8 instead.
//
// GUI thread only.

#include <string>
#include <string_view>

#include "studio/services/text_views.h"
#include "studio/services/zelta_document.h"

class CSnippetNew;

namespace corvane::shell {

enum class TextFileEncoding { kWindows1252, kUtf8 };
enum class LineEnding { kCrLf, kLf, kCr };

// How a text file was stored, so it can be stored the same way again.
struct TextFileFormat {
    TextFileEncoding encoding = TextFileEncoding::kWindows1252;
    LineEnding lineEnding = LineEnding::kCrLf;
    // The file began with a UTF-8 byte-order mark.
    bool byteOrderMark = false;
};

// A file's bytes as the text the editor takes (UTF-8, LF per line break) and the format found:
// UTF-8 when the bytes are valid UTF-8 (plain ASCII included), else Windows-1252; the first line
// break decides the line ends (a file that mixes them is saved with that one throughout).
struct DecodedText {
    std::string utf8;
    TextFileFormat format;
};
DecodedText DecodeTextFile(std::string_view bytes);
// The editor's text (UTF-8, LF per line break) as the bytes of a file of that format; false,
// with out untouched, when a character has no byte in the format's encoding.
bool EncodeTextFile(std::string_view utf8, const TextFileFormat& format, std::string* out);

}  // namespace corvane::shell

class CTextEditDocument : public CZeltaDocument, public corvane::shell::CSnippetTextDocument {
    DECLARE_DYNCREATE(CTextEditDocument)
public:
    CTextEditDocument();
    ~CTextEditDocument() override;

    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    BOOL SaveModified() override;
    BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;
    BOOL DoFileSave() override;
    BOOL ReloadFromDisk() override;
    void NotifyViews(LPARAM lHint) override;
    BOOL IsTextEditDocument() override { return TRUE; }
    BOOL BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                      CDocTemplate* pTemplate) override;

    // The snippet whose text the document edits (not owned), or null.
    void SetSnippet(CSnippetNew* pSnippet) { m_pSnippet = pSnippet; }
    CSnippetNew* GetSnippet() const { return m_pSnippet; }
    // Hands the view's text to the snippet; the text-editor frame calls it when it closes.
    void CommitSnippetText();
    void WriteBackSnippet() override { CommitSnippetText(); }
    CSnippetNew* GetEditedSnippet() const override { return m_pSnippet; }
    void SetEditedSnippet(CSnippetNew* pSnippet) override { m_pSnippet = pSnippet; }

    const corvane::shell::TextFileFormat& GetFileFormat() const { return m_format; }
    void SetFileFormat(const corvane::shell::TextFileFormat& format) { m_format = format; }
    // The document's text as UTF-8 with LF per line break: the first rich-edit view's, or
    // the document's own while it has no view.
    std::string GetText() const;
    void SetText(std::string_view utf8);

protected:
    // TRUE when the text can be written in the file's encoding, or the user chose UTF-8 for it.
    BOOL PrepareEncoding(const std::string& text);
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave(nullptr, TRUE); }
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bTextModified = FALSE;
    CSnippetNew* m_pSnippet = nullptr;
    corvane::shell::TextFileFormat m_format;
    std::string m_textWithoutView;
};
