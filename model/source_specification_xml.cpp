// The XML form of the data-source part: shared `DataSource` elements and the action's DSID
// attributes.

#include <string>
#include <vector>

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/credential_cipher.h"
#include "model/source_specification.h"
#include "xmltree/dom.h"

namespace {

// One connection as a `DataSource` element holds it.
struct Connection {
    const char* typeName;  // null: no DSType element
    CText dataSourceName;
    CText dbms;
    CText host;
    CText database;
    CText userName;
    CText password;
};

// The kinds a development `DataSource` element may name ("Default" is not one of them).
uint32_t DevelopmentKindOfTypeName(const CText& name) {
    static const struct {
        const char* name;
        uint32_t kind;
    } kNames[] = {
        {"DAM", kSourceDAM},
        {"ODBC", kSourceODBC},
        {"JDBC", kSourceJDBC},
        {"Brantwood.SQL", kSourceODBC},
        {"FileMaker", kSourceFileMaker},
        {"Oracle", kSourceOracle},
    };
    for (const auto& entry : kNames) {
        if (name.Equals(CText(entry.name)))
            return entry.kind;
    }
    return 0;
}

// The kinds a reader takes from a development element's DSType; 0 leaves the kind as it is.
uint32_t ReadKindOfTypeName(const CText& name) {
    if (name.Equals(CText("Default")))
        return kSourceDefault;
    return DevelopmentKindOfTypeName(name);
}

// Reads UserName and Password of an element's UserInfo; false when it has none. Texts stored
// enciphered that cannot be deciphered read as empty.
bool ReadUserInfo(const dom::Element* dataSource, CText& userName, CText& password) {
    const dom::Element* info = FindChildElement(dataSource, "UserInfo");
    if (info == nullptr)
        return false;
    ReadChildText(info, "UserName", userName);
    ReadChildText(info, "Password", password);
    if (info->getAttribute("Encrypted") == kTrueAttributeValue) {
        const TCredentialKey key = DataSourceCredentialKey();
        CText plain;
        DecipherCredential(userName, key, plain);
        userName.AssignText(plain);
        DecipherCredential(password, key, plain);
        password.AssignText(plain);
        plain.Clear();
    }
    return true;
}

// The ID up to its first ".", the part that names the data source.
std::string IdStem(const std::string& id) {
    return id.substr(0, id.find('.'));
}

bool SameText(const CText& a, const CText& b) {
    return a.Equals(b);
}

// Whether an existing element describes the same connection. Texts compare ignoring ASCII case,
// the login exactly: an element is never shared between logins that differ in case.
// A development element must name one of the development kinds, equal to the action's.
bool ElementMatches(const dom::Element* element, const Connection& connection, bool development,
                    uint32_t kind) {
    CText typeName;
    CText text;
    ReadChildText(element, "DSType", typeName);
    if (development) {
        const uint32_t named = DevelopmentKindOfTypeName(typeName);
        if (named == 0 || named != kind)
            return false;
    } else if (!SameText(typeName, CText(connection.typeName))) {
        return false;
    }
    const struct {
        const char* child;
        const CText& value;
    } fields[] = {
        {"DSN", connection.dataSourceName},
        {"DBMS", connection.dbms},
        {"Host", connection.host},
        {"Database", connection.database},
    };
    for (const auto& field : fields) {
        ReadChildText(element, field.child, text);
        if (!SameText(text, field.value))
            return false;
    }
    CText userName;
    CText password;
    if (!ReadUserInfo(element, userName, password))
        return false;
    const bool same = userName.EqualsCase(connection.userName, true) &&
                      password.EqualsCase(connection.password, true);
    password.Clear();
    return same;
}

// The first `DataSource` element under the parent, depth first, whose ID stem is the id and
// which describes the connection.
const dom::Element* FindSharedElement(const dom::Node* parent, const std::string& id,
                                      const Connection& connection, bool development,
                                      uint32_t kind) {
    std::vector<const dom::Node*> pending{parent};
    while (!pending.empty()) {
        const dom::Node* node = pending.back();
        pending.pop_back();
        if (node->getNodeType() != dom::Node::ELEMENT_NODE)
            continue;
        const auto* element = static_cast<const dom::Element*>(node);
        if (element->getTagName() == "DataSource" && IdStem(element->getAttribute("ID")) == id &&
            ElementMatches(element, connection, development, kind)) {
            return element;
        }
        for (const dom::Node* child = node->getLastChild(); child != nullptr;
             child = child->getPreviousSibling()) {
            pending.push_back(child);
        }
    }
    return nullptr;
}

// An ID for a new element: the name, with "." and the number of elements already under the
// parent when there are any; the number grows past any ID already taken, so that a reader
// always finds the element it was written for.
std::string NewElementId(const dom::Node* parent, const std::string& id) {
    const uint32_t children = parent->getChildNodes().length();
    if (children == 0)
        return id;
    for (uint32_t number = children;; ++number) {
        const std::string candidate = id + "." + std::to_string(number);
        if (FindElementByAttribute(parent, "ID", candidate) == nullptr)
            return candidate;
    }
}

// The ID of the element that describes the connection: an equal element already under the
// parent, or a new one. Empty when the element could not be made.
std::string WriteDataSourceElement(dom::Document* document, dom::Node* parent,
                                   const std::string& id, const Connection& connection,
                                   bool development, uint32_t kind) {
    if (const dom::Element* shared = FindSharedElement(parent, id, connection, development, kind)) {
        return shared->getAttribute("ID");
    }
    dom::Element* element = document->createElement("DataSource");
    if (element == nullptr)
        return std::string();
    if (connection.typeName != nullptr) {
        WriteTextElement(document, element, "DSType", CText(connection.typeName));
    }
    WriteTextElement(document, element, "DSN", connection.dataSourceName);
    WriteTextElement(document, element, "DBMS", connection.dbms);
    WriteTextElement(document, element, "Host", connection.host);
    WriteTextElement(document, element, "Database", connection.database);
    if (dom::Element* info = document->createElement("UserInfo")) {
        info->setAttribute("Encrypted", kTrueAttributeValue);
        element->appendChild(info);
        const TCredentialKey key = DataSourceCredentialKey();
        CText stored;
        EncipherCredential(connection.userName, key, stored);
        WriteTextElement(document, info, "UserName", stored);
        EncipherCredential(connection.password, key, stored);
        WriteTextElement(document, info, "Password", stored);
    }
    const std::string elementId = NewElementId(parent, id);
    element->setAttribute("ID", elementId);
    parent->appendChild(element);
    return elementId;
}

}  // namespace

