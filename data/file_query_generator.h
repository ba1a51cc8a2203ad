#pragma once
// TFileQueryGenerator: the File action. Generate resolves and checks the path and, for a read,
// cuts the file into variables with the read template; Execute writes, appends or deletes.
//
// The read template is scanned left to right; every "%" starts a segment: "%V" captures the
// bytes between the literal text before it (start marker) and the literal text after it (end
// marker) into the next read variable, "%X" captures the same way and drops the bytes,
// "%offset.length" and "%offset.$" cut a byte range, "%$.-n" the last n bytes. A read variable
// text is a name followed by ROWS=, COLS=, RDELIM=, CDELIM= and SCOPE= settings; with ROWS or
// COLS the capture becomes an array split at the delimiters.
//
// Paths are made canonical (".", "..", symbolic links of the existing part) and must lie under
// the "absolutePathPrefix" in force, else under the folder of the running application file.
// File content is only ever data: a capture is stored as bytes, never expanded. Writes never
// leave a half-written file: an overwrite goes through a temporary file renamed over the old
// one, an exclusive write creates the file atomically, and a short append is cut back.
//
// Used by one request's thread.

#include <cstdint>
#include <string>
#include <vector>

#include "data/query_generator.h"
#include "foundation/text.h"

class TFileQuerySpecification;

// Codes the File action reports.
constexpr int32_t kFileNotFound = -301;
constexpr int32_t kFileBadPath = -302;
constexpr int32_t kFileOpenFailed = -303;
constexpr int32_t kFileExists = -305;
constexpr int32_t kFileNoPath = -306;

class TFileQueryGenerator : public TQueryGenerator {
public:
    TFileQueryGenerator(TQueryThread* request, TFileQuerySpecification* specification,
                        TDataSource* dataSource);
    ~TFileQueryGenerator() override;

    // Checks the switch of the mode, prepares the path, data and read variables and, for 'r',
    // performs the whole read. Errors are reported on the request.
    void Generate() override;
    // Writes ('w', 'e'), appends ('a') or deletes ('d'); 0, or -101 (also when Generate did
    // not succeed).
    int16_t Execute() override;
    // The trace text of the mode ('r', 'w', 'a', 'd'); other modes leave the output alone.
    void GetText(CText* out) override;

    const CText& GetPath() const { return path_; }

private:
    bool PreparePath();
    void Read();
    bool Assign(uint32_t index, const std::string& capture);
    bool StoreArray(const CText& name, const CText& scope, const std::string& capture,
                    uint32_t rows, uint32_t columns, CText rowDelim, CText columnDelim);
    int16_t WriteReplacing();
    int16_t WriteExclusive();
    int16_t Append();
    void BeginLongWait(uint64_t bytes);
    void EndLongWait();

    TFileQuerySpecification* fileSpec_;
    CText path_;
    char mode_ = 0;
    CText data_;
    CText traceText_;
    std::vector<CText> arguments_;
    bool prepared_ = false;
    bool waiting_ = false;
};
