/*
 * Builds an HTML description of one document: a heading, an index of its actions, then a detailed
 * section for each. Open must come first, because it picks the file that WriteDocs reads, and the
 * destructor hands that file back if it came from the server. WriteDocs walks the action tree
 * twice, first for the index links and then for the sections they jump to, and does the same for
 * the methods of a class file. Text flows through small templates with "___" places, filled either
 * raw or escaped, and each writer appends to the same output text. The class writers share
 * currentClass_, which holds a class only while WriteDocs is going through the class list.
 */
#include "engine/query_docs.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "metaobj/items.h"
#include "metaobj/type_desc.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/assign_action.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/external_actions.h"
#include "model/file_action.h"
#include "model/java_action.h"
#include "model/jump_actions.h"
#include "model/legacy_branch_actions.h"
#include "model/loop_actions.h"
#include "model/mail_action.h"
#include "model/modify_actions.h"
#include "model/object_actions.h"
#include "model/presentation_action.h"
#include "model/query_specification.h"
#include "model/script_action.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "model/source_specification.h"
#include "model/transaction_actions.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"

namespace {

// Open gives this one code for every refusal: a null request, a second call on an object that
// already has a file, a file that was not found, and a run-only file.
constexpr int16_t kNoDocument = -101;
// The GetKind value of a file that makes WriteDocs go on from the action tree to the class list.
constexpr int32_t kClassFileKind = 2;
// Line width for the long texts that are wrapped before they are shown: output HTML, mail messages
// and scripts.
constexpr uint32_t kWrapColumn = 78;
// Marks a place in a template. FillTemplate searches for exactly these three underscores, so fixed
// template text must not hold them for any other purpose.
constexpr std::string_view kPlace = "___";

// How a value goes into its place.
enum class Fill { kRaw, kEscaped };

// The template with its places filled by the values, the first value in the first place. A
// null value leaves its place as it is. The template is filled on its own, so the places of a
// value that holds "___" are never counted.
CText FillTemplate(const char* text, std::initializer_list<const CText*> values,
                   Fill fill = Fill::kRaw) {
    // Places and values are paired by position. With too few values the remaining places keep
    // their "___", and surplus values are ignored: "a ___ b ___" with the single value "X" gives
    // "a X b ___".
    const std::string_view templ(text);
    CText out;
    size_t from = 0;
    auto value = values.begin();
    for (size_t place = templ.find(kPlace); place != std::string_view::npos;
         place = templ.find(kPlace, from)) {
        // A string_view piece has no terminator of its own, so it is copied into a std::string
        // before c_str() is handed on.
        const std::string before(templ.substr(from, place - from));
        out.AppendString(before.c_str());
        if (value != values.end() && *value != nullptr) {
            // Escaping touches the values alone. The template's own tags go out unchanged, and one
            // call uses one mode for all its values, which is why some writers split a row over
            // two calls.
            if (fill == Fill::kEscaped) {
                TQueryDocs::FillEscaped(**value, &out);
            } else {
                out.AppendText(**value);
            }
        } else {
            out.AppendString("___");
        }
        // The value is used up even when it was null, so the values after it still land in their
        // own places.
        if (value != values.end()) {
            ++value;
        }
        // The search goes on behind the place in the template, not in the output.
        from = place + kPlace.size();
    }
    out.AppendString(std::string(templ.substr(from)).c_str());
    return out;
}

// Turns a null pointer into an empty text, so callers can pass on a getter's result without a
// test.
CText Text(const char* text) {
    return CText(text != nullptr ? text : "");
}

CText Narrow(const CWideString& text) {
    return Text(text.GetNarrow());
}

// A four-character code as its characters, most significant byte first.
CText CodeText(uint32_t code) {
    // Each shift moves one byte down to the low eight bits and the cast drops the rest. For
    // example 0x6F646263 gives 'o', 'd', 'b', 'c', shown as "odbc".
    const char bytes[5] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 8), static_cast<char>(code), 0};
    CText out;
    out.AssignBytes(bytes, 4);
    return out;
}

CText Wrapped(const CText& text) {
    // WrapLines changes the text it is called on, so the work is done on a copy and the action's
    // own text stays as it was.
    CText out(text);
    out.WrapLines(kWrapColumn);
    return out;
}

// The output HTML of an action as a PRE block shows it.
CText BlockEscaped(const CText& text) {
    // Wrapping comes before escaping, so the column counts the characters a reader sees. Done the
    // other way round, one "<" would count as the four characters of "&lt;".
    CText out(Wrapped(text));
    // The ampersand has to go first. If it came after the others, the "&lt;" made from "<" would
    // turn into "&amp;lt;". In this order "a < b" ends as "a&nbsp;&lt;&nbsp;b".
    out.ReplaceAllExact("&", "&amp;");
    out.ReplaceAllExact(">", "&gt;");
    out.ReplaceAllExact("<", "&lt;");
    out.ReplaceAllExact("\"", "&quot;");
    out.ReplaceAllExact(" ", "&nbsp;");
    return out;
}

// The display form of a criteria or condition operator between CENTER tags; an unknown code is
// shown as its own text.
CText OperatorText(const char* field) {
    // The field holds the operator as four characters, padded with blanks where the form is
    // shorter, and is compared as one number. The forms below are already HTML, so callers must
    // fill the result in raw: escaping would show the CENTER tags as text.
    const uint32_t code = FieldCode(field);
    const char* form = nullptr;
    switch (code) {
        case MakeKind(" *= "):
            form = "*=";
            break;
        case MakeKind(" =* "):
            form = "=*";
            break;
        case MakeKind("cont"):
            form = "contain";
            break;
        case MakeKind("ewth"):
            form = "end with";
            break;
        case MakeKind("gteq"):
            form = "&gt=";
            break;
        case MakeKind("gthn"):
            form = "&gt;";
            break;
        case MakeKind("inul"):
            form = "is null";
            break;
        case MakeKind("iseq"):
            form = "=";
            break;
        case MakeKind("isnt"):
            form = "!=";
            break;
        case MakeKind("lteq"):
            form = "&lt;=";
            break;
        case MakeKind("lthn"):
            form = "&lt;";
            break;
        case MakeKind("nnul"):
            form = "is not null";
            break;
        case MakeKind("swth"):
            form = "start with";
            break;
        default:
            break;
    }
    CText out("<CENTER>");
    out.AppendText(form != nullptr ? CText(form) : FieldText(field));
    out.AppendString("</CENTER>");
    return out;
}

// A join type shows only the three join forms.
CText JoinOperatorText(uint32_t code) {
    // Any other join type leaves the cell with empty CENTER tags instead of showing the code,
    // since a number has no text of its own to fall back on as OperatorText does.
    const char* form = code == kJoinLeftOuter    ? "*="
                       : code == kJoinRightOuter ? "=*"
                       : code == kJoinEqual      ? "="
                                                 : "";
    CText out("<CENTER>");
    out.AppendString(form);
    out.AppendString("</CENTER>");
    return out;
}

