/*
 * Loads the server's fixed word lists into global slot tables and answers look-ups between slot
 * numbers and words. ServerVocabulary installs the string tables, fills the lists from them and
 * connects the tag handlers; FreeServerVocabulary empties the lists again. The two name getters
 * prefer a loaded slot and otherwise read the string table directly. Nothing here takes a lock, so
 * loading and freeing must not overlap with readers.
 */
#include "engine/vocabulary.h"

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/tag_handlers.h"
#include "foundation/server_strings.h"

// Each slot of these tables is null or owns a heap CText. Slot k holds list entry k + 1, except in
// the tag names, where TagListIndex gives the entry.
CText* gTagNames[kTagNameCount] = {};
CText* gRequestVariableNames[kRequestVariableCount] = {};
CText* gErrorClassNames[kErrorClassCount] = {};
CText* gConfigKeys[kConfigKeyCount] = {};
CText* gAttributeNames[kAttributeNameCount] = {};
CText* gConfigVariableNames[kConfigVariableCount] = {};
CText* gDataSourceOptionNames[kDataSourceOptionCount] = {};
CText* gCustomTagSearchKeys[kCustomTagSearchKeyCount] = {};
CText* gObjectRuleKeys[kObjectRuleKeyCount] = {};
CText* gObjectRuleValues[kObjectRuleValueCount] = {};
CText* gReferenceTagName = nullptr;

namespace {

// The string table's tag list carries one word that has no tag id ("@PRODUCT", index 163).
// The tag ids are fixed by the handler table, so the slots from 162 on read the entry after it.
constexpr int16_t kWordWithoutTagId = 163;

// Slots count from 0 and entries from 1: slot 161 reads entry 162, but slot 162 would reach 163
// and so reads 164.
int16_t TagListIndex(int32_t slot) {
    const int32_t index = slot + 1;
    return static_cast<int16_t>(index >= kWordWithoutTagId ? index + 1 : index);
}

// Takes the slot by reference so that it ends as null; a second release is then harmless and the
// getters see it as unloaded.
void ReleaseSlot(CText*& slot) {
    delete slot;
    slot = nullptr;
}

void ReleaseList(CText** slots, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        ReleaseSlot(slots[k]);
    }
}

// The text is read into a local buffer and copied to the heap; the caller owns the copy.
CText* LoadEntry(int16_t listId, int16_t index) {
    CTextLocal<255> work;
    LoadServerString(listId, index, work);
    return new CText(work);
}

void LoadList(int16_t listId, CText** slots, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        // Deleting the old text first lets the vocabulary be loaded again without leaking.
        delete slots[k];
        slots[k] = LoadEntry(listId, static_cast<int16_t>(k + 1));
    }
}

void LoadTagNames() {
    for (int32_t k = 0; k < kTagNameCount; ++k) {
        delete gTagNames[k];
        gTagNames[k] = LoadEntry(kTagNameListId, TagListIndex(k));
    }
}

}  // namespace

// The string tables have to be installed first, because the loads below read from them.
void ServerVocabulary() {
    InstallServerStringTables();
    LoadTagNames();
    RegisterTagHandlers();
    LoadList(kRequestVariableListId, gRequestVariableNames, kRequestVariableCount);
    LoadList(kErrorClassListId, gErrorClassNames, kErrorClassCount);
    LoadList(kConfigKeyListId, gConfigKeys, kConfigKeyCount);
    LoadList(kAttributeNameListId, gAttributeNames, kAttributeNameCount);
    LoadList(kConfigVariableListId, gConfigVariableNames, kConfigVariableCount);
    LoadList(kDataSourceOptionListId, gDataSourceOptionNames, kDataSourceOptionCount);
    LoadList(kCustomTagSearchKeyListId, gCustomTagSearchKeys, kCustomTagSearchKeyCount);
    LoadList(kObjectRuleKeyListId, gObjectRuleKeys, kObjectRuleKeyCount);
    LoadList(kObjectRuleValueListId, gObjectRuleValues, kObjectRuleValueCount);
    // Only the first entry of the reference-tag list is used.
    delete gReferenceTagName;
    gReferenceTagName = LoadEntry(kReferenceTagListId, 1);
    // Names without a handler are the custom tags of the tag packages.
    SetUnmappedTagHandler(EvaluateCustomTag);
}

// Undoes the loads only: the installed string tables and the registered handlers stay as they are.
void FreeServerVocabulary() {
    ReleaseList(gTagNames, kTagNameCount);
    ReleaseList(gRequestVariableNames, kRequestVariableCount);
    ReleaseList(gErrorClassNames, kErrorClassCount);
    ReleaseList(gConfigKeys, kConfigKeyCount);
    ReleaseList(gAttributeNames, kAttributeNameCount);
    ReleaseList(gConfigVariableNames, kConfigVariableCount);
    ReleaseList(gDataSourceOptionNames, kDataSourceOptionCount);
    ReleaseList(gCustomTagSearchKeys, kCustomTagSearchKeyCount);
    ReleaseList(gObjectRuleKeys, kObjectRuleKeyCount);
    ReleaseList(gObjectRuleValues, kObjectRuleValueCount);
    ReleaseSlot(gReferenceTagName);
}

// The pointer from a loaded slot belongs to that slot, so it is valid only until the vocabulary is
// reloaded or freed. An id out of range gives null.
const char* TagNameText(int32_t id) {
    if (id < 0 || id >= kTagNameCount) {
        return nullptr;
    }
    if (gTagNames[id] != nullptr && gTagNames[id]->GetString() != nullptr) {
        return gTagNames[id]->GetString();
    }
    return FindServerStringEntry(kTagNameListId, TagListIndex(id));
}

const char* AttributeNameText(int32_t id) {
    if (id < 0 || id >= kAttributeNameCount) {
        return nullptr;
    }
    if (gAttributeNames[id] != nullptr && gAttributeNames[id]->GetString() != nullptr) {
        return gAttributeNames[id]->GetString();
    }
    return FindServerStringEntry(kAttributeNameListId, static_cast<int16_t>(id + 1));
}

// Scans in slot order and returns the first match; empty slots are skipped, and a null list or
// word gives -1.
int32_t FindVocabularySlot(CText* const* list, int32_t count, const char* word) {
    if (list == nullptr || word == nullptr) {
        return -1;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (list[k] != nullptr && *list[k] == word) {
            return k;
        }
    }
    return -1;
}
