/*
 * Connects tag names to handler functions and carries out the call for one tag.
 * RegisterTagHandlers pairs the table with the vocabulary's names and stores them in a trie;
 * FindTagHandler reads it, and DispatchTag passes the result to DispatchFoundTag, which prepares
 * the output and flags and calls the handler or the custom-tag fallback. When that returns true,
 * the caller can splice the output in with ReplaceTag. Inserting takes no lock, so a map has to be
 * filled before other threads read it. Insertions also advance a shared generation number, by
 * which a caller can tell whether a handler it kept is still current.
 */
#include "engine/tag_handlers.h"

#include <atomic>
#include <cstring>

#include "engine/builtin_tags.h"
#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"

// This is not the same as an empty table entry. A null entry sends the tag to the custom-tag
// fallback, whereas this non-null handler ends the dispatch with false, so the fallback is never
// asked.
bool DecliningTagHandler(bool, CText*, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    return false;
}

// One entry per tag id, in the order of the tag-name list. The handlers of the tag families land
// here as they are built; an empty entry sends the tag to the custom-tag fallback.
const TagHandler TagHandlerTable[kTagHandlerCount] = {
    nullptr,                     // 0 FORM
    ColTagHandler,               // 1 @COL
    VarTagHandler,               // 2 @VAR
    CgiParamTagHandler,          // 3 @CGIPARAM
    NumRowsTagHandler,           // 4 @NUMROWS
    CurRowTagHandler,            // 5 @CURROW
    SearchArgTagHandler,         // 6 @SEARCHARG
    PostArgTagHandler,           // 7 @POSTARG
    ErrorsTagHandler,            // 8 @ERRORS
    nullptr,                     // 9 /@ERRORS
    ErrorTagHandler,             // 10 @ERROR
    nullptr,                     // 11 CLASS
    nullptr,                     // 12 APPFILENAME
    nullptr,                     // 13 APPFILEPATH
    nullptr,                     // 14 POSITION
    nullptr,                     // 15 NUMBER1
    nullptr,                     // 16 NUMBER2
    nullptr,                     // 17 MESSAGE1
    nullptr,                     // 18 MESSAGE2
    nullptr,                     // 19 0
    nullptr,                     // 20 HTML
    nullptr,                     // 21 URL
    nullptr,                     // 22 MULTILINE
    IfTagHandler,                // 23 @IF
    IfTagHandler,                // 24 @IFEQUAL
    IfTagHandler,                // 25 @IFEMPTY
    nullptr,                     // 26 @ELSE
    nullptr,                     // 27 /@IF
    nullptr,                     // 28 @ENDIF
    nullptr,                     // 29 /@IFEQUAL
    IncludeTagHandler,           // 30 @INCLUDE
    ResultsTagHandler,           // 31 @RESULTS
    PurgeResultsTagHandler,      // 32 @PURGERESULTS
    CurrentDateTagHandler,       // 33 @CURRENTDATE
    CurrentTimeTagHandler,       // 34 @CURRENTTIME
    CurrentTimestampTagHandler,  // 35 @CURRENTTIMESTAMP
    DateDiffTagHandler,          // 36 @DATEDIFF
    DaysTagHandler,              // 37 @DAYS
    DateToSecsTagHandler,        // 38 @DATETOSECS
    TimeToSecsTagHandler,        // 39 @TIMETOSECS
    TsToSecsTagHandler,          // 40 @TSTOSECS
    RowsTagHandler,              // 41 @ROWS
    nullptr,                     // 42 /@ROWS
    ActionResultTagHandler,      // 43 @ACTIONRESULT
    CgiPathTagHandler,           // 44 @CGIPATH
    CgiNameTagHandler,           // 45 @CGINAME
    CgiPathTagHandler,           // 46 @CGI
    UserReferenceTagHandler,     // 47 @USERREFERENCE
    SetCookiesTagHandler,        // 48 @SETCOOKIES
    nullptr,                     // 49 Zelta_UserReference
    nullptr,                     // 50 _UserReference
    UserReferenceArgumentTagHandler, // 51 @USERREFERENCEARGUMENT
    UserReferenceCookieTagHandler, // 52 @USERREFERENCECOOKIE
    CalcTagHandler,              // 53 @CALC
    VersionTagHandler,           // 54 @VERSION
    DbmsTagHandler,              // 55 @DBMS
    DsTypeTagHandler,            // 56 @DSTYPE
    DsDateTagHandler,            // 57 @DSDATE
    DsTimeTagHandler,            // 58 @DSTIME
    DsTimestampTagHandler,       // 59 @DSTIMESTAMP
    PlatformTagHandler,          // 60 @PLATFORM
    CurrentActionTagHandler,     // 61 @CURRENTACTION
    LengthTagHandler,            // 62 @LENGTH
    OmitTagHandler,              // 63 @OMIT
    KeepTagHandler,              // 64 @KEEP
    UpperTagHandler,             // 65 @UPPER
    LowerTagHandler,             // 66 @LOWER
    LeftTagHandler,              // 67 @LEFT
    RightTagHandler,             // 68 @RIGHT
    SubstringTagHandler,         // 69 @SUBSTRING
    ReplaceTagHandler,           // 70 @REPLACE
    nullptr,                     // 71 @REPLACEALL
    LocateTagHandler,            // 72 @LOCATE
    TrimTagHandler,              // 73 @TRIM
    RTrimTagHandler,             // 74 @RTRIM
    LTrimTagHandler,             // 75 @LTRIM
    UrlEncodeTagHandler,         // 76 @URLENCODE
    HtmlTagHandler,              // 77 @HTML
    RandomTagHandler,            // 78 @RANDOM
    AssignTagHandler,            // 79 @ASSIGN
    AssignTagHandler,            // 80 @SET
    TotalRowsTagHandler,         // 81 @TOTALROWS
    MaxRowsTagHandler,           // 82 @MAXROWS
    StartRowTagHandler,          // 83 @STARTROW
    AbsRowTagHandler,            // 84 @ABSROW
    AsciiTagHandler,             // 85 @ASCII
    CharTagHandler,              // 86 @CHAR
    DsNumTagHandler,             // 87 @DSNUM
    nullptr,                     // 88 MULTILINEHTML
    nullptr,                     // 89 METAHTML
    ColumnTagHandler,            // 90 @COLUMN
    ArrayTagHandler,             // 91 @ARRAY
    ArgNamesTagHandler,          // 92 @ARGNAMES
    ColsTagHandler,              // 93 @COLS
    nullptr,                     // 94 /@COLS
    CommentTagHandler,           // 95 @COMMENT
    nullptr,                     // 96 /@COMMENT
    ConnectionsTagHandler,       // 97 @CONNECTIONS
    DecliningTagHandler,         // 98 @COOKIENAMES
    CurColTagHandler,            // 99 @CURCOL
    DebugTagHandler,             // 100 @DEBUG
    nullptr,                     // 101 /@DEBUG
    DocsTagHandler,              // 102 @DOCS
    ExitTagHandler,              // 103 @EXIT
    DecliningTagHandler,         // 104 @EXPIRE
    IsDateTagHandler,            // 105 @ISDATE
    IsNumTagHandler,             // 106 @ISNUM
    IsTimeTagHandler,            // 107 @ISTIME
    IsTimestampTagHandler,       // 108 @ISTIMESTAMP
    DecliningTagHandler,         // 109 @JAVA
    nullptr,                     // 110 /@JAVA
    NextValTagHandler,           // 111 @NEXTVAL
    NumColsTagHandler,           // 112 @NUMCOLS
    PostArgNamesTagHandler,      // 113 @POSTARGNAMES
    ScriptTagHandler,            // 114 @SCRIPT
    nullptr,                     // 115 /@SCRIPT
    SearchArgNamesTagHandler,    // 116 @SEARCHARGNAMES
    VarInfoTagHandler,           // 117 @VARINFO
    VarNamesTagHandler,          // 118 @VARNAMES
    nullptr,                     // 119 @ELSEIF
    nullptr,                     // 120 @ELSEIFEMPTY
    nullptr,                     // 121 @ELSEIFEQUAL
    ServerStatusTagHandler,      // 122 @SERVERSTATUS
    UrlTagHandler,               // 123 @URL
    TimerTagHandler,             // 124 @TIMER
    RegexTagHandler,             // 125 @REGEX
    PurgeTagHandler,             // 126 @PURGE
    TokenizeTagHandler,          // 127 @TOKENIZE
    TmpFileNameTagHandler,       // 128 @TMPFILENAME
    NextTagHandler,              // 129 @NEXT
    PrevTagHandler,              // 130 @PREV
    ArgTagHandler,               // 131 @ARG
    ForTagHandler,               // 132 @FOR
    nullptr,                     // 133 /@FOR
    CipherTagHandler,            // 134 @CIPHER
    SqlTagHandler,               // 135 @SQL
    LiteralTagHandler,           // 136 @LITERAL
    DumpDebugTagHandler,         // 137 @DUMPDEBUG
    FormatTagHandler,            // 138 @FORMAT
    AppFileTagHandler,           // 139 @APPFILE
    AppFileNameTagHandler,       // 140 @APPFILENAME
    AppFilePathTagHandler,       // 141 @APPFILEPATH
    ToGmtTagHandler,             // 142 @TOGMT
    SecsToDateTagHandler,        // 143 @SECSTODATE
    SecsToTimeTagHandler,        // 144 @SECSTOTIME
    SecsToTsTagHandler,          // 145 @SECSTOTS
    nullptr,                     // 146 JAVASCRIPT
    nullptr,                     // 147 NONE
    nullptr,                     // 148 SQL
    SqTagHandler,                // 149 @SQ
    DqTagHandler,                // 150 @DQ
    BsTagHandler,                // 151 @BS
    SortTagHandler,              // 152 @SORT
    DistinctTagHandler,          // 153 @DISTINCT
    TransposeTagHandler,         // 154 @TRANSPOSE
    UnionTagHandler,             // 155 @UNION
    IntersectTagHandler,         // 156 @INTERSECT
    FilterTagHandler,            // 157 @FILTER
    MapTagHandler,               // 158 @MAP
    UnshiftTagHandler,           // 159 @UNSHIFT
    ShiftTagHandler,             // 160 @SHIFT
    CrlfTagHandler,              // 161 @CRLF
    BangTagHandler,              // 162 @!
    NumAffectedTagHandler,       // 163 @NUMAFFECTED
    BreakTagHandler,             // 164 @BREAK
    ContinueTagHandler,          // 165 @CONTINUE
    ExcludeTagHandler,           // 166 @EXCLUDE
    nullptr,                     // 167 /@EXCLUDE
    AddRowsTagHandler,           // 168 @ADDROWS
    DelRowsTagHandler,           // 169 @DELROWS
    MetaObjectHandlersTagHandler,// 170 @METAOBJECTHANDLERS
    BindTagHandler,              // 171 @BIND
    DomInsertTagHandler,         // 172 @DOMINSERT
    nullptr,                     // 173 /@DOMINSERT
    DomReplaceTagHandler,        // 174 @DOMREPLACE
    nullptr,                     // 175 /@DOMREPLACE
    DomDeleteTagHandler,         // 176 @DOMDELETE
    ElementNameTagHandler,       // 177 @ELEMENTNAME
    ElementAttributeTagHandler,  // 178 @ELEMENTATTRIBUTE
    ElementAttributesTagHandler, // 179 @ELEMENTATTRIBUTES
    ElementValueTagHandler,      // 180 @ELEMENTVALUE
    AppPathTagHandler,           // 181 @APPPATH
    AppNameTagHandler,           // 182 @APPNAME
    AppKeyTagHandler,            // 183 @APPKEY
    DataSourceStatusTagHandler,  // 184 @DATASOURCESTATUS
    nullptr,                     // 185 Zelta_CGIIP
    nullptr,                     // 186 Zelta_Client
    PurgeCacheTagHandler,        // 187 @PURGECACHE
    ChoiceListTagHandler,        // 188 @CHOICELIST
    VisitorIdTagHandler,         // 189 @VISITORID
    ClassFileTagHandler,         // 190 @CLASSFILE
    ClassFilePathTagHandler,     // 191 @CLASSFILEPATH
    VarTagHandler,               // 192 @GETPARAM
    AssignTagHandler,            // 193 @SETPARAM
    IsAlphaTagHandler,           // 194 @ISALPHA
    DomTagHandler,               // 195 @DOM
    DomainTagHandler,            // 196 @DOMAIN
    ObjectsTagHandler,           // 197 @OBJECTS
    nullptr,                     // 198 /@OBJECTS
    NullObjectTagHandler,        // 199 @NULLOBJECT
    IsNullObjectTagHandler,      // 200 @ISNULLOBJECT
    CreateObjectTagHandler,      // 201 @CREATEOBJECT
    NumObjectsTagHandler,        // 202 @NUMOBJECTS
    ObjectAtTagHandler,          // 203 @OBJECTAT
    CallMethodTagHandler,        // 204 @CALLMETHOD
    VarParamTagHandler,          // 205 @VARPARAM
    ReloadCustomTagsTagHandler,  // 206 @RELOADCUSTOMTAGS
    CustomTagsTagHandler,        // 207 @CUSTOMTAGS
    ConfigPathTagHandler,        // 208 @CONFIGPATH
    ReloadConfigTagHandler,      // 209 @RELOADCONFIG
    WebRootTagHandler,           // 210 @WEBROOT
    ClearErrorsTagHandler,       // 211 @CLEARERRORS
    ThrowErrorTagHandler,        // 212 @THROWERROR
    UrlDecodeTagHandler,         // 213 @URLDECODE
    LogMessageTagHandler,        // 214 @LOGMESSAGE
    ServerNameTagHandler,        // 215 @SERVERNAME
    nullptr,                     // 216 CDATA
    PadTagHandler,               // 217 @PAD
    EmailTagHandler,             // 218 @EMAIL
    nullptr,                     // 219 @EMAILSESSION
    nullptr,                     // 220 @MIMEBOUNDARY
    nullptr,                     // 221 @ISMETASTACKTRACE
    nullptr,                     // 222 @METASTACKTRACE
    nullptr,                     // 223 @DEFINE
    nullptr,                     // 224 @HTTPSTATUSCODE
    nullptr,                     // 225 @HTTPREASONPHRASE
    nullptr,                     // 226 @MAKEPATH
    nullptr,                     // 227 @IFNOTEMPTY
    nullptr,                     // 228 @ELSEIFNOTEMPTY
    nullptr,                     // 229 @WHILE
    nullptr,                     // 230 /@WHILE
    nullptr,                     // 231 @LDAPSEARCH
    nullptr,                     // 232 @LDAPADD
    nullptr,                     // 233 @LDAPMODIFY
    nullptr,                     // 234 @LDAPDELETE
    nullptr,                     // 235 @DOMSEARCH
    nullptr,                     // 236 @HTTPATTRIBUTE
    nullptr,                     // 237 @XSLT
    nullptr,                     // 238 @CRYPT
};