CText Dotted(const char* table, const char* column) {
    // The dot is written whatever the two fields hold, so a column without a table name appears as
    // ".name".
    CText out(FieldText(table));
    out.AppendChar('.');
    out.AppendText(FieldText(column));
    return out;
}

// The four characters of a code, most significant first.
constexpr uint32_t CodeOf(const char* code) {
    // The step through unsigned char matters where char is signed: a character above 127 would
    // otherwise widen to a negative number and set all the higher bits. "goto" gives 0x676F746F.
    // The text must have at least four characters, since four are read without a length test.
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// A null action is of no kind, so callers may ask before they have tested the pointer.
bool IsKind(TQuerySpecification* action, const char* code) {
    return action != nullptr && action->GetKind() == CodeOf(code);
}

// A missing action counts as a container. Writers that return on true have thereby also ruled out
// null and can use the action freely afterwards.
bool IsContainer(TQuerySpecification* action) {
    return action == nullptr || action->GetKind() == kKindContainer;
}

// Shared by the conditional and the unconditional branch. Its single place takes the name of the
// target action.
const char kBranchToAction[] =
    "\n<TABLE BORDER=1> <TR><TH>Branch to action</TH></TR> <TR><TD><TT>___</TT></TD></TR> "
    "</TABLE><BR>";

}  // namespace

TQueryDocs::TQueryDocs() = default;

TQueryDocs::~TQueryDocs() {
    // Only a document fetched through the server context is given back. ownFile_ is true for the
    // request's own current file, which was not taken from the server and so must not be released
    // here.
    if (file_ != nullptr && !ownFile_ && server_ != nullptr) {
        server_->ReleaseDocument(file_);
    }
}

// An empty path means the file the request is running, any other path a document looked up through
// the server context. The object serves one file: once file_ is set, further calls are refused and
// the first file stays in place. Callers have to go by the return value, 0 for success.
int16_t TQueryDocs::Open(TQueryThread* request, const CText& path) {
    if (request == nullptr || file_ != nullptr) {
        return kNoDocument;
    }
    TZeltaFile* file = nullptr;
    if (path.IsEmpty()) {
        // The cast gives null when the current file is of another class, and the null test below
        // then reports it like a file that was not found.
        file = dynamic_cast<TZeltaFile*>(request->GetCurrentFile());
        // Set together with the file, because the destructor decides by this flag whether there is
        // anything to release.
        ownFile_ = true;
    } else if ((server_ = request->GetServerContext()) != nullptr) {
        file = server_->GetDocument(path, request);
        ownFile_ = false;
    }
    if (file == nullptr) {
        return kNoDocument;
    }
    // Stored before the run-only test on purpose of release: a run-only document that came from
    // the server is refused, yet the destructor must still find it in file_ to hand it back.
    file_ = file;
    if (file->IsRunOnly()) {
        return kNoDocument;
    }
    // Kept for the heading of the page. It is empty when the request's current file was chosen,
    // and the heading is then empty too.
    path_.AssignText(path);
    return 0;
}

const char* TQueryDocs::KindName(TQuerySpecification* action) {
    if (action == nullptr) {
        return "unknown";
    }
    struct Entry {
        const char* code;
        const char* name;
    };
    // Codes are compared through CodeOf, which reads four characters, so a short one needs its
    // blanks, as in "if  ". Several codes may share a name. A kind without an entry is shown as
    // "unknown".
    static constexpr Entry kNames[] = {
        {"adll", "External"},
        {"aevt", "External"},
        {"jvvt", "External"},
        {"asgn", "Assign"},
        {"bgnt", "TransactionOpen"},
        {"bran", "Branch"},
        {"brtr", "Branch"},
        {"brek", "Break"},
        {"calm", "Call Method Action"},
        {"cobj", "CreateObjectInstance"},
        {"cust", "CustomSQL"},
        {"dele", "Delete"},
        {"elif", "Elseif"},
        {"else", "Else"},
        {"endt", "TransactionClose"},
        {"flvt", "File"},
        {"forl", "For"},
        {"grop", "Group"},
        {"if  ", "If"},
        {"igrp", "InsertGroup"},
        {"insr", "Insert"},
        {"mail", "Email"},
        {"null", "Results"},
        {"oblp", "ObjectLoop"},
        {"pres", "Presentation"},
        {"scrp", "Script"},
        {"sgrp", "SearchGroup"},
        {"srch", "Search"},
        {"stop", "Return"},
        {"updt", "Update"},
        {"whil", "While"},
    };
    // Tested ahead of the table because the name depends on the action and not on its kind alone:
    // a jump with a target is a "Branch", one without a target is a "Return".
    if (IsKind(action, "goto")) {
        const auto* jump = dynamic_cast<TControlFlowSpecification*>(action);
        return jump != nullptr && !jump->GetTargetName().IsEmpty() ? "Branch" : "Return";
    }
    for (const Entry& entry : kNames) {
        if (action->GetKind() == CodeOf(entry.code)) {
            return entry.name;
        }
    }
    return "unknown";
}

const char* TQueryDocs::TypeName(int32_t type) {
    static constexpr const char* kNames[] = {"Any", "Text", "Array", "Object", "DOM"};
    // The type is an index into the names, checked at both ends: 2 gives "Array", while -1 and 5
    // give an empty text.
    return type >= 0 && type < 5 ? kNames[type] : "";
}

const char* TQueryDocs::DirectionName(int32_t direction) {
    static constexpr const char* kNames[] = {"In", "Out", "In Out"};
    // Same scheme as TypeName, with three names: 0 is "In", 2 is "In Out", and 3 gives an empty
    // text. This wording serves the parameters of class methods; the Call Method action has its
    // own.
    return direction >= 0 && direction < 3 ? kNames[direction] : "";
}

const char* TQueryDocs::DataSourceKindName(uint32_t kind) {
    // Codes are case-sensitive and padded with blanks to four characters, as "oci " and "dam "
    // show. Two different codes are both reported as ODBC.
    if (kind == MakeKind("oci "))
        return "OCI";
    if (kind == MakeKind("odbc") || kind == MakeKind("bsql"))
        return "ODBC";
    if (kind == MakeKind("jdbc"))
        return "JDBC";
    if (kind == MakeKind("FMPm"))
        return "FMP";
    if (kind == MakeKind("dam "))
        return "DAM";
    if (kind == MakeKind("dflt"))
        return "Default";
    return "unknown ds type";
}

