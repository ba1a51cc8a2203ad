// Printer DCs over QPrinter, the job calls and the job log.

#include "platform/win32/printing.h"

#include <QFile>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/internal/printing_device.h"

using corvane::win::PrintedPage;
using corvane::win::PrintedRun;
using corvane::win::PrintJob;

namespace {

// Adding a job may move the vector's elements, so a PrintJob pointer must not be kept across
// StartDoc or ClearPrintJobs.
struct JobLog {
    std::vector<PrintJob> jobs;
    int nextId = 1;  // ids keep counting across ClearPrintJobs, as a spooler's do
};

JobLog& Log() {
    static JobLog log;
    return log;
}

// Returns null once ClearPrintJobs has removed a job that is still running, so callers test the
// result and printing goes on unlogged.
PrintJob* JobById(int id) {
    for (PrintJob& job : Log().jobs) {
        if (job.id == id) {
            return &job;
        }
    }
    return nullptr;
}

QString QPath(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// One printer DC and the state of its job. A non-zero jobId_ means a job is running, and inPage_
// means drawing is accepted. StartDoc picks the output and logs the job, StartPage creates the
// painter on the first page, Draw paints and notes what was painted, EndPage moves those notes to
// the log, and EndDoc or Abort ends the painter before dealing with the file. The printer's
// resolution and layout are read once, in the constructor, so they must be set before the device
// is built.
class PrinterDevice : public corvane::gdi::OutputDevice {
public:
    explicit PrinterDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
        // Puts the painter's origin at the corner of the printable area, which is what the offsets
        // and sizes in Caps describe. It comes before the layout is read because full-page mode
        // would make the paint rectangle cover the whole paper.
        printer_->setFullPage(false);
        const QPageLayout layout = printer_->pageLayout();
        // At least 1, since Caps divides by it.
        dpi_ = std::max(1, printer_->resolution());
        paper_ = layout.fullRectPixels(dpi_);
        printable_ = layout.paintRectPixels(dpi_);
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            target_ = printer_->outputFileName().toStdString();
        }
    }

    int Dpi() const override { return dpi_; }

    int Caps(int index) const override {
        switch (index) {
            case TECHNOLOGY:
                return DT_RASPRINTER;
            case HORZRES:
                return printable_.width();
            case VERTRES:
                return printable_.height();
            case HORZSIZE:
                // Pixels to millimetres: 2400 pixels at 300 dpi are 2400 * 25.4 / 300 = 203.2,
                // returned as 203.
                return static_cast<int>(std::lround(printable_.width() * 25.4 / dpi_));
            case VERTSIZE:
                return static_cast<int>(std::lround(printable_.height() * 25.4 / dpi_));
            case LOGPIXELSX:
            case LOGPIXELSY:
                return dpi_;
            case PHYSICALWIDTH:
                return paper_.width();
            case PHYSICALHEIGHT:
                return paper_.height();
            // The unprintable margin: a quarter of an inch at 300 dpi gives 75 pixels.
            case PHYSICALOFFSETX:
                return printable_.left();
            case PHYSICALOFFSETY:
                return printable_.top();
            case BITSPIXEL:
                return 24;
            case PLANES:
                return 1;
            case NUMCOLORS:
                // GetDeviceCaps uses -1 for devices deeper than 8 bits per pixel.
                return -1;
            case RASTERCAPS:
                return RC_BITBLT | RC_BANDING | RC_BITMAP64 | RC_DI_BITMAP | RC_STRETCHBLT |
                       RC_STRETCHDIB | RC_DIBTODEV;
            default:
                return 0;
        }
    }

