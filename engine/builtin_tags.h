/*
 * Declares the functions that the engine calls to turn a built-in tag into text, along with the
 * helpers that assignments share with them. A tag handler gets its arguments from the tag iterator
 * and the request, writes through the output pointer, and is handed the encoding and display
 * settings by address so that it can change them for its caller. The helpers that create arrays,
 * objects and documents take a target name, scope and attributes instead of those settings,
 * because their result goes into a variable. Failure is not signalled uniformly: depending on the
 * helper it is false, -1 or a nonzero status, so each result has to be tested by its own rule. The
 * cipher tag also depends on a table that is installed at run time, before the tag can use it.
 */
#pragma once
// The handlers of the engine's built-in tags, each with the contract of TagHandler
// (tag_handlers.h). The handler table and the name map refer to them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text.h"

// These names appear below only behind pointers or as a template argument, so incomplete types are
// enough here and including this header does not pull in their definitions. A source file that
// looks inside one of them has to include its definition itself. CText differs: its header is
// included above.
class CTagIterator;
// MakeCookieAttributes returns this type in a unique_ptr, so the caller owns the object. The
// default deleter needs the complete type, so a file that lets such a pointer go out of scope must
// include the class definition or it will not compile. The pointer also has to be tested before
// use: scope code 6 can give an object, while a call with code 5, for example, gives null simply
// because the variable is not a cookie.
class CookieVariableAttributes;
class TQueryThread;
// The creating helpers take this as a pointer to const, so they read the attributes for the
// variable they store and cannot alter the caller's object through that pointer.
class VariableAttributes;

// Date and time tags (date_tags.cpp).
bool CurrentDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// The handlers share one exact parameter list because a single function pointer type has to hold
// them. A definition that differs in even one parameter type does not implement its declaration:
// C++ treats it as a separate overload, the declared function stays undefined, and the reference
// from the handler table fails at link time. A change to the list therefore has to be made in
// every declaration, every definition and the pointer type together.
bool CurrentTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// The display setting is passed as int32_t* while the two encoding settings are bool*. A caller
// must therefore keep a real 32-bit variable for it; the address of a bool does not convert, and
// forcing it with a cast would let a handler write four bytes over a one-byte object.
bool CurrentTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DateDiffTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DaysTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DateToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TimeToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TsToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool FormatTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ToGmtTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToTsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Calculation, inclusion, conditions and loop control (control_tags.cpp).
bool CalcTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IncludeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IfTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CommentTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DebugTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ExitTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool BreakTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ContinueTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// String functions (string_tags.cpp).
bool LengthTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool OmitTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool KeepTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UpperTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LowerTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LeftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RightTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SubstringTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ReplaceTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LocateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UrlEncodeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool HtmlTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RandomTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AsciiTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CharTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsNumTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SqTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DqTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool BsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CrlfTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Array stacks and queues, and array construction (array_tags.cpp).
bool PushTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PopTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UnshiftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ShiftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// BuildArrayFromTag does the building that an @ARRAY tag has in common with an assignment's ARRAY
// value. It needs a target name and scope, which this parameter list does not carry. A name such
// as "user$list" passed with the scope "request" refers to list in the scope user, because the
// prefix names the scope. When the helper returns false no array exists, so the output must not be
// taken for an array reference.
bool ArrayTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Row loops and the loop read-outs (row_tags.cpp).
bool RowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ForTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ErrorsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AbsRowTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ColTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CurRowTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ColumnTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CurColTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool NumRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool NumColsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ColsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Request read-outs (request_tags.cpp).
bool CurrentActionTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                             int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ErrorTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CgiParamTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ResultsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PurgeResultsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UserReferenceTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                             int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// The line breaks fall differently because of the long name, but the seven parameters have the
// same types and order as in the other handlers, so this function fits the same table slot type.
bool UserReferenceArgumentTagHandler(bool early, CText* output, CTagIterator* tags,
                                     bool* htmlEncode, int32_t* displayText, bool* sqlEncode,
                                     TQueryThread* request);
