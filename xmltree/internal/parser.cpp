#include "xmltree/internal/parser.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "xmltree/document.h"
#include "xmltree/internal/node_access.h"
#include "xmltree/internal/windows1252.h"

// Present from expat 2.4 on, when it is built with DTD support; looked up weakly so that the
// library still loads against an expat without them (its own bounds below hold either way).
extern "C" {
XML_Bool XML_SetBillionLaughsAttackProtectionMaximumAmplification(XML_Parser, float)
    __attribute__((weak));
XML_Bool XML_SetBillionLaughsAttackProtectionActivationThreshold(XML_Parser, unsigned long long)
    __attribute__((weak));
}

namespace dom::internal {

namespace {

// An internal entity may expand to at most this many bytes, counting nested references.
constexpr uint64_t kMaxEntityExpansion = 8ull * 1024 * 1024;
// Everything stored in the tree may exceed the input by at most this factor, plus the same
// allowance again; only entity expansion can make the tree larger than its text.
constexpr uint64_t kAmplificationFactor = 100;
// expat writes its position into messages with this many bytes at most.
constexpr size_t kMessageSize = 160;

struct ParseState {
    // Filled without allocating, so that a parse that runs out of memory can still say why.
    char error[kMessageSize * 2] = {0};
    XML_Parser parser = nullptr;
    Document* document = nullptr;
    NodeArena* arena = nullptr;
    Node* root = nullptr;
    Node* current = nullptr;
    CharacterData* openText = nullptr;
    std::string pendingSpace;
    bool inCdata = false;
    bool failed = false;
    uint64_t storedBytes = 0;
    uint64_t storedLimit = 0;
    std::string scratch;
    // Names met so far, so that most lookups need neither the arena's lock nor a copy.
    std::unordered_map<std::string_view, const std::string*> names;
    std::unordered_map<std::string, uint64_t> generalEntitySizes;
    std::unordered_map<std::string, uint64_t> parameterEntitySizes;
};

void describe(char (&out)[kMessageSize * 2], XML_Parser parser, const char* reason) {
    std::snprintf(out, sizeof out, "%s at line %lu, column %lu", reason,
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)));
}

void fail(ParseState& state, const char* reason) noexcept {
    if (state.failed)
        return;
    state.failed = true;
    describe(state.error, state.parser, reason);
    XML_StopParser(state.parser, XML_FALSE);
}

// Converts one UTF-8 piece into `out` (appending) and counts it against the bound.
bool convert(ParseState& state, std::string& out, const char* text, size_t length) {
    uint32_t unmappable = 0;
    if (!appendWindows1252(out, text, length, unmappable)) {
        if (unmappable == 0xFFFFFFFF) {
            fail(state, "broken UTF-8 sequence");
        } else {
            char reason[kMessageSize];
            std::snprintf(reason, sizeof reason,
                          "character U+%04X has no byte in the Windows-1252 code page",
                          static_cast<unsigned>(unmappable));
            fail(state, reason);
        }
        return false;
    }
    state.storedBytes += length;
    if (state.storedBytes > state.storedLimit) {
        fail(state, "entity expansion makes the document too large");
        return false;
    }
    return true;
}

bool isAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// The text as Windows-1252 bytes: the UTF-8 text itself when it is ASCII, else converted into
// `scratch`. Fails (with the parse) on a character that has no byte.
bool windows1252View(ParseState& state, const char* text, size_t length, std::string& scratch,
                     std::string_view& view) {
    if (isAscii(text, length)) {
        state.storedBytes += length;
        if (state.storedBytes > state.storedLimit) {
            fail(state, "entity expansion makes the document too large");
            return false;
        }
        view = std::string_view(text, length);
        return true;
    }
    scratch.clear();
    if (!convert(state, scratch, text, length))
        return false;
    view = scratch;
    return true;
}

