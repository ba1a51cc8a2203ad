#pragma once
// Test harness for actions: writes and reads an action the way storage's file object does, so
// that every action kind can round-trip its XML element and its chunk record before storage
// exists. Everything here is real (real bytes, real documents, real xmllint); the stand-ins for
// later subsystems (file, request, data sources, find engine) are small working doubles.
//
//     TSearchSpecification search;  ...
//     uint16_t status = 0;
//     auto back = modeltest::RoundTripXml(search, &status);          // XML element
//     auto again = modeltest::RoundTripRecord(search, &status);      // chunk record
//     EXPECT_TRUE(back->IsEqual(&search));
//
// RoundTripXml and RoundTripRecord make the action read back through the factory, so the kind's
// class must be registered (action_factory.h); XmlFileReader::ReadInto and ReadRecordInto fill
// an action the test made itself. Several actions go into one file through one XmlFileWriter
// (their `DataSource` elements are then shared as the file object shares them).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "model/action_factory.h"
#include "model/action_file.h"
#include "model/action_record.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "model/property_search.h"
#include "model/query_specification.h"
#include "support/text_string.h"
#include "support/corvane_home.h"
#include "xmltree/dom.h"

namespace modeltest {

// --- File layer ---

// A record file in memory with the file layer's byte layout. Reads past the end fail; writes
// grow the file. `failAfterWrites` makes every write after that many succeed fail, to test that
// statuses travel up.
class MemoryChunkFile : public IChunkFile {
public:
    std::vector<uint8_t> bytes;
    int failAfterWrites = -1;
    int writes = 0;

    uint32_t GetSize() override { return uint32_t(bytes.size()); }

    uint16_t ReadAt(uint32_t, uint32_t offset, uint32_t count, void* buffer) override {
        if (buffer == nullptr || uint64_t(offset) + count > bytes.size())
            return 0xFFFF;
        if (count > 0)
            std::memcpy(buffer, bytes.data() + offset, count);
        return 0;
    }
    uint16_t ReadBlock(uint32_t tag, uint32_t offset, uint32_t count, CData* out) override {
        if (out == nullptr || !out->Reserve(count))
            return 0xFFFF;
        if (count > 0 && ReadAt(tag, offset, count, out->GetBuffer()) != 0)
            return 0xFFFF;
        out->AssignBytes(nullptr, count);
        return 0;
    }
    uint16_t ReadText(uint32_t tag, uint32_t offset, uint32_t count, CText* out) override {
        if (out == nullptr)
            return 0xFFFF;
        out->Clear();
        std::vector<char> block(count);
        if (count > 0 && ReadAt(tag, offset, count, block.data()) != 0)
            return 0xFFFF;
        uint32_t n = count;
        if (n > 0 && block[n - 1] == 0)
            --n;
        out->AssignBytes(block.data(), n);
        return 0;
    }
    uint16_t ReadInt32(uint32_t tag, uint32_t offset, uint32_t, uint32_t* value) override {
        uint8_t raw[4];
        if (value == nullptr || ReadAt(tag, offset, 4, raw) != 0)
            return 0xFFFF;
        *value = GetBigEndian32(raw);
        return 0;
    }
    uint16_t ReadStringList(uint32_t tag, uint32_t offset, uint32_t count,
                            CObjectArray* out) override {
        if (out == nullptr)
            return 0xFFFF;
        return ReadStringListChunk(this, tag, offset, count, *static_cast<CTextArray*>(out));
    }