    // Paints the shape, then records it in page_: a text shape gives one run per line, while other
    // shapes just raise a counter.
    void Draw(const corvane::gdi::DeviceContext& dc, const corvane::gdi::Shape& shape) override {
        // Outside a page there is no paper to draw on.
        if (!inPage_ || !painter_) {
            return;
        }
        if (shape.kind == corvane::gdi::ShapeKind::kText) {
            // Characters print one glyph each, as the measuring assumed: no ligatures, which
            // would also make the PDF's text read differently ("fi" as one character).
            corvane::gdi::Shape plain = shape;
            plain.font.setStyleStrategy(
                QFont::StyleStrategy(plain.font.styleStrategy() | QFont::PreferNoShaping));
            corvane::gdi::Render(*painter_, plain);
        } else {
            corvane::gdi::Render(*painter_, shape);
        }
        if (shape.kind != corvane::gdi::ShapeKind::kText) {
            ++page_.otherShapes;
            return;
        }
        const QFontMetrics metrics(shape.font);
        // The shape's points are in device units, so the inverse of the DC's transform brings them
        // back to the caller's logical units.
        const QTransform toLogical = corvane::gdi::TransformOf(dc.state).inverted();
        const corvane::gdi::GdiObject* font =
            corvane::gdi::FindOf(dc.state.font, corvane::gdi::ObjType::kFont);
        // Stops at the shorter of the two lists, so a line without a point is not recorded.
        for (size_t i = 0; i < shape.lines.size() && i < shape.points.size(); ++i) {
            PrintedRun run;
            run.text = shape.lines[i];
            run.baseline = shape.points[i].y();
            // The point lies on the baseline, and subtracting the ascent gives the top of the
            // text: baseline 500 with ascent 40 gives 460. Under a plain scale of 2 device units
            // per logical unit, that is logical 230.
            run.device = POINT{shape.points[i].x(), shape.points[i].y() - metrics.ascent()};
            const QPointF logical = toLogical.map(QPointF(run.device.x, run.device.y));
            run.logical = POINT{static_cast<LONG>(std::lround(logical.x())),
                                static_cast<LONG>(std::lround(logical.y()))};
            if (font) {
                run.face = font->font.lfFaceName;
                run.logicalHeight = font->font.lfHeight;
            }
            run.pixelSize = shape.font.pixelSize();
            run.bold = shape.font.weight() >= QFont::DemiBold;
            run.italic = shape.font.italic();
            page_.runs.push_back(std::move(run));
        }
    }

    // A DC closed in the middle of a job aborts it, which also removes the partial file. After
    // EndDoc the job id is 0 and nothing happens.
    void Closing(HDC) override {
        if (jobId_ != 0) {
            Abort();
        }
    }

    // The job calls; SP_ERROR when the call does not fit the job's state.
    int StartDoc(const DOCINFO& info) {
        if (jobId_ != 0) {
            return SP_ERROR;
        }
        // A file named by the caller wins over the printer's own. A null or empty name falls back
        // to target_, which is empty for a printer that was not set to PDF, and the job then goes
        // to the native printer.
        std::string output = info.lpszOutput && *info.lpszOutput ? info.lpszOutput : target_;
        if (!output.empty() && printer_->outputFormat() != QPrinter::PdfFormat) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
        }
        partial_.clear();
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            if (output.empty()) {
                return SP_ERROR;
            }
            // The pages go to a file beside the target, renamed at EndDoc, so that an aborted
            // job leaves neither a part of a file nor a lost earlier one.
            partial_ = output + ".printing";
            // Opening for writing creates or empties the partial file, so an unwritable path fails
            // here, before the job gets an id or a log entry. It is closed again before the
            // printer writes to the same path.
            QFile probe(QPath(partial_));
            if (!probe.open(QIODevice::WriteOnly)) {
                partial_.clear();
                return SP_ERROR;
            }
            probe.close();
            printer_->setOutputFileName(QPath(partial_));
        }
        const std::string name = info.lpszDocName ? info.lpszDocName : "";
        // The document name arrives as Windows-1252 and is converted for Qt, while the log keeps
        // the original bytes.
        printer_->setDocName(QStringFromCp1252(name));
        JobLog& log = Log();
        PrintJob job;
        // Ids start at 1, which leaves 0 free to mean that no job is running.
        job.id = log.nextId++;
        job.documentName = name;
        job.output = output;
        log.jobs.push_back(job);
        jobId_ = job.id;
        output_ = output;
        pagesStarted_ = 0;
        return jobId_;
    }

    int StartPage() {
        if (jobId_ == 0 || inPage_) {
            return SP_ERROR;
        }
        // Beginning the painter already opens the first page, so newPage is called from the second
        // page on. Calling it for the first as well would leave a blank sheet in front.
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(printer_.get())) {
                painter_.reset();
                return SP_ERROR;
            }
        } else if (!printer_->newPage()) {
            return SP_ERROR;
        }
        ++pagesStarted_;
        inPage_ = true;
        page_ = PrintedPage{};
        return 1;
    }

    // Closes the page in the log without telling the printer. The page break comes with the next
    // StartPage, so the last page is not followed by an empty one.
    int EndPage() {
        if (jobId_ == 0 || !inPage_) {
            return SP_ERROR;
        }
        inPage_ = false;
        if (PrintJob* job = JobById(jobId_)) {
            job->pages.push_back(std::move(page_));
        }
        page_ = PrintedPage{};
        return 1;
    }

    int EndDoc() {
        if (jobId_ == 0) {
            return SP_ERROR;
        }
        if (inPage_) {
            EndPage();
        }
        bool written = true;
        if (painter_) {
            // Ending the painter completes the file, so it has to come before the rename below.
            written = painter_->end();
            painter_.reset();
        }
        if (!partial_.empty()) {
            // Without a started page the partial file is just the empty one made by StartDoc. It
            // is removed, and the call still returns 1.
            if (pagesStarted_ == 0 || !written) {
                std::remove(partial_.c_str());
            } else if (std::rename(partial_.c_str(), output_.c_str()) != 0) {
                std::remove(partial_.c_str());
                written = false;
            }
        }
        if (PrintJob* job = JobById(jobId_)) {
            job->ended = true;
        }
        Reset();
        return written ? 1 : SP_ERROR;
    }

    int Abort() {
        if (jobId_ == 0) {
            return SP_ERROR;
        }
        if (painter_) {
            // A native job is cancelled while its painter is still active, because ending the
            // painter first would complete the job. For PDF output, removing the partial file does
            // the cancelling.
            if (printer_->outputFormat() == QPrinter::NativeFormat) {
                printer_->abort();
            }
            painter_->end();
            painter_.reset();
        }
        if (!partial_.empty()) {
            std::remove(partial_.c_str());
        }
        if (PrintJob* job = JobById(jobId_)) {
            job->aborted = true;
        }
        Reset();
        return 1;
    }

    void SetAbortProc(ABORTPROC procedure) { abortProc_ = procedure; }

