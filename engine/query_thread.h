#pragma once
// TQueryThread: the context of one request, handed to every tag handler, query generator, data
// source and evaluator that runs for it. It carries the request's errors, its debug trace, its
// scope keys, its number settings, the stack of application files being executed, the state of
// the current results and transaction, and the server context through which configuration,
// logging and the variable stores are reached.
//
// One request runs on one thread, which alone uses its TQueryThread: nothing here is locked.
// Code that is handed no request finds the calling thread's one through FindCurrentThread and a
// dynamic_cast. The studio never creates a request: its roads pass null.
//
// The server program derives from TQueryThread, fills the request's settings through the setters
// below before the first action runs, and implements the wait, header and method-call
// operations that only it can give meaning to.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/class_file_request.h"
#include "engine/server_errors.h"
#include "engine/server_threads.h"
#include "engine/tag_handlers.h"
#include "foundation/text.h"
#include "model/engine_seams.h"
#include "storage/specification_server.h"

class IActionFile;
class TExternalExecutor;
class TFileStack;
class TQueryGenerator;
class TQuerySpecification;
class TServerContext;
class Variable;
class CalcRequest;
class CTagScanCache;
struct TExpandScratch;

// Number of CGI values of a request, in the order of the CGI variable names (list 12800).
constexpr int32_t kCgiVariableCount = 24;
constexpr int32_t kCgiClientIp = 17;
constexpr int32_t kCgiHttpCookie = 19;

// Scope ids of the scope keys.
constexpr int32_t kScopeUser = 1;
constexpr int32_t kScopeLocal = 2;
constexpr int32_t kScopeSystem = 3;
constexpr int32_t kScopeDomain = 4;
constexpr int32_t kScopeApplication = 5;
constexpr int32_t kScopeCookie = 6;
constexpr int32_t kScopeInstance = 7;
constexpr int32_t kScopeMethod = 8;
constexpr int32_t kScopeImmediate = 9;
constexpr int32_t kScopeUnknown = 100;

// One frame of the stack that the looping tags push and pop, innermost first.
struct TLoopRecord {
    TLoopRecord();
    ~TLoopRecord();
    TLoopRecord(const TLoopRecord&) = delete;
    TLoopRecord& operator=(const TLoopRecord&) = delete;

    TLoopRecord* outer = nullptr;
    // The loop's own copy of the array it walks; null for a counting loop.
    std::unique_ptr<Variable> array;
    // The current row (the pass's row of the array, or the counter's value).
    int32_t iteration = 0;
    int32_t column = 0;
};

// The request's state kept while a class-file method runs in it.
struct TCallFrame {
    CText instanceKey;
    CText methodKey;
    CText frameText;
    TQueryGenerator* currentGenerator = nullptr;
    int32_t resultColumn = 0;
    IDataSource* resultSource = nullptr;
    bool frameFlag = false;
    void* currentObject = nullptr;
    std::unique_ptr<Variable> resultSet;  // the local "resultSet" variable, detached
    CErrorArray errors;                   // the errors the request had before the call
};