bool UserReferenceCookieTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LiteralTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool StartRowTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ActionResultTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool VisitorIdTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool VersionTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PlatformTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ConnectionsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CgiNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CgiPathTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DumpDebugTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppPathTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppFileTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppFileNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppFilePathTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DbmsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsTypeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TotalRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsNumTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AppKeyTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Request arguments, argument names and the tokenizer (argument_array_tags.cpp).
bool SearchArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PostArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ArgTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SearchArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                              int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PostArgNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TokenizeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool VarNamesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Variable values, maximum rows and the paging forms (variable_tags.cpp).
bool VarTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool MaxRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool NextTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PrevTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Row insertion and deletion (row_edit_tags.cpp).
bool AddRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DelRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Mapping and filtering rows (map_filter_tags.cpp).
bool MapTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool FilterTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Ordering and set operations on rows (sort_set_tags.cpp).
bool SortTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DistinctTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UnionTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IntersectTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Transposition (transpose_tag.cpp).
bool TransposeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Document updates (dom_update_tags.cpp) and element queries (dom_query_tags.cpp).
bool DomInsertTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DomReplaceTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DomDeleteTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ElementNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ElementAttributeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ElementAttributesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                 int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ElementValueTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// The regular-expression tag (regex_tag.cpp).
bool RegexTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Builds the array that an @ARRAY tag (or an assignment's ARRAY value) describes and stores it
// under the name and scope ("scope$name" names its own scope); the output becomes the stored
// array's reference. False, with nothing created, on any error (reported on the request).
bool BuildArrayFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                       const CText& name, const CText& scope, const VariableAttributes* attributes);

// Assignment and cookies (assignment_tags.cpp). One handler serves @ASSIGN, @SET and @SETPARAM.
bool AssignTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SetCookiesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// The cookie attributes of an assigning tag's EXPIRES, PATH, DOMAIN and SECURE; null outside
// the cookie scope (code 6).
std::unique_ptr<CookieVariableAttributes> MakeCookieAttributes(bool early, CTagIterator* tags,
                                                               int32_t scopeCode,
                                                               TQueryThread* request);

// Objects and documents (object_tags.cpp).
bool CallMethodTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// CreateObjectFromTag is the form for an assignment: it also receives the target name, scope and
// attributes, and stores the object there. Its parameter list lacks the encoding and display
// settings, so the two functions are not interchangeable as table entries.
bool CreateObjectTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// BuildDomFromTag is the assigning counterpart. It parses VALUE before it stores anything, so text
// that is not well-formed XML leaves the target variable without a new document and reports -902.
bool DomTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// AssignNullObject is the counterpart that stores the null object in a named variable. There a
// null object is a successful result with a reference of its own, so it must not be confused with
// a creator that returned false.
bool NullObjectTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsNullObjectTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool NumObjectsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// AssignObjectAtFromTag is the counterpart that stores the selected element, number NUM of the
// collection of OBJECT, in a variable instead of leaving it to this handler's output.
bool ObjectAtTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ObjectsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool MetaObjectHandlersTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ClassFileTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ClassFilePathTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                             int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool VarParamTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Cuts an argument list at the commas outside quotes (quote characters counted, not nested); a
// comma that ends the text stays in the last piece. Trim takes blanks off both ends of each
// piece, unquote one pair of equal quotes.
void SplitArgumentList(const CText& text, std::vector<CText>* list, bool unquote, bool trim);
// Calls the METHOD of the tag's OBJECT. The result's text becomes the output, or with `store`
// the result is stored in the target variable with the attributes. False (-2 reported) when
// OBJECT names no live object, and with the early flag.
bool InvokeObjectMethod(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                        const CText& targetName, const CText& targetScope, bool store,
                        const VariableAttributes* attributes);

// The creators of an assignment's object-producing value: each stores what the tag describes
// under the name and scope and answers true on success.
bool CreateObjectFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                         const CText& name, const CText& scope,
                         const VariableAttributes* attributes);
// The tag's VALUE parsed as XML into a new document; -902 and nothing stored when it does not
// parse.
bool BuildDomFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                     const CText& name, const CText& scope, const VariableAttributes* attributes);
// The null object; the output becomes its reference.
bool AssignNullObject(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                      const CText& name, const CText& scope, const VariableAttributes* attributes);
// Element NUM of the collection of the tag's OBJECT.
bool AssignObjectAtFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                           const CText& name, const CText& scope,
                           const VariableAttributes* attributes);