// A const at namespace scope is normally local to its source file; the extern declaration in the
// included header is what makes this one visible to others. Its value is a function address, set
// before any code runs, so start-up order doesn't matter.
const TagHandler kPushTagHandler = PushTagHandler;
const TagHandler kPopTagHandler = PopTagHandler;

namespace {

// One counter serves all maps, so an insertion into any of them makes handlers kept from the
// others look out of date too, which costs a new lookup and nothing else. It starts at 1, so a
// stored generation of 0 can stand for "nothing looked up yet".
std::atomic<uint64_t> gMapGeneration{1};

inline uint32_t UpperByte(char c) {
    // The cast keeps bytes from 0x80 up as indexes 128 to 255. Where char is signed they would
    // otherwise be negative and read before the table. Insert and Lookup both fold case through
    // here, and they must go on doing so or stored names could no longer be found.
    return kUpperCaseTable[static_cast<unsigned char>(c)];
}

}  // namespace

TagHandlerMap::~TagHandlerMap() {
    // FreeChildren frees what hangs below a node but not the node's own record. The root is a
    // member and not a heap node, so its record, present if an empty key was inserted, is deleted
    // separately here.
    FreeChildren(&root_);
    delete root_.record;
    root_.record = nullptr;
}

void TagHandlerMap::FreeChildren(TagHandlerMapNode* node) {
    // The loop variable is a reference to the pointer in the node, so setting it to null below
    // clears the slot itself and not a copy.
    for (TagHandlerMapNode*& child : node->children) {
        if (child == nullptr) {
            continue;
        }
        // The subtree goes first: once the child is deleted, its pointers to deeper nodes are
        // lost. The recursion goes two levels deep for each byte of the longest key, which is
        // little for tag names.
        FreeChildren(child);
        delete child->record;
        delete child;
        child = nullptr;
    }
    // With the slots null and the count at 0 the node is a valid empty one again, so freeing twice
    // does no harm.
    node->childCount = 0;
}

