#pragma once
// TQueryDocs: the HTML description of an application file or a class file, as @DOCS writes it:
// the file's properties, an indented index of its actions, the settings of every action as
// tables, its output HTML and data source, and for a class file each class with its methods and
// instance variables.
//
// The HTML comes from fixed templates whose "___" places take the values. Each template is
// filled in a text of its own before it joins the output, so a value that holds "___" (an action
// named a___b, a SQL comment) never takes the place of another value.
//
// One object serves one tag on the request's thread: constructed, opened, written, destroyed.

#include <cstdint>

#include "foundation/text.h"

class TClassDef;
class TQuerySpecification;
class TQueryThread;
class TServerContext;
class TZeltaFile;
struct TActionNode;

class TQueryDocs {
public:
    TQueryDocs();
    virtual ~TQueryDocs();
    TQueryDocs(const TQueryDocs&) = delete;
    TQueryDocs& operator=(const TQueryDocs&) = delete;

    // The file of the path through the server's document cache, or the request's own application
    // file for an empty path. 0, or -101 when there is no file or it was loaded run-only or
    // protected.
    int16_t Open(TQueryThread* request, const CText& path);
    // Appends the documentation of the opened file.
    void WriteDocs(CText* out);

    // Names the documentation shows.
    static const char* KindName(TQuerySpecification* action);
    static const char* TypeName(int32_t type);
    static const char* DirectionName(int32_t direction);
    static const char* DataSourceKindName(uint32_t kind);
    // `<` and `>` as entities, nothing else.
    static void FillEscaped(const CText& value, CText* out);

private:
    void WriteIndexEntry(TActionNode* node, CText* out);
    void WriteActionDetails(TActionNode* node, CText* out);
    void WriteKindTables(TQuerySpecification* action, CText* out);
    void WriteOutputList(TQuerySpecification* action, CText* out);
    void WriteCriteria(TQuerySpecification* action, CText* out);
    void WriteColumnValues(TQuerySpecification* action, CText* out);
    void WriteSelectColumns(TQuerySpecification* action, CText* out);
    void WriteJoins(TQuerySpecification* action, CText* out);
    void WriteKeywords(TQuerySpecification* action, CText* out);
    void WriteClass(CText* out);
    void WriteMethods(CText* out, int32_t part);
    void WriteInstanceVariables(CText* out, int32_t part);
    void WriteTree(TActionNode* root, CText* out, bool details);

    TZeltaFile* file_ = nullptr;
    bool ownFile_ = false;  // the request's own file: not given back
    TServerContext* server_ = nullptr;
    CText path_;
    TClassDef* currentClass_ = nullptr;
};