// Custom tags (custom_tags.cpp): the handler of the names without one, installed by
// ServerVocabulary. A name that no custom-tag package defines stays in the text (false).
bool EvaluateCustomTag(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request,
                       CText* defaultEncoding);

// Documentation (docs_tag.cpp): @DOCS.
bool DocsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Choice lists (choice_list_tag.cpp).
bool ChoiceListTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// The cipher tag (cipher_tag.cpp) and the ciphers it applies, which the data subsystem installs
// at start-up: findMethod gives a method's index by name (-1 when unknown), apply runs it on the
// text in place (0 done, 1 not possible, 2 key not valid for the method).
struct TagCipherServices {
    // The result is an index, and 0 and above are valid, so a lookup has to be compared with -1
    // and not tested for truth: a method at index 0 is found, although 0 converts to false. The
    // index has meaning only for the table that gave it, because another table may number its
    // methods differently. Look up and apply through the same table, and look up again after a new
    // one has been installed.
    int32_t (*findMethod)(const char* name);
    // Takes the index from findMethod, which must not be -1. The status is 0 on success, so a
    // plain truth test reads it backwards: 1 and 2 both count as true and both mean failure, 2
    // being the one that concerns the key. The text is input and output at once, so a caller that
    // still needs the original must copy it first. With index 3, for example, passing false for
    // decipher enciphers the text by method 3, and passing true deciphers it by the same method.
    // The key comes without a length.
    int32_t (*apply)(CText* text, int32_t method, bool decipher, const char* key);
};
// Installs the ciphers (null removes them) and returns the ones before; the installed table must
// outlive its installation.
const TagCipherServices* SetTagCipherServices(const TagCipherServices* services);
// The ciphers are not among the parameters; they come from the table given to
// SetTagCipherServices, so the order at start-up matters: the table has to be installed before
// pages use this tag. The setter keeps the pointer and not a copy, so a table in a local variable
// would dangle once its function returned. For a temporary replacement, keep the returned pointer
// and pass it back: with A installed, installing B returns A, and installing A again returns B.
bool CipherTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Sequences and timers (sequence_tags.cpp).
bool NextValTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TimerTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// The URL fetch (url_tag.cpp).
bool UrlTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Server status, scripts and variable information (status_tags.cpp).
bool ServerStatusTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ScriptTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool VarInfoTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Parameter binding and e-mail (bind_tags.cpp).
bool BindTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool EmailTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// The four-character code of an SQL type name (case ignored): 'long', 'text', 'dobl', 'deci',
// 'tims', 'time', 'date', and 'vcha' for VARCHAR, null, empty and unknown names.
uint32_t SqlTypeCode(const char* name);
// 0 to 13 for the configuration names pages may not assign (case ignored), else -1.
int32_t FindProtectedConfigName(const CText& name);

// Administration and diagnostics (admin_tags.cpp).
bool PurgeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PurgeCacheTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DataSourceStatusTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ConfigPathTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// Custom-tag administration (admin_tags.cpp): reload the server's or the application's packages,
// list the defined custom tags as an array.
bool ReloadCustomTagsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// This takes the common seven parameters, unlike EvaluateCustomTag, which runs the custom tags
// themselves and has an eighth parameter, defaultEncoding. That extra parameter gives
// EvaluateCustomTag another function type, so it cannot be put into a table of ordinary handlers
// and is installed separately by ServerVocabulary.
bool CustomTagsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ReloadConfigTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool WebRootTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ServerNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ClearErrorsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ThrowErrorTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LogMessageTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Small text and flow tags (small_tags.cpp).
bool BangTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ExcludeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TmpFileNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SqlTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool NumAffectedTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DomainTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsAlphaTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UrlDecodeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
// A declaration here does not make a tag available by itself. A new handler also needs its
// definition in the matching source file, an entry in the handler table and a name in the name
// map. If only the definition is missing, the link fails; if the table or map entry is missing,
// everything still builds, but the tag's name does not lead to the handler.
bool PadTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