void TagHandlerMap::Insert(const CText& key, const TagHandlerRecord& record) {
    // Counted even when the key already exists, because the new record may carry another handler.
    // The atomic protects the number alone; the nodes changed below have no protection against a
    // reader on another thread.
    gMapGeneration.fetch_add(1, std::memory_order_relaxed);
    TagHandlerMapNode* node = &root_;
    const char* bytes = key.GetString();
    const uint32_t length = key.GetCharCount();
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t u = UpperByte(bytes[i]);
        // A byte becomes two steps, low half first. "A" is 0x41, so the path takes slot 1 and then
        // slot 4. Lookup walks the halves in the same order, and the two must be changed together.
        for (const uint32_t step : {u & 15u, (u >> 4) & 15u}) {
            // Nodes are created where the path leaves what is already stored, so names share their
            // common beginning. In a map holding just "@PUSH", adding "@POP" reuses the four nodes
            // of "@P" and creates four more for "OP".
            if (node->children[step] == nullptr) {
                node->children[step] = new TagHandlerMapNode;
                ++node->childCount;
            }
            node = node->children[step];
        }
    }
    // A repeated key ends at the same node, where the last insertion wins; on a new node the
    // delete of null does nothing. A record pointer that an earlier Lookup returned for this key
    // is invalid from here on.
    delete node->record;
    node->record = new TagHandlerRecord{record.name, record.handler};
}

