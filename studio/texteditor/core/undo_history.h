#pragma once
// The text editors' own undo history: every edit the view makes or lets its control make is
// first written as a record, which also tells the colouring where the text changed. Records of
// one compound edit share a group stamp and are undone and redone together; runs of typed,
// Delete or Backspace characters on one line merge into one step.
//
// The history writes through an IUndoTarget (the view over its rich edit control, tests over a
// buffer). One history per editor, on the thread that owns it.

#include <cstdint>
#include <string>
#include <vector>

class CSyntaxColorizer;

enum UndoKind : int32_t {
    kUndoTyped = 0,            // a character typed
    kUndoDeletedForward = 1,   // a character removed by Delete
    kUndoDeletedBackward = 2,  // a character removed by Backspace
    kUndoInserted = 3,         // a text inserted
    kUndoDeleted = 4,          // a text removed; restoring puts the caret after it
    kUndoDeletedAhead = 5,     // a text removed; restoring leaves the caret before it
};

struct UndoRecord {
    int32_t kind = kUndoTyped;
    int32_t position = 0;  // first character of the edit
    int32_t end = 0;       // kinds 3 to 5: the position after the text
    char character = 0;    // kinds 0 to 2
    uint32_t stamp = 0;    // group stamp; 0 outside a group
    std::string text;      // kinds 3 to 5
    // The text (or character) as UTF-8 when it holds characters the target shows as stand-ins;
    // empty otherwise. Restoring writes this form, so no stand-in ever replaces a character.
    std::string exact;
};

class IUndoTarget {
public:
    virtual ~IUndoTarget() = default;
    // Whether the text may change now (a document under source control asks for a check-out).
    virtual bool RequestEdit() = 0;
    virtual int32_t GetTextLength() const = 0;
    virtual std::string GetTextRange(int32_t from, int32_t to) const = 0;
    virtual int32_t LineFromChar(int32_t position) const = 0;
    virtual void GetSel(int32_t& start, int32_t& end) const = 0;
    virtual void SetSel(int32_t start, int32_t end) = 0;
    // Replaces the selection by the text without undo information; the caret ends after it.
    virtual void ReplaceSel(const std::string& text) = 0;
    // [from, to) as UTF-8 when it holds characters that GetTextRange shows as stand-ins; empty
    // when GetTextRange gives it exactly.
    virtual std::string GetExactRange(int32_t from, int32_t to) const {
        (void)from;
        (void)to;
        return std::string();
    }
    // ReplaceSel with the exact form of the text (UTF-8) when there is one.
    virtual void ReplaceSelExact(const std::string& text, const std::string& exact) {
        (void)exact;
        ReplaceSel(text);
    }
    // The history changed the text at the position; the pending edit describes the change.
    virtual void RecolorAfterEdit(int32_t position) = 0;
};

class CUndoHistory {
public:
    static constexpr int32_t kMaxRecords = 2048;

    // The colourer (may be null) receives the pending edit of every change.
    CUndoHistory(IUndoTarget& target, CSyntaxColorizer* colorizer);

    // A compound edit: every record written until the matching EndGroup shares one stamp.
    void BeginGroup();
    void EndGroup();

    // Appends a record (kind 2 takes the caret: the character before it is the one removed) and
    // makes it the pending edit; a new record ends what could be redone.
    bool PushUndoRecord(int32_t kind, int32_t position, int32_t end, char character,
                        const std::string& text);

    // The exact form of the text the last record inserted, read once it is in the text.
    void SetLastRecordExact(const std::string& exact);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return undoCount_ > 0 && !composing_; }
    bool CanRedo() const { return undoCount_ < redoLimit_ && !composing_; }
    // An input-method composition is open: undo and redo wait for it.
    void SetComposing(bool composing) { composing_ = composing; }
    // Empties the history, as when a load replaces the text.
    void Reset();

    // The Delete and Backspace keys without Ctrl, and the character keys: record (when asked)
    // and make the change. False when the edit was refused.
    bool DeleteForward(bool record);
    bool DeleteBackward(bool record);
    bool TypeCharacter(char c, bool record);
    // Cut: the removed text goes to *cut for the clipboard.
    bool CutSelection(bool record, std::string* cut);
    bool DeleteSelection(bool record);
    // Replaces the selection by the text (CR LF become CR).
    void InsertText(const std::string& text, bool record);

    int32_t GetUndoCount() const { return undoCount_; }
    int32_t GetRedoLimit() const { return redoLimit_; }
    const UndoRecord& GetRecord(int32_t index) const { return records_[index]; }
    bool IgnoreNextChange() const { return ignoreNextChange_; }
    void SetIgnoreNextChange(bool ignore) { ignoreNextChange_ = ignore; }

private:
    void SetPending(int32_t position, int32_t length, bool inserted, const UndoRecord& r);
    void SetPending(int32_t position, int32_t length, bool inserted, const std::string& text);
    void Replace(int32_t from, int32_t to, const std::string& text, bool caretBefore,
                 const std::string& exact = std::string());
    bool UndoOne();
    bool RedoOne();
    bool SameLine(int32_t a, int32_t b) const;

    IUndoTarget& target_;
    CSyntaxColorizer* colorizer_;
    std::vector<UndoRecord> records_;
    int32_t undoCount_ = 0;
    int32_t redoLimit_ = 0;
    int32_t nesting_ = 0;
    uint32_t groupStamp_ = 0;
    uint32_t lastStamp_ = 0;
    int32_t undoPos_ = -1;
    bool composing_ = false;
    bool ignoreNextChange_ = false;
};
