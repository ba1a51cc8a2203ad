/*
 * Keeps the engine's fixed words and built-in pages as constant arrays and answers lookups into
 * them by number. Each word list is a plain array of literals, and one table ties every array to
 * its id, first index and length; a second table holds whole documents keyed by type and id. A
 * request through the installed string source arrives at a ServerStringTables method, which passes
 * it to the matching free function; that function scans its table and returns a pointer to the
 * literal, or null. The lookups change nothing, so all they share is read-only data. Installing
 * the source is a separate step that connects the foundation to this path.
 */
#include "engine/server_string_table.h"

#include <iterator>

namespace {

// clang-format off

// 12900: tag names and keywords of the server language.
const char* const kList12900[] = {
    "FORM",
    "@COL",
    "@VAR",
    "@CGIPARAM",
    "@NUMROWS",
    "@CURROW",
    "@SEARCHARG",
    "@POSTARG",
    "@ERRORS",
    "/@ERRORS",
    "@ERROR",
    "CLASS",
    "APPFILENAME",
    "APPFILEPATH",
    "POSITION",
    "NUMBER1",
    "NUMBER2",
    "MESSAGE1",
    "MESSAGE2",
    "0",
    "HTML",
    "URL",
    "MULTILINE",
    "@IF",
    "@IFEQUAL",
    "@IFEMPTY",
    "@ELSE",
    "/@IF",
    "@ENDIF",
    "/@IFEQUAL",
    "@INCLUDE",
    "@RESULTS",
    "@PURGERESULTS",
    "@CURRENTDATE",
    "@CURRENTTIME",
    "@CURRENTTIMESTAMP",
    "@DATEDIFF",
    "@DAYS",
    "@DATETOSECS",
    "@TIMETOSECS",
    "@TSTOSECS",
    "@ROWS",
    "/@ROWS",
    "@ACTIONRESULT",
    "@CGIPATH",
    "@CGINAME",
    "@CGI",
    "@USERREFERENCE",
    "@SETCOOKIES",
    "Zelta_UserReference",
    "_UserReference",
    "@USERREFERENCEARGUMENT",
    "@USERREFERENCECOOKIE",
    "@CALC",
    "@VERSION",
    "@DBMS",
    "@DSTYPE",
    "@DSDATE",
    "@DSTIME",
    "@DSTIMESTAMP",
    "@PLATFORM",
    "@CURRENTACTION",
    "@LENGTH",
    "@OMIT",
    "@KEEP",
    "@UPPER",
    "@LOWER",
    "@LEFT",
    "@RIGHT",
    "@SUBSTRING",
    "@REPLACE",
    "@REPLACEALL",
    "@LOCATE",
    "@TRIM",
    "@RTRIM",
    "@LTRIM",
    "@URLENCODE",
    "@HTML",
    "@RANDOM",
    "@ASSIGN",
    "@SET",
    "@TOTALROWS",
    "@MAXROWS",
    "@STARTROW",
    "@ABSROW",
    "@ASCII",
    "@CHAR",
    "@DSNUM",
    "MULTILINEHTML",
    "METAHTML",
    "@COLUMN",
    "@ARRAY",
    "@ARGNAMES",
    "@COLS",
    "/@COLS",
    "@COMMENT",
    "/@COMMENT",
    "@CONNECTIONS",
    "@COOKIENAMES",
    "@CURCOL",
    "@DEBUG",
    "/@DEBUG",
    "@DOCS",
    "@EXIT",
    "@EXPIRE",
    "@ISDATE",
    "@ISNUM",
    "@ISTIME",
    "@ISTIMESTAMP",
    "@JAVA",
    "/@JAVA",
    "@NEXTVAL",
    "@NUMCOLS",
    "@POSTARGNAMES",
    "@SCRIPT",
    "/@SCRIPT",
    "@SEARCHARGNAMES",
    "@VARINFO",
    "@VARNAMES",
    "@ELSEIF",
    "@ELSEIFEMPTY",
    "@ELSEIFEQUAL",
    "@SERVERSTATUS",
    "@URL",
    "@TIMER",
    "@REGEX",
    "@PURGE",
    "@TOKENIZE",
    "@TMPFILENAME",
    "@NEXT",
    "@PREV",
    "@ARG",
    "@FOR",
    "/@FOR",
    "@CIPHER",
    "@SQL",
    "@LITERAL",
    "@DUMPDEBUG",
    "@FORMAT",
    "@APPFILE",
    "@APPFILENAME",
    "@APPFILEPATH",
    "@TOGMT",
    "@SECSTODATE",
    "@SECSTOTIME",
    "@SECSTOTS",
    "JAVASCRIPT",
    "NONE",
    "SQL",
    "@SQ",
    "@DQ",
    "@BS",
    "@SORT",
    "@DISTINCT",
    "@TRANSPOSE",
    "@UNION",
    "@INTERSECT",
    "@FILTER",
    "@MAP",
    "@UNSHIFT",
    "@SHIFT",
    "@CRLF",
    "@PRODUCT",
    "@!",
    "@NUMAFFECTED",
    "@BREAK",
    "@CONTINUE",
    "@EXCLUDE",
    "/@EXCLUDE",
    "@ADDROWS",
    "@DELROWS",
    "@METAOBJECTHANDLERS",
    "@BIND",
    "@DOMINSERT",
    "/@DOMINSERT",
    "@DOMREPLACE",
    "/@DOMREPLACE",
    "@DOMDELETE",
    "@ELEMENTNAME",
    "@ELEMENTATTRIBUTE",
    "@ELEMENTATTRIBUTES",
    "@ELEMENTVALUE",
    "@APPPATH",
    "@APPNAME",
    "@APPKEY",
    "@DATASOURCESTATUS",
    "Zelta_CGIIP",
    "Zelta_Client",
    "@PURGECACHE",
    "@CHOICELIST",
    "@VISITORID",
    "@CLASSFILE",
    "@CLASSFILEPATH",
    "@GETPARAM",
    "@SETPARAM",
    "@ISALPHA",
    "@DOM",
    "@DOMAIN",
    "@OBJECTS",
    "/@OBJECTS",
    "@NULLOBJECT",
    "@ISNULLOBJECT",
    "@CREATEOBJECT",
    "@NUMOBJECTS",
    "@OBJECTAT",
    "@CALLMETHOD",
    "@VARPARAM",
    "@RELOADCUSTOMTAGS",
    "@CUSTOMTAGS",
    "@CONFIGPATH",
    "@RELOADCONFIG",
    "@WEBROOT",
    "@CLEARERRORS",
    "@THROWERROR",
    "@URLDECODE",
    "@LOGMESSAGE",
    "@SERVERNAME",
    "CDATA",
    "@PAD",
    "@EMAIL",
    "@EMAILSESSION",
    "@MIMEBOUNDARY",
    "@ISMETASTACKTRACE",
    "@METASTACKTRACE",
    "@DEFINE",
    "@HTTPSTATUSCODE",
    "@HTTPREASONPHRASE",
    "@MAKEPATH",
    "@IFNOTEMPTY",
    "@ELSEIFNOTEMPTY",
    "@WHILE",
    "/@WHILE",
    "@LDAPSEARCH",
    "@LDAPADD",
    "@LDAPMODIFY",
    "@LDAPDELETE",
    "@DOMSEARCH",
    "@HTTPATTRIBUTE",
    "@XSLT",
    "@CRYPT"
};

// 12800: CGI variable names.
const char* const kList12800[] = {
    "HTTP_SEARCH_ARGS",
    "PATH_ARGS",
    "POST_ARGS",
    "METHOD",
    "CLIENT_ADDRESS",
    "FROM_USER",
    "USERNAME",
    "PASSWORD",
    "SERVER_NAME",
    "SERVER_PORT",
    "SCRIPT_NAME",
    "REFERER",
    "USER_AGENT",
    "CONTENT_TYPE",
    "CONTENT_LENGTH",
    "ACTION",
    "ACTION_PATH",
    "CLIENT_IP",
    "FULL_REQUEST",
    "HTTP_COOKIE",
    "PATH_TRANSLATED",
    "SERVER_DIRECTORY_PATH",
    "PLUGIN_NAME",
    "ZELTA_CLIENT"
};

// 12901: configuration keys and fixed configuration values.
const char* const kList12901[] = {
    "loggingLevel",
    "NoLogging",
    "LogLevel1",
    "LogLevel2",
    "LogLevel3",
    "LogLevel4",
    "logToResults",
    "true",
    "false",
    "dateFormat",
    "timeFormat",
    "timestampFormat",
    "maxSessions",
    "cache",
    "variableTimeout",
    "dataSourceLife",
    "httpHeader",
    "encodeResults",
    "userKey",
    "altuserKey",
    "results",
    "cacheSize",
    "itemBufferSize",
    "postArgFilter",
    "Set-Cookie: Zelta_UserReference=<@USERREFERENCE>; path=/<@CRLF>",
    "decimalChar",
    "thousandsChar",
    "DBdecimalChar",
    "currencyChar",
    "APrefix",
    "ASuffix",
    "RPrefix",
    "RSuffix",
    "CPrefix",
    "CSuffix",
    "DefaultScope",
    "CDelim",
    "RDelim",
    "domainScopeKey",
    "stripChars",
    "resultSet",
    "debugMode",
    "AppFileSetting",
    "ForceOn",
    "ForceOff",
    "variableTimeoutTrigger",
    "javaScriptSwitch",
    "javaSwitch",
    "externalSwitch",
    "mailSwitch",
    "fileReadSwitch",
    "fileWriteSwitch",
    "fileDeleteSwitch",
    "passThroughSwitch",
    "docsSwitch",
    "perlSwitch",
    "mailServer",
    "mailPort",
    "mailDefaultFrom",
    "configPasswd",
    "persistentRestart",
    "startupUrl",
    "shutdownUrl",
    "startstopTimeout",
    "maxHeapSize",
    "crontabFile",
    "returnDepth",
    "maxActions",
    "queryTimeout",
    "validHosts",
    "listenerPort",
    "enableZeltaUserDocs",
    "headerFile",
    "defaultErrorFile",
    "varCachePath",
    "LibraryPath",
    "timeoutHtml",
    "logDir",
    "pidFile",
    "threadPoolSize",
    "noSQLEncoding",
    "transactionBlocking",
    "staticNumericChars",
    "userAgent",
    "dsConfig",
    "lockConfig",
    "cacheIncludeFiles",
    "dsConfigFile",
    "ZCFSearchPath",
    "secureObjectList",
    "objectConfigFile",
    "customTagsPath",
    "absolutePathPrefix",
    "applicationSwitch",
    "appConfigFile",
    "domainConfigFile",
    "CustomScopeSwitch",
    "mailAdmin",
    "limitUrlThreads",
    "requestQueueLimit",
    "MonitorListenerPort",
    "monitorValidHosts",
    "monitorPassword"
};

// 12902: attribute names of tags.
const char* const kList12902[] = {
    "ACTION",
    "CHARS",
    "ENCODING",
    "EXPR",
    "FORMAT",
    "FROM",
    "HIGH",
    "ITEM",
    "LENGTH",
    "LOW",
    "NAME",
    "ARRAY1",
    "ARRAY2",
    "NUM",
    "OFFSET",
    "PATH",
    "PRECISION",
    "RESOLVE",
    "SUBSTRING",
    "TARGET",
    "VALUE",
    "VALUE1",
    "VALUE2",
    "VALUES",
    "SCOPE",
    "SCOPE1",
    "SCOPE2",
    "ROWS",
    "COLS",
    "RDELIM",
    "CDELIM",
    "USERREF",
    "ATTRIBUTE",
    "APREFIX",
    "ASUFFIX",
    "RPREFIX",
    "RSUFFIX",
    "CPREFIX",
    "CSUFFIX",
    "NONE",
    "TYPE",
    "PUSH",
    "ARRAY",
    "STEP",
    "SEARCH",
    "POST",
    "IMAGE",
    "START",
    "STOP",
    "COOKIE",
    "CODE",
    "DATE",
    "DATE1",
    "DATE2",
    "DAYS",
    "FILE",
    "INFORMAT",
    "PART",
    "NUMCHARS",
    "STR",
    "FINDSTR",
    "REPLACESTR",
    "POSITION",
    "TIME",
    "TS",
    "LOCATION",
    "BASE",
    "BLOCK",
    "EXPIRES",
    "DOMAIN",
    "SECURE",
    "LITERAL",
    "LEVEL",
    "KEY",
    "ASTEXT",
    "TRUE",
    "FALSE",
    "USERAGENT",
    "COLUMN",
    "DIRECTION",
    "UNIQUE",
    "SECS",
    "CHAR",
    "COMMENT",
    "LANGUAGE",
    "JAVASCRIPT",
    "PERL",
    "TIMEOUT",
    "ASC",
    "DESC",
    "DICT",
    "NUM",
    "ALPHA",
    "SMART",
    "OBJECT",
    "PARENT",
    "CHILD",
    "ONLY",
    "ELEMENT",
    "DNS",
    "ID",
    "TYPES",
    "SIZE",
    "OPTIONS",
    "VALUES",
    "SELECTED",
    "MULTIPLE",
    "CLASS",
    "STYLE",
    "ONBLUR",
    "ONCHANGE",
    "ONFOCUS",
    "ONCLICK",
    "SELECTEXTRAS",
    "TABLEEXTRAS",
    "OPTIONEXTRAS",
    "TREXTRAS",
    "TDEXTRAS",
    "LABELPREFIX",
    "LABELSUFFIX",
    "ORDER",
    "BINDTYPE",
    "BINDNAME",
    "DATATYPE",
    "SCALE",
    "ITEMVAR",
    "ITEMSCOPE",
    "OBJECTID",
    "INITSTRING",
    "EXPIRYURL",
    "USER",
    "PASSWORD",
    "SYSTEMOBJECT",
    "METHOD",
    "METHODTYPE",
    "PARAMTYPES",
    "COLUMNS",
    "NUMBER",
    "DESCRIPTION",
    "MESSAGE",
    "LOGLEVEL",
    "USERNAME",
    "POSTARGS",
    "POSTARGARRAY",
    "WAITFORRESULT",
    "DETAILEDRESPONSE",
    "SUPPRESS"
};

// 12903: configuration variable names in capitals.
const char* const kList12903[] = {
    "ALTUSERKEY",
    "APREFIX",
    "ASUFFIX",
    "CACHE",
    "CACHESIZE",
    "CDELIM",
    "CONFIGPASSWD",
    "CPREFIX",
    "CRONTABFILE",
    "CSUFFIX",
    "CURRENCYCHAR",
    "DATASOURCELIFE",
    "DATEFORMAT",
    "DBDECIMALCHAR",
    "DEBUGMODE",
    "DECIMALCHAR",
    "DEFAULTERRORFILE",
    "DEFAULTSCOPE",
    "DOCSSWITCH",
    "DOMAINSCOPEKEY",
    "ENABLEZELTAUSERDOCS",
    "ENCODERESULTS",
    "EXTERNALSWITCH",
    "FILEDELETESWITCH",
    "FILEREADSWITCH",
    "FILEWRITESWITCH",
    "HEADERFILE",
    "ITEMBUFFERSIZE",
    "JAVASCRIPTSWITCH",
    "JAVASWITCH",
    "LISTENERPORT",
    "LOGDIR",
    "LOGGINGLEVEL",
    "LOGTORESULTS",
    "MAILDEFAULTFROM",
    "MAILPORT",
    "MAILSERVER",
    "MAILSWITCH",
    "MAXACTIONS",
    "MAXHEAPSIZE",
    "MAXSESSIONS",
    "NOSQLENCODING",
    "PASSTHROUGHSWITCH",
    "PERSISTENTRESTART",
    "PIDFILE",
    "POSTARGFILTER",
    "QUERYTIMEOUT",
    "RDELIM",
    "RETURNDEPTH",
    "RPREFIX",
    "RSUFFIX",
    "SHUTDOWNURL",
    "STARTSTOPTIMEOUT",
    "STARTUPURL",
    "STATICNUMERICCHARS",
    "STRIPCHARS",
    "THOUSANDSCHAR",
    "THREADPOOLSIZE",
    "TIMEFORMAT",
    "TIMEOUTHTML",
    "TIMESTAMPFORMAT",
    "TRANSACTIONBLOCKING",
    "USERAGENT",
    "USERKEY",
    "VALIDHOSTS",
    "VARCACHEPATH",
    "VARIABLETIMEOUT",
    "LOCKCONFIG",
    "CACHEINCLUDEFILES",
    "DSCONFIGFILE",
    "ZCFSEARCHPATH",
    "OBJECTCONFIGFILE",
    "CUSTOMTAGSPATH",
    "ABSOLUTEPATHPREFIX",
    "APPLICATIONSWITCH",
    "APPCONFIGFILE",
    "DOMAINCONFIGFILE",
    "CUSTOMSCOPESWITCH",
    "MAILADMIN",
    "LIMITURLTHREADS",
    "REQUESTQUEUELIMIT"
};

// 12904: the reference tag name.
const char* const kList12904[] = {
    "@__REF",
    "NONE"
};

// 12905: data-source settings.
const char* const kList12905[] = {
    "TYPE",
    "MAXCONNECTIONS",
    "SINGLETHREADED",
    "SQL92OUTERJOINS",
    "SQLUSECOLUMNALIASES"
};

// 12906: the built-in class-file handler's texts.
const char* const kList12906[] = {
    "Zelta Class File Handler",
    "ZCF",
    "Meta object native object handler for Corvane Class Files"
};

// 12907: data-source statistics names.
const char* const kList12907[] = {
    "Version",
    "Name",
    "Type",
    "Info",
    "ThreadSafe",
    "UserName",
    "MaxConnections",
    "NumConnections",
    "NumExpiredConnections",
    "MinutesIdle",
    "NumQryExecuted",
    "MaxQryProcessTime",
    "AvgQryProcessTime",
    "MaxRowSetSize",
    "AvgRowSetSize",
    "ErrorsGenerated",
    "SQLUseColumnAliases"
};

// 12908: gateway statistics names.
const char* const kList12908[] = {
    "Version",
    "Name",
    "Type",
    "Info",
    "UserName",
    "NumConnections",
    "MinutesOpened",
    "MinutesIdle",
    "LastUsedBy",
    "ErrorsGenerated"
};

// 12909: custom-tag search keys.
const char* const kList12909[] = {
    "Path",
    "Domain"
};

// 12910: object rule keys.
const char* const kList12910[] = {
    "Rule",
    "Object"
};

// 12911: object rule values.
const char* const kList12911[] = {
    "All",
    "None",
    "Only",
    "Except"
};

// 13000: error-class names.
const char* const kList13000[] = {
    "Internal",
    "External",
    "SQL",
    "DBMS",
    "JavaScript",
    "Perl",
    "Application",
    "OS"
};

// 14000: calculator messages.
const char* const kList14000[] = {
    "DIVIDED BY 0: ",
    "Error: Bad Input Parameter: "
};

// 10001: debug-trace warnings (index 2 only).
const char* const kList10001[] = {
    "[Warning] <b>Memory is low!</b>  Debugging information will be truncated."
};

// 10002: file and preference names.
const char* const kList10002[] = {
    "Error.htx",
    "Zelta.log",
    "Zelta 2000 Server Preferences",
    "Header.htx",
    "Zelta FM Preferences"
};

// 10003: the log category of the server.
const char* const kList10003[] = {
    "Zelta"
};

// 10004: the Mossel data-source kind: name, empty text, three scripts.
const char* const kList10004[] = {
    "MosselLink",
    "",
    "printctl 12,12,12,4,5,6,7,8,12,10,11,12;\n$datefmt = \"MM/DD/YYYY\";\n$timefmt = \"HH:MM:SS\";\n$tsfmt = \"MM/DD/YYYY HH:MM:SS\";",
    "open database \"<***>\";",
    "errorctl 1;\nuse database \"<***>\";\nif ($sqlcode == -10107) {\n $sqlcode = 0;\n  open database \"<***>\";\n  }\nif ($sqlcode != 0)\n  error $sqlcode;\nerrorctl 0;"
};

// 10010: FileMaker data-source kinds.
const char* const kList10010[] = {
    "FMJ3",
    "FMP3",
    "FMC3",
    "FMS3",
    "FMK3",
    "FMP5"
};

// clang-format on

// Searched in this order; the first list with the id wins.
const ServerStringList kServerStringTable[] = {
    {12900, 1, static_cast<int16_t>(std::size(kList12900)), kList12900},
    {12800, 1, static_cast<int16_t>(std::size(kList12800)), kList12800},
    {12901, 1, static_cast<int16_t>(std::size(kList12901)), kList12901},
    {12902, 1, static_cast<int16_t>(std::size(kList12902)), kList12902},
    {12903, 1, static_cast<int16_t>(std::size(kList12903)), kList12903},
    {12904, 1, static_cast<int16_t>(std::size(kList12904)), kList12904},
    {12905, 1, static_cast<int16_t>(std::size(kList12905)), kList12905},
    {12906, 1, static_cast<int16_t>(std::size(kList12906)), kList12906},
    {12907, 1, static_cast<int16_t>(std::size(kList12907)), kList12907},
    {12908, 1, static_cast<int16_t>(std::size(kList12908)), kList12908},
    {12909, 1, static_cast<int16_t>(std::size(kList12909)), kList12909},
    {12910, 1, static_cast<int16_t>(std::size(kList12910)), kList12910},
    {12911, 1, static_cast<int16_t>(std::size(kList12911)), kList12911},
    {13000, 1, static_cast<int16_t>(std::size(kList13000)), kList13000},
    {14000, 1, static_cast<int16_t>(std::size(kList14000)), kList14000},
    {10001, 2, static_cast<int16_t>(std::size(kList10001)), kList10001},
    {10002, 1, static_cast<int16_t>(std::size(kList10002)), kList10002},
    {10003, 1, static_cast<int16_t>(std::size(kList10003)), kList10003},
    {10004, 1, static_cast<int16_t>(std::size(kList10004)), kList10004},
    {10010, 1, static_cast<int16_t>(std::size(kList10010)), kList10010}};

// Each text is one string that the language joins from adjacent literals, so a comma between two
// of them would end the text early. Server tags inside the texts, such as the @ERRORS block of the
// error page or @CRLF in the header, are stored as written, and a lookup returns them unexpanded.
// The page with id 1 ends by opening an HTML comment, so an HTML parser treats whatever is sent
// after it as comment until a closing mark. Keep each pair of type and id unique, because the
// search stops at the first match.
const ServerTextRecord kServerTextTable[] = {
    // the default error page
    {kServerTextHtml, 0,
     "<h3>Error</h3>\n"
     "An error occurred while processing your request:<p>\n"
     "\n"
     "<@ERRORS>\n"
     "File: <b><@ERROR APPFILENAME></b><br>\n"
     "Position: <b><@ERROR position></b><br>\n"
     "Class: <b><@ERROR class></b><br>\n"
     "Main Error Number: <b><@ERROR number1></b><br>\n"
     "<@ifequal <@ERROR number2> 0>\n"
     "<@else>\n"
     "Secondary Error Number: <b><@ERROR number2></b><br>\n"
     "</@ifequal><p>\n"
     "<i>\n"
     "<@ERROR message1><br>\n"
     "<@ifequal <@ERROR message2> \"\">\n"
     "<@else><@ERROR message2><br>\n"
     "</@ifequal><p>\n"
     "</i>\n"
     "</@ERRORS>"},
    // the page for a request that names an application file as a document
    {kServerTextHtml, 1,
     "<HTML>\n"
     "<HEAD>\n"
     "<TITLE>Error - Not a viewable document</TITLE>\n"
     "</HEAD>\n"
     "<BODY>\t\n"
     "<H2>This is a Corvane application file.</H2>\n"
     "\tIt is usable only by the Zelta Application Server.\n"
     "<P>\n"
     "\tYou are probably seeing this message for one of the following reasons:<BR>\n"
     "\t<UL>\n"
     "\t<LI><B>You are trying to load the application file directly instead of specifying it as a "
     "path argument to Zelta.</B><br> Use the correct URL syntax.\n"
     "\t<LI><B>You are using the <@INCLUDE> tag to include it in result HTML.</B><br>\n"
     "You cannot do that because this is not an HTML document.\n"
     "\t<LI><B>(Macintosh only) Your WebSTAR action for Zelta is set up incorrectly.</B><br> "
     "Consult your WebSTAR documentation.\n"
     "\t</UL>\n"
     "</BODY>\n"
     "</HTML>\n"
     "\t<!--\n"},
    // the time-out page
    {kServerTextHtml, 2,
     "<HTML><HEAD><TITLE>Request Timed Out</TITLE></HEAD><BODY><H3>Request Timed Out</H3>Your "
     "request could not be completed within the time allowed by the application "
     "server.</BODY></HTML>"},
    // the default HTTP header
    {kServerTextHttp, 128,
     "Content-Type: text/html<@CRLF><@SETCOOKIES><@USERREFERENCECOOKIE><@CRLF>"}};

}  // namespace

