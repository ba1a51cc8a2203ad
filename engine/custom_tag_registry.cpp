/*
 * Loads custom tag definitions from the files of a folder into memory and looks tags up by name.
 * LoadDefinitions opens the files in sorted order, ReadDefinitionFile checks two fixed header
 * lines and parses the XML, and the Read...Def methods walk down from packages to objects, tags
 * and attributes. The definition structs normalise and check their own fields in Validate before
 * they join the registry's lists. Packages must be added before their objects and tags, and
 * objects before tags, because the later ones keep pointers to the earlier. Warnings take their
 * file and package names from messages_, which has to be set before the readers run.
 */
#include "engine/custom_tag_registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/paths.h"
#include "foundation/ascii_compare.h"
#include "foundation/log.h"
#include "model/action_xml.h"
#include "storage/disk_file.h"
#include "xmltree/document.h"

namespace {

constexpr const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>";
constexpr const char kDocumentType[] = "<!DOCTYPE TAGPACKAGES SYSTEM \"ctags.dtd\" >";
// sizeof counts the terminating NUL, hence the - 1. The two lengths serve as read sizes, and the
// first also fixes where the document type is looked for, so changing the text moves the offsets
// in ReadDefinitionFile.
constexpr uint32_t kDeclarationLength = sizeof(kDeclaration) - 1;    // 44
constexpr uint32_t kDocumentTypeLength = sizeof(kDocumentType) - 1;  // 42
constexpr uint32_t kLineEndProbe = 10;
// Results of LoadDefinitions itself, told apart from 0: kNoFileOpened when the folder was listed
// but no file could be opened, kFolderUnlistable when listing it failed.
constexpr int16_t kNoFileOpened = -6;
constexpr int16_t kFolderUnlistable = 1;

// The view borrows the text's bytes, so it must not outlive the text or a change to it. An empty
// text gives an empty view without asking for its string.
std::string_view View(const CText& text) {
    return text.IsEmpty() ? std::string_view()
                          : std::string_view(text.GetString(), text.GetCharCount());
}

bool SameNoCase(const CText& text, std::string_view other) {
    return AsciiCompareBytesNoCase(View(text), other) == 0;
}

bool SameNoCase(const CText& a, const CText& b) {
    return SameNoCase(a, View(b));
}

// The comparison is exact in case, which is why the Validate methods call MakeUpper on a field
// before testing it here.
bool IsOneOf(const CText& text, std::initializer_list<std::string_view> values) {
    return std::any_of(values.begin(), values.end(),
                       [&](std::string_view value) { return View(text) == value; });
}

const char* Chars(const CText& text) {
    return TextOrEmpty(text);
}

void Log(const char* category, const char* format, va_list arguments) {
    if (!IsLogEnabled()) {
        return;
    }
    // vsnprintf cuts a longer message to 1023 characters and a NUL. The finished text then goes
    // through "%s", so a percent sign that came from a tag or file name is not taken as a format
    // again.
    char message[1024];
    std::vsnprintf(message, sizeof(message), format, arguments);
    LogTimestamp();
    LogMessage(category, "%s", message);
}

// The attribute lets the compiler check the arguments against the format string: the format is
// parameter 1 and the values start at parameter 2.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Log("WARNING", format, arguments);
    va_end(arguments);
}

