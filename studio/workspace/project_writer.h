#pragma once
// The project file (".zep"): a line-oriented text file that holds the project's properties, its
// signature and the Files, Presentation Pages and Sites folders. The Data Sources and Objects
// folders are not stored; they are rebuilt from the application files.
//
// On disk every line ends with CR LF; reading accepts LF alone too. File paths are stored
// relative to the project file in the colon form ("Web\a.zaf" beside the project is written
// ":Web\a.zaf", one more leading colon per folder upwards; a path on another drive is written
// with colons for separators). Items keep paths in the program's stored form (backslashes), so
// Linux paths take the same forms.
//
// Reading is lenient about blanks, comments (";"), letter case and older keywords, but a file
// that holds a NUL byte, ends inside a block or is cut short is refused as unreadable before
// anything of it reaches the document, so that a damaged file is neither converted nor saved
// over. Files that cannot be opened stay in the project, flagged kProjectItemMissing.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CProjectDocument;
class CProjectItem;
class CProjectItemFolder;
class CProjectItemSite;
class ProjectLines;

// Results of reading and saving a project.
constexpr int kProjectOk = 0;
constexpr int kProjectNotProjectFile = 1;
constexpr int kProjectUnreadable = 2;
constexpr int kProjectNotWritable = 3;
constexpr int kProjectUntitled = 4;
constexpr int kProjectConversionDeclined = 5;
constexpr int kProjectConversionImpossible = 6;
constexpr int kProjectReadOnly = 7;

// 55.0, major in the high word.
constexpr DWORD kProjectFormatVersion = 0x370000;

// Item flag of a file item whose file could not be opened when the project was read. The item
// stays, so that the project file keeps naming the file.
constexpr DWORD kProjectItemMissing = 0x8;

class CProjectWriter : public CObject {
public:
    ~CProjectWriter() override = default;
    virtual int Read(CProjectDocument* document, const CString& path) = 0;
    virtual int Write(CProjectDocument* document, const CString& path) = 0;
};

class CProjectWriterClassic : public CProjectWriter {
public:
    // Fills the document from the file: a kProject* result (0 read, 7 read from a read-only
    // file). Older projects are converted after the user agreed, and written back in place.
    int Read(CProjectDocument* document, const CString& path) override;
    // Creates or truncates the file and writes the project: 0, or 3 when the file could not be
    // written completely.
    int Write(CProjectDocument* document, const CString& path) override;

    // TRUE for a "#Format Version 55.0" line (case and blanks as the reader allows).
    static BOOL ParseFormatVersion(const CString& line);
    // One line of a site block into the site; 0 when the line holds no site keyword. stored (may
    // be null) receives a password's value as written in the file.
    static int ReadSiteDefinition(const CString& line, CProjectItemSite& site, CString* stored);

    // The tree-walk visitor of Write: a folder head, a file or site block, or (null item) the
    // end of a folder. a: the writer, b: the output text (std::string), c: the document.
    static BOOL WriteItem(CProjectItem* item, void* writer, void* output, void* document);

    // The paths of files that could not be converted during the last Read.
    const CStringList& GetFailedFiles() const { return m_failedFiles; }

private:
    void ParseBody(CProjectDocument* document, CProjectItemFolder*& folder, const CString& line,
                   ProjectLines& lines);

    CProjectItemFolder* m_pWriteFolder = nullptr;
    CProjectItem* m_pWriteRoot = nullptr;
    BOOL m_bConverting = FALSE;
    CStringList m_failedFiles{10};
    CString m_strProjectPath;  // stored form, during Read and Write
};

// The colon form of filePath (stored form, backslashes) relative to the project file.
void MakeProjectRelativePath(const CString& projectPath, CString& filePath);
// The full stored path of a SOURCE value read from the project file.
void ConvertColonPath(const CString& projectPath, CString& path);
// TRUE when the path is not empty, does not start with ":", has ":" second and no other ":".
BOOL IsWindowsDrivePath(const CString& path);
// FALSE for a stored path that the colon form would read back as another path: one that holds a
// ":" anywhere but after a leading drive letter.
BOOL CanStorePathInProject(const CString& storedPath);
// The stored form (Windows-1252, backslashes) of a path given in either form; empty when the
// path cannot be stored (a native name with a backslash, or a character outside the code page).
CString StoredProjectPath(const CString& path);

// Writes the project through a new file in the target's folder that is then renamed over the
// target: 0, or 3 with the target untouched.
int WriteProjectFileReplacing(CProjectWriter& writer, CProjectDocument* document,
                              const CString& path);
// Adds the file at path (either form) to the folder as the reader does: beside files whose names
// differ only in case, flagged kProjectItemMissing when it cannot be opened. Null when the path
// cannot be stored in the project file (CanStorePathInProject), the folder takes no files, or it
// holds the path already.
CProjectItem* AddProjectFileItem(CProjectItemFolder* folder, const CString& path);

// The texts of the conversion dialogs.
extern const char kConvertProjectQuestion[];
extern const char kConvertProjectWarning[];
extern const char kConversionFailedMessage[];
