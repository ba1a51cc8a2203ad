#pragma once
// The identity of one native object: handler key, object name within the handler and optional
// attributes, with the one-line text form "handler://name?key=value?key=value" that projects,
// actions, the object cache and the handlers exchange. Texts are 8-bit (Windows-1252) bytes.
// Not thread-safe.

#include <cstdint>
#include <string>
#include <vector>

class CObjectIdentity {
public:
    struct Attribute {
        std::string key;
        std::string value;
    };

    CObjectIdentity() = default;
    // Stores both parts and builds the texts; the parts are not checked for separators.
    CObjectIdentity(const char* handler, const char* name);
    // As AssignText.
    explicit CObjectIdentity(const char* text);
    CObjectIdentity(const CObjectIdentity&) = default;
    CObjectIdentity& operator=(const CObjectIdentity&) = default;
    virtual ~CObjectIdentity();

    // Null clears the identity. Otherwise the identity is cleared and a non-empty text becomes
    // the full text as given and is parsed. 1 when the text had "://" (handler and name were
    // read), else 0.
    int32_t AssignText(const char* text);
    // All texts empty, no attributes.
    void Clear();
    // Full text, handler and object name all non-empty.
    bool IsValid() const;

    // 1 (nothing changes) when the text holds "://", "?" or "="; otherwise 0 and the texts are
    // rebuilt. Null is taken as empty.
    int32_t SetHandlerName(const char* handler);
    int32_t SetObjectName(const char* name);
    // 1 (refused) when key or value holds a separator. Otherwise an attribute of that key (case
    // of ASCII letters ignored) gets the value, or a new attribute is appended when the key is
    // non-empty; 0.
    int32_t SetAttribute(const char* key, const char* value);
    // 1 when an attribute of that key was removed, 0 when there was none or the key holds a
    // separator.
    int32_t RemoveAttribute(const char* key);
    // The value of the first attribute of that key, or a shared empty text.
    const std::string& GetAttribute(const char* key) const;

    const std::string& GetFullText() const { return m_fullText; }
    const std::string& GetHandlerName() const { return m_handler; }
    const std::string& GetObjectName() const { return m_objectName; }
    // The full text without its attribute part ("handler://name").
    const std::string& GetBaseText() const { return m_baseText; }
    const std::vector<Attribute>& GetAttributes() const { return m_attributes; }
    int32_t GetAttributeCount() const { return static_cast<int32_t>(m_attributes.size()); }

    // True when the text holds one of the separators "://", "?", "=".
    static bool HasSeparator(const char* text);

private:
    void Rebuild();
    bool Parse();

    std::string m_fullText;
    std::string m_handler;
    std::string m_objectName;
    std::string m_baseText;
    std::vector<Attribute> m_attributes;
};