void Inform(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Inform(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Log("INFO", format, arguments);
    va_end(arguments);
}

// A header line as the check compares it: no CR, LF or blank, ASCII upper case.
std::string HeaderForm(std::string_view bytes) {
    // For example, <?xml version="1.0" becomes <?XMLVERSION="1.0". Tabs are kept, so a header
    // spaced with tabs does not match.
    std::string form;
    for (const char c : bytes) {
        if (c != '\r' && c != '\n' && c != ' ') {
            form.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
    }
    return form;
}

// Overwrites a header line in the loaded bytes without moving anything after it, so it acts only
// when the line takes up its full length. Contents too short for the line are left as they are.
void ReplaceHeaderLine(CData* contents, uint32_t start, std::string_view line) {
    if (contents->GetLength() < start + line.size()) {
        return;
    }
    char* bytes = contents->GetBuffer() + start;
    // A CR or LF inside the span means the line is shorter than its canonical form, and copying
    // over it would destroy the line break. With a 43-character declaration followed by CR LF,
    // byte 43 is the CR: HeaderMatches ignores it and accepts the line, but the 44-byte copy is
    // skipped here.
    if (std::string_view(bytes, line.size()).find_first_of("\r\n") == std::string_view::npos) {
        std::memcpy(bytes, line.data(), line.size());
    }
}

bool HeaderMatches(const CText& read, std::string_view expected) {
    return HeaderForm(View(read)) == HeaderForm(expected);
}

// The child's text with blanks, tabs, CR and LF trimmed at both ends; empty when absent.
void ReadTrimmedChild(const dom::Element* element, const char* name, CText* out) {
    ReadChildText(element, name, *out);
    out->TrimWhitespace(true);
    out->TrimWhitespace(false);
}

void ReadAttribute(const dom::Element* element, const char* name, CText* out) {
    out->AssignString(element->getAttribute(name).c_str());
}

// Accepts null, so callers can pass a sibling pointer without testing it; text and comment nodes
// also give null.
dom::Element* AsElement(dom::Node* node) {
    return node != nullptr && node->getNodeType() == dom::Node::ELEMENT_NODE
               ? static_cast<dom::Element*>(node)
               : nullptr;
}

// Names are matched in exact case. The sibling loops below use this to step over the white space
// and comments between elements.
bool IsElementNamed(dom::Node* node, const char* name) {
    const dom::Element* element = AsElement(node);
    return element != nullptr && element->getTagName() == name;
}

// The names of the folder's entries that are not directories, sorted so that a load does not
// depend on the file system's listing order.
bool ListFiles(const std::string& nativeFolder, std::vector<std::string>* names) {
    // The folder must end in its separator, because entry names are appended to it directly for
    // stat. On failure names is left untouched.
    DIR* directory = nativeFolder.empty() ? nullptr : opendir(nativeFolder.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        // An entry that stat cannot examine stays in the list; LoadDefinitions then tries to open
        // it and logs a warning if that fails.
        if (stat((nativeFolder + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            continue;
        }
        names->push_back(name);
    }
    closedir(directory);
    // The order decides which definition wins: a tag found in a.xml makes the same tag in b.xml a
    // duplicate, provided the first one has its object.
    std::sort(names->begin(), names->end());
    return true;
}

}  // namespace

// --- Validation ---

bool TAttrDef::Validate(const CText& tagName, const TCustomTagMessageContext& context) {
    // Normalises required to TRUE or FALSE, with an absent value counting as FALSE; "true" becomes
    // TRUE, while "yes" makes the attribute invalid. The valid flag is only ever lowered here, so
    // a definition that failed once keeps failing.
    if (required.IsEmpty()) {
        required.AssignString("FALSE");
    } else {
        required.MakeUpper();
        if (!IsOneOf(required, {"TRUE", "FALSE"})) {
            Warn(
                "Document has attributes but the -required- attribute is invalid, for '%s' tag "
                "in '%s' of '%s'.",
                Chars(tagName), Chars(context.package), Chars(context.file));
            valid = false;
        }
    }
    // A required attribute has to be given in the tag, so a default could never apply and is
    // dropped.
    if (required == "TRUE") {
        defaultValue.Clear();
    }
    return valid;
}

// Checks the name, then the method type, then the encoding. A bad name or method type returns at
// once, so later fields are then neither checked nor converted to upper case.
bool TTagDef::Validate(const TCustomTagMessageContext& context) {
    const char* package = Chars(context.package);
    const char* file = Chars(context.file);
    const std::string_view text = View(name);
    // The cast matters: isalpha has undefined behaviour for a negative char, which a byte above
    // 127 is where char is signed.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) {
        Warn("First character in -tag name- is not a letter for tag '%s' in '%s' of '%s'.",
             Chars(name), package, file);
        valid = false;
        return valid;
    }
    // Letters, digits and underscores are accepted after the first letter: my_tag2 passes, my-tag
    // does not.
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            Warn(
                "The -tag name- '%s' contains non numberic or non albethical characters in '%s' "
                "of '%s'.",
                Chars(name), package, file);
            valid = false;
            return valid;
        }
    }
    // A missing method is logged but leaves the tag valid, unlike the checks around it.
    if (method.IsEmpty()) {
        Warn("Document did not contain a -method- for '%s' tag in '%s' of '%s'.", Chars(name),
             package, file);
    }
    if (methodType.IsEmpty()) {
        methodType.AssignString("INVOKE");
    } else {
        methodType.MakeUpper();
        if (!IsOneOf(methodType, {"INVOKE", "GET", "SET"})) {
            Warn("Document did not contain a valid -methodtype- for '%s' tag in '%s' of '%s'.",
                 Chars(name), package, file);
            valid = false;
            return valid;
        }
    }
    // Encoding is optional: an empty one stays empty and is accepted, while any other value must
    // be in the list, in either case.
    if (!encoding.IsEmpty()) {
        encoding.MakeUpper();
        if (!IsOneOf(encoding, {"JAVASCRIPT", "METAHTML", "MULTILINE", "MULTILINEHTML", "NONE",
                                "SQL", "URL"})) {
            Warn(
                "Document did not contain a valid -encoding- attribute for '%s' tag in '%s' of "
                "'%s'.",
                Chars(name), package, file);
            valid = false;
        }
    }
    return valid;
}

