// The document update tags: @DOMINSERT, @DOMREPLACE and @DOMDELETE change the XML document a
// variable holds, at the nodes an XPointer location selects. A document that @DOMINSERT creates
// is stored only when the whole change succeeded; on any failure the variable keeps its value.

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_set>

#include "engine/builtin_tags.h"
#include "engine/document_variable.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "xmltree/dom.h"

namespace {

// Changes documents in place through the pointer a variable holds, and manages the life of the
// documents it creates. Each tag reads its attributes, finds the document with
// FindDocumentVariable, collects target nodes and then edits the tree, reporting a negative code
// when a step fails. Insertion may start from a new document, which a unique_ptr owns until
// StoreNewDocument hands it to the variable; from then on ReleaseStoredDocument frees it. The
// registry of live objects ties these together: a document must be registered while a variable
// names it and unregistered before it is deleted. Replacement and deletion free their targets, so
// both pass the list through DropNestedNodes first.
constexpr uint32_t kMaxDocumentName = 40;

// The release routine of the document variables this file stores.
void ReleaseStoredDocument(uintptr_t, Variable* variable, VariableStore*) {
    if (variable == nullptr || variable->GetKind() != Variable::kKindScalar) {
        return;
    }
    const auto* scalar = static_cast<const Scalar*>(variable);
    // Gives null once the document is no longer registered, so a second variable holding the same
    // text does not free it again.
    void* document = ParseObjectPointerText(scalar->GetData(), scalar->GetLength());
    if (document != nullptr) {
        // Unregistering comes first, so that no lookup can be given a pointer to a document that
        // is being deleted.
        UnregisterLiveObject(document);
        delete static_cast<dom::Document*>(document);
    }
}

// A detached node deleted while no reader walks the tree.
void DeleteDetached(dom::Document* document, dom::Node* node) {
    document->lockWriter();
    delete node;
    document->unlockWriter();
}

void ReadNamed(CTagIterator* tags, TQueryThread* request, const char* name, CText* out,
               bool early) {
    // Cleared first, so a missing attribute reads as empty and not as what the caller's text held
    // before.
    out->Clear();
    if (tags->GetAttribute(name, 0, out, true)) {
        request->ExpandMetaTags(out, {.early = early});
    }
}

// The tag's body up to its closing tag, expanded for display with the caller's encodings.
bool ReadBody(CTagIterator* tags, TQueryThread* request, bool* htmlEncode, bool* sqlEncode,
              CText* body) {
    if (!tags->GetBlockContent(body)) {
        return false;
    }
    // The encoding flags are read here by value, before the tag handlers switch htmlEncode off for
    // their own result. A null flag counts as off.
    request->ExpandMetaTags(body, {.encodeHtml = htmlEncode != nullptr && *htmlEncode,
                                   .encodeSql = sqlEncode != nullptr && *sqlEncode,
                                   .displayText = 1});
    return true;
}

// The nodes ELEMENT selects; false after -903 when it selects nothing or cannot be read.
bool SelectTargets(TQueryThread* request, dom::Document* document, const CText& element,
                   dom::Pointed* targets) {
    // An empty selection is an error for the update tags, so a caller that gets true has at least
    // one entry in the list.
    if (dom::XPointer::selectNodes(document, element.GetString(), *targets) != 0 ||
        targets->empty()) {
        request->ReportError(-903, &element);
        return false;
    }
    return true;
}

// "[DOM]" in the assignment trace of the variable.
void TraceDocument(TQueryThread* request, const CText& scope, const CText& name) {
    SetAssignmentTrace(request, scope, name, "[DOM]");
}

// A name past the store's 40 characters is cut there, scope prefix kept.
void LimitDocumentName(TQueryThread* request, CText* name) {
    // A quick exit on the whole length; a name that passes it cannot have a longer part after the
    // prefix.
    if (name->GetCharCount() <= kMaxDocumentName) {
        return;
    }
    CText scope;
    CText bare(*name);
    // The limit counts the characters after the first dollar sign. The prefix request$ with 35
    // more characters is 43 long but stays as it is; with 45 more, the last 5 are cut and 48
    // remain.
    const int32_t dollar = name->Find("$", 0, true);
    if (dollar >= 0) {
        scope.AssignText(name->Left(static_cast<uint32_t>(dollar)));
        bare.AssignString(name->GetString() + dollar + 1);
        CanonicalizeScopeName(&scope);
    }
    if (bare.GetCharCount() <= kMaxDocumentName) {
        return;
    }
    if (request->GetLoggingLevel() > 0) {
        CText line("[Warning] Variable name will be truncated: ");
        line.AppendText(*name);
        request->WriteDebugLine(line);
    }
    CText cut(bare.Left(kMaxDocumentName));
    // The canonical scope name is written back only on this path; a name that needs no cut keeps
    // its prefix as it was typed.
    if (dollar >= 0) {
        name->AssignText(scope);
        name->AppendChar('$');
        name->AppendText(cut);
    } else {
        name->AssignText(cut);
    }
}

// Stores a document made by this tag; the variable then owns it. False when the store refused.
bool StoreNewDocument(CTagIterator* tags, TQueryThread* request, CText object, const CText& scope,
                      bool early, std::unique_ptr<dom::Document>* document) {
    TServerContext* server = request->GetServerContext();
    // The name is a copy of the caller's, so the cut stays local, and both the store and the trace
    // below use the shortened name.
    LimitDocumentName(request, &object);
    // Must outlive the scalar below, which is given the bare pointer. Locals are destroyed in
    // reverse order, so declaring it first is enough.
    std::unique_ptr<CookieVariableAttributes> cookie;
    if (AsciiCompareNoCase(TextOrEmpty(scope), "cookie") == 0) {
        cookie = std::make_unique<CookieVariableAttributes>();
        CText secure;
        ReadNamed(tags, request, "EXPIRES", &cookie->Expires(), early);
        ReadNamed(tags, request, "DOMAIN", &cookie->Domain(), early);
        ReadNamed(tags, request, "SECURE", &secure, early);
        ReadNamed(tags, request, "PATH", &cookie->Path(), early);
        // Any value other than true, or no SECURE at all, leaves the cookie without the secure
        // mark.
        cookie->Secure() = secure == "true";
    }
    CText text;
    FormatObjectPointerText(document->get(), &text);
    Scalar stored(TextOrEmpty(object), TextOrEmpty(scope), nullptr, text.GetString(),
                  text.GetCharCount());
    // The document flag is what FindDocumentVariable tests later; without it the stored pointer
    // text would count as plain text.
    stored.SetFlags(Variable::kDocument | Variable::kHasReleaseCallback);
    stored.SetReleaseCallback(&ReleaseStoredDocument, 0);
    stored.SetAttributes(cookie.get());
    // Registered before the store call, so the variable does not hold a text that names an
    // unregistered document. When the store refuses, this is undone and the caller's unique_ptr
    // still owns the document.
    RegisterLiveObject(document->get());
    if (server->StoreVariable(request, object, scope, &stored, nullptr) != 0) {
        UnregisterLiveObject(document->get());
        return false;
    }
    // Ownership passes to the variable here. Keeping it in the unique_ptr as well would delete the
    // document when the tag returns, while the variable still names it.
    document->release();
    TraceDocument(request, scope, object);
    return true;
}

// Puts one node (the fragment or a clone of it) at the target; false when the position names
// no place there.
void InsertAt(dom::Node* target, dom::Node* node, const CText& position) {
    if (position.IsEmpty() || position == "APPEND") {
        target->appendChild(node);
        return;
    }
    dom::Node* parent = target->getParentNode();
    // A node without a parent, such as the document itself, has no place before or after it, so
    // nothing is inserted.
    if (parent == nullptr) {
        return;
    }
    if (position == "BEFORE") {
        parent->insertBefore(node, target);
    } else if (position == "AFTER") {
        // When the target is the last child there is no next sibling, and insertBefore with a null
        // reference appends at the end, which is the wanted place.
        parent->insertBefore(node, target->getNextSibling());
    }
}

bool DomInsert(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, bool* sqlEncode,
               TQueryThread* request) {
    CText body;
    if (!ReadBody(tags, request, htmlEncode, sqlEncode, &body)) {
        return false;
    }
    CText object;
    CText scope;
    CText element;
    CText position;
    ReadNamed(tags, request, "OBJECT", &object, false);
    ReadNamed(tags, request, "SCOPE", &scope, false);
    ReadNamed(tags, request, "ELEMENT", &element, false);
    ReadNamed(tags, request, "POSITION", &position, false);
    // Lets the position be written in any case, as InsertAt compares with upper-case words.
    position.MakeUpper();
    output->Clear();
    // Succeeds with empty output and no change. StoreNewDocument relies on this test, since it
    // uses the server context without checking it.
    if (object.IsEmpty() || request->GetServerContext() == nullptr) {
        return true;
    }
    dom::Document* existing = FindDocumentVariable(request, object, scope);
    std::unique_ptr<dom::Document> created;
    if (existing == nullptr) {
        // A new document has no nodes a location could select, so ELEMENT needs a document that
        // already exists.
        if (!element.IsEmpty()) {
            request->ReportError(-903, &element);
            return false;
        }
        created.reset(dom::DOMImplementation::createDocument());
        if (!created) {
            request->ReportError(-906);
            return false;
        }
    }
    dom::Document* document = existing != nullptr ? existing : created.get();
    if (!body.IsEmpty()) {
        // Text that does not parse, or whose entities pass the parser's limits, changes nothing.
        std::unique_ptr<dom::DocumentFragment> fragment(
            dom::DOMImplementation::createDocumentFragment(document, body.GetString(),
                                                           body.GetCharCount()));
        if (!fragment) {
            request->ReportError(-902);
            return false;
        }
        dom::Pointed targets;
        if (!element.IsEmpty()) {
            if (!SelectTargets(request, document, element, &targets)) {
                return false;
            }
        } else {
            // Without ELEMENT the body goes under the document node itself, which can have just
            // one root element; a document that already has one is refused before anything is
            // inserted.
            if (existing != nullptr && existing->getDocumentElement() != nullptr) {
                request->ReportError(-903);
                return false;
            }
            targets.push_back(document);
        }
        try {
            // Inserting a fragment moves its children into the tree and leaves it empty, so it can
            // serve one target. With three targets, three deep clones are inserted and the
            // fragment itself is not. The unique_ptrs then free the emptied fragments.
            const bool cloned = targets.size() > 1;
            for (dom::Node* target : targets) {
                if (target == nullptr) {
                    continue;
                }
                std::unique_ptr<dom::Node> clone(cloned ? fragment->cloneNode(true) : nullptr);
                InsertAt(target, cloned ? clone.get() : fragment.get(), position);
            }
        } catch (...) {
            request->ReportError(-904);
            return false;
        }
    }
    // Reached only after parsing and insertion went through; the returns above drop a created
    // document with its unique_ptr. An empty body gets here too and stores a document without
    // content.
    if (created) {
        StoreNewDocument(tags, request, object, scope, early, &created);
    } else {
        TraceDocument(request, scope, object);
    }
    *htmlEncode = false;
    return true;
}

bool DomReplace(CText* output, CTagIterator* tags, bool* htmlEncode, bool* sqlEncode,
                TQueryThread* request) {
    CText body;
    if (!ReadBody(tags, request, htmlEncode, sqlEncode, &body)) {
        return false;
    }
    CText object;
    CText scope;
    CText element;
    ReadNamed(tags, request, "OBJECT", &object, false);
    ReadNamed(tags, request, "SCOPE", &scope, false);
    ReadNamed(tags, request, "ELEMENT", &element, false);
    output->Clear();
    dom::Document* document = FindDocumentVariable(request, object, scope);
    if (document == nullptr) {
        request->ReportError(-2, &object);
        return false;
    }
    // Stays null for an empty body, which turns the replacement into a plain removal of the
    // targets. A body that does not parse returns before the tree is touched.
    std::unique_ptr<dom::DocumentFragment> fragment;
    if (!body.IsEmpty()) {
        fragment.reset(dom::DOMImplementation::createDocumentFragment(document, body.GetString(),
                                                                      body.GetCharCount()));
        if (!fragment) {
            request->ReportError(-902);
            return false;
        }
    }
    // Kept for the comparison in the loop, where the root needs a different order of steps.
    dom::Element* root = document->getDocumentElement();
    dom::Pointed targets;
    if (!element.IsEmpty()) {
        if (!SelectTargets(request, document, element, &targets)) {
            return false;
        }
    } else if (root != nullptr) {
        targets.push_back(root);
    } else {
        // Nothing to replace: the document has no root element.
        request->ReportError(-904);
        return false;
    }
    // The loop frees each target it detaches together with its subtree, so a descendant or a
    // repeat left in the list would be a dangling pointer by its turn.
    DropNestedNodes(&targets);
    try {
        const bool cloned = targets.size() > 1;
        for (dom::Node* target : targets) {
            dom::Node* parent = target->getParentNode();
            if (parent == nullptr) {
                continue;
            }
            // One clone per target when there are several, as a fragment is emptied by its first
            // insertion. With no fragment both pointers stay null and the target is just removed.
            std::unique_ptr<dom::Node> clone(cloned && fragment ? fragment->cloneNode(true)
                                                                : nullptr);
            dom::Node* replacement = cloned ? clone.get() : fragment.get();
            // The root has to go before its replacement comes, because a document cannot hold two
            // root elements at once. Elsewhere the new nodes go in first, as the target marks the
            // place and is useless as a reference once removed.
            if (target == root) {
                parent->removeChild(target);
                if (replacement != nullptr) {
                    parent->appendChild(replacement);
                }
            } else {
                if (replacement != nullptr) {
                    parent->insertBefore(replacement, target);
                }
                parent->removeChild(target);
            }
            // Removing a child only detaches it; the memory is freed here, after the last use of
            // the target.
            DeleteDetached(document, target);
        }
    } catch (...) {
        request->ReportError(-904);
        return false;
    }
    TraceDocument(request, scope, object);
    *htmlEncode = false;
    return true;
}

bool DomDelete(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
               TQueryThread* request) {
    CText object;
    CText scope;
    CText element;
    ReadNamed(tags, request, "OBJECT", &object, early);
    ReadNamed(tags, request, "SCOPE", &scope, early);
    ReadNamed(tags, request, "ELEMENT", &element, early);
    output->Clear();
    dom::Document* document = FindDocumentVariable(request, object, scope);
    if (document == nullptr) {
        request->ReportError(-2, &object);
        return false;
    }
    dom::Pointed targets;
    if (!element.IsEmpty()) {
        if (!SelectTargets(request, document, element, &targets)) {
            return false;
        }
    } else if (dom::Element* root = document->getDocumentElement()) {
        targets.push_back(root);
    }
    DropNestedNodes(&targets);
    try {
        for (dom::Node* target : targets) {
            // A node must leave its parent before it is freed, or the parent would keep a pointer
            // to it.
            if (dom::Node* parent = target->getParentNode()) {
                parent->removeChild(target);
            }
            DeleteDetached(document, target);
        }
    } catch (...) {
        request->ReportError(-905);
        return false;
    }
    // Without ELEMENT the variable goes as well as the content. This follows the last use of the
    // document pointer, because a variable's release routine may delete the document. The server
    // context cannot be null, since FindDocumentVariable gives no document without one.
    if (element.IsEmpty()) {
        request->GetServerContext()->PurgeVariables(request, object, scope);
    }
    TraceDocument(request, scope, object);
    *htmlEncode = false;
    return true;
}

}  // namespace