// Adds to the end of the output without clearing it. Only the angle brackets are replaced, so an
// entity already in the value stays one: "a<b&nbsp;c" becomes "a&lt;b&nbsp;c". BlockEscaped is the
// stricter form, used for output HTML.
void TQueryDocs::FillEscaped(const CText& value, CText* out) {
    const char* bytes = TextOrEmpty(value);
    // The loop goes by the character count and not by a terminator.
    for (uint32_t i = 0; i < value.GetCharCount(); ++i) {
        if (bytes[i] == '<') {
            out->AppendString("&lt;");
        } else if (bytes[i] == '>') {
            out->AppendString("&gt;");
        } else {
            out->AppendChar(bytes[i]);
        }
    }
}

// Appends the whole page to the output, or leaves it untouched when there is no output text or no
// file.
void TQueryDocs::WriteDocs(CText* out) {
    if (out == nullptr || file_ == nullptr) {
        return;
    }
    CText comments;
    CText revision;
    CText author;
    CText title;
    file_->GetComments(comments);
    file_->GetRevision(revision);
    file_->GetAuthor(author);
    file_->GetTitle(title);
    const CText debug(file_->IsDebugEnabled() ? "on" : "off");
    CText header;
    // The header is filled in three calls so that the texts from the file are escaped while the
    // fixed "on" or "off" goes in raw. The B tag opened at the end of this template is closed at
    // the start of the next, so the pieces must stay in this order.
    header = FillTemplate(
        "<H3>___</H3> Title: <B>___</B><BR> Author: <B>___</B><BR> Version: "
        "<B>___</B><BR> Debug: <B>",
        {&path_, &title, &author, &revision}, Fill::kEscaped);
    header.AppendText(FillTemplate("___</B><BR> <P> <I>", {&debug}));
    header.AppendText(FillTemplate("___</I> </P>", {&comments}, Fill::kEscaped));
    out->AppendText(header);

    // The first pass writes links of the form "#name", the second the anchors they point to. Both
    // have to take the name from the same action, or the links lead nowhere.
    WriteTree(file_->GetActionTree(), out, false);
    WriteTree(file_->GetActionTree(), out, true);

    if (file_->GetKind() == kClassFileKind) {
        // The names are copied out first, so the loop that looks up and writes the classes holds
        // no reference into the class list.
        std::vector<CText> names;
        for (const TClassDef& definition : file_->GetClassList()) {
            names.push_back(definition.name);
        }
        for (const CText& name : names) {
            // Set before WriteClass, which takes no class argument. A name that FindClass cannot
            // resolve is passed over without output.
            currentClass_ = file_->FindClass(name);
            if (currentClass_ != nullptr) {
                WriteClass(out);
            }
        }
        // Cleared so that no pointer to a class outlives the loop; WriteClass does nothing while
        // it is null.
        currentClass_ = nullptr;
    }
}

// Pre-order: the root, then its children from the first on, then their siblings.
void TQueryDocs::WriteTree(TActionNode* root, CText* out, bool details) {
    // The walk stops at a null pointer as well as at the end node, so an empty tree writes
    // nothing. The root is handed to each step as the point the walk started from, which lets a
    // method body be written in the same way as the whole file.
    for (TActionNode* node = root; node != nullptr && node != TActionNode::EndNode();
         node = TActionNode::NextPreOrder(node, root)) {
        if (details) {
            WriteActionDetails(node, out);
        } else {
            WriteIndexEntry(node, out);
        }
    }
}