// The document's shared copy of a name from expat; null after a failure.
const std::string* internName(ParseState& state, const char* text) {
    const size_t length = std::strlen(text);
    std::string converted;
    std::string_view name(text, length);
    if (!isAscii(text, length)) {
        if (!convert(state, converted, text, length))
            return nullptr;
        name = converted;
    }
    const auto found = state.names.find(name);
    if (found != state.names.end())
        return found->second;
    const std::string* interned = NodeArena::intern(state.arena, name);
    state.names.emplace(std::string_view(*interned), interned);
    return interned;
}

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool allBlank(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (!isBlank(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

void closeText(ParseState& state) {
    state.openText = nullptr;
    state.pendingSpace.clear();
    state.inCdata = false;
}

// Every handler turns an exception into a failed parse: none may cross expat's C frames.
template <typename Body>
void guarded(ParseState& state, Body&& body) {
    if (state.failed)
        return;
    try {
        body();
    } catch (const std::bad_alloc&) {
        fail(state, "out of memory");
    } catch (const std::exception& e) {
        fail(state, e.what());
    } catch (...) {
        fail(state, "unexpected failure");
    }
}

void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
    ParseState& state = *static_cast<ParseState*>(userData);
    guarded(state, [&] {
        const std::string* tag = internName(state, name);
        if (tag == nullptr)
            return;
        uint32_t count = 0;
        while (attributes[2 * count] != nullptr)
            ++count;
        Element* element = NodeAccess::makeElement(state.document, tag, count);
        NodeAccess::link(state.current, element, nullptr);
        NodeAccess::countChange(state.current);
        state.current = element;
        closeText(state);
        // expat refuses repeated attribute names, and the conversion keeps distinct names
        // distinct (the bytes 0x80-0x9F come from name characters only through Windows-1252),
        // so every attribute is new.
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            const std::string* attrName = internName(state, a[0]);
            if (attrName == nullptr)
                return;
            std::string_view attrValue;
            if (!windows1252View(state, a[1], std::strlen(a[1]), state.scratch, attrValue))
                return;
            NodeAccess::appendAttribute(element, attrName, attrValue);
        }
    });
}

void XMLCALL onEndElement(void* userData, const XML_Char*) {
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.failed)
        return;
    state.current = NodeAccess::parent(state.current);
    closeText(state);
}

void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length) {
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.failed || length <= 0)
        return;
    guarded(state, [&] {
        if (state.openText == nullptr && !state.inCdata && allBlank(text, length)) {
            state.pendingSpace.append(text, static_cast<size_t>(length));
            return;
        }
        if (state.current == state.root)
            return;  // no element open
        if (state.openText != nullptr) {
            convert(state, NodeAccess::mutableData(state.openText), text,
                    static_cast<size_t>(length));
            return;
        }
        std::string data = std::move(state.pendingSpace);
        state.pendingSpace.clear();
        if (!convert(state, data, text, static_cast<size_t>(length)))
            return;
        CharacterData* node = nullptr;
        if (state.inCdata) {
            node = new (state.arena) CDATASection(state.document, std::move(data));
        } else {
            node = new (state.arena) Text(state.document, std::move(data));
        }
        NodeAccess::link(state.current, node, nullptr);
        NodeAccess::countChange(state.current);
        state.openText = node;
    });
}

void XMLCALL onStartCdata(void* userData) {
    static_cast<ParseState*>(userData)->inCdata = true;
}

void XMLCALL onEndCdata(void* userData) {
    static_cast<ParseState*>(userData)->inCdata = false;
}

void XMLCALL onProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data) {
    ParseState& state = *static_cast<ParseState*>(userData);
    guarded(state, [&] {
        std::string convertedTarget;
        std::string convertedData;
        if (!convert(state, convertedTarget, target, std::strlen(target)))
            return;
        if (!convert(state, convertedData, data, std::strlen(data)))
            return;
        Node* pi = new (state.arena) ProcessingInstruction(
            state.document, std::move(convertedTarget), std::move(convertedData));
        NodeAccess::link(state.current, pi, nullptr);
        NodeAccess::countChange(state.current);
    });
}

// Comments get their own handler: through the default handler a long comment of a text that is
// not UTF-8 arrives in pieces.
void XMLCALL onComment(void* userData, const XML_Char* data) {
    ParseState& state = *static_cast<ParseState*>(userData);
    guarded(state, [&] {
        std::string converted;
        if (!convert(state, converted, data, std::strlen(data)))
            return;
        Node* comment = new (state.arena) Comment(state.document, std::move(converted));
        NodeAccess::link(state.current, comment, nullptr);
        NodeAccess::countChange(state.current);
    });
}