    uint16_t WriteAt(uint32_t, uint32_t offset, uint32_t count, const void* buffer) override {
        if (buffer == nullptr && count > 0)
            return 0xFFFF;
        if (failAfterWrites >= 0 && writes >= failAfterWrites)
            return 0xFFFF;
        ++writes;
        if (bytes.size() < uint64_t(offset) + count)
            bytes.resize(uint64_t(offset) + count);
        if (count > 0)
            std::memcpy(bytes.data() + offset, buffer, count);
        return 0;
    }
    uint16_t WriteText(uint32_t tag, uint32_t offset, uint32_t* written, const CText* text,
                       bool withNul) override {
        if (text == nullptr)
            return 0xFFFF;
        const uint32_t count = text->GetCharCount() + (withNul ? 1 : 0);
        if (written != nullptr)
            *written = count;
        std::vector<char> data(count, 0);
        if (text->GetCharCount() > 0)
            std::memcpy(data.data(), text->GetString(), text->GetCharCount());
        return WriteAt(tag, offset, count, data.data());
    }
    uint16_t WriteInt32(uint32_t tag, uint32_t offset, uint32_t* written,
                        const uint32_t* value) override {
        if (written != nullptr)
            *written = 4;
        uint8_t raw[4];
        PutBigEndian32(raw, *value);
        return WriteAt(tag, offset, 4, raw);
    }
    uint16_t WriteBlock(uint32_t tag, uint32_t offset, uint32_t* written,
                        const CData* data) override {
        if (data == nullptr)
            return 0xFFFF;
        if (written != nullptr)
            *written = data->GetLength();
        return WriteAt(tag, offset, data->GetLength(), data->GetBuffer());
    }
    uint16_t WriteStringList(uint32_t tag, uint32_t offset, uint32_t* written,
                             CObjectArray* list) override {
        std::vector<uint8_t> data(4);
        PutBigEndian32(data.data(), list->GetCount());
        for (uint32_t i = 0; i < list->GetCount(); ++i) {
            const CText* text = static_cast<const CText*>(list->GetObjectAt(i));
            const char* s = text->IsEmpty() ? "" : text->GetString();
            data.insert(data.end(), s, s + text->GetCharCount());
            data.push_back(0);
        }
        if (written != nullptr)
            *written = uint32_t(data.size());
        return WriteAt(tag, offset, uint32_t(data.size()), data.data());
    }

    // The big-endian word at an offset.
    uint32_t WordAt(uint32_t offset) const { return GetBigEndian32(bytes.data() + offset); }
};

// Writes the action's record as the chunk file writer does: chunks and map from offset 48 on,
// the 48-byte header at 0.
inline uint16_t WriteRecordFile(TQuerySpecification& spec, MemoryChunkFile& file,
                                TActionRecordHeader* headerOut = nullptr) {
    uint32_t offset = TActionRecordHeader::kSize;
    TActionRecordHeader header;
    const uint16_t status = spec.WriteRecord(&file, offset, header);
    uint8_t raw[TActionRecordHeader::kSize];
    header.Encode(raw);
    if (file.bytes.size() < sizeof raw)
        file.bytes.resize(sizeof raw);
    std::memcpy(file.bytes.data(), raw, sizeof raw);
    if (headerOut != nullptr)
        *headerOut = header;
    return status;
}

// Reads the record at offset 0 into the given action as the chunk file reader does after it
// made the action: name from the header, then ReadSections. Returns the status.
inline uint16_t ReadRecordInto(TQuerySpecification& spec, MemoryChunkFile& file) {
    if (file.bytes.size() < TActionRecordHeader::kSize)
        return 0xFFFF;
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    spec.SetName(header.GetName());
    return spec.ReadSections(&file, header);
}

// Reads the record at offset 0 as the chunk file reader does: header, factory by kind, name,
// ReadSections.
inline std::unique_ptr<TQuerySpecification> ReadRecordFile(MemoryChunkFile& file,
                                                           uint16_t* status = nullptr) {
    if (file.bytes.size() < TActionRecordHeader::kSize) {
        if (status != nullptr)
            *status = 0xFFFF;
        return nullptr;
    }
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromKind(header.kind));
    const uint16_t result = ReadRecordInto(*spec, file);
    if (status != nullptr)
        *status = result;
    return spec;
}

inline std::unique_ptr<TQuerySpecification> RoundTripRecord(TQuerySpecification& spec,
                                                            uint16_t* status = nullptr) {
    MemoryChunkFile file;
    const uint16_t written = WriteRecordFile(spec, file);
    if (written != 0) {
        if (status != nullptr)
            *status = written;
        return nullptr;
    }
    return ReadRecordFile(file, status);
}

// --- XML ---

class ApplicationMangler : public TNameMangler {
public:
    CText Unmangle(const std::string& text) const override { return MakeText(text); }
    std::string Mangle(const CText& name) const override { return MakeStdString(name); }
};

// The class-file mangler: a prefix in front; back, the part after the last ".".
class ClassMangler : public TNameMangler {
public:
    explicit ClassMangler(std::string prefix) : prefix_(std::move(prefix)) {}
    CText Unmangle(const std::string& text) const override {
        const size_t dot = text.rfind('.');
        return MakeText(dot == std::string::npos ? text : text.substr(dot + 1));
    }
    std::string Mangle(const CText& name) const override { return prefix_ + MakeStdString(name); }

private:
    std::string prefix_;
};