// Writes one indented link. Containers and nodes without an action get no line, though the walk
// still goes on to their children.
void TQueryDocs::WriteIndexEntry(TActionNode* node, CText* out) {
    TQuerySpecification* action = node != nullptr ? node->specification : nullptr;
    if (IsContainer(action)) {
        return;
    }
    CText entry("\n<B>");
    // Climbs from the node to the root and adds one step for each real action on the way, the node
    // itself included.
    for (const TActionNode* level = node; level != nullptr && !level->IsRoot();
         level = level->parent) {
        TQuerySpecification* levelAction = level->specification;
        // A step is six blanks. An If directly below the root gets one step and an action inside
        // it two, twelve blanks. Else and Elseif add none, so an Else whose parent is that If is
        // written at the If's own depth.
        if (levelAction != nullptr && !IsContainer(levelAction) &&
            levelAction->GetKind() != kKindElseIf && levelAction->GetKind() != kKindElse) {
            entry.AppendString("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
        }
    }
    const CText kind(KindName(action));
    // The name is needed twice, as target and as visible text, so it has its own marker "yyy" and
    // is put in after the kind. The B tag opened at the start of the entry is closed here.
    CText link = FillTemplate("<A HREF=\"#yyy\">yyy</A></B>  [___]<BR>", {&kind});
    link.ReplaceAllExact("yyy", TextOrEmpty(action->GetName()));
    entry.AppendText(link);
    out->AppendText(entry);
}

// Builds the section an index link leads to: anchor and name, the push mark, the tables of the
// kind, the output texts and last the comments.
void TQueryDocs::WriteActionDetails(TActionNode* node, CText* out) {
    TQuerySpecification* action = node != nullptr ? node->specification : nullptr;
    if (IsContainer(action)) {
        return;
    }
    const CText kind(KindName(action));
    CText work =
        FillTemplate("\n<BR><HR><BR><B><A NAME=\"yyy\">yyy</A></B>  [___]<BR><BR>", {&kind});
    // Done before the tables are added, so a "yyy" inside one of the action's values is left
    // alone.
    work.ReplaceAllExact("yyy", TextOrEmpty(action->GetName()));
    if (action->GetPushResults()) {
        work.AppendString("\n<TABLE BORDER=1><TR><TH>PUSH</TH></TR> </TABLE><BR>");
    }
    WriteKindTables(action, &work);
    // Raw filled values may bring in "<@"; putting tags between the two characters breaks the
    // sequence up, so "<@X>" becomes "<<TT>@</TT>X>". Values that were escaped hold "&lt;@" and
    // are not affected. The output list and comments are added later and so are not changed by
    // this.
    work.ReplaceAllExact("<@", "<<TT>@</TT>");
    out->AppendText(work);
    WriteOutputList(action, out);
    CText comments;
    action->GetComments(comments);
    // The paragraph is written even when the comments are empty.
    out->AppendText(FillTemplate("<P><I>___</I></P>", {&comments}, Fill::kEscaped));
}

// Chooses the tables by the kind code, then casts to the class that holds the data. Where the cast
// fails, a branch either writes nothing or a table without values. Kinds without a branch, such as
// Else or Break, add no table.
void TQueryDocs::WriteKindTables(TQuerySpecification* action, CText* out) {
    const ActionKind kind = action->GetKind();
    if (kind == kKindExternal || kind == kKindExternalDLL) {
        auto* external = dynamic_cast<TExternalQuerySpecification*>(action);
        if (external == nullptr) {
            return;
        }
        const CText externalKind = CodeText(external->GetExternalKind());
        // Only this external kind has an event class and an event code, so it gets a table of
        // three columns and the others a single Type column. All three are stored as numbers and
        // turned back into characters.
        if (external->GetExternalKind() == MakeKind("mac ")) {
            const CText eventClass = CodeText(external->GetEventClass());
            const CText eventCode = CodeText(external->GetEventCode());
            out->AppendText(FillTemplate(
                "\n<TABLE BORDER=1> <TR><TH>Type</TH><TH>EventClass</TH><TH>EventCode</TH></TR> "
                "<TR><TD><TT><PRE>___</PRE></TT></TD> <TD><TT><PRE>___</PRE></TT></TD> "
                "<TD><TT><PRE>___</PRE></TT></TD></TR> </TABLE><BR>",
                {&externalKind, &eventClass, &eventCode}));
        } else {
            out->AppendText(
                FillTemplate("\n<TABLE BORDER=1> <TR><TH>Type</TH></TR> "
                             "<TR><TD><TT><PRE>___</PRE></TT></TD></TR> </TABLE><BR>",
                             {&externalKind}));
        }
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1 WIDTH=50%> <TR><TH>Target</TH></TR> "
                         "<TR><TD><TT>___</TT></TD></TR> </TABLE><BR>",
                         {&external->GetTarget()}));
        WriteKeywords(action, out);
    } else if (kind == kKindAssign) {
        auto* assign = dynamic_cast<TAssignSpecification*>(action);
        out->AppendString(
            "\n<TABLE BORDER=1><TR><TH>Scope</TH><TH>Variable</TH><TH>Value</TH></TR>");
        // The null test sits in the loop condition so that the table's head and end are written
        // even when the cast failed.
        for (uint32_t i = 0; assign != nullptr && i < assign->AssignItems()->GetCount(); ++i) {
            const TAssignItem* item = assign->AssignItems()->GetItem(i);
            if (item == nullptr) {
                continue;
            }
            // Scope and name are fixed-size fields of the item, so their sizes are passed along.
            const CText scope = FieldText(item->scope, TAssignItem::kScopeSize);
            const CText name = FieldText(item->name, TAssignItem::kNameSize);
            // The row is built in two calls, because scope and name go in raw and only the value
            // is escaped.
            CText row = FillTemplate("\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>",
                                     {&scope, &name});
            row.AppendText(FillTemplate("___</TT></TD></TR>", {&item->value}, Fill::kEscaped));
            out->AppendText(row);
        }
        out->AppendString("\n</TABLE><BR>");
    } else if (kind == kKindBeginTransaction) {
        auto* open = dynamic_cast<TTransOpenSpecification*>(action);
        // Level 0 stands in for a failed cast. It falls under neither named level, so the cell
        // shows a blank entity instead of staying empty.
        const int32_t level = open != nullptr ? open->GetIsolationLevel() : 0;
        const CText text(level == 1   ? "Read UnCommitted"
                         : level == 2 ? "Read/Write Exclusive"
                                      : "&nbsp;");
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1><TR><TH>Isolation Level</TH></TR> "
                         "<TR><TD><TT>___</TT></TD></TR> </TABLE><BR>",
                         {&text}));
    } else if (kind == kKindEndTransaction) {
        auto* close = dynamic_cast<TTransCloseSpecification*>(action);
        const int32_t type = close != nullptr ? close->GetEndType() : 0;
        const CText text(type == 1 ? "Commit" : type == 2 ? "Rollback" : "&nbsp;");
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1><TR><TH>Action</TH></TR> "
                         "<TR><TD><TT>___</TT></TD></TR> </TABLE><BR>",
                         {&text}));
    } else if (kind == kKindBranch) {
        auto* branch = dynamic_cast<TBranchSpecification*>(action);
        if (branch == nullptr) {
            return;
        }
        // A branch without a document name stays in the current file, which the table shows as
        // "same".
        const CText file(branch->GetDocumentName().IsEmpty() ? CText("same")
                                                             : branch->GetDocumentName());
        const CText back(branch->GetIsReturn() ? "yes" : "no");
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TH>File</TH><TH>Specification</TH><TH>Return</TH></TR> "
            "<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR> "
            "</TABLE><BR>",
            {&file, &branch->GetActionName(), &back}));
    } else if (kind == kKindBranchTrue) {
        auto* jump = dynamic_cast<TControlFlowSpecification*>(action);
        if (jump == nullptr) {
            return;
        }
        // Starts zeroed, so the fields read as empty texts where GetCondition leaves them alone.
        TConditionRec condition{};
        jump->GetCondition(condition);
        const CText left = FieldText(condition.left);
        const CText right = FieldText(condition.right);
        const CText form = OperatorText(condition.operatorText);
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1> <TR><TD>if</TD><TD><TT>___</TT></TD>"
                         "</TR> <TR><TD></TD><TD><TT>___</TT></TD></TR> "
                         "<TR><TD></TD><TD><TT>___</TT></TD></TR> </TABLE><BR>",
                         {&left, &form, &right}));
        out->AppendText(FillTemplate(kBranchToAction, {&jump->GetTargetName()}));
    } else if (kind == kKindGoto) {
        auto* jump = dynamic_cast<TControlFlowSpecification*>(action);
        // A jump without a target writes no table, which matches KindName calling it a "Return".
        if (jump != nullptr && !jump->GetTargetName().IsEmpty()) {
            out->AppendString("always <BR><BR>");
            out->AppendText(FillTemplate(kBranchToAction, {&jump->GetTargetName()}));
        }
    } else if (kind == kKindCallMethod) {
        auto* call = dynamic_cast<TCallMethodSpecification*>(action);
        if (call == nullptr) {
            return;
        }
        // The first table is complete, but the second is left open, an inner table within an outer
        // one, so that a row per parameter can follow. The two end tags after the loop close them.
        // The method's name is the name of the action itself.
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER> Call "
            "Method Action </CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Method Name : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Object "
            "Instance Variable Scope : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Object Instance "
            "Variable Name  : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Put Result in Variable  "
            "Scope  : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Put Result in Variable  Name  : "
            "</TD><TD><TT>___</TT></TD></TR> \n</TABLE></TD></TR> </TABLE><BR> \n<TABLE "
            "BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER> Call Method "
            "Parameters </CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Parameter Name</TD> <TD>Parameter Direction</TD> <TD>Parameter "
            "Type</TD> <TD>Parameter Format</TD> <TD>Parameter Value</TD> <TD>Parameter Incl. "
            "Empty</TD></TR> ",
            {&action->GetName(), &call->instanceScope, &call->instanceName, &call->resultScope,
             &call->resultName},
            Fill::kEscaped));
        static constexpr const char* kDirections[] = {"Set Parameter", "Get Parameter",
                                                      "Get & Set Parameter"};
        for (uint32_t i = 0; i < call->GetParameterCount(); ++i) {
            const MetaObj::CMetaObjectItem* item = call->GetParameter(i);
            if (item == nullptr) {
                continue;
            }
            const CText name = Narrow(item->GetName());
            const int32_t direction = item->GetDirection();
            const CText directionText(direction >= 0 && direction < 3 ? kDirections[direction]
                                                                      : "");
            const CText typeName = Narrow(item->GetTypeDesc().GetTypeName());
            const CText format(item->GetTypeDesc().GetKind() == 1 ? "Variable" : "Value");
            const CText value = Narrow(item->GetValueExpression());
            // The column tells the reverse of the flag: an optional parameter shows "FALSE", a
            // required one "TRUE".
            const CText required(item->IsOptional() ? "FALSE" : "TRUE");
            // A direction outside 0 to 2 is passed as null, which leaves "___" in its cell and
            // keeps the other five values in their own columns.
            out->AppendText(FillTemplate(
                " <TR><TD><TT>___</TT></TD> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD> "
                "<TD><TT>___</TT></TD> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD></TR>",
                {&name, direction >= 0 && direction < 3 ? &directionText : nullptr, &typeName,
                 &format, &value, &required},
                Fill::kEscaped));
        }
        out->AppendString("\n</TABLE>\n</TABLE>");
    } else if (kind == kKindCreateObject) {
        auto* create = dynamic_cast<TCreateObjectSpecification*>(action);
        if (create == nullptr) {
            return;
        }
        CText objectName;
        create->GetObjectName(objectName);
        // Any value but zero counts as a connection to an existing object.
        const CText status(create->connectToExisting != 0 ? "Existing Object" : "New Object");
        out->AppendText(FillTemplate(
            " \n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER> Create "
            "Object Instance </CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE "
            "BORDER=1 WIDTH=100%> <TR><TD>Object Name : </TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Object Instance Variable Scope : </TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Object Instance Variable Name  : </TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Instance Status  : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Instance "
            "Initiazation String  : </TD><TD><TT>___</TT></TD></TR> <TR><TD>Expiry URL  : "
            "</TD><TD><TT>___</TT></TD></TR> \n</TABLE></TD></TR> </TABLE><BR>",
            {&objectName, &create->instanceScope, &create->instanceName, &status,
             &create->initString, &create->expiry},
            Fill::kEscaped));
    } else if (kind == kKindDirectDBMS) {
        auto* custom = dynamic_cast<TCustomSpecification*>(action);
        CText sql;
        if (custom != nullptr) {
            custom->GetCustomSQL(sql);
        }
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1> <TR><TH>CustomSQL</TH><TR> "
                         "<TR><TD><TT><PRE>___</PRE></TT></TD></TR> </TABLE><BR>",
                         {&sql}));
    } else if (kind == kKindDelete) {
        WriteCriteria(action, out);
    } else if (kind == kKindFile) {
        auto* file = dynamic_cast<TFileQuerySpecification*>(action);
        if (file == nullptr) {
            return;
        }
        const char mode = file->GetMode();
        const CText modeName(mode == 'r'   ? "read"
                             : mode == 'w' ? "write"
                             : mode == 'a' ? "append"
                             : mode == 'd' ? "delete"
                             : mode == 'e' ? "error on exist"
                                           : "unknown");
        // The variable name is the first argument, if there is one. Without arguments the cell is
        // filled with an empty text, so its place does not show as "___".
        const CText* first = file->GetArgumentCount() > 0 ? file->GetArgument(0) : nullptr;
        const CText argument(first != nullptr ? *first : CText());
        // Reading and deleting write nothing to the file, so their table has no Data row. Every
        // other mode gets the row, an unknown one included.
        const bool data = mode != 'r' && mode != 'd';
        const std::string dataRow = data ? "<TR><TD>Data</TD><TD><TT>___</TT></TD></TR> " : "";
        const std::string templ =
            "\n<TABLE BORDER=1> <TR><TD>File Name</TD><TD><TT>___</TT></TD></TR> " + dataRow +
            "<TR><TD>Mode</TD><TD><TT>___</TT></TD></TR> <TR><TD>Variable "
            "Name</TD><TD><TT>___</TT></TD></TR> <TR><TD>Store File Name In Local "
            "Variable</TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>MacType</TD><TD><TT>___</TT></TD></TR> <TR><TD>Mac "
            "Creator</TD><TD><TT>___</TT></TD></TR> </TABLE><BR>";
        // The list of values has to match the template chosen above: seven places with the Data
        // row, six without. One value too many or too few would shift every later column.
        if (data) {
            out->AppendText(
                FillTemplate(templ.c_str(), {&file->GetPath(), &file->GetData(), &modeName,
                                             &argument, &file->GetFilenameVariable(),
                                             &file->GetMacFileType(), &file->GetMacFileCreator()}));
        } else {
            out->AppendText(
                FillTemplate(templ.c_str(),
                             {&file->GetPath(), &modeName, &argument, &file->GetFilenameVariable(),
                              &file->GetMacFileType(), &file->GetMacFileCreator()}));
        }
    } else if (kind == kKindFor) {
        auto* loop = dynamic_cast<TForSpecification*>(action);
        if (loop == nullptr) {
            return;
        }
        // Zero counts as "up"; only a negative direction is shown as "down".
        const CText sign(loop->GetDirection() < 0 ? "down" : "up");
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TH>Var</TH><TH>Start</TH><TH>End</TH><TH>Increment</TH>"
            "<TH>Sign</TH></TR> <TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT>"
            "</TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR> </TABLE><BR>",
            {&loop->GetLoopVariable(), &loop->GetStart(), &loop->GetStop(), &loop->GetIncrement(),
             &sign}));
    } else if (kind == kKindIf || kind == kKindElseIf || kind == kKindWhile) {
        // These three kinds share one class for their expression. If the cast fails, the table
        // appears with an empty cell.
        CText expression;
        if (auto* condition = dynamic_cast<TConditionAction*>(action))
            expression.AssignText(condition->GetExpression());
        out->AppendText(
            FillTemplate("\n<TABLE BORDER=1><TR><TH>Expression</TH></TR> "
                         "<TR><TD><TT>___</TT></TD></TR> </TABLE><BR>",
                         {&expression}));
    } else if (kind == kKindInsert) {
        // The blank entity stays when the action names no table. Otherwise the first table alone
        // is shown, even if GetTables returns more.
        CText table("&nbsp;");
        if (auto* insert = dynamic_cast<TSearchSpecification*>(action)) {
            CTextArray tables;
            insert->GetTables(tables);
            if (tables.GetCount() > 0 && tables.GetTextAt(0) != nullptr) {
                table.AssignText(*tables.GetTextAt(0));
            }
            // The name has been taken into the result by now, so the array's texts can be deleted.
            tables.DeleteAll();
        }
        out->AppendText(FillTemplate(
            "Insert the following rows into the table: <CODE>___</CODE><BR><BR>", {&table}));
        WriteColumnValues(action, out);
    } else if (kind == kKindMail) {
        auto* mail = dynamic_cast<TEmailSpecification*>(action);
        if (mail == nullptr) {
            return;
        }
        // Wrapped while still plain, since the escaping below would lengthen the lines and move
        // the breaks.
        const CText message = Wrapped(mail->body);
        // Ten places, filled in the order of the rows. The template ends inside the attachments
        // table, which the rows below continue and the end tags after the loop close.
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TD>From</TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>To</TD><TD><TT>___</TT></TD></TR> <TR><TD>Cc</TD><TD><TT>___</TT></TD>"
            "</TR> <TR><TD>Bcc</TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Subject</TD><TD><TT>___</TT></TD></TR> </TABLE><BR> \n<TABLE BORDER=1 "
            "WIDTH=50%> <TR><TH>Message</TH></TR> <TR><TD><TT>___</TT></TD></TR> "
            "</TABLE><BR> \n<TABLE BORDER=1 WIDTH=50%> <TR><TD><CENTER><TABLE BORDER=0 "
            "WIDTH=100%></CENTER></TD></TR> <TR><TD><TH>Options</TH></TR></TD> </TABLE> "
            "<TR><TD><CENTER> <TABLE BORDER=1 WIDTH=100%></CENTER></TD></TR> <TR><TD>Content "
            "Type</TD><TD><TT>___</TT></TD></TR> <TR><TD>Character "
            "Set</TD><TD><TT>___</TT></TD></TR> <TR><TD>Wrap lines "
            "at</TD><TD><TT>___ characters</TT></TD></TR> <TR><TD>Custom "
            "Headers</TD><TD><TT>___</TT></TD></TR> </TABLE></TABLE><BR> \n<TABLE BORDER=1 "
            "WIDTH=50%> <TR><TD><CENTER><TABLE BORDER=0 WIDTH=100%></CENTER></TD></TR> "
            "<TR><TD><TH>Attachments</TH></TR></TD> </TABLE> <TR><TD><CENTER> <TABLE "
            "BORDER=1 WIDTH=100%></CENTER></TD></TR> ",
            {&mail->from, &mail->to, &mail->cc, &mail->bcc, &mail->subject, &message,
             &mail->contentType, &mail->characterSet, &mail->wrap, &mail->customHeader},
            Fill::kEscaped));
        for (uint32_t i = 0; i < mail->attachments.GetCount(); ++i) {
            const CText* attachment = mail->attachments.GetTextAt(i);
            // Empty entries are left out, so the table may end up without rows.
            if (attachment != nullptr && !attachment->IsEmpty()) {
                out->AppendText(
                    FillTemplate("\n<TR><TD><TT>___</TT></TD></TR>", {attachment}, Fill::kEscaped));
            }
        }
        out->AppendString("\n</TABLE>\n</TABLE>");
    } else if (kind == kKindJava) {
        auto* java = dynamic_cast<TJavaQuerySpecification*>(action);
        if (java == nullptr) {
            return;
        }
        const CText type(java->type == kJavaTypeBean    ? "bean"
                         : java->type == kJavaTypeClass ? "class"
                                                        : "&nbsp;");
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TD>Server</TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Port</TD><TD><TT>___</TT></TD></TR> <TR><TD>Class/Bean</TD><TD><TT>___</TT>"
            "</TD></TR> <TR><TD>type</TD><TD><TT>___</TT></TD></TR> </TABLE><BR>",
            {&java->host, &java->port, &java->className, &type}));
        out->AppendString("\n<TABLE BORDER=1><TR><TH>Argument List</TH></TR>");
        for (uint32_t i = 0; i < java->GetArgumentCount(); ++i) {
            const CText& argument = java->GetArgument(i);
            if (!argument.IsEmpty()) {
                out->AppendText(FillTemplate("\n<TR><TD><TT>___</TT></TD></TR>", {&argument}));
            }
        }
        out->AppendString("\n</TABLE><BR>");
    } else if (kind == kKindObjectsLoop) {
        auto* loop = dynamic_cast<TObjectsLoopSpecification*>(action);
        if (loop == nullptr) {
            return;
        }
        // The six members are numbered in the order of the rows, from the collection's scope in
        // 800 to the limit stop in 805. Their pointers go straight to FillTemplate, so a null one
        // shows as "___" in its row.
        out->AppendText(FillTemplate(
            " \n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER>Objects "
            "Loop Action</CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Collection Object Scope: </TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Collection Object Name: </TD><TD><TT>___</TT></TD></TR> <TR><TD>Item "
            "Variable Scope: </TD><TD><TT>___</TT></TD></TR> <TR><TD>Item Variable Name: "
            "</TD><TD><TT>___</TT></TD></TR> <TR><TD>Limit Start: </TD><TD><TT>___</TT></TD>"
            "</TR> <TR><TD>Limit Stop: </TD><TD><TT>___</TT></TD></TR> \n</TABLE></TD></TR> "
            "</TABLE><BR>",
            {loop->Member(800), loop->Member(801), loop->Member(802), loop->Member(803),
             loop->Member(804), loop->Member(805)},
            Fill::kEscaped));
    } else if (kind == kKindPresentation) {
        auto* presentation = dynamic_cast<TPresentationSpecification*>(action);
        if (presentation == nullptr) {
            return;
        }
        out->AppendText(FillTemplate(
            " \n<TABLE BORDER=1> <TR><TD> <TABLE BORDER=0 WIDTH=100%> <TR><TH><CENTER> "
            "Presentation </CENTER></TH></TR> </TABLE>\n </TD></TR>\n <TR><TD><TABLE BORDER=1 "
            "WIDTH=100%> <TR><TD>Presentation page : </TD><TD><TT>___</TT></TD></TR> "
            "<TR><TD>Target path on Server: </TD><TD><TT>___</TT></TD></TR> "
            "\n</TABLE></TD></TR> </TABLE><BR>",
            {&presentation->GetPagePath(), &presentation->GetServerPath()}, Fill::kEscaped));
    } else if (kind == kKindScript) {
        auto* script = dynamic_cast<TScriptSpecification*>(action);
        if (script == nullptr) {
            return;
        }
        CText scope;
        CText text;
        script->GetScope(scope);
        script->GetScript(text);
        // Wrapping precedes escaping here as well, so the column counts characters of the script.
        const CText wrapped = Wrapped(text);
        // The scope goes in raw and the script escaped, hence two calls. The PRE tag opened at the
        // end of this one is closed by the next, and nothing may be written between them.
        CText tables = FillTemplate(
            "\n<TABLE BORDER=1> <TR><TH>Scope</TH></TR> "
            "<TR><TD><TT>___</TT></TD></TR> </TABLE><BR> \n<TABLE "
            "BORDER=1><TR><TH>Script</TH></TR> <TR><TD><TT><PRE>",
            {&scope});
        tables.AppendText(
            FillTemplate("___</PRE></TT></TD></TR> </TABLE><BR>", {&wrapped}, Fill::kEscaped));
        out->AppendText(tables);
    } else if (kind == kKindSearch) {
        WriteSelectColumns(action, out);
        WriteCriteria(action, out);
        WriteJoins(action, out);
        // The three writers above make their own casts, so the cast here serves just the Results
        // table that closes the section.
        auto* search = dynamic_cast<TSearchSpecification*>(action);
        if (search == nullptr) {
            return;
        }
        CText maxRows;
        CText startRow;
        search->GetMaxRows(maxRows);
        search->GetStartRow(startRow);
        // The settings are numbers: anything above zero is "on", zero and negative values are
        // "off".
        const CText distinct(search->GetDistinctRows() > 0 ? "on" : "off");
        const CText total(search->GetTotalRows() > 0 ? "on" : "off");
        out->AppendText(FillTemplate(
            "\n<TABLE BORDER=1> <TR><TH>Results</TH></TR> "
            "<TR><TD>MaxRows</TD><TD>StartFrom</TD><TD>DistinctRows</TD><TD>TotalRows</TD></TR> "
            "<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT>"
            "</TD></TR> </TABLE><BR>",
            {&maxRows, &startRow, &distinct, &total}));
    } else if (kind == kKindUpdate) {
        WriteCriteria(action, out);
        WriteColumnValues(action, out);
    }
}