// Hands out the table itself, not a copy. It has no end marker, so a caller that walks it needs
// the count, which is 20 with the present lists. The lists are not sorted by id: 12900 stands
// before 12800, and 10001 comes near the end. The storage is static, so the caller may keep the
// pointer for the whole run and must not free it.
const ServerStringList* GetServerStringLists(size_t* count) {
    // A caller that wants only the start of the table may pass null; without this test the store
    // would go through a null pointer.
    if (count != nullptr) {
        *count = std::size(kServerStringTable);
    }
    return kServerStringTable;
}

// Scans from the front, so the cost depends on where a list stands: 12900 matches on the first
// comparison, 10010 on the twentieth. Because the table is not ordered by id, a binary search
// would miss lists unless the rows were rearranged first. FindServerStringEntry uses the result to
// learn a list's range before it touches the texts.
const ServerStringList* FindServerStringList(int16_t listId) {
    // The loop variable has to be a reference. The address returned below is then that of the
    // static table row; with a copy it would point to a local object that is gone once the
    // function returns.
    for (const ServerStringList& list : kServerStringTable) {
        if (list.listId == listId) {
            return &list;
        }
    }
    // Reached for an id that no row carries, such as 0 or 12912. FindServerStringEntry passes this
    // on as a null text.
    return nullptr;
}