dom::Element* TSourceSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (element == nullptr || document == nullptr)
        return nullptr;
    const TSourceDescriptor& d = descriptor_;
    if (d.useDevelopmentDataSource != 0)
        element->setAttribute("UseDevelopmentDataSource", "TRUE");

    std::string developmentId = MakeStdString(d.dataSourceName);
    if (!developmentId.empty()) {
        if (dataSourceParent == nullptr)
            return nullptr;
        // A kind without a type name (0, or a code from an older chunk) is written as "Default":
        // the reader refuses a development element without DSType.
        const char* typeName = DataSourceTypeName(d.kind);
        const Connection development{typeName != nullptr ? typeName : "Default",
                                     d.dataSourceName,
                                     d.dbms,
                                     d.host,
                                     d.database,
                                     d.developmentUserName,
                                     d.developmentPassword};
        developmentId = WriteDataSourceElement(document, dataSourceParent, developmentId,
                                               development, true, d.kind);
        if (developmentId.empty())
            return nullptr;
    }
    element->setAttribute("DSID", developmentId);

    std::string deploymentId = MakeStdString(MakeDataSourceId(d.deploymentHost));
    if (!deploymentId.empty()) {
        if (dataSourceParent == nullptr)
            return nullptr;
        const CText typeName(d.deploymentKindName);
        const Connection deployment{typeName.IsEmpty() ? "" : typeName.GetString(),
                                    d.deploymentHost,
                                    d.deploymentDBMS,
                                    d.deploymentHost,
                                    d.deploymentDBMS,
                                    d.userName,
                                    d.password};
        deploymentId =
            WriteDataSourceElement(document, dataSourceParent, deploymentId, deployment, false, 0);
        if (deploymentId.empty())
            return nullptr;
    }
    element->setAttribute("DeploymentDSID", deploymentId);
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TSourceSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    TSourceDescriptor& d = descriptor_;
    const dom::Attr* useAttribute = element->getAttributeNode("UseDevelopmentDataSource");
    d.useDevelopmentDataSource =
        useAttribute != nullptr && MakeText(useAttribute->getValue()).Equals(CText("True")) ? 1 : 0;
    const std::string developmentId = element->getAttribute("DSID");
    if (developmentId.empty()) {
        return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope,
                                            mangler);
    }

    const dom::Element* development = FindElementByAttribute(dataSourceScope, "ID", developmentId);
    if (development == nullptr)
        return kActionStructureCorrupt;
    CText typeName;
    ReadChildText(development, "DSType", typeName);
    if (typeName.IsEmpty())
        return kActionStructureCorrupt;
    if (const uint32_t kind = ReadKindOfTypeName(typeName))
        d.kind = kind;
    ReadChildText(development, "DSN", d.dataSourceName);
    ReadChildText(development, "DBMS", d.dbms);
    ReadChildText(development, "Host", d.host);
    ReadChildText(development, "Database", d.database);
    CText userName;
    CText password;
    if (ReadUserInfo(development, userName, password)) {
        d.developmentUserName.AssignText(userName);
        d.developmentPassword.AssignText(password);
    }

    const std::string deploymentId = element->getAttribute("DeploymentDSID");
    if (deploymentId.empty()) {
        if (useAttribute == nullptr)
            d.useDevelopmentDataSource = 1;
    } else {
        const dom::Element* deployment =
            FindElementByAttribute(dataSourceScope, "ID", deploymentId);
        if (deployment == nullptr)
            return kActionStructureCorrupt;
        ReadChildText(deployment, "DSType", d.deploymentKindName);
        ReadChildText(deployment, "Host", d.deploymentHost);
        ReadChildText(deployment, "Database", d.deploymentDBMS);
        if (ReadUserInfo(deployment, userName, password)) {
            d.userName.AssignText(userName);
            d.password.AssignText(password);
        }
    }
    password.Clear();
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