// Writes a list of the action's HTML outputs and, for database actions, the data source. Empty
// outputs have no entry, but the UL tags are written in any case.
void TQueryDocs::WriteOutputList(TQuerySpecification* action, CText* out) {
    out->AppendString("<UL>");
    CText text;
    // The results output is left out for these two kinds; their error and no-results outputs are
    // still listed below.
    if (action->GetKind() != kKindAssign && action->GetKind() != kKindPresentation) {
        action->GetResultsOutput(text);
        if (!text.IsEmpty()) {
            const CText block = BlockEscaped(text);
            out->AppendText(FillTemplate("<LI><DT>ResultHTML<DD><PRE>___</PRE>", {&block}));
        }
    }
    action->GetErrorOutput(text);
    if (!text.IsEmpty()) {
        const CText block = BlockEscaped(text);
        out->AppendText(FillTemplate("<LI><DT>ErrorHTML<DD><PRE>___</PRE>", {&block}));
    }
    action->GetNoResultsOutput(text);
    if (!text.IsEmpty()) {
        const CText block = BlockEscaped(text);
        out->AppendText(FillTemplate("<LI><DT>NoResultHTML<DD><PRE>___</PRE>", {&block}));
    }
    const ActionKind kind = action->GetKind();
    auto* source = dynamic_cast<TSourceSpecification*>(action);
    // Both tests are needed: the cast gives access to the source, and the kind limits the entry to
    // the five actions listed here, even if another kind shares the base class.
    if (source != nullptr && (kind == kKindSearch || kind == kKindInsert || kind == kKindUpdate ||
                              kind == kKindDelete || kind == kKindDirectDBMS)) {
        CText host;
        CText user;
        CText database;
        CText developmentUser;
        source->GetHost(host);
        source->GetUserName(user);
        source->GetDatabase(database);
        source->GetDevelopmentUserName(developmentUser);
        const CText kindName(DataSourceKindName(source->GetDataSourceKind(true)));
        // The labels cross over: "user" shows the name from GetDevelopmentUserName and
        // "deployment_user" the one from GetUserName. Keep that in mind before reordering the
        // values.
        out->AppendText(
            FillTemplate("<LI><DT>DataSource<DD><PRE>___ (type:___ user:___ "
                         "database:___ deployment_user:___)</PRE>",
                         {&host, &kindName, &developmentUser, &database, &user}));
    }
    out->AppendString("</UL>");
}

