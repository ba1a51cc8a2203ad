/*
 * Keeps one object's identity both as separate parts and as one line of text, and converts between
 * the two. Assigning a text goes through Parse, which fills the parts but leaves the full text
 * exactly as given. The setters and a successful attribute removal change a part and then call
 * Rebuild, which writes the full and base texts afresh from the parts. Any new code that changes a
 * part must do the same, or the texts go stale.
 */
#include "metaobj/identity.h"

#include <cstring>

#include "foundation/text.h"

namespace {

constexpr const char* kSchemeMark = "://";

// The second text must not be null; callers either return early on null or pass it through
// OrEmpty.
bool EqualNoCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && AsciiCompareNoCase(a.c_str(), b) == 0;
}

std::string Trim(const std::string& text) {
    constexpr const char* kBlanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

const char* OrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

CObjectIdentity::CObjectIdentity(const char* handler, const char* name)
    : m_handler(OrEmpty(handler)), m_objectName(OrEmpty(name)) {
    Rebuild();
}

CObjectIdentity::CObjectIdentity(const char* text) {
    AssignText(text);
}

CObjectIdentity::~CObjectIdentity() {
    Clear();
}

bool CObjectIdentity::HasSeparator(const char* text) {
    if (text == nullptr) {
        return false;
    }
    return std::strstr(text, kSchemeMark) != nullptr || std::strchr(text, '?') != nullptr ||
           std::strchr(text, '=') != nullptr;
}

int32_t CObjectIdentity::AssignText(const char* text) {
    Clear();
    if (text == nullptr || text[0] == 0) {
        return 0;
    }
    m_fullText = text;
    return Parse() ? 1 : 0;
}

void CObjectIdentity::Clear() {
    m_fullText.clear();
    m_handler.clear();
    m_objectName.clear();
    m_baseText.clear();
    m_attributes.clear();
}

// The parts are checked as well because Rebuild on an empty identity still yields "://", and a
// text without the mark is kept as full text with no parts.
bool CObjectIdentity::IsValid() const {
    return !m_fullText.empty() && !m_handler.empty() && !m_objectName.empty();
}

int32_t CObjectIdentity::SetHandlerName(const char* handler) {
    if (HasSeparator(handler)) {
        return 1;
    }
    m_handler = OrEmpty(handler);
    Rebuild();
    return 0;
}

int32_t CObjectIdentity::SetObjectName(const char* name) {
    if (HasSeparator(name)) {
        return 1;
    }
    m_objectName = OrEmpty(name);
    Rebuild();
    return 0;
}

int32_t CObjectIdentity::SetAttribute(const char* key, const char* value) {
    if (HasSeparator(key) || HasSeparator(value)) {
        return 1;
    }
    key = OrEmpty(key);
    for (Attribute& attribute : m_attributes) {
        if (EqualNoCase(attribute.key, key)) {
            attribute.value = OrEmpty(value);
            Rebuild();
            return 0;
        }
    }
    // An empty key adds nothing, yet the call still returns 0 and rebuilds the texts.
    if (key[0] != 0) {
        m_attributes.push_back(Attribute{key, OrEmpty(value)});
    }
    Rebuild();
    return 0;
}

int32_t CObjectIdentity::RemoveAttribute(const char* key) {
    if (key == nullptr || HasSeparator(key)) {
        return 0;
    }
    // Parse keeps duplicate keys, so after one removal a later attribute with the same key can
    // become the one GetAttribute finds.
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if (EqualNoCase(it->key, key)) {
            m_attributes.erase(it);
            Rebuild();
            return 1;
        }
    }
    return 0;
}

const std::string& CObjectIdentity::GetAttribute(const char* key) const {
    // Static because the result is a reference and must outlive the call.
    static const std::string kEmpty;
    if (key == nullptr) {
        return kEmpty;
    }
    for (const Attribute& attribute : m_attributes) {
        if (EqualNoCase(attribute.key, key)) {
            return attribute.value;
        }
    }
    return kEmpty;
}

void CObjectIdentity::Rebuild() {
    m_fullText = m_handler + kSchemeMark + m_objectName;
    for (const Attribute& attribute : m_attributes) {
        m_fullText += '?';
        m_fullText += attribute.key;
        m_fullText += '=';
        m_fullText += attribute.value;
    }
    m_baseText = m_fullText.substr(0, m_fullText.find('?'));
}

bool CObjectIdentity::Parse() {
    const size_t scheme = m_fullText.find(kSchemeMark);
    if (scheme == std::string::npos) {
        return false;
    }
    m_baseText = m_fullText.substr(0, m_fullText.find('?'));
    m_handler = m_fullText.substr(0, scheme);
    const std::string rest = m_fullText.substr(scheme + std::strlen(kSchemeMark));
    size_t question = rest.find('?');
    m_objectName = rest.substr(0, question);
    while (question != std::string::npos) {
        const size_t start = question + 1;
        question = rest.find('?', start);
        const std::string piece = rest.substr(
            start, question == std::string::npos ? std::string::npos : question - start);
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        // Only the first "=" splits, so "k=a=b" gives key "k" and value "a=b".
        std::string key = Trim(piece.substr(0, equals));
        if (!key.empty()) {
            m_attributes.push_back(Attribute{std::move(key), Trim(piece.substr(equals + 1))});
        }
    }
    return true;
}