struct DocumentDeleter {
    void operator()(dom::Node* node) const { delete node; }
};
using DocumentPtr = std::unique_ptr<dom::Document, DocumentDeleter>;

inline const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>";

// The document of an application file as the file object builds it, with the parents the
// actions write into.
class XmlFileWriter {
public:
    explicit XmlFileWriter(const char* version = "0x02000002")
        : document_(dom::DOMImplementation::createDocument(true)) {
        root_ = document_->createElement("ZAF");
        root_->setAttribute("Version", version);
        document_->appendChild(root_);
        root_->appendChild(document_->createElement("Comments"));
        root_->appendChild(document_->createComment("Program actions"));
        actions_ = document_->createElement("Actions");
        root_->appendChild(actions_);
        root_->appendChild(document_->createComment("Data sources"));
        dataSources_ = document_->createElement("DataSources");
        root_->appendChild(dataSources_);
        root_->appendChild(document_->createComment("Output blocks"));
        outputs_ = document_->createElement("Outputs");
        root_->appendChild(outputs_);
    }

    dom::Element* Write(TQuerySpecification& spec, const TNameMangler& mangler) {
        return spec.WriteXML(document_.get(), nullptr, actions_, outputs_, dataSources_, mangler);
    }
    dom::Element* Write(TQuerySpecification& spec) { return Write(spec, ApplicationMangler()); }

    // The file's bytes: the declaration line, the document type, the tree.
    std::string Text() const {
        std::ostringstream out;
        document_->output(out, -1);
        return kDeclaration + "\r\n<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\r\n" + out.str();
    }

    dom::Document* document() const { return document_.get(); }
    dom::Element* actions() const { return actions_; }
    dom::Element* dataSources() const { return dataSources_; }
    dom::Element* outputs() const { return outputs_; }

private:
    DocumentPtr document_;
    dom::Element* root_ = nullptr;
    dom::Element* actions_ = nullptr;
    dom::Element* dataSources_ = nullptr;
    dom::Element* outputs_ = nullptr;
};

// Reads the actions of a file's text as the file object does.
class XmlFileReader {
public:
    bool Parse(const std::string& text) {
        document_.reset(dom::DOMImplementation::createDocument(text.data(), text.size()));
        if (!document_)
            return false;
        dom::Element* root = document_->getDocumentElement();
        actions_ = FindChildElement(root, "Actions");
        dataSources_ = FindChildElement(root, "DataSources");
        outputs_ = FindChildElement(root, "Outputs");
        return actions_ != nullptr;
    }

    std::vector<dom::Element*> ActionElements() const {
        std::vector<dom::Element*> found;
        TChildElementIterator children(actions_, "*");
        for (dom::Element* e = children.First(); e != nullptr; e = children.Next()) {
            found.push_back(e);
        }
        return found;
    }

    // Fills an action made by the caller (for classes no factory knows yet); the status.
    uint16_t ReadInto(TQuerySpecification& spec, dom::Element* element,
                      const TNameMangler& mangler) {
        spec.SetName(mangler.Unmangle(element->getAttribute("ID")));
        return spec.ReadXML(document_.get(), element, outputs_, dataSources_, mangler);
    }
    uint16_t ReadInto(TQuerySpecification& spec, size_t index) {
        const auto elements = ActionElements();
        if (index >= elements.size())
            return 0xFFFF;
        return ReadInto(spec, elements[index], ApplicationMangler());
    }

    std::unique_ptr<TQuerySpecification> Read(dom::Element* element, uint16_t* status,
                                              const TNameMangler& mangler) {
        std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromElement(element));
        const uint16_t result = ReadInto(*spec, element, mangler);
        if (status != nullptr)
            *status = result;
        return spec;
    }
    std::unique_ptr<TQuerySpecification> Read(size_t index, uint16_t* status = nullptr) {
        const auto elements = ActionElements();
        if (index >= elements.size())
            return nullptr;
        return Read(elements[index], status, ApplicationMangler());
    }

    dom::Document* document() const { return document_.get(); }
    dom::Element* dataSources() const { return dataSources_; }
    dom::Element* outputs() const { return outputs_; }

private:
    DocumentPtr document_;
    dom::Element* actions_ = nullptr;
    dom::Element* dataSources_ = nullptr;
    dom::Element* outputs_ = nullptr;
};