// Used by Delete, Search and Update. The head and end of the table are written even when there are
// no criteria or the action is of another class, so the section keeps its shape.
void TQueryDocs::WriteCriteria(TQuerySpecification* action, CText* out) {
    CText table(
        "\n<TABLE BORDER=1> <TR><TH>Criteria</TH></TR> <TR><TD></TD> <TD>Column</TD> "
        "<TD>Oper</TD> <TD>Value</TD> <TD>Incl. Empty</TD> <TD>Quote Value</TD> </TR>");
    if (auto* search = dynamic_cast<TSearchSpecification*>(action)) {
        CCriteriaArray criteria;
        search->GetCriteria(criteria);
        for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
            const TCriteriaRec& record = criteria.At(i);
            const CText conjunction = FieldText(record.conjunction);
            const CText column = Dotted(record.tableName, record.columnName);
            // The operator cell holds two parts, the text of the null value field followed by the
            // operator in its CENTER tags. Those tags are the reason this row is filled in raw.
            CText oper = FieldText(record.nullValue);
            oper.AppendText(OperatorText(record.operatorCode));
            const CText value = FieldText(record.value);
            const CText include = FieldText(record.includeIfEmpty);
            const CText quote = FieldText(record.quoteValue);
            table.AppendText(FillTemplate(
                "\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___"
                "</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>",
                {&conjunction, &column, &oper, &value, &include, &quote}));
        }
    }
    table.AppendString("\n</TABLE><BR>");
    out->AppendText(table);
}