// Takes ownership whatever the outcome: if the list refuses the attribute it is deleted here, so
// the caller must not use the pointer after a false return.
bool TTagDef::AddAttrDef(TAttrDef* attribute) {
    if (attribute == nullptr) {
        return false;
    }
    if (attributes.AddObject(attribute) < 0) {
        delete attribute;
        return false;
    }
    return true;
}

// Normalises the fields and clears those that have no meaning for the object's type. Most checks
// go on after a failure, so one pass can log several problems with the same object.
bool TObjectDef::Validate(const TCustomTagMessageContext& context) {
    const char* package = Chars(context.package);
    const char* file = Chars(context.file);
    type.MakeUpper();
    if (!IsOneOf(type, {"COM", "JAVABEAN", "ZCF"})) {
        Warn("Document did not contain a valid -type- for object '%s' in '%s' of '%s'.", Chars(id),
             package, file);
        valid = false;
    }
    // The systemobject value counts for COM objects alone. For the other types, and for a COM
    // object that leaves it out, it becomes FALSE whatever the file says.
    if (valid && type == "COM" && !systemObject.IsEmpty()) {
        systemObject.MakeUpper();
        if (!IsOneOf(systemObject, {"TRUE", "FALSE"})) {
            Warn(
                "Document did not contain a valid -systemobject- for object '%s' in '%s' of "
                "'%s'.",
                Chars(id), package, file);
            valid = false;
        }
    } else {
        systemObject.AssignString("FALSE");
    }
    if (valid) {
        if (name.IsEmpty()) {
            Warn("Document did not contain a valid -name- for object '%s' in '%s' of '%s'.",
                 Chars(id), package, file);
            valid = false;
        } else if (type != "COM") {
            initString.Clear();
        }
    }
    // Scope is optional, but once given it needs a variable name as well: scope "user" without a
    // varname makes the object invalid.
    if (!scope.IsEmpty()) {
        scope.MakeUpper();
        if (!IsOneOf(scope, {"APPLICATION", "DOMAIN", "USER", "LOCAL"})) {
            Warn("Document did not contain a valid -scope- for object '%s' in '%s' of '%s'.",
                 Chars(id), package, file);
            valid = false;
        }
        if (varName.IsEmpty()) {
            Warn(
                "Document contained a valid -scope- but not a -varname- for object '%s' in '%s' "
                "of '%s'.",
                Chars(id), package, file);
            valid = false;
        }
    }
    // Credentials are kept for COM objects; a JAVABEAN or ZCF object loses any that the file
    // supplied.
    if (valid && type != "COM") {
        user.Clear();
        password.Clear();
    }
    return valid;
}

// --- The registry ---

TCustomTagRegistry::TCustomTagRegistry() = default;

TCustomTagRegistry::~TCustomTagRegistry() = default;

// Tags point to objects and packages, and objects point to packages, so the holders of the
// pointers go before what they point to.
void TCustomTagRegistry::Clear() {
    tags_.DeleteAll();
    objects_.DeleteAll();
    packages_.DeleteAll();
}