// Writes the action into a file text, parses it and reads it back. The text is checked to be
// well-formed by the parser; `text` receives it.
inline std::unique_ptr<TQuerySpecification> RoundTripXml(TQuerySpecification& spec,
                                                         uint16_t* status = nullptr,
                                                         std::string* text = nullptr) {
    XmlFileWriter writer;
    if (writer.Write(spec) == nullptr)
        return nullptr;
    const std::string written = writer.Text();
    if (text != nullptr)
        *text = written;
    XmlFileReader reader;
    if (!reader.Parse(written)) {
        ADD_FAILURE() << "written XML does not parse: "
                      << dom::DOMImplementation::getLastParseError() << "\n"
                      << written;
        return nullptr;
    }
    return reader.Read(0, status);
}

// Runs xmllint on the text. Returns its exit code (0: well-formed); with `reformatted`, also
// the document as xmllint writes it back.
inline int RunXmllint(const std::string& text, std::string* reformatted = nullptr) {
    const std::string dir = corvane::test::MakeTempDir("xmllint");
    const std::string path = dir + "/file.zaf";
    if (!corvane::test::WriteFile(path, text))
        return -1;
    const std::string command =
        std::string(reformatted != nullptr ? "xmllint --nonet " : "xmllint --nonet --noout ") +
        "'" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (reformatted != nullptr)
        *reformatted = output;
    if (status != 0)
        ADD_FAILURE() << "xmllint: " << output;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- The file that owns actions ---

class TestActionFile : public IActionFile {
public:
    uint32_t kind = 0x64666C74;  // 'dflt'
    CText dataSourceName, host, database, userName, password, dbms;
    TActionNode* root = nullptr;

    uint32_t GetDataSourceKind() override { return kind; }
    void GetDataSourceName(CText& out) override { out.AssignText(dataSourceName); }
    void GetHost(CText& out) override { out.AssignText(host); }
    void GetDatabase(CText& out) override { out.AssignText(database); }
    void GetUserName(CText& out) override { out.AssignText(userName); }
    void GetPassword(CText& out) override { out.AssignText(password); }
    void GetDBMS(CText& out) override { out.AssignText(dbms); }
    TActionNode* FindActionNode(const CText& name, TActionNode* start) override {
        TActionNode* top = start != nullptr ? start : root;
        for (TActionNode* node = top; node != nullptr;
             node = TActionNode::NextPreOrder(node, top)) {
            if (node->specification != nullptr && node->specification->GetName().Equals(name)) {
                return node;
            }
        }
        return TActionNode::EndNode();
    }
};

// --- The engine and the data subsystem ---

// A request: configuration switches, meta tags expanded from a table ("<@NAME>" to its value),
// and the errors and debug lines it was given.
class TestRequest : public IActionRequest {
public:
    std::map<std::string, std::string> switches;
    std::map<std::string, std::string> tags;
    std::vector<std::pair<int32_t, std::string>> errors;
    std::vector<std::string> debugLines;
    int32_t loggingLevel = 0;
    IDataSource* transactionDataSource = nullptr;

    void GetFeatureSwitch(const char* key, CText& out) override {
        const auto found = switches.find(key);
        out.AssignString(found != switches.end() ? found->second.c_str() : "");
    }
    void ExpandMetaTags(CText& text, const TExpandOptions&) override {
        std::string value = MakeStdString(text);
        for (const auto& [tag, replacement] : tags) {
            for (size_t at = value.find(tag); at != std::string::npos;
                 at = value.find(tag, at + replacement.size())) {
                value.replace(at, tag.size(), replacement);
            }
        }
        text.AssignText(MakeText(value));
    }
    void ReportError(int32_t number, const CText* extra) override {
        errors.emplace_back(number, extra != nullptr ? MakeStdString(*extra) : std::string());
    }
    int32_t GetLoggingLevel() override { return loggingLevel; }
    void WriteDebugLine(const CText& line) override { debugLines.push_back(MakeStdString(line)); }
    IDataSource* GetTransactionDataSource() override { return transactionDataSource; }

    // Calculator: an expression listed in calcResults gives its result ("#error" fails: error
    // -18 reported, text "0", result 1); any other expression is its own result. Compare orders
    // two whole numbers as numbers, else the texts ignoring case (an empty text first).
    std::map<std::string, std::string> calcResults;
    std::vector<std::string> prepared, evaluated;
    // Variables and objects by lower-case "scope$name"; every SetInLoop in order.
    std::map<std::string, std::string> variables;
    std::map<std::string, MetaObj::CMetaObject*> objects;
    std::vector<bool> inLoop;

    static std::string VariableKey(const CText& name, const CText& scope) {
        std::string key = MakeStdString(scope) + "$" + MakeStdString(name);
        for (char& c : key)
            c = AsciiToLower(c);
        return key;
    }
    void GetDecimalChar(CText& out) override { out.AssignString("."); }
    void GetCurrencyChar(CText& out) override { out.AssignString("$"); }
    void GetThousandsChar(CText& out) override { out.AssignString(","); }
    void PrepareCalcExpression(CText& expression) override {
        prepared.push_back(MakeStdString(expression));
    }
    int32_t EvaluateCalc(const CText&, const CText&, const CText&, CText& expression) override {
        evaluated.push_back(MakeStdString(expression));
        const auto found = calcResults.find(MakeStdString(expression));
        if (found == calcResults.end())
            return 0;
        if (found->second == "#error") {
            ReportError(-18, &expression);
            expression.AssignString("0");
            return 1;
        }
        expression.AssignText(MakeText(found->second));
        return 0;
    }
    int32_t CompareCalc(const CText&, const CText&, const CText&, const CText& left,
                        const CText& right) override {
        double a = 0, b = 0;
        if (WholeNumber(left, a) && WholeNumber(right, b))
            return a < b ? -1 : (a > b ? 1 : 0);
        return left.CompareNoCase(right);
    }
    int32_t GetVariableText(const CText& name, const CText& scope, CText& out) override {
        if (name.IsEmpty())
            return -10;
        const auto found = variables.find(VariableKey(name, scope));
        if (found == variables.end())
            return -2;
        out.AssignText(MakeText(found->second));
        return 0;
    }
    void AssignVariable(const CText& name, const CText& scope, const CText& value) override {
        variables[VariableKey(name, scope)] = MakeStdString(value);
    }
    MetaObj::CMetaObject* GetObjectFromVariable(const CText& name, const CText& scope) override {
        const auto found = objects.find(VariableKey(name, scope));
        return found != objects.end() ? found->second : nullptr;
    }
    void StoreItemInVariable(MetaObj::CMetaObjectItem* item, const CText& name,
                             const CText& scope) override {
        CWideString value;
        item->GetValueText(value);
        variables[VariableKey(name, scope)] = value.GetNarrow();
    }
    // Status s becomes the error -700 - s.
    int32_t MapObjectStatusToError(uint32_t status) override { return -700 - int32_t(status); }
    void SetInLoop(bool set) override { inLoop.push_back(set); }

    // Library calls: a relative path is taken from appFileDirectory; with hasServerService the
    // request has a server part whose service reports serviceValue.
    std::string appFileDirectory = "/srv/app";
    bool hasServerService = false;
    uint32_t serviceValue = 0;
    void ResolveAppFilePath(CText& path) override {
        if (!path.IsEmpty() && path.GetString()[0] != '/')
            path.AssignText(MakeText(appFileDirectory + "/" + MakeStdString(path)));
    }
    bool GetServerServiceValue(uint32_t& value) override {
        value = serviceValue;
        return hasServerService;
    }
    int32_t polls = 0;
    void Poll(int32_t) override { ++polls; }

private:
    static bool WholeNumber(const CText& text, double& value) {
        if (text.IsEmpty())
            return false;
        char* end = nullptr;
        value = std::strtod(text.GetString(), &end);
        return end != text.GetString() && *end == 0;
    }
};

class TestDataSource : public IDataSource {
public:
    uint32_t kind = 0;
    CText host, name, database, userName, password;
    uint16_t setDatabaseStatus = 0;
    int* deletions = nullptr;

    ~TestDataSource() override {
        if (deletions != nullptr)
            ++*deletions;
    }
    uint32_t GetKindCode() override { return kind; }
    void GetHost(CText& out) override { out.AssignText(host); }
    void GetDataSourceName(CText& out) override { out.AssignText(name); }
    void SetLogin(const CText& user, const CText& pass) override {
        userName.AssignText(user);
        password.AssignText(pass);
    }
    void GetLogin(CText& user, CText& pass) override {
        user.AssignText(userName);
        pass.AssignText(password);
    }
    uint16_t SetDatabase(const CText& db) override {
        database.AssignText(db);
        return setDatabaseStatus;
    }
    bool IsConnectionIdle() override { return true; }
    void BeginTransaction(uint8_t, uint32_t) override {}
    void BeginTransactionMode() override {}
    void EndTransaction(uint8_t) override {}
    uint32_t serviceValue = 0;
    void SetServiceValue(uint32_t value) override { serviceValue = value; }
};

// Makes TestDataSources (a data source's name is the host it was made for, as the ODBC kind
// does) and enciphers stored logins by rotating every byte left by 3 bits, as a byte-rotation
// cipher does. Installed for its lifetime.
class TestDataAccess : public IDataAccess {
public:
    bool oracleLoaded = true;
    int deletions = 0;
    std::vector<std::string> created;

    TestDataAccess() : previous_(SetDataAccess(this)) {}
    ~TestDataAccess() override { SetDataAccess(previous_); }

    IDataSource* CreateDataSource(uint32_t kind, IActionRequest*, const CText& first,
                                  const CText& second) override {
        auto* source = new TestDataSource;
        source->kind = kind;
        source->host.AssignText(first);
        source->name.AssignText(first);
        source->database.AssignText(second);
        source->deletions = &deletions;
        created.push_back(KindToString(kind) + ":" + MakeStdString(first) + ":" +
                          MakeStdString(second));
        return source;
    }
    bool IsOracleClientLoaded() override { return oracleLoaded; }
    TQueryGenerator* CreateQueryGenerator(TGeneratorKind, IActionRequest*, TQuerySpecification*,
                                          IDataSource*) override {
        return nullptr;
    }
    int32_t EncodeStoredCredential(CText& text) override { return Rotate(text, 3); }
    int32_t DecodeStoredCredential(CText& text) override { return Rotate(text, 5); }

private:
    static int32_t Rotate(CText& text, int bits) {
        for (uint32_t i = 0; i < text.GetCharCount(); ++i) {
            auto c = static_cast<uint8_t>(text.GetString()[i]);
            text.GetString()[i] = char(uint8_t((c << bits) | (c >> (8 - bits))));
        }
        return 0;
    }

    IDataAccess* previous_;
};

// Sets server mode for its lifetime.
class ServerMode {
public:
    ServerMode() : previous_(SetServerModeProbe([] { return true; })) {}
    ~ServerMode() { SetServerModeProbe(previous_); }

private:
    ServerModeProbe previous_;
};

// --- Find and replace ---

// Finds a fixed pattern (case-sensitive) and replaces it with a fixed text.
class SubstringSearchEngine : public ISearchEngine {
public:
    std::string pattern;
    std::string replacement;
    std::vector<std::string> subjects;  // every subject text the engine was given

    SubstringSearchEngine(std::string find, std::string replace)
        : pattern(std::move(find)), replacement(std::move(replace)) {}

    int32_t FindFirst(CTextMatch& match, const CText& subject, int32_t start) override {
        subject_ = MakeStdString(subject);
        subjects.push_back(subject_);
        return Search(match, start < 0 ? 0 : size_t(start));
    }
    int32_t FindNext(CTextMatch& match, int32_t) override {
        return Search(match, size_t(match.GetStart() + match.GetLength()));
    }
    int32_t BuildReplacement(CTextMatch& match) override {
        if (match.GetStart() < 0)
            return 1;
        subject_.replace(size_t(match.GetStart()), size_t(match.GetLength()), replacement);
        // Continue after the inserted text.
        match.SetRange(match.GetStart(), int32_t(replacement.size()));
        return 0;
    }
    int32_t ReplaceAll(CTextMatch& match) override {
        while (BuildReplacement(match) == 0 && FindNext(match, 0) == 0) {
        }
        match.SetRange(int32_t(subject_.size()) + 1, 0);
        return 0;
    }
    void GetSubjectText(CText& out, int32_t) override { out.AssignText(MakeText(subject_)); }
    void SetSubjectText(const CText& text) override {
        subject_ = MakeStdString(text);
        subjects.push_back(subject_);
    }

private:
    int32_t Search(CTextMatch& match, size_t from) {
        const size_t at =
            from <= subject_.size() ? subject_.find(pattern, from) : std::string::npos;
        if (at == std::string::npos) {
            match.SetRange(-1, 0);
            return 1;
        }
        match.SetRange(int32_t(at), int32_t(pattern.size()));
        return 0;
    }

    std::string subject_;
};

inline CText T(const char* s) {
    return CText(s);
}
using corvane::test::Str;

}  // namespace modeltest