void TQueryDocs::WriteColumnValues(TQuerySpecification* action, CText* out) {
    CText table("\n<TABLE BORDER=1><TR><TH>Column</TH><TH>Value</TH><TH>Quote Value</TH></TR>");
    // Insert and Update both come here, so an action's values appear if its class is or derives
    // from TInsertSpecification. Otherwise the table has just its heading.
    if (auto* insert = dynamic_cast<TInsertSpecification*>(action)) {
        CValueArray values;
        insert->GetValues(values);
        for (uint32_t i = 0; i < values.GetCount(); ++i) {
            const TValueRec& record = values.At(i);
            const CText column = FieldText(record.name);
            const CText value = FieldText(record.value);
            // Brings the field down to two words: exactly "true" is shown as "true", and anything
            // else, an empty field included, as "false".
            const CText quote(FieldText(record.quoteValue) == "true" ? "true" : "false");
            table.AppendText(FillTemplate(
                "\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>",
                {&column, &value, &quote}));
        }
    }
    table.AppendString("\n</TABLE><BR>");
    out->AppendText(table);
}

void TQueryDocs::WriteSelectColumns(TQuerySpecification* action, CText* out) {
    CText table("\n<TABLE BORDER=1><TR><TH>Select Column</TH></TR>");
    // One row per column in the order of the search; an action that selects no columns still gets
    // the heading.
    if (auto* search = dynamic_cast<TSearchSpecification*>(action)) {
        CSearchColumnArray columns;
        search->GetSearchColumns(columns);
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const CText column = Dotted(columns.At(i).tableName, columns.At(i).columnName);
            table.AppendText(FillTemplate("\n<TR><TD><TT>___</TT></TD></TR>", {&column}));
        }
    }
    table.AppendString("\n</TABLE><BR>");
    out->AppendText(table);
}