void TagHandlerMap::Insert(const char* key, TagHandler handler) {
    const CText name(key);
    // The same text serves as key and as recorded name, which FindTagHandler depends on: it
    // rejects a record whose name differs from the tag looked up.
    Insert(name, TagHandlerRecord{name, handler});
}

const TagHandlerRecord* TagHandlerMap::Lookup(const char* key, uint32_t length) const {
    // A null key is refused only together with a length, as the loop would read through it. With
    // length 0 nothing is read, and the answer is the root's record, the one for the empty key.
    if (key == nullptr && length > 0) {
        return nullptr;
    }
    const TagHandlerMapNode* node = &root_;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t u = UpperByte(key[i]);
        // The walk stops at the first missing slot, so an unknown name usually costs fewer steps
        // than its full length. Both halves need their own check, because a slot may exist for the
        // low half and not for the high one.
        node = node->children[u & 15u];
        if (node == nullptr) {
            return nullptr;
        }
        node = node->children[(u >> 4) & 15u];
        if (node == nullptr) {
            return nullptr;
        }
    }
    // Reaching a node doesn't mean that the name was stored. Nodes that are merely passed through
    // have a null record, so with "@IF" alone in the map, "@I" walks four steps and still returns
    // null.
    return node->record;
}

const TagHandlerRecord* TagHandlerMap::Lookup(const CText& key) const {
    return Lookup(key.GetString(), key.GetCharCount());
}