// Finds the list, then turns the caller's index into an array offset by subtracting firstIndex.
// For list 12900 and index 2 the first index is 1, so the offset is 1 and the text is "@COL". List
// 10001 starts at 2, so index 2 gives offset 0 and the low-memory warning, while index 1 gives
// null. Texts are found by place alone: a word inserted in the middle of a list renumbers every
// word behind it, while one added at the end leaves the existing indices as they are.
const char* FindServerStringEntry(int16_t listId, int16_t index) {
    const ServerStringList* list = FindServerStringList(listId);
    // The order of the tests matters. A missing list must be ruled out before its fields are read,
    // and an index below firstIndex must be refused here because its negative offset would pass
    // the upper test: index 0 in a list that starts at 1 gives -1, which is less than the count.
    // The upper limit excludes the count itself: list 12904 has 2 texts, so index 2 gives offset 1
    // and passes, while index 3 gives offset 2 and is refused. The subtraction is done in int, so
    // two int16_t values cannot overflow it.
    if (list == nullptr || index < list->firstIndex || index - list->firstIndex >= list->count) {
        return nullptr;
    }
    // A word that stands twice in its list, as "NUM" does in 12902, has two indices, and each
    // leads to its own entry. The pointer is to the literal itself: it stays valid for the whole
    // run, and the caller must neither change nor free it.
    return list->texts[index - list->firstIndex];
}