// Reports nothing itself, because a missing document means different things to its callers:
// DomInsert creates one, while the others report -2.
dom::Document* FindDocumentVariable(TQueryThread* request, const CText& name, const CText& scope) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr || name.IsEmpty()) {
        return nullptr;
    }
    CText value;
    uint32_t flags = 0;
    // The flag is tested as well as the read, so an ordinary text that happens to look like
    // pointer text is not taken for a document.
    if (server->GetVariableBytes(request, name, scope, &value, &flags) != 0 ||
        (flags & Variable::kDocument) == 0) {
        return nullptr;
    }
    return static_cast<dom::Document*>(ParseObjectPointerText(value));
}

void DropNestedNodes(dom::Pointed* nodes) {
    // Filled before the loop so that order does not matter: if b lies inside a, the list b, a, c,
    // a becomes a, c, although b comes before its ancestor.
    std::unordered_set<const dom::Node*> all(nodes->begin(), nodes->end());
    std::unordered_set<const dom::Node*> seen;
    dom::Pointed kept;
    for (dom::Node* node : *nodes) {
        // insert tells whether the node is new, so the first of several equal entries is kept and
        // null entries are dropped.
        if (node == nullptr || !seen.insert(node).second) {
            continue;
        }
        bool nested = false;
        // Walks up to the top and not just to the parent, because the listed ancestor may be
        // several levels above; it stops at the first one found.
        for (const dom::Node* up = node->getParentNode(); up != nullptr && !nested;
             up = up->getParentNode()) {
            nested = all.count(up) != 0;
        }
        if (!nested) {
            kept.push_back(node);
        }
    }
    // Carried over by hand, since the assignment below replaces the whole list object and not just
    // its nodes.
    kept.all = nodes->all;
    *nodes = std::move(kept);
}

bool DomInsertTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                         bool* sqlEncode, TQueryThread* request) {
    // The early pass returns false before the body is read, so the early flag handed on to
    // DomInsert is false whenever it runs.
    return !early && GuardedTag(output, request, [&] {
        return DomInsert(early, output, tags, htmlEncode, sqlEncode, request);
    });
}

bool DomReplaceTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                          bool* sqlEncode, TQueryThread* request) {
    return !early && GuardedTag(output, request, [&] {
        return DomReplace(output, tags, htmlEncode, sqlEncode, request);
    });
}

// Acts in the early pass too, as the documents it changes are no part of the page text.
bool DomDeleteTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                         bool*, TQueryThread* request) {
    return GuardedTag(output, request,
                      [&] { return DomDelete(early, output, tags, htmlEncode, request); });
}
