/*
 * Evaluates a location such as "child(2,item).descendant(1)" term by term against a document.
 * Lexer cuts the text into tokens, and selectNodes keeps one current element, at first the
 * document element, which a numbered term replaces with the element it finds. Filter decides which
 * elements a child or descendant term counts, and the tree walks follow links without recursion.
 * The reader lock is held during evaluation only; the pointers handed out still belong to the
 * document.
 */
#include "xmltree/xpointer.h"

#include <cstring>
#include <string>

#include "xmltree/document.h"
#include "xmltree/internal/node_access.h"

namespace dom {

using internal::NodeAccess;

namespace {

// Word stands for any text that is not a keyword; whether it is a count, a name or an attribute
// follows from its position in the term.
enum class Token { End, Root, Origin, Id, Child, Descendant, All, AnyElement, Word };

// Splits a location into tokens. Runs of delimiters count as one; inside parentheses a "." is
// part of the token, so names and values may hold dots.
class Lexer {
public:
    explicit Lexer(const char* text) : p_(text) {}

    Token next() {
        while (*p_ != '\0' && isDelimiter(*p_)) {
            // In "child(1,a.b).child(2)" the first dot is read at depth 1 and stays in the name,
            // the second at depth 0 and separates. An unmatched ")" leaves the depth at 0.
            if (*p_ == '(') {
                ++depth_;
            } else if (*p_ == ')' && depth_ > 0) {
                --depth_;
            }
            ++p_;
        }
        if (*p_ == '\0')
            return Token::End;
        const char* start = p_;
        while (*p_ != '\0' && !isDelimiter(*p_))
            ++p_;
        text_.assign(start, p_);
        if (text_ == "root")
            return Token::Root;
        if (text_ == "origin")
            return Token::Origin;
        if (text_ == "id")
            return Token::Id;
        if (text_ == "child")
            return Token::Child;
        if (text_ == "descendant")
            return Token::Descendant;
        if (text_ == "all")
            return Token::All;
        if (text_ == "#element")
            return Token::AnyElement;
        return Token::Word;
    }

    // The argument of id(...): everything up to the next ")", delimiters included.
    std::string idValue() {
        // Call this directly after next() returned Id, while the position is still on "("; next()
        // would split a value such as "a,b" in two.
        if (*p_ == '(') {
            ++depth_;
            ++p_;
        }
        const char* start = p_;
        while (*p_ != '\0' && *p_ != ')')
            ++p_;
        std::string value(start, p_);
        if (*p_ == ')') {
            if (depth_ > 0)
                --depth_;
            ++p_;
        }
        return value;
    }

    const std::string& text() const { return text_; }

private:
    bool isDelimiter(char c) const {
        return c == '(' || c == ')' || c == ',' || (c == '.' && depth_ == 0);
    }