// Works like GetServerStringLists, but for the documents: the records are handed out in place,
// there are 4 of them, and no end marker follows. The ids run 0, 1, 2 and then 128, so a position
// in the array is not an id; FindServerTextEntry is the way to go from an id to a text.
const ServerTextRecord* GetServerTextRecords(size_t* count) {
    // With a null count the caller gets just the pointer, and nothing in the records themselves
    // tells it where to stop.
    if (count != nullptr) {
        *count = std::size(kServerTextTable);
    }
    return kServerTextTable;
}

// An id has a meaning only within its type, so both must match. The http type with id 128 passes
// over the three html records and returns the default header. The http type with id 0 gives null,
// although an html record has the id 0.
const char* FindServerTextEntry(int32_t type, int16_t id) {
    for (const ServerTextRecord& record : kServerTextTable) {
        // The type is compared as one 32-bit number, so the match is exact and letter case counts:
        // the code for 'HTML' in capitals is a different number from kServerTextHtml and finds
        // nothing.
        if (record.type == type && record.id == id) {
            return record.text;
        }
    }
    // Null means that the pair is unknown, so a caller has to test the result before using it as a
    // string.
    return nullptr;
}

// The resource id of the interface is the list id here, and the index goes through unchanged, so
// the list's own first index applies: resource 13000 with index 3 gives "SQL". The object has no
// fields of its own; the answer comes entirely from the constant tables.
const char* ServerStringTables::FindServerString(int16_t resourceId, int16_t index) const {
    return FindServerStringEntry(resourceId, index);
}

// The code is used as the record type without any conversion, so its bytes must already be in the
// order of the kServerText constants. For example, kServerTextHtml with id 2 gives the time-out
// page.
const char* ServerStringTables::FindServerText(int32_t fourCC, int16_t id) const {
    return FindServerTextEntry(fourCC, id);
}

ServerStringTables& BuiltInServerStringTables() {
    // Built on the first call, and the language guarantees that this happens once even when
    // several threads arrive together. Every call returns the same object, which is why its
    // address can serve as the installed source.
    static ServerStringTables tables;
    return tables;
}

// Provides a default and does not override: a program that wants a source of its own sets it
// before this call, and then gets that same source back untouched. Callers should therefore use
// the returned pointer and not assume that it is the built-in object.
IServerStringSource* InstallServerStringTables() {
    IServerStringSource* current = GetServerStringSource();
    if (current != nullptr) {
        return current;
    }
    // The address belongs to a static object, so it remains valid after this function returns, and
    // whoever receives it must not delete it. A local object here would leave the foundation with
    // a dangling pointer.
    SetServerStringSource(&BuiltInServerStringTables());
    // Asks for the source again instead of returning the address just passed in, so the caller
    // gets what GetServerStringSource reports from now on.
    return GetServerStringSource();
}
