#pragma once
// The tag handler contract, the handler table by tag id and the name-to-handler map.
//
// Every meta tag the engine expands is dispatched by its name to one handler function. The map
// is a trie over the upper-cased bytes of the names, two nibble steps per byte, so a lookup
// ignores case, costs two node steps per character and allocates nothing. The program's map is
// filled once at start-up (ServerVocabulary) and only read afterwards, from any thread, without a
// lock; the studio's syntax colouring asks it whether a word is an engine tag.

#include <cstdint>

#include "foundation/text.h"

class CTagIterator;
class TQueryThread;

// A tag handler. Arguments, in order:
//  early       the text is being expanded once ahead of the passes that use it (loop bodies);
//              most handlers then return false and leave the tag for a later pass.
//  output      empty on entry; receives the tag's replacement.
//  tags        the scanner, positioned on the tag; the handler may extend the tag, cut the text
//              after it, delete the text before it or drop a line break after it.
//  htmlEncode  the caller's default on entry; cleared by handlers whose output must reach the
//              text unchanged.
//  displayText nonzero when the expanded text is shown as text (read as a byte); shared by every
//              tag of one expansion.
//  sqlEncode   the caller's default on entry; when still set after a true result the output has
//              its single quotes doubled.
//  request     the request being served.
// True asks the caller to replace the tag by the output; false leaves the tag unchanged.
using TagHandler = bool (*)(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// The fallback for names without a handler (custom tags): the same arguments and the custom
// tag's default encoding.
using CustomTagHandler = bool (*)(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                  int32_t* displayText, bool* sqlEncode, TQueryThread* request,
                                  CText* defaultEncoding);

constexpr int32_t kTagHandlerCount = 239;

// The handler of each tag id (null where the id has none). Tags that share a handler tell
// themselves apart by the scanner's tag name.
extern const TagHandler TagHandlerTable[kTagHandlerCount];
// Registered by name only: the array stack handlers of @PUSH and @POP.
extern const TagHandler kPushTagHandler;
extern const TagHandler kPopTagHandler;

// The handler of @COOKIENAMES, @EXPIRE and @JAVA: declines, so these tags stay in the text.
bool DecliningTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// What the map keeps for one name: the name as registered and its handler (may be null).
struct TagHandlerRecord {
    CText name;
    TagHandler handler = nullptr;
};

struct TagHandlerMapNode {
    TagHandlerMapNode* children[16] = {};
    int32_t childCount = 0;  // kept up to date, never read by the walk
    TagHandlerRecord* record = nullptr;
};

class TagHandlerMap {
public:
    TagHandlerMap() = default;
    ~TagHandlerMap();
    TagHandlerMap(const TagHandlerMap&) = delete;
    TagHandlerMap& operator=(const TagHandlerMap&) = delete;

    // Stores a copy of the record under the key; a record already there is replaced.
    void Insert(const CText& key, const TagHandlerRecord& record);
    void Insert(const char* key, TagHandler handler);
    // The record stored under the key (ignoring case), or null; null too for a key that is only
    // the beginning of a stored name.
    const TagHandlerRecord* Lookup(const char* key, uint32_t length) const;
    const TagHandlerRecord* Lookup(const CText& key) const;

private:
    static void FreeChildren(TagHandlerMapNode* node);

    TagHandlerMapNode root_;
};

// The program's map.
TagHandlerMap& GetTagHandlerMap();

// Inserts every tag name of the vocabulary with its table entry, then @PUSH and @POP. Run by
// ServerVocabulary right after the tag names are loaded.
void RegisterTagHandlers();

// The handler the dispatch uses for a tag name: the record's handler when the map has a record
// whose name equals the tag name ignoring case; else null (the custom-tag fallback serves it).
TagHandler FindTagHandler(const TagHandlerMap& map, const CText& tagName);

// Grows with every name inserted into a map: a handler found while it was unchanged is still the
// handler of that name.
uint64_t GetTagHandlerMapGeneration();

// One tag's call as the expansion makes it.
struct TagCall {
    bool early = false;
    CText* output = nullptr;
    CTagIterator* tags = nullptr;
    bool* htmlEncode = nullptr;
    int32_t* displayText = nullptr;
    bool* sqlEncode = nullptr;
    TQueryThread* request = nullptr;
};

// Dispatches the tag the scanner holds: empties the output, sets the two encode flags to the
// expansion's defaults and calls the tag's handler, or else `fallback` with `defaultEncoding`
// (no fallback: false). Returns the handler's result.
bool DispatchTag(const TagHandlerMap& map, const TagCall& call, bool htmlDefault, bool sqlDefault,
                 CustomTagHandler fallback, CText* defaultEncoding);

// DispatchTag with the handler already found (FindTagHandler): null goes to the fallback.
bool DispatchFoundTag(TagHandler handler, const TagCall& call, bool htmlDefault, bool sqlDefault,
                      CustomTagHandler fallback, CText* defaultEncoding);

// Replaces the scanner's current tag (from its start, for its length) by `output` and positions
// the scanner right after the inserted text, which is not scanned again.
void ReplaceTag(CTagIterator* tags, const CText& output);
