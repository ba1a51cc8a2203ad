#pragma once
// CZ3DocumentConverter brings an application file of the oldest chunk format (format version
// 0x1000001) forward to the current action model, in place: goto and branch nodes become If
// actions holding a Branch action, stop nodes become Return actions, each action's own outputs
// and variable assignments move into Results, Assign and Purge actions placed beside it, actions
// that used the document's default data source receive a copy of it, every text property passes
// through the tags converter, and the document's default data source is cleared. The
// application document runs it right after opening such a file and keeps the file only when
// Convert returns 0.
//
// Notes (-101, -102 and the tags converter's) go into the caller's queue when one is given.
// One converter serves one file on one thread.

#include <cstdint>
#include <vector>

#include "foundation/text.h"
#include "storage/converters/converter.h"

class CGlobalAssignmentArray;
class CZ3TagsConverter;
class MessageQueue;
class TAssignSpecification;
class TQuerySpecification;
class TSourceDescriptor;
class TZeltaFile;
struct TActionNode;

// A legacy branch node found in the tree; later the action that replaced it (a Branch, a Return
// or, for a branch-if-false node that can never jump, a Results action).
class Z2Branch {
public:
    explicit Z2Branch(TQuerySpecification* spec = nullptr) : spec_(spec) {}
    virtual ~Z2Branch() = default;

    TQuerySpecification* GetSpec() const { return spec_; }
    void SetSpec(TQuerySpecification* spec) { spec_ = spec; }
    // The goto target of a branch node, the target action name of a Branch action; empty
    // otherwise.
    void GetTargetName(CText& out) const;
    // Aims the node or the Branch action at another action; nothing for any other action.
    void SetTargetName(const CText& name);

private:
    TQuerySpecification* spec_;
};

class CZ3DocumentConverter : public CConverter {
public:
    // Convert's results beside 0.
    // The file is already of the version-3 format (0x1000002); nothing changed.
    static constexpr int32_t kAlreadyConverted = -100;
    // The text editor's conversion services (conversion_services.h) are not installed: the tags
    // rules could not run, so nothing is changed rather than half converted.
    static constexpr int32_t kNoConversionServices = -110;

    // Note codes.
    static constexpr int32_t kNoteBranchUsesAssignments = -101;
    static constexpr int32_t kNoteSystemAssignment = -102;

    // Format versions.
    static constexpr uint32_t kVersionConvertible = 0x1000001;
    static constexpr uint32_t kVersionConverted = 0x1000002;

    // Action names hold at most this many characters.
    static constexpr uint32_t kMaxNameLength = 31;

    // The queue may be null: then notes are composed and dropped.
    explicit CZ3DocumentConverter(MessageQueue* queue);
    ~CZ3DocumentConverter() override;

    // Converts the file's program tree in place. 0 after a conversion and for a null file;
    // kAlreadyConverted; kNoConversionServices; or any other nonzero result of an action's
    // property walk, which ends the conversion where it stands (the caller then discards the
    // file: there is no undo).
    virtual int32_t Convert(TZeltaFile* file);
    // The file's default data source as a descriptor: kind, host, database, DBMS; the name is
    // the file's data-source name, or when that is empty the database (kind "FMPm") or the host;
    // the user name and password, also as the development login.
    virtual void GetDefaultDescriptor(TSourceDescriptor* descriptor);

    // Cuts the name to leave room for the suffix and appends it; while an action of the tree
    // already has that name (ignoring case), numbers it with the conversion's name counter.
    // The result holds at most kMaxNameLength characters.
    CText MakeUniqueName(const CText& name, const char* suffix);

    // The comparison of a legacy condition as an expression text; empty for an unknown code.
    static const char* OperatorText(uint32_t code);
    static CText FourCCText(uint32_t code);
    // The value as a quoted tag-attribute value.
    static CText QuoteValue(const CText& value);
    // The data-source name from the database (kind "FMPm") or the host when empty; the login
    // also as the development login.
    static void NormalizeDescriptor(TSourceDescriptor& descriptor);
    // 0 when the action's descriptor uses the default (kind "dflt") or names the same data source
    // (host, name, database, user name and password equal ignoring case); 2 otherwise.
    static int32_t CompareDescriptors(const TSourceDescriptor& own,
                                      const TSourceDescriptor& defaultDescriptor);
    // "goto" with a target, "brtr", "brfa".
    static bool IsBranchNode(TQuerySpecification* spec);
    // "goto" without a target, "stop".
    static bool IsReturnNode(TQuerySpecification* spec);
    // A Results action whose three outputs are empty once trailing white space is cut.
    static bool IsEmptyResults(TQuerySpecification* spec);

private:
    TQuerySpecification* MakeResultsAction(TQuerySpecification* action);
    // The Assign action for the action's assignments (null without any); purge receives the
    // Results action of a doc$results assignment. movedNames, when given, receives the names of
    // the assignments that moved, as written.
    TAssignSpecification* MakeAssignAction(TQuerySpecification* action, TQuerySpecification** purge,
                                           bool rewriteColumns,
                                           std::vector<CText>* movedNames = nullptr);
    void BuildAssignItems(CGlobalAssignmentArray& records, TAssignSpecification* assign,
                          CText& text);
    TQuerySpecification* MakeIfAction(TQuerySpecification* node);
    TQuerySpecification* MakeBranchAction(TQuerySpecification* node);
    bool BranchUsesAssignedVariables(TQuerySpecification* node,
                                     const std::vector<CText>& movedNames);
    // Rewrites every match of the pattern in the text by the template; false without an engine.
    static bool ReplaceMatches(CText& text, const char* pattern, const char* replacement);
    static bool ContainsMatch(const CText& text, const CText& pattern);

    void InsertBefore(TQuerySpecification* existing, TQuerySpecification* action);
    void InsertAfter(TQuerySpecification* existing, TQuerySpecification* action);
    void InsertAt(TQuerySpecification* existing, TQuerySpecification* action, bool after);
    void ReplaceAction(TQuerySpecification* old, TQuerySpecification* action);
    void RetargetBranches(const CText& from, const CText& to);
    bool NameInUse(const CText& name) const;

    // First walk: data sources and text properties; 0 or the walk's result.
    int32_t ConvertActionTexts(TQuerySpecification* action, CZ3TagsConverter& tags,
                               const TSourceDescriptor& defaultDescriptor);
    void ConvertReturns();
    void MoveBranchOutputs();
    void MoveAssignments();
    void ConvertBranches();
    void ClearDefaultDataSource();

    std::vector<TQuerySpecification*> returns_;
    std::vector<Z2Branch> branches_;
    TZeltaFile* file_ = nullptr;
    uint32_t nameCounter_ = 0;
};