void TQueryDocs::WriteJoins(TQuerySpecification* action, CText* out) {
    auto* search = dynamic_cast<TSearchSpecification*>(action);
    if (search == nullptr) {
        return;
    }
    CJoinCriteriaArray joins;
    search->GetJoinCriteria(joins);
    // Unlike the criteria table, this one is left out altogether when there is nothing to list.
    if (joins.GetCount() == 0) {
        return;
    }
    CText table(
        "\n<TABLE BORDER=1> <TR><TH>Joins</TH></TR> <TR><TD>Column1</TD> <TD>Oper</TD> "
        "<TD>Column2</TD> </TR>");
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const TJoinCriteriaRec& record = joins.At(i);
        const CText first = Dotted(record.firstTable, record.firstColumn);
        // The result carries CENTER tags, so the row below has to be filled raw.
        const CText oper = JoinOperatorText(record.joinType);
        const CText second = Dotted(record.secondTable, record.secondColumn);
        table.AppendText(FillTemplate(
            "\n<TR> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD> </TR>",
            {&first, &oper, &second}));
    }
    table.AppendString("\n</TABLE><BR>");
    out->AppendText(table);
}

// Called for external actions, after their type and target. Lists the parameters in their stored
// order, the first text as keyword and the second as value.
void TQueryDocs::WriteKeywords(TQuerySpecification* action, CText* out) {
    CText table("\n<TABLE BORDER=1><TR><TH>Keyword</TH><TH>Value</TH></TR>");
    if (auto* external = dynamic_cast<TExternalQuerySpecification*>(action)) {
        CExternalParameterArray parameters;
        external->GetParameters(parameters);
        for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
            const TExternalParamRec& record = parameters.GetRecord(i);
            table.AppendText(FillTemplate("\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>",
                                          {&record.first, &record.second}));
        }
    }
    table.AppendString("\n</TABLE><BR>");
    out->AppendText(table);
}

// Writes one class from top to bottom: method links with the index of each body, the instance
// variables, then the detailed method sections. The part number passed down separates index from
// details, like the flag of WriteTree.
void TQueryDocs::WriteClass(CText* out) {
    if (currentClass_ == nullptr) {
        return;
    }
    out->AppendString("\n<BR>");
    out->AppendString("ZCF Class :<B>");
    out->AppendText(currentClass_->name);
    out->AppendString("</B>\n<BR>");
    WriteMethods(out, 1);
    WriteInstanceVariables(out, 1);
    WriteInstanceVariables(out, 2);
    WriteMethods(out, 2);
}

void TQueryDocs::WriteInstanceVariables(CText* out, int32_t part) {
    // Variables have nothing but a name to show, so all of their output belongs to part 1. The
    // class pointer is used below without a test because WriteClass has already checked it.
    if (part != 1) {
        return;
    }
    out->AppendString("<B>Instance Variables </B><BR>");
    for (const TVariableDef& variable : currentClass_->variables) {
        out->AppendText(variable.name);
        out->AppendString("<BR>");
    }
}

void TQueryDocs::WriteMethods(CText* out, int32_t part) {
    // Part 1 writes the links and part 2 the sections with the matching anchors, both from the
    // method's name.
    if (part == 1) {
        out->AppendString("<B>Methods </B><BR>");
        for (const TMethodDef& method : currentClass_->methods) {
            CText link("<A HREF=\"#yyy\">yyy</A></B><BR>");
            link.ReplaceAllExact("yyy", TextOrEmpty(method.name));
            out->AppendText(link);
            // The index of the body's actions follows the method's own link, so each action is
            // listed under the method it belongs to.
            WriteTree(method.GetBody(), out, false);
        }
        return;
    }
    for (const TMethodDef& method : currentClass_->methods) {
        CText head("\n<BR><HR><BR><B><A NAME=\"yyy\">yyy</A></B><BR><BR>");
        head.ReplaceAllExact("yyy", TextOrEmpty(method.name));
        out->AppendText(head);
        if (!method.comments.IsEmpty()) {
            out->AppendString("<B>Comments</B><BR>");
            out->AppendText(method.comments);
        }
        out->AppendString("\n <TABLE BORDER=1> ");
        out->AppendString(
            " <TR><TD><TT><B><CENTER>Method Return Value</CENTER></B></TT></TD><TD>"
            "<TT><B><CENTER>Method Parameters</CENTER></B></TT></TD></TR></CENTER> ");
        out->AppendString("<TD><TT>");
        // A method that returns its result HTML has no return variable to describe; otherwise the
        // variable's name and type are shown in a small table of their own.
        if (method.useReturnValue) {
            out->AppendString("Result HTML");
        } else {
            const CText type(TypeName(method.returnValueType));
            out->AppendText(FillTemplate(
                " \n<TABLE BORDER=1> <TR><TD><CENTER>Name</CENTER></TD>\n"
                "<TD><CENTER>Type</CENTER></TD></TR> <TR><TD><TT>___</TT></TD><TD><TT>___</TT>"
                "</TD></TR> </TABLE><BR>",
                {&method.returnValueName, &type}, Fill::kEscaped));
        }
        out->AppendString("</TT></TD>");
        out->AppendString("<TD><TT>");
        // The parameter table is put together apart from the output and added in one piece. A
        // method without parameters still gets the heading row.
        CText table("\n <TABLE BORDER=1> ");
        table.AppendString(
            " \n<TR><TD><CENTER>Direction</CENTER></TD><TD><CENTER>Name</CENTER>"
            "</TD><TD><CENTER>Type</CENTER></TD><TD><CENTER>Comments</CENTER>"
            "</TD></TR> ");
        for (const TParamDef& parameter : method.parameters) {
            const CText direction(DirectionName(parameter.direction));
            const CText type(TypeName(parameter.type));
            table.AppendText(FillTemplate(
                " <TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD>"
                "<TT>___</TT></TD><TD><TT>___</TT></TD></TR> ",
                {&direction, &parameter.name, &type, &parameter.comments}, Fill::kEscaped));
        }
        table.AppendString("\n </TABLE> ");
        out->AppendText(table);
        out->AppendString("</TT></TD>");
        out->AppendString("\n </TABLE> ");
        // The action details come after the method's table has been closed, so they stand below it
        // and not in one of its cells.
        WriteTree(method.GetBody(), out, true);
    }
}
