#pragma once
// The number of pages of a PDF file as poppler's pdfinfo reads it; -1 when it cannot be read.

#include <QProcess>
#include <QString>
#include <string>

namespace corvane::test {

inline int PdfPageCount(const std::string& path) {
    QProcess process;
    process.start("pdfinfo", {QString::fromStdString(path)});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

}  // namespace corvane::test