    const char* p_;
    int depth_ = 0;
    std::string text_;
};

// A positive decimal count; 0 for anything else (including 0 itself).
uint64_t parseCount(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        // Stops growing above 32 bits, so the product cannot overflow: the largest possible value
        // is 4294967295 * 10 + 9. Later characters are still checked, so a long number ending in a
        // letter gives 0.
        value = value > 0xFFFFFFFFull ? value : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

struct Filter {
    bool anyName = true;
    std::string name;
    bool hasAttribute = false;
    std::string attributeName;
    std::string attributeValue;

    bool matches(const Element* element) const {
        if (!anyName && NodeAccess::tagName(element) != name)
            return false;
        // The attribute name "*" accepts every element, even one without attributes, and the value
        // is not looked at.
        if (!hasAttribute || attributeName == "*")
            return true;
        const AttrEntry* attr = NodeAccess::findAttribute(element, attributeName);
        // A missing attribute counts as an empty value, so the value "*" needs an attribute that
        // is present and not empty.
        const std::string_view value = attr != nullptr ? attr->value.view() : std::string_view();
        if (attributeValue == "*")
            return !value.empty();
        return value == attributeValue;
    }
};

// The next element after `node` in document order within the subtree of `top` (excluding
// `top`), or null. With `intoChildren` false the children of `node` are skipped.
const Node* nextInSubtree(const Node* node, const Node* top, bool intoChildren) {
    // Nodes of every type are returned, so callers must skip those that are not elements.
    if (intoChildren && NodeAccess::firstChild(node) != nullptr)
        return NodeAccess::firstChild(node);
    // Climbs until an ancestor has a next sibling; stopping at `top` keeps the walk inside the
    // subtree.
    while (node != top) {
        if (const Node* next = NodeAccess::nextSibling(node))
            return next;
        node = NodeAccess::parent(node);
    }
    return nullptr;
}

Element* findById(Element* start, const std::string& value) {
    // The start element is tested too, and the first match in document order wins.
    for (const Node* n = start; n != nullptr; n = nextInSubtree(n, start, true)) {
        if (NodeAccess::type(n) != Node::ELEMENT_NODE)
            continue;
        const Element* element = static_cast<const Element*>(n);
        const AttrEntry* id = NodeAccess::findAttribute(element, "ID");
        if (id != nullptr && id->value.view() == value)
            return const_cast<Element*>(element);
    }
    return nullptr;
}

// Holds the document's reader lock over a selection.
class DocumentReadScope {
public:
    // Releasing in the destructor covers every return path of the selection.
    explicit DocumentReadScope(const Document* document) : document_(document) {
        document_->lockReader();
    }
    ~DocumentReadScope() { document_->unlockReader(); }
    DocumentReadScope(const DocumentReadScope&) = delete;
    DocumentReadScope& operator=(const DocumentReadScope&) = delete;

private:
    const Document* document_;
};

}  // namespace

// Returns 0 when the location was evaluated, even if nothing matched, 1 for a missing argument or
// a malformed location, and 2 for "origin".
int XPointer::selectNodes(Document* document, const char* location, Pointed& result) {
    result.clear();
    result.all = 0;
    if (document == nullptr || location == nullptr || *location == '\0')
        return 1;
    DocumentReadScope lock(document);
    Element* documentElement = document->getDocumentElement();
    Element* current = documentElement;
    Lexer lexer(location);
    Token token = lexer.next();
    for (;;) {
        switch (token) {
            case Token::End:
                if (current != nullptr)
                    result.push_back(current);
                return 0;
            case Token::Root:
                current = documentElement;
                token = lexer.next();
                continue;
            case Token::Id: {
                const std::string value = lexer.idValue();
                if (value.empty())
                    return 1;
                // Searches below the current element only, so "root" before it widens the search
                // to the whole document. Without a match the current element is null and the
                // result stays empty.
                current = current != nullptr ? findById(current, value) : nullptr;
                token = lexer.next();
                continue;
            }
            case Token::All:
            case Token::AnyElement:
                token = lexer.next();
                continue;
            case Token::Origin:
                return 2;
            case Token::Word:
                return 1;
            case Token::Child:
            case Token::Descendant:
                break;
        }

        const bool descendants = token == Token::Descendant;
        // Nothing can match below a leaf, so the selection ends empty and the rest of the location
        // is not parsed.
        if (current == nullptr || NodeAccess::firstChild(current) == nullptr)
            return 0;
        bool all = false;
        uint64_t count = 0;
        token = lexer.next();
        if (token == Token::All) {
            all = true;
            result.all = 1;
        } else if (token == Token::Word) {
            count = parseCount(lexer.text());
            if (count == 0)
                return 1;
        } else {
            return 1;
        }
        Filter filter;
        // The name and the attribute pair are optional. For "child(2,item,type,x)" the filter gets
        // name item, attribute type and value x. Afterwards `token` already holds the start of the
        // next term, which the outer loop handles.
        token = lexer.next();
        if (token == Token::AnyElement || token == Token::Word) {
            if (token == Token::Word) {
                filter.anyName = false;
                filter.name = lexer.text();
            }
            token = lexer.next();
            if (token == Token::Word) {
                filter.hasAttribute = true;
                filter.attributeName = lexer.text();
                // An attribute name without a value is malformed.
                if (lexer.next() != Token::Word)
                    return 1;
                filter.attributeValue = lexer.text();
                token = lexer.next();
            }
        }

        const Node* top = current;
        Element* chosen = nullptr;
        uint64_t matched = 0;
        for (const Node* n = NodeAccess::firstChild(top); n != nullptr;
             n = descendants ? nextInSubtree(n, top, true) : NodeAccess::nextSibling(n)) {
            if (NodeAccess::type(n) != Node::ELEMENT_NODE)
                continue;
            Element* element = const_cast<Element*>(static_cast<const Element*>(n));
            if (!filter.matches(element))
                continue;
            // Only elements that pass the filter are counted, so "child(2,item)" picks the second
            // item child whatever stands between the two.
            ++matched;
            if (all) {
                result.push_back(element);
            } else if (matched == count) {
                chosen = element;
                break;
            }
        }
        // A term with "all" ends the evaluation, and any terms after it are not applied.
        if (all || chosen == nullptr)
            return 0;
        current = chosen;
    }
}

int XPointer::selectSingleNode(Document* document, const char* location, Node*& out) {
    Pointed found;
    const int rc = selectNodes(document, location, found);
    // Always written: null on an error or an empty selection, otherwise the first match in
    // document order.
    out = rc == 0 && !found.empty() ? found.front() : nullptr;
    return rc;
}

Pointed XPointer::referenceToElement(Document* document, const char* location) {
    Pointed found;
    // The return code is dropped, so a malformed location and one without a match both give an
    // empty result.
    selectNodes(document, location, found);
    return found;
}

}  // namespace dom