TagHandlerMap& GetTagHandlerMap() {
    // Built on the first call, which C++ makes safe even when several threads arrive at once, and
    // destroyed at program exit, when the destructor frees the trie. The records it hands out must
    // not be used after that.
    static TagHandlerMap map;
    return map;
}

void RegisterTagHandlers() {
    TagHandlerMap& map = GetTagHandlerMap();
    // Ids run from 0 to 238. The table and the name list are matched by index alone, so an entry
    // added or removed in the middle of one without the other would give all later names the wrong
    // handler.
    for (int32_t id = 0; id < kTagHandlerCount; ++id) {
        // Ids without a handler are inserted too, with a null handler. A plain Lookup therefore
        // finds their names, while FindTagHandler treats them like unknown ones. If two ids had
        // the same name, the later one would replace the earlier.
        map.Insert(TagNameText(id), TagHandlerTable[id]);
    }
    // These two have no table id. Being inserted after the loop, they would also take precedence
    // over a vocabulary entry of the same name.
    map.Insert("@PUSH", kPushTagHandler);
    map.Insert("@POP", kPopTagHandler);
}

TagHandler FindTagHandler(const TagHandlerMap& map, const CText& tagName) {
    const TagHandlerRecord* record = map.Lookup(tagName);
    // Three cases lead to the fallback: the name isn't stored, it is stored without a handler, or
    // the record's name differs from the tag. The last can happen because Insert accepts a key and
    // a record name that don't match.
    if (record == nullptr || record->handler == nullptr || !(record->name == tagName)) {
        return nullptr;
    }
    return record->handler;
}