class TQueryThread : public TThread,
                     public IActionRequest,
                     public IClassFileRequest,
                     public IRequestFileSource {
public:
    explicit TQueryThread(TServerContext* serverContext);
    ~TQueryThread() override;

    // --- Operations only the server program gives meaning to ---

    // Called with 0 on every pass of a data source's wait loops.
    virtual void OnWait(int32_t value);
    // Called with the caller's wait argument before each further connection attempt.
    virtual void OnConnectRetry(int32_t waitArgument);
    // Runs the body of a class-file method in this request: the object is the class-file
    // handler (TZCFObject) whose call is open, the argument its method (TMethodDef). Errors the
    // body adds to the request make the call fail.
    virtual void RunClassMethod(void* object, void* argument);
    // Writes HTTP header text to the client.
    virtual void WriteHeader(const char* header);
    // The URL path under which the server is called.
    virtual void GetScriptPath(CText* out);
    // Called before an include file is fetched.
    virtual void PrepareInclude();
    // Turns a document or include path into the file's path for this request; the plain
    // request asks the server (TServerContext::ResolvePath): 0, or its refusal, when the path
    // must not be opened.
    virtual int32_t ResolvePath(CText* path);
    // Brings the domain key up to date before the caches read it; the plain request keeps it.
    virtual void SettleDomainKey();
    // A request whose files come from a source of its own rather than the disk (none here):
    // whether it has one, a file's bytes (malloc'ed; the caller frees them) and its stamp.
    bool HasFileSource() override;
    bool ReadFileSource(const char* path, uint8_t** buffer, uint32_t* size) override;
    virtual uint32_t GetFileSourceStamp();
    // The current time of the date tags; the system clock.
    virtual std::time_t GetCurrentTime();

    // --- The seams the actions use ---

    void GetFeatureSwitch(const char* key, CText& out) override;
    void ExpandMetaTags(CText& text, const TExpandOptions& options) override;
    void ReportError(int32_t number, const CText* extra) override;
    int32_t GetLoggingLevel() override;
    void WriteDebugLine(const CText& line) override;
    IDataSource* GetTransactionDataSource() override { return transactionSource_; }
    void GetDecimalChar(CText& out) override { out.AssignText(decimalChar_); }
    void GetCurrencyChar(CText& out) override { out.AssignText(currencyChar_); }
    void GetThousandsChar(CText& out) override { out.AssignText(thousandsChar_); }
    void PrepareCalcExpression(CText& expression) override;
    int32_t EvaluateCalc(const CText& decimal, const CText& currency, const CText& thousands,
                         CText& expression) override;
    int32_t CompareCalc(const CText& decimal, const CText& currency, const CText& thousands,
                        const CText& left, const CText& right) override;
    // 0; -10 (reported) for an empty name; -2 when there is no such variable. Arrays, documents
    // and objects give their reference text.
    int32_t GetVariableText(const CText& name, const CText& scope, CText& out) override;
    // An empty name reports -10.
    void AssignVariable(const CText& name, const CText& scope, const CText& value) override;
    // The object whose reference text an object variable holds, when that object is still live;
    // null otherwise.
    MetaObj::CMetaObject* GetObjectFromVariable(const CText& name, const CText& scope) override;
    void StoreItemInVariable(MetaObj::CMetaObjectItem* item, const CText& name,
                             const CText& scope) override;
    int32_t MapObjectStatusToError(uint32_t status) override;
    void SetInLoop(bool inLoop) override { inLoop_ = inLoop; }
    // A relative path is taken from the running application file's folder; the path is then
    // kept below the "absolutePathPrefix" setting (TServerContext::ResolveAppFilePath), and a
    // path that leads outside it becomes empty.
    void ResolveAppFilePath(CText& path) override;
    bool GetServerServiceValue(uint32_t& value) override;
    void Poll(int32_t value) override { OnWait(value); }

    // --- Class-file objects (the handler's view of the request) ---

    // "ZCFSearchPath" through the request's scopes.
    void GetClassSearchPath(CText& out) override;
    // Class files come from the server's document cache, loaded once per server.
    TZeltaFile* OpenClassFile(const CText& path) override;
    ClassFileRelease GetClassFileRelease() override;
    void CreateInstanceScope(const CText& scope) override;
    void PurgeInstanceScope(const CText& scope) override;
    void* GetCurrentObject() override { return currentObject_; }
    void SetCurrentObject(void* object) override { currentObject_ = object; }
    // Runs the handler's open call in this request: the request's state is kept in a call frame,
    // the instance key becomes the object's and a fresh method key holds the parameters as
    // method variables; RunClassMethod runs the body, the in/out parameters and the return value
    // are read back, and the frame is restored. True when the method added no error.
    bool RunMethod(TZCFObject& handler, MetaObj::CMetaObjectItem** result) override;
    // True while a class-file method runs in this request and one of its arguments has exactly
    // that name.
    bool HasMethodParameter(const CText& name) const;

    // --- Meta-tag expansion ---

    // Replaces the meta tags of the text that start before the options' limit by their
    // handlers' output, encoded as each tag's ENCODING attribute (or the two defaults of the
    // options) asks. An output is not scanned again unless its tag asks for METAHTML. With
    // stopOnError set, the first tag after which the request holds an error empties the whole
    // text. A null text is left alone. Expansions nested past a fixed depth (a value that expands
    // to itself) report -20 once and empty the text of every expansion still open.
    void ExpandMetaTags(CText* text, const TExpandOptions& options);
    // The same expansion appended to *out instead of put back into the text, which the caller
    // then treats as scratch: the loops collect their passes this way without copying each. A
    // cache bound to the text's bytes (the loop body) lets every pass after the first find its
    // tags and handlers without scanning and looking them up again.
    void ExpandMetaTagsAppend(CText* text, const TExpandOptions& options, std::string* out,
                              CTagScanCache* cache = nullptr);
    // The @IF family's block evaluator. The text begins with an @IF, @IFEQUAL or @IFEMPTY tag
    // (with TRUE or FALSE it is the one-tag form). On true the text has become the chosen
    // branch, expanded with the options' early flag and encodings, and *blockLength (when not
    // null) the length of the opening tag through its closer. False, and nothing changed, when
    // the text begins with no opener or the block is not closed.
    bool EvaluateConditional(CText* text, uint32_t* blockLength, const TExpandOptions& options);

    // --- Errors ---

    void ReportError(int32_t number) { ReportError(number, static_cast<const CText*>(nullptr)); }
    void ReportError(int32_t number, const char* extra);
    void ReportErrorRecord(int32_t errorClass, int32_t number1, int32_t number2,
                           const char* message1, const char* message2);
    // Completes the record with where it happened, appends it and traces it.
    void AddError(const TErrorRecord& record);
    int32_t GetErrorCount() const { return static_cast<int32_t>(errors_.GetCount()); }
    // Removes every record; returns the former count.
    int32_t ClearErrors();
    // Copies the oldest record out and removes it; false when there is none.
    bool PopFirstError(TErrorRecord* out);
    // A field of the oldest record by name (ASCII case ignored): CLASS, APPFILENAME, APPFILEPATH,
    // POSITION, MESSAGE1, MESSAGE2, NUMBER1, NUMBER2. Empty for any other name or no record.
    void GetFirstErrorField(const char* fieldName, CText* out) const;
    const CErrorArray& GetErrors() const { return errors_; }

    // --- Trace ---

    bool IsDebugging();
    bool IsLogToResults();
    const CText& GetDebugTrace() const { return debugTrace_; }
    const CText& GetPendingLog() const { return pendingLog_; }
    void ClearPendingLog() { pendingLog_.Clear(); }

    // --- Arguments and CGI values ---

    void AddSearchArg(const CText& name, const CText& value);
    void AddPostArg(const CText& name, const CText& value);
    void AddArg(const CText& name, const CText& value);
    // The first value of the name; 0 when found, else -1 with an empty output and, above logging
    // level 2, a "[Warning] Missing ..." trace line.
    int32_t GetPostArg(const CText& name, CText* out);
    int32_t GetArg(const CText& name, CText* out);
    // The first value of the name; empty when absent.
    void GetSearchArg(const CText& name, CText* out) const;
    void SetCgiVariable(int32_t index, const CText& value);
    void GetCgiVariable(int32_t index, CText* out) const;
    void GetCgiVariableByName(const char* name, CText* out) const;
    void GetCookieHeader(CText* out) const { GetCgiVariable(kCgiHttpCookie, out); }

    // --- Timers (coarse ticks of the 64-bit clock) ---

    void StartTimer(const CText& name);
    void SetTimer(const CText& name, uint64_t startTick);
    bool GetTimer(const CText& name, uint64_t* out) const;

    // --- Settings ---

    void SetStopOnError(bool stop) { stopOnError_ = stop; }
    bool GetStopOnError() const { return stopOnError_; }
    // Set while a statement is expanded for a server that reads a backslash in a literal as an
    // escape: the SQL encoding of the tags' output then doubles backslashes too.
    void SetSqlBackslashEscapes(bool escapes) { sqlBackslashEscapes_ = escapes; }
    bool GetSqlBackslashEscapes() const { return sqlBackslashEscapes_; }
    void SetDecimalChar(const CText& text) { decimalChar_.AssignText(text); }
    void SetCurrencyChar(const CText& text) { currencyChar_.AssignText(text); }
    void SetThousandsChar(const CText& text) { thousandsChar_.AssignText(text); }
    void SetDBDecimalChar(const CText& text) { dbDecimalChar_.AssignText(text); }
    void GetDecimalChar(CText* out) const { out->AssignText(decimalChar_); }
    void GetCurrencyChar(CText* out) const { out->AssignText(currencyChar_); }
    void GetThousandsChar(CText* out) const { out->AssignText(thousandsChar_); }
    void GetDBDecimalChar(CText* out) const { out->AssignText(dbDecimalChar_); }

    // The variable that the first "@__REF" tag of the text names (its name and userRef
    // attributes), looked up in the shared store and then the request store; a copy the caller
    // deletes, or null (TServerContext::ResolveValueReference).
    Variable* GetObjectByReference(const CText& text);
    void SetUserKeyExpressions(const CText& userKeyExpr, const CText& altUserKeyExpr);
    void SetPathPrefix(const CText& prefix) { pathPrefix_.AssignText(prefix); }
    // The web root folder and the domain name the server program found for the request
    // (@WEBROOT, @DOMAIN); empty until it sets them.
    void SetWebRoot(const CText& text) { webRoot_.AssignText(text); }
    const CText& GetWebRoot() const { return webRoot_; }
    void SetDomainText(const CText& text) { domainText_.AssignText(text); }
    const CText& GetDomainText() const { return domainText_; }
    void SetRequestNumber(int32_t number) { requestNumber_ = number; }
    int32_t GetRequestNumber() const { return requestNumber_; }
    TServerContext* GetServerContext() const { return serverContext_; }

    // The variable formats of the default scope, or the server's defaults when empty.
    void GetDateFormat(CText* out);
    void GetTimeFormat(CText* out);
    void GetTimestampFormat(CText* out);
    // The current local time through strftime: the format (with a blank and the suffix when the
    // suffix is not empty) unquoted and expanded, or the request's format of the kind when that
    // gives nothing. Empty when strftime gives nothing.
    void FormatNowDate(CText* out, const CText& format, const CText& suffix);
    void FormatNowTime(CText* out, const CText& format, const CText& suffix);
    void FormatNowTimestamp(CText* out, const CText& format, const CText& suffix);

    // --- Scope keys ---

    // Sets the key of the local, domain, application, cookie, instance or method scope.
    void SetScopeKey(int32_t scopeId, const CText& key);
    // 1 the user key, 2 local, 4 domain, 5 application, 6 cookie, 7 instance, 8 method; empty
    // for any other id.
    void GetScopeKey(int32_t scopeId, CText* out);
    // The scope whose key equals the text (ASCII case ignored); kScopeUnknown when none does.
    int32_t GetScopeIdOfKey(const CText& key);
    // The user key: "USR@" and the expansion of the user-key expression, or of the alternative
    // one when that gives nothing; computed once and then kept (an empty key is not kept).
    void GetUserKey(CText* out);

    // --- Loops, results and names ---

    bool IsInLoop() const { return inLoop_; }
    // The request store's change sequence when the request began (noted again by
    // NoteStartSequence): a variable with a higher one was changed during this request.
    void NoteStartSequence();
    uint32_t GetStartSequence() const { return startSequence_; }
    // The flags that end the page (@EXIT), the innermost loop (@BREAK) or its pass (@CONTINUE).
    // Stop stays set for the rest of the request; the loops read and clear the other two.
    void SetStopFlag(bool stop) { stopFlag_ = stop; }
    bool GetStopFlag() const { return stopFlag_; }
    void SetBreakFlag(bool flag) { breakFlag_ = flag; }
    bool GetBreakFlag() const { return breakFlag_; }
    void SetContinueFlag(bool flag) { continueFlag_ = flag; }
    bool GetContinueFlag() const { return continueFlag_; }
    TLoopRecord* GetLoopFrame() const { return loopStack_; }
    void PushLoop(TLoopRecord* record);
    void PopLoop();
    // The iteration counter of the innermost loop; 0 outside loops.
    int32_t GetCurrentItemNumber() const;
    // Called with 0 after every pass of a looping tag. The server's time-out calls AskToStop;
    // the loops then end with -21 and keep what they made so far.
    virtual void OnLoopPass(int32_t) {}
    void AskToStop() { stopAsked_ = true; }
    bool IsStopAsked() const { return stopAsked_; }
    // True the first time only, so that nested loops ending on the same request report once.
    bool TakeLoopTimeoutReport() { return !std::exchange(loopTimeoutReported_, true); }
    // Streaming: whether the response may be sent in pieces, the header text not yet sent with
    // the first piece, and the sending of one piece (the server program writes it).
    void SetStreaming(bool streaming) { streaming_ = streaming; }
    bool IsStreaming() const { return streaming_; }
    void SetPendingHeader(const CText& text) { pendingHeader_.AssignText(text); }
    const CText& GetPendingHeader() const { return pendingHeader_; }
    virtual void WriteToClient(const CText&) {}
    // The results text, the user reference and whether it travels as a cookie.
    void SetResultsText(const CText& text) { resultsText_.AssignText(text); }
    const CText& GetResultsText() const { return resultsText_; }
    void SetUserReference(const CText& text) { userReference_.AssignText(text); }
    const CText& GetUserReference() const { return userReference_; }
    void SetUserReferenceCookie(bool flag) { userReferenceCookie_ = flag; }
    bool GetUserReferenceCookie() const { return userReferenceCookie_; }
    // The three argument lists as they are kept: names ordered ignoring case, values in order.
    const std::map<CText, std::vector<CText>>& GetSearchArgs() const { return searchArgs_; }
    const std::map<CText, std::vector<CText>>& GetPostArgs() const { return postArgs_; }
    const std::map<CText, std::vector<CText>>& GetArgs() const { return args_; }
    // Stores the text; an empty text stores "1".
    void SetStartRowText(const CText& text);
    void GetStartRowText(CText* out) const { out->AssignText(startRowText_); }
    // "__t" followed by the name counter, which then grows by one.
    void NextGeneratedName(CText* out);
    void SetAffectedRows(int32_t rows) { affectedRows_ = rows; }
    int32_t GetAffectedRows() const { return affectedRows_; }
    // The text of the last SQL statement a generator of this request sent.
    void SetLastStatement(const CText& text) { lastStatement_.AssignText(text); }
    const CText& GetLastStatement() const { return lastStatement_; }
    void SetResultSource(IDataSource* source) { resultSource_ = source; }
    IDataSource* GetResultSource() const { return resultSource_; }
    void SetCurrentGenerator(TQueryGenerator* generator) { currentGenerator_ = generator; }
    TQueryGenerator* GetCurrentGenerator() const { return currentGenerator_; }
    void SetResultColumn(int32_t column) { resultColumn_ = column; }
    int32_t GetResultColumn() const { return resultColumn_; }
    void SetFrameFlag(bool flag) { frameFlag_ = flag; }
    bool GetFrameFlag() const { return frameFlag_; }
    void SetFrameText(const CText& text) { frameText_.AssignText(text); }
    const CText& GetFrameText() const { return frameText_; }
    // Column `column` of row 1 of the stored result of the named action ("__" + name in the
    // local scope); empty when there is no such array or column.
    void GetActionResultColumn(const CText& actionName, int32_t column, CText* out);

    // --- Application files ---

    void SetFileStack(TFileStack* stack) { fileStack_ = stack; }
    TFileStack* GetFileStack() const { return fileStack_; }
    IActionFile* GetCurrentFile() const;
    TQuerySpecification* GetCurrentAction() const;
    void GetCurrentFilePath(CText* out) const;
    void GetCurrentFileFolder(CText* out) const;
    void GetCurrentActionName(CText* out) const;

    // --- Output, includes and paths ---

    // Writes the expanded "httpHeader" variable once per request.
    void SendHttpHeaderOnce();
    bool IsHeaderSent() const { return headerSent_; }
    // Cuts the first occurrence of the path prefix out of the path, then has the server include
    // the file.
    int16_t IncludeFile(CText* path, CText* output);
    // Expands the path; folder = the part before its last "/"; both begin with "/".
    int32_t ResolveVirtualPath(CText* path, CText* folder);
    // Fetches a web resource: http through the engine's client, https through the platform's
    // internet layer. The body, or with detailed the serialised HTTP_RESPONSE document; empty
    // when not waiting for the result; on failure the URL (without its user information) and a
    // message. A base is inserted as BASE HREF after the page's head tag. The server's user
    // agent and sender stand in for empty ones on http only. A fetch refused by the server's
    // limit even after waiting for room also reports -1000.
    CText FetchUrl(const CText& url, const CText& base, const CText& userAgent, const CText& from,
                   const CText& userName, const CText& password, bool getFlag, const CText& body,
                   bool waitForResult, bool detailed);

    // The data source the request's tags format literals for: the current action's, else the
    // open transaction's; null when there is none.
    IDataSource* GetCurrentDataSource() const {
        return resultSource_ != nullptr ? resultSource_ : transactionSource_;
    }

    // --- Calculator ---

    // The request's services as the calculator asks for them; lives as long as the request.
    CalcRequest* GetCalcServices();
    // TCalcEvaluator::IsNumber with the request's decimal, currency and thousands characters.
    bool IsCalcNumber(const CText& text);

    // --- Assignment trace: "scope$name" -> display text, keys ordered ignoring case ---

    // The entry of the key, added with an empty text when absent.
    CText& FindAssignmentTrace(const CText& key) { return assignmentTrace_[key]; }
    const std::map<CText, CText>& GetAssignmentTrace() const { return assignmentTrace_; }

    // --- Waits, transactions, frames ---

    void BeginWait();
    // False when a wait was open (it is closed); true when none was.
    bool EndWait();
    void SetTransactionOpen(bool open);
    bool IsInTransaction() const { return inTransaction_; }
    void SetTransactionSource(IDataSource* source) { transactionSource_ = source; }
    IDataSource* GetTransactionSource() const { return transactionSource_; }
    TExternalExecutor* GetExternalExecutor() const;
    // Keeps the request's result state, local "resultSet" and errors while a class-file method
    // runs; RestoreCallFrame puts them back and frees the frame.
    TCallFrame* SaveCallFrame();
    void RestoreCallFrame(TCallFrame* frame);

private:
    enum class NowKind { kDate, kTime, kTimestamp };
    // How an expansion ended: nothing replaced (the text is the result), the result in the
    // sink, or the text emptied (stopOnError, depth bound) with the sink as it was.
    enum class ExpandResult { kUnchanged, kReplaced, kCleared };

    // Lets class-file handlers find the request of their thread (once per process).
    static void InstallClassFileRequestFinder();
    void FormatNow(CText* out, const CText& format, const CText& suffix, NowKind kind);
    void GiveBackDataSource(IDataSource* source);
    void ExpandPlain(CText* text);
    ExpandResult ExpandCore(CText* text, const TExpandOptions& options, std::string* sink,
                            CTagScanCache* cache);
    void ComputeUserKey(const CText& expression, CText* out);
    static int32_t FirstArgValue(const std::map<CText, std::vector<CText>>& map, const CText& name,
                                 CText* out);

    bool pendingErrorFlag_ = false;  // cleared by ClearErrors; its readers lie in the server
    bool stopOnError_ = false;
    bool sqlBackslashEscapes_ = false;
    TServerContext* serverContext_;
    TFileStack* fileStack_ = nullptr;
    CText pathPrefix_;
    CText webRoot_;
    CText domainText_;
    bool frameFlag_ = false;
    CText frameText_;
    bool headerSent_ = false;
    bool inLoop_ = false;
    uint32_t startSequence_ = 0;
    bool stopFlag_ = false;
    bool breakFlag_ = false;
    bool continueFlag_ = false;
    std::map<CText, CText> assignmentTrace_;
    std::unique_ptr<CalcRequest> calcServices_;
    int32_t affectedRows_ = 0;
    CText lastStatement_;
    CText decimalChar_;
    CText currencyChar_;
    CText thousandsChar_;
    CText dbDecimalChar_;
    TLoopRecord* loopStack_ = nullptr;
    bool userKeyBusy_ = false;
    bool computingUserKey_ = false;
    std::map<CText, uint64_t> timers_;
    std::map<CText, std::vector<CText>> searchArgs_;
    std::map<CText, std::vector<CText>> postArgs_;
    std::map<CText, std::vector<CText>> args_;
    CText domainKey_;
    CText cgiVariables_[kCgiVariableCount];
    IDataSource* resultSource_ = nullptr;
    TQueryGenerator* currentGenerator_ = nullptr;
    int32_t resultColumn_ = 0;
    CText userKeyExpr_;
    CText altUserKeyExpr_;
    CText localKey_;
    CText cookieKey_;
    CText appKey_;
    CText userKeyCache_;
    CText instanceKey_;
    CText methodKey_;
    CText pendingLog_;
    CText debugTrace_;
    bool waiting_ = false;
    CText startRowText_;
    bool inTransaction_ = false;
    IDataSource* transactionSource_ = nullptr;
    CErrorArray errors_;
    void* currentObject_ = nullptr;
    // The handlers whose calls RunMethod runs, innermost last.
    std::vector<TZCFObject*> runningMethods_;
    int32_t nameCounter_ = 0;
    int32_t requestNumber_ = 0;
    int32_t expandDepth_ = 0;
    std::vector<std::unique_ptr<TExpandScratch>> expandOutputs_;  // one per expansion depth
    bool expandTooDeep_ = false;  // set at the depth bound; unwinds every open expansion
    bool stopAsked_ = false;
    bool loopTimeoutReported_ = false;
    bool streaming_ = false;
    CText pendingHeader_;
    CText resultsText_;
    CText userReference_;
    bool userReferenceCookie_ = false;
};

// The handler for tag names without an entry in the handler map (the custom tags); none until
// installed, and then such tags stay in the text. Returns the handler before.
CustomTagHandler SetUnmappedTagHandler(CustomTagHandler handler);