// Receives the declarations, blanks outside the root and references to internally declared
// entities, all of which are dropped.
void XMLCALL onDefault(void*, const XML_Char*, int) {}

// Sizes every internal entity as it is declared, nested references included, and refuses one
// that would expand beyond the bound: an entity bomb fails at its declaration, before anything
// uses it.
void XMLCALL onEntityDeclaration(void* userData, const XML_Char* name, int isParameterEntity,
                                 const XML_Char* value, int valueLength, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.failed || value == nullptr)
        return;
    guarded(state, [&] {
        uint64_t size = 0;
        for (int i = 0; i < valueLength; ++i) {
            const char c = value[i];
            if (c != '&' && c != '%') {
                ++size;
                continue;
            }
            const void* end =
                std::memchr(value + i + 1, ';', static_cast<size_t>(valueLength - i - 1));
            if (end == nullptr) {
                ++size;
                continue;
            }
            const int stop = static_cast<int>(static_cast<const char*>(end) - value);
            const std::string referenced(value + i + 1, static_cast<size_t>(stop - i - 1));
            const auto& sizes = c == '&' ? state.generalEntitySizes : state.parameterEntitySizes;
            const auto found = sizes.find(referenced);
            size += found != sizes.end() ? found->second : static_cast<uint64_t>(stop - i + 1);
            i = stop;
            if (size > kMaxEntityExpansion)
                break;
        }
        if (size > kMaxEntityExpansion) {
            char reason[kMessageSize];
            std::snprintf(reason, sizeof reason, "entity \"%.60s\" expands to more than %llu bytes",
                          name, static_cast<unsigned long long>(kMaxEntityExpansion));
            fail(state, reason);
            return;
        }
        auto& sizes = isParameterEntity ? state.parameterEntitySizes : state.generalEntitySizes;
        sizes.emplace(name, size);
    });
}

}  // namespace

bool parseInto(Document* document, Node* root, const char* data, size_t length,
               std::string& error) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        error.clear();  // expat fails to start only for want of memory
        return false;
    }
    ParseState state;
    state.parser = parser;
    state.document = document;
    state.arena = NodeAccess::arena(document);
    state.root = root;
    state.current = root;
    state.storedLimit = kMaxEntityExpansion + kAmplificationFactor * static_cast<uint64_t>(length);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(parser, onCharacterData);
    XML_SetProcessingInstructionHandler(parser, onProcessingInstruction);
    // The non-expanding default handler also keeps expat from expanding internal entities in
    // content; references in attribute values are still expanded and are bounded below.
    XML_SetDefaultHandler(parser, onDefault);
    XML_SetCommentHandler(parser, onComment);
    XML_SetCdataSectionHandler(parser, onStartCdata, onEndCdata);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);
    if (XML_SetBillionLaughsAttackProtectionMaximumAmplification != nullptr &&
        XML_SetBillionLaughsAttackProtectionActivationThreshold != nullptr) {
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(
            parser, static_cast<float>(kAmplificationFactor));
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kMaxEntityExpansion);
    }

    // expat takes an int length: a larger text goes in pieces, the last one marked final.
    constexpr size_t kPiece = 1u << 30;
    bool ok = true;
    size_t offset = 0;
    do {
        const size_t piece = length - offset > kPiece ? kPiece : length - offset;
        const bool last = offset + piece == length;
        if (XML_Parse(parser, data + offset, static_cast<int>(piece), last ? 1 : 0) !=
            XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += piece;
    } while (offset < length);

    if (!state.failed && !ok) {
        describe(state.error, parser, XML_ErrorString(XML_GetErrorCode(parser)));
    }
    if (state.failed)
        ok = false;
    XML_ParserFree(parser);
    if (!ok) {
        try {
            error = state.error;
        } catch (const std::bad_alloc&) {
            error.clear();
        }
    }
    return ok;
}

}  // namespace dom::internal