// Returns 0 once at least one file could be opened, even if its contents were then rejected, and
// also when no folder is known. A null or empty folder reuses the one from an earlier call.
// Existing definitions are not cleared first, so loading the same folder twice reports its objects
// and resolved tags as duplicates.
int16_t TCustomTagRegistry::LoadDefinitions(const char* folder) {
    if (folder != nullptr && *folder != '\0') {
        folder_.AssignString(folder);
    }
    if (folder_.IsEmpty()) {
        return 0;
    }
    CText stored(folder_);
    // The last character can be read because an empty folder has already returned. The added
    // separator lets file names be appended directly, both here and in ListFiles.
    if (stored.GetString()[stored.GetCharCount() - 1] != '\\') {
        stored.AppendChar('\\');
    }
    // Used for the warning text alone; the listing itself works on the native path.
    CText pattern(stored);
    pattern.AppendChar('*');
    const std::string nativeFolder = ToNativePath(View(stored));
    std::vector<std::string> names;
    if (!ListFiles(nativeFolder, &names)) {
        Warn("Could not get file information from: %s", Chars(pattern));
        return kFolderUnlistable;
    }
    int16_t result = kNoFileOpened;
    for (const std::string& name : names) {
        // The path in stored form is for messages, while the file is opened by its native path. A
        // name with no stored form is reported under its native name and skipped.
        const std::optional<std::string> storedName = StoredNameOf(name);
        CText path(stored);
        path.AppendString(storedName ? storedName->c_str() : name.c_str());
        TDataFile file;
        const CText nativePath((nativeFolder + name).c_str());
        if (!storedName || file.Open(&nativePath, TDiskFile::kModeReadAll) != 0) {
            Warn("Could not open file at location '%s'", Chars(path));
            continue;
        }
        result = 0;
        // The readers quote these in their warnings. Clearing the package keeps the last package
        // of the previous file out of messages about this one.
        messages_.file.AssignText(path);
        messages_.package.Clear();
        ReadDefinitionFile(&file);
        file.Close();
    }
    if (result == kNoFileOpened) {
        Inform("No Tag Definition files were found");
    }
    return result;
}

// Checks the two header lines with small reads before loading the whole file, so an unrelated file
// in the folder is turned away early. A failed read returns the file's own status, a wrong header
// or malformed XML kCustomTagCorrupt. 0 means the document was parsed; the result of
// ReadTagPackages is not passed on.
int16_t TCustomTagRegistry::ReadDefinitionFile(TDataFile* file) {
    if (file == nullptr) {
        return kCustomTagCorrupt;
    }
    const char* fileName = Chars(messages_.file);
    file->SetScrambled(false);
    CText header;
    uint16_t status = file->ReadText(0, 0, kDeclarationLength, &header);
    if (status != 0) {
        Warn("Invalid xml document - '%s'", fileName);
        return static_cast<int16_t>(status);
    }
    if (!HeaderMatches(header, kDeclaration)) {
        Warn("Invalid xml header in document - '%s'", fileName);
        return kCustomTagCorrupt;
    }
    CText probe;
    // The declaration fills bytes 0 to 43. With a one-byte line end at 44 the document type starts
    // at 45; with CR LF at 44 and 45 it starts at 46. If the probe cannot be read, 45 stands.
    uint32_t typeStart = kDeclarationLength + 1;
    if (file->ReadText(0, kDeclarationLength, kLineEndProbe, &probe) == 0 &&
        probe.Find("\r\n", 0, true) >= 0) {
        typeStart = kDeclarationLength + 2;
    }
    status = file->ReadText(0, typeStart, kDocumentTypeLength, &header);
    if (status != 0) {
        Warn("Invalid xml doctype - '%s'", fileName);
        return static_cast<int16_t>(status);
    }
    if (!HeaderMatches(header, kDocumentType)) {
        Warn("Invalid xml header in document - '%s'", fileName);
        return kCustomTagCorrupt;
    }
    CData contents;
    status = file->ReadBlock(0, 0, file->GetSize(), &contents);
    if (status != 0) {
        return static_cast<int16_t>(status);
    }
    // The header lines passed their check ignoring case and blanks; the parser knows only their
    // exact forms, so a line that fills its place exactly is written in that form.
    ReplaceHeaderLine(&contents, 0, kDeclaration);
    ReplaceHeaderLine(&contents, typeStart, kDocumentType);
    // The parser reads no DTD and no external entity (ctags.dtd is never opened), and bounds
    // the expansion of internal ones.
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(contents.GetBuffer(), contents.GetLength(), true));
    if (document == nullptr) {
        Warn("Invalid xml document - '%s'", fileName);
        return kCustomTagCorrupt;
    }
    ReadTagPackages(document.get());
    return 0;
}

