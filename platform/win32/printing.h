#pragma once
// Printing: printer device contexts and print jobs (StartDoc .. EndDoc).
//
// A printer DC draws on a QPrinter. Printers made by the layer write PDF at a fixed 600 dpi on
// US Letter with quarter-inch unprintable margins, so output and metrics are the same on every
// machine; a printer chosen in Qt's print dialog keeps its own page and resolution. Device
// pixels are the printer's dots, origin at the top left of the printable area (PHYSICALOFFSETX/Y
// from the paper's corner), as on Windows. Mapping modes scale by the printer's resolution; the
// stock fonts keep their physical size (their screen pixels times dpi / 96), a created font's
// height is in logical units of the mapping mode.
//
// A job starts with StartDoc; each StartPage .. EndPage makes one page of the output, even one
// with nothing drawn on it; drawing outside a page is dropped. The file appears whole at EndDoc
// (it is written beside the target and renamed); AbortDoc, or deleting the DC during a job,
// discards it and leaves an existing file of that name alone. A job without pages writes no
// file.
//
// The layer logs every job (LastPrintJob): document name, output path, and per page the text
// runs with their positions and fonts, for tests to check what was printed.
//
// GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"

class QPrinter;

// ---------------------------------------------------------------------------------------------
// Structures and constants

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    LPCSTR lpszDocName = nullptr;
    LPCSTR lpszOutput = nullptr;  // a file to print to instead of the printer's own target
    LPCSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};
using DOCINFOA = DOCINFO;
using LPDOCINFO = DOCINFO*;

// Job call failures.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// GetDeviceCaps indexes and answers beyond those of gdi.h.
constexpr int DRIVERVERSION = 0;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHDIB = 0x2000;

// Called by the application during a job; FALSE cancels it. Jobs here never wait for a
// spooler, so the procedure is kept but never called.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// ---------------------------------------------------------------------------------------------
// Calls

// The job id (> 0); SP_ERROR for a DC that is no printer, a job already running, or an output
// that cannot be written.
int StartDoc(HDC dc, const DOCINFO* info);
inline int StartDocA(HDC dc, const DOCINFO* info) {
    return StartDoc(dc, info);
}
// > 0, or SP_ERROR outside a job or inside a page (StartPage) or outside a page (EndPage).
int StartPage(HDC dc);
int EndPage(HDC dc);
// Ends a page still open, then the job; > 0, or SP_ERROR outside a job.
int EndDoc(HDC dc);
// Drops the job and its output; > 0, or SP_ERROR outside a job.
int AbortDoc(HDC dc);
// > 0, or SP_ERROR for a DC that is no printer.
int SetAbortProc(HDC dc, ABORTPROC procedure);

namespace corvane::win {

// A printer DC writing PDF to the path (see above); the caller deletes it with DeleteDC. Null
// for an empty path.
HDC CreatePdfPrinterDC(const std::string& path);
// A printer DC on a configured printer (for instance the one of Qt's print dialog); the DC
// owns it.
HDC CreatePrinterDC(std::unique_ptr<QPrinter> printer);
bool IsPrinterDC(HDC dc);
// The resolution of the printers made by CreatePdfPrinterDC.
constexpr int kPdfPrinterDpi = 600;

// One text line as drawn. Positions are the top left of the line's text (the baseline is
// `baseline` device pixels down); logical is the device point mapped back through the DC's
// mapping mode and origins at the time of drawing.
struct PrintedRun {
    std::string text;  // Windows-1252
    POINT device{};
    POINT logical{};
    int baseline = 0;        // device y of the baseline
    std::string face;        // the LOGFONT face name selected in the DC
    LONG logicalHeight = 0;  // its lfHeight (logical units; stock fonts: screen pixels)
    int pixelSize = 0;       // the character height in device pixels
    bool bold = false;
    bool italic = false;
};

struct PrintedPage {
    std::vector<PrintedRun> runs;
    int otherShapes = 0;  // lines, rectangles, fills, images drawn on the page
};

struct PrintJob {
    int id = 0;
    std::string documentName;
    std::string output;  // the file written (or that would have been); empty for a printer
    std::vector<PrintedPage> pages;  // ended pages, in order
    bool ended = false;              // EndDoc done
    bool aborted = false;            // AbortDoc, or the DC deleted during the job
};

// The most recent job started (null before any); jobs since the last ClearPrintJobs, oldest
// first.
const PrintJob* LastPrintJob();
std::vector<PrintJob> PrintJobs();
void ClearPrintJobs();

}  // namespace corvane::win