private:
    // Runs last in EndDoc and Abort, which still need the job id and the paths. printer_ and
    // target_ are kept, so the same DC can start another job.
    void Reset() {
        jobId_ = 0;
        inPage_ = false;
        pagesStarted_ = 0;
        partial_.clear();
        output_.clear();
        page_ = PrintedPage{};
    }

    std::unique_ptr<QPrinter> printer_;
    // Declared after printer_ so that it is destroyed first: a painter must not outlive the device
    // it paints on.
    std::unique_ptr<QPainter> painter_;
    int dpi_ = corvane::win::kPdfPrinterDpi;
    QRect paper_;
    QRect printable_;
    int jobId_ = 0;
    bool inPage_ = false;
    int pagesStarted_ = 0;
    std::string target_;   // the PDF file of the printer's own settings
    std::string output_;   // the file of the running job
    std::string partial_;  // where its pages are written until EndDoc
    // Filled by Draw between StartPage and EndPage, then moved into the job's log entry.
    PrintedPage page_;
    ABORTPROC abortProc_ = nullptr;
};

// The cast gives null for a DC whose device is of another type, which the job calls below turn
// into SP_ERROR.
PrinterDevice* PrinterOf(HDC dc) {
    return dynamic_cast<PrinterDevice*>(corvane::gdi::DeviceOf(dc));
}

}  // namespace

int StartDoc(HDC dc, const DOCINFO* info) {
    PrinterDevice* printer = PrinterOf(dc);
    if (!printer || !info) {
        return SP_ERROR;
    }
    return printer->StartDoc(*info);
}

int StartPage(HDC dc) {
    PrinterDevice* printer = PrinterOf(dc);
    return printer ? printer->StartPage() : SP_ERROR;
}

int EndPage(HDC dc) {
    PrinterDevice* printer = PrinterOf(dc);
    return printer ? printer->EndPage() : SP_ERROR;
}

int EndDoc(HDC dc) {
    PrinterDevice* printer = PrinterOf(dc);
    return printer ? printer->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC dc) {
    PrinterDevice* printer = PrinterOf(dc);
    return printer ? printer->Abort() : SP_ERROR;
}

int SetAbortProc(HDC dc, ABORTPROC procedure) {
    PrinterDevice* printer = PrinterOf(dc);
    if (!printer) {
        return SP_ERROR;
    }
    printer->SetAbortProc(procedure);
    return 1;
}

namespace corvane::win {

HDC CreatePdfPrinterDC(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(kPdfPrinterDpi);
    // A quarter of an inch that a laser printer cannot reach, on every side.
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                       QMarginsF(18, 18, 18, 18), QPageLayout::Point));
    // Set before the DC is created, because the device copies the file name as its default target
    // while being constructed.
    printer->setOutputFileName(QPath(path));
    return CreatePrinterDC(std::move(printer));
}

// Takes over the printer, which from then on belongs to the device.
HDC CreatePrinterDC(std::unique_ptr<QPrinter> printer) {
    if (!printer) {
        return nullptr;
    }
    return corvane::gdi::CreateDeviceDc(std::make_unique<PrinterDevice>(std::move(printer)));
}

bool IsPrinterDC(HDC dc) {
    return PrinterOf(dc) != nullptr;
}

// The pointer is good until the next job is logged or the log is cleared. PrintJobs returns copies
// that last longer.
const PrintJob* LastPrintJob() {
    const auto& jobs = Log().jobs;
    return jobs.empty() ? nullptr : &jobs.back();
}

std::vector<PrintJob> PrintJobs() {
    return Log().jobs;
}

void ClearPrintJobs() {
    Log().jobs.clear();
}

}  // namespace corvane::win