// The root must be named tagpackages in lower case, although the document type line spells it in
// capitals: this comparison is exact, the header check is not.
int16_t TCustomTagRegistry::ReadTagPackages(dom::Document* document) {
    if (document == nullptr) {
        return kCustomTagCorrupt;
    }
    dom::Element* root = document->getDocumentElement();
    if (root == nullptr) {
        Warn("Xml document was empty, '%s'", Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    if (root->getTagName() != "tagpackages") {
        Warn("Invalid element, expected -tagpackages-, in '%s'", Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    return ReadPackageDefs(root);
}

// A package that fails does not stop the ones after it. The result is that of the last packagedef,
// so an earlier failure shows in the log rather than in the return value.
int16_t TCustomTagRegistry::ReadPackageDefs(dom::Element* element) {
    if (element == nullptr) {
        return kCustomTagCorrupt;
    }
    dom::Element* first = FindChildElement(element, "packagedef");
    if (first == nullptr) {
        Warn("Invalid element, expected -packagedef-, in '%s'", Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    int16_t result = 0;
    for (dom::Node* node = first; node != nullptr; node = node->getNextSibling()) {
        if (IsElementNamed(node, "packagedef")) {
            result = ReadPackageDef(AsElement(node));
        }
    }
    return result;
}

// Registers the package first and then reads its contents, so a package whose objects or tags
// element is missing stays in the list with nothing under it. As in ReadPackageDefs, the result
// reflects the last definition read.
int16_t TCustomTagRegistry::ReadPackageDef(dom::Element* element) {
    if (element == nullptr) {
        return kCustomTagCorrupt;
    }
    CText id;
    ReadAttribute(element, "id", &id);
    if (id.IsEmpty()) {
        Warn("Packageid was missing in '%s'.", Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    messages_.package.AssignText(id);
    auto package = std::make_unique<TPackageDef>();
    package->id.AssignText(id);
    ReadTrimmedChild(element, "author", &package->author);
    ReadTrimmedChild(element, "version", &package->version);
    ReadTrimmedChild(element, "copyright", &package->copyright);
    ReadTrimmedChild(element, "packagedesc", &package->description);
    // Ownership passes to packages_, and the plain pointer is what the package's objects and tags
    // keep. AddPackageDef deletes the package on failure, so the pointer is used after success
    // only.
    TPackageDef* added = package.release();
    if (!AddPackageDef(added)) {
        return kCustomTagCorrupt;
    }

    dom::Element* objects = FindChildElement(element, "objects");
    dom::Element* tags = FindChildElement(element, "tags");
    if (objects == nullptr || tags == nullptr) {
        Warn("Document did not contain an -objects- or -tags- element, in '%s' of '%s'.",
             Chars(messages_.package), Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    int16_t result = 0;
    // Objects come before tags because ReadTagDef looks up its object among those already
    // registered. In the opposite order a tag would find no object and FindTag would pass over it.
    for (dom::Node* node = FindChildElement(objects, "objectdef"); node != nullptr;
         node = node->getNextSibling()) {
        if (IsElementNamed(node, "objectdef")) {
            result = ReadObjectDef(AsElement(node), added);
        }
    }
    for (dom::Node* node = FindChildElement(tags, "tagdef"); node != nullptr;
         node = node->getNextSibling()) {
        if (IsElementNamed(node, "tagdef")) {
            result = ReadTagDef(AsElement(node), added);
        }
    }
    return result;
}

// Builds the object under a unique_ptr, so each early return frees it. It is released to the list
// once the required fields, Validate and the duplicate check have all passed.
int16_t TCustomTagRegistry::ReadObjectDef(dom::Element* element, TPackageDef* package) {
    if (element == nullptr) {
        return kCustomTagCorrupt;
    }
    const char* packageId = Chars(messages_.package);
    const char* fileName = Chars(messages_.file);
    auto object = std::make_unique<TObjectDef>();
    ReadAttribute(element, "id", &object->id);
    if (object->id.IsEmpty()) {
        Warn("Document did not contain an -objectdef id-, in '%s' of '%s'.", packageId, fileName);
        return kCustomTagCorrupt;
    }
    ReadAttribute(element, "type", &object->type);
    if (object->type.IsEmpty()) {
        Warn("Object id '%s' did not contain a -type-, in '%s' of '%s'.", Chars(object->id),
             packageId, fileName);
        return kCustomTagCorrupt;
    }
    ReadAttribute(element, "systemobject", &object->systemObject);
    // Catches a name element that is absent; one that is present but blank is read as empty and
    // rejected by Validate.
    if (FindChildElement(element, "name") == nullptr) {
        Warn("Object id '%s' did not contain a -name-, in '%s' of '%s'.", Chars(object->id),
             packageId, fileName);
        return kCustomTagCorrupt;
    }
    ReadTrimmedChild(element, "name", &object->name);
    ReadTrimmedChild(element, "initstring", &object->initString);
    ReadTrimmedChild(element, "scope", &object->scope);
    ReadTrimmedChild(element, "user", &object->user);
    ReadTrimmedChild(element, "password", &object->password);
    ReadTrimmedChild(element, "varname", &object->varName);
    if (!object->Validate(messages_)) {
        Warn("Could not add -objectid- '%s', in '%s'.", Chars(object->id), fileName);
        return kCustomTagCorrupt;
    }
    // Ids must be unique within a package, ignoring case, so two packages may use the same one.
    // The check has to come before the object is added, or it would find itself.
    if (package != nullptr && HasObjectInPackage(object->id, package->id)) {
        Warn("Package contains a duplicate -objectid-, '%s' found in '%s' of '%s'.",
             Chars(object->id), packageId, fileName);
        return kCustomTagCorrupt;
    }
    // Set before the hand-over, since AddObjectDef deletes the object if the list refuses it.
    object->package = package;
    AddObjectDef(object.release());
    return 0;
}

// Tag names must be unique across all packages, not just within one. A tag whose object cannot be
// found is still stored and counts as success, but FindTag does not return it.
int16_t TCustomTagRegistry::ReadTagDef(dom::Element* element, TPackageDef* package) {
    if (element == nullptr) {
        return kCustomTagCorrupt;
    }
    const char* packageId = Chars(messages_.package);
    const char* fileName = Chars(messages_.file);
    auto tag = std::make_unique<TTagDef>();
    ReadAttribute(element, "name", &tag->name);
    if (tag->name.IsEmpty()) {
        Warn("Document did not contain a -tag name-, in '%s' of '%s'.", packageId, fileName);
        return kCustomTagCorrupt;
    }
    ReadAttribute(element, "objectid", &tag->objectId);
    if (tag->objectId.IsEmpty()) {
        Warn("Document did not contain an -objectid- for tag '%s', in '%s' of '%s'.",
             Chars(tag->name), packageId, fileName);
        return kCustomTagCorrupt;
    }
    ReadAttribute(element, "methodtype", &tag->methodType);
    ReadTrimmedChild(element, "method", &tag->method);
    ReadTrimmedChild(element, "encoding", &tag->encoding);
    ReadTrimmedChild(element, "tagdesc", &tag->description);

    // The attributes follow the last of the tag's own children that is present.
    dom::Node* first = element->getFirstChild();
    // Tried from last to first in the expected order method, encoding, tagdesc. With method and
    // tagdesc present, the search for attributes starts after tagdesc, and an attrdef placed
    // before it is not read. With none of them present it starts at the first child.
    for (const char* child : {"tagdesc", "encoding", "method"}) {
        if (dom::Element* found = FindChildElement(element, child)) {
            first = found->getNextSibling();
            break;
        }
    }
    for (dom::Node* node = first; node != nullptr; node = node->getNextSibling()) {
        if (IsElementNamed(node, "attrdef")) {
            // The result is ignored on purpose of the loop: an invalid attribute is logged and
            // left out, and the tag goes on without it.
            ReadAttrDef(AsElement(node), tag.get());
        }
    }

    if (!tag->Validate(messages_)) {
        Warn("Could not add tag '%s', in '%s' of '%s'", Chars(tag->name), packageId, fileName);
        return kCustomTagCorrupt;
    }
    // FindTag skips tags without an object, so an earlier tag that never found its object does not
    // block a later one of the same name.
    if (FindTag(Chars(tag->name)) != nullptr) {
        Warn("Document contains a duplicate -tag-, '%s' found in '%s' of '%s'.", Chars(tag->name),
             packageId, fileName);
        return kCustomTagCorrupt;
    }
    TTagDef* added = tag.release();
    if (!AddTagDef(added)) {
        return kCustomTagCorrupt;
    }
    added->package = package;
    added->object = FindObjectDef(added->objectId);
    if (added->object == nullptr) {
        Warn("Could not find corresponding -objectdef- for tag '%s', in package '%s' of '%s'",
             Chars(added->name), packageId, fileName);
    }
    return 0;
}

// The name is required here, while the value of required is judged by Validate. After the release
// the tag's list owns the attribute, or AddAttrDef has deleted it.
int16_t TCustomTagRegistry::ReadAttrDef(dom::Element* element, TTagDef* tag) {
    if (element == nullptr || tag == nullptr) {
        return kCustomTagCorrupt;
    }
    auto attribute = std::make_unique<TAttrDef>();
    ReadAttribute(element, "name", &attribute->name);
    if (attribute->name.IsEmpty()) {
        Warn("Document has attributes but no -attribute name-, for '%s' tag in '%s' of '%s'.",
             Chars(tag->name), Chars(messages_.package), Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    ReadAttribute(element, "required", &attribute->required);
    ReadTrimmedChild(element, "defaultvalue", &attribute->defaultValue);
    ReadTrimmedChild(element, "attrdefdesc", &attribute->description);
    ReadTrimmedChild(element, "type", &attribute->type);
    if (!attribute->Validate(tag->name, messages_)) {
        Warn("Could not add -attribure- '%s', in '%s'.", Chars(attribute->name),
             Chars(messages_.file));
        return kCustomTagCorrupt;
    }
    tag->AddAttrDef(attribute.release());
    return 0;
}

// Goes through the tags in load order, ignoring ASCII case, and returns a pointer the registry
// still owns. A null name is searched for as an empty one.
TTagDef* TCustomTagRegistry::FindTag(const char* name) const {
    const CText wanted(name != nullptr ? name : "");
    for (uint32_t i = 0; i < tags_.GetCount(); ++i) {
        TTagDef* tag = tags_.GetAt(i);
        if (tag != nullptr && tag->object != nullptr && SameNoCase(tag->name, wanted)) {
            return tag;
        }
    }
    return nullptr;
}

// Searches the objects of all packages in load order, so the first of several equal ids is the one
// returned.
TObjectDef* TCustomTagRegistry::FindObjectDef(const CText& id) const {
    for (uint32_t i = 0; i < objects_.GetCount(); ++i) {
        TObjectDef* object = objects_.GetAt(i);
        if (object != nullptr && SameNoCase(object->id, id)) {
            return object;
        }
    }
    return nullptr;
}

// Compares package ids rather than pointers, so two packagedef elements with the same id count as
// one package for the duplicate check.
bool TCustomTagRegistry::HasObjectInPackage(const CText& objectId, const CText& packageId) const {
    for (uint32_t i = 0; i < objects_.GetCount(); ++i) {
        const TObjectDef* object = objects_.GetAt(i);
        if (object != nullptr && object->package != nullptr && SameNoCase(object->id, objectId) &&
            SameNoCase(object->package->id, packageId)) {
            return true;
        }
    }
    return false;
}

// Like the other Add methods, owns the pointer from the call on: it is either stored or deleted,
// and a null is refused.
bool TCustomTagRegistry::AddObjectDef(TObjectDef* object) {
    if (object == nullptr) {
        return false;
    }
    if (objects_.AddObject(object) < 0) {
        delete object;
        return false;
    }
    return true;
}

bool TCustomTagRegistry::AddTagDef(TTagDef* tag) {
    if (tag == nullptr) {
        return false;
    }
    if (tags_.AddObject(tag) < 0) {
        delete tag;
        return false;
    }
    return true;
}

bool TCustomTagRegistry::AddPackageDef(TPackageDef* package) {
    if (package == nullptr) {
        return false;
    }
    if (packages_.AddObject(package) < 0) {
        delete package;
        return false;
    }
    return true;
}

bool TCustomTagRegistry::DefinesTag(const CText& tagName) const {
    return FindTag(Chars(tagName)) != nullptr;
}

// The load result is not reported: a folder that cannot be listed still gives a registry, never
// null, that defines no tags.
std::shared_ptr<ICustomTagPackages> LoadCustomTagPackages(const CText& folder) {
    auto registry = std::make_shared<TCustomTagRegistry>();
    registry->LoadDefinitions(Chars(folder));
    return registry;
}