uint64_t GetTagHandlerMapGeneration() {
    // A caller that keeps a handler should read this number before its lookup, not after. An
    // insertion that falls between the two then makes the kept handler look outdated, where the
    // other order would let a stale one pass as current.
    return gMapGeneration.load(std::memory_order_relaxed);
}

bool DispatchTag(const TagHandlerMap& map, const TagCall& call, bool htmlDefault, bool sqlDefault,
                 CustomTagHandler fallback, CText* defaultEncoding) {
    // Tested here because the tag name is read from the scanner on the next line. DispatchFoundTag
    // repeats the test, since it can also be called directly with a handler found earlier.
    if (call.tags == nullptr) {
        return false;
    }
    return DispatchFoundTag(FindTagHandler(map, call.tags->GetTagName()), call, htmlDefault,
                            sqlDefault, fallback, defaultEncoding);
}

bool DispatchFoundTag(TagHandler handler, const TagCall& call, bool htmlDefault, bool sqlDefault,
                      CustomTagHandler fallback, CText* defaultEncoding) {
    if (call.tags == nullptr) {
        return false;
    }
    // The output and both flags are set before the choice between handler and fallback, so either
    // starts from the same state and nothing carries over from the previous tag. displayText is
    // deliberately not reset: it belongs to the whole expansion and not to one tag.
    if (call.output != nullptr) {
        call.output->Clear();
    }
    if (call.htmlEncode != nullptr) {
        *call.htmlEncode = htmlDefault;
    }
    if (call.sqlEncode != nullptr) {
        *call.sqlEncode = sqlDefault;
    }
    // The null checks above cover this function's own writes. The pointers are passed on
    // unchanged, and CharTagHandler, for one, writes through htmlEncode without testing it, so a
    // caller has to supply whatever the handler uses.
    if (handler != nullptr) {
        return handler(call.early, call.output, call.tags, call.htmlEncode, call.displayText,
                       call.sqlEncode, call.request);
    }
    // Without a fallback an unknown tag ends like a declined one, with false and the tag left in
    // the text. The output has been emptied by then, so callers shouldn't expect its earlier
    // content.
    if (fallback == nullptr) {
        return false;
    }
    // The fallback gets one argument more than a handler, defaultEncoding, which isn't touched
    // here before the call. Built-in handlers never see it.
    return fallback(call.early, call.output, call.tags, call.htmlEncode, call.displayText,
                    call.sqlEncode, call.request, defaultEncoding);
}

void ReplaceTag(CTagIterator* tags, const CText& output) {
    if (tags == nullptr || tags->GetText() == nullptr) {
        return;
    }
    CText* text = tags->GetText();
    // The position is read before the text changes, since it is needed again for the reset. The
    // length is taken at the call below, after the handler has run, so a tag that the handler
    // extended is replaced in full.
    const uint32_t position = tags->GetPosition();
    if (text->ReplaceBytes(position, tags->GetTagLength(), output.GetString(),
                           output.GetCharCount()) == 0) {
        return;  // the text could not grow and is unchanged: the scan moves past the tag
    }
    // Scanning goes on behind the inserted bytes. A 6-byte tag at position 10 replaced by 3 bytes
    // resumes at 13, and an empty output resumes at 10, where the text after the tag now begins.
    // Resuming at the tag's start instead would expand tags inside the output and could loop
    // forever on output that contains its own tag.
    tags->Reset(position + output.GetCharCount());
}
