/*
 * Keeps the edits in one vector, where undoCount_ divides the applied records from those that redo
 * can still apply, up to redoLimit_. An editing method reads the selection, pushes a record (or
 * just sets the pending edit when not recording), changes the text through Replace and asks the
 * target to recolour. The record comes first because removed text can be read only while it is
 * still there. Undo and Redo move undoCount_ one record at a time through UndoOne and RedoOne, and
 * go on while the next record shares the group stamp or continues a run of single characters.
 */
#include "studio/texteditor/core/undo_history.h"

#include <algorithm>

#include "studio/texteditor/core/edit_rules.h"
#include "studio/texteditor/core/syntax_colorizer.h"

namespace {

// Lines are separated by single carriage returns, so this is the number of lines an edit adds or
// removes: "a\rb\r" gives 2.
int32_t CountLineBreaks(const std::string& text) {
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '\r'));
}

}  // namespace

CUndoHistory::CUndoHistory(IUndoTarget& target, CSyntaxColorizer* colorizer)
    : target_(target), colorizer_(colorizer) {}

// Groups nest: the outermost call picks the stamp and inner ones keep it. Zero is skipped when the
// counter wraps, because a record stamped 0 counts as ungrouped and would not be joined to its
// group.
void CUndoHistory::BeginGroup() {
    if (nesting_++ == 0) {
        // A counter, not a clock: two groups made in one tick must not merge.
        if (++lastStamp_ == 0)
            lastStamp_ = 1;
        groupStamp_ = lastStamp_;
    }
}

// The stamp lasts until the outermost group closes. An unmatched call is ignored; a negative
// nesting_ would keep the next BeginGroup from taking a stamp.
void CUndoHistory::EndGroup() {
    if (nesting_ > 0 && --nesting_ == 0)
        groupStamp_ = 0;
}

// Both counts go to zero with the records, since UndoOne and RedoOne use them as indexes. An open
// group stays open and the stamps go on counting.
void CUndoHistory::Reset() {
    records_.clear();
    undoCount_ = 0;
    redoLimit_ = 0;
    undoPos_ = -1;
}

void CUndoHistory::SetPending(int32_t position, int32_t length, bool inserted,
                              const std::string& text) {
    if (colorizer_ != nullptr)
        colorizer_->SetPendingEdit(position, length, inserted, CountLineBreaks(text));
}

void CUndoHistory::SetPending(int32_t position, int32_t length, bool inserted,
                              const UndoRecord& r) {
    if (colorizer_ == nullptr)
        return;
    // Kinds 3 to 5 carry a text; the single-character kinds leave it empty, so their one character
    // is tested instead.
    const int32_t lines =
        r.kind >= kUndoInserted ? CountLineBreaks(r.text) : (r.character == '\r' ? 1 : 0);
    colorizer_->SetPendingEdit(position, length, inserted, lines);
}

// Call this before the text changes: for removals it reads the exact form from the target, and the
// pending edit must be in place by the time of recolouring.
bool CUndoHistory::PushUndoRecord(int32_t kind, int32_t position, int32_t end, char character,
                                  const std::string& text) {
    // At 2048 applied records the oldest is dropped, so the vector stays within the limit and the
    // earliest edit can no longer be undone.
    if (undoCount_ == kMaxRecords) {
        records_.erase(records_.begin());
        --undoCount_;
        --redoLimit_;
    }
    // Cuts off the undone records. With 12 records of which 2 are undone, undoCount_ is 10, so
    // records 10 and 11 go and the new one becomes record 10.
    records_.resize(static_cast<size_t>(undoCount_));
    UndoRecord r;
    r.kind = kind;
    // Backspace passes the caret, so with the caret at 5 the record holds position 4, the
    // character that disappears.
    r.position = kind == kUndoDeletedBackward ? position - 1 : position;
    r.stamp = groupStamp_;
    int32_t length = 1;
    if (kind <= kUndoDeletedBackward) {
        r.character = character;
        // What the record removes is still in the text: keep its exact form.
        if (kind != kUndoTyped)
            r.exact = target_.GetExactRange(r.position, r.position + 1);
    } else {
        r.text = text;
        r.end = end;
        length = static_cast<int32_t>(text.size());
        if (kind != kUndoInserted)
            r.exact = target_.GetExactRange(r.position, r.position + length);
    }
    ignoreNextChange_ = false;
    // Must precede the move below, which may empty r.text and so lose its line breaks from the
    // count.
    SetPending(r.position, length, kind == kUndoTyped || kind == kUndoInserted, r);
    records_.push_back(std::move(r));
    ++undoCount_;
    redoLimit_ = undoCount_;
    return true;
}

// Replaces [from, to) by the text; the caret ends after the text or, when asked, before it.
void CUndoHistory::Replace(int32_t from, int32_t to, const std::string& text, bool caretBefore,
                           const std::string& exact) {
    target_.SetSel(from, to);
    // An empty exact form means the plain text is already complete, so the ordinary replacement is
    // enough.
    if (exact.empty())
        target_.ReplaceSel(text);
    else
        target_.ReplaceSelExact(text, exact);
    if (caretBefore)
        target_.SetSel(from, from);
}

bool CUndoHistory::SameLine(int32_t a, int32_t b) const {
    return target_.LineFromChar(a) == target_.LineFromChar(b);
}

// Reverses the last applied record, so undoCount_ must be above zero. The record stays in the
// vector for RedoOne. The pending edit describes the reversal: undoing an insertion is announced
// as a removal, and the other way round.
bool CUndoHistory::UndoOne() {
    const UndoRecord& r = records_[static_cast<size_t>(undoCount_ - 1)];
    const int32_t p = r.position;
    const std::string one(1, r.character);
    switch (r.kind) {
        case kUndoTyped:
            SetPending(p, 1, false, r);
            Replace(p, p + 1, std::string(), false);
            break;
        case kUndoDeletedForward:
            SetPending(p, 1, true, r);
            // The caret goes back before the character, where it stood when Delete was pressed;
            // undoing a Backspace leaves it after the character instead.
            Replace(p, p, one, true, r.exact);
            break;
        case kUndoDeletedBackward:
            SetPending(p, 1, true, r);
            Replace(p, p, one, false, r.exact);
            break;
        case kUndoInserted:
            SetPending(p, r.end - p, false, r);
            Replace(p, r.end, std::string(), false);
            break;
        case kUndoDeleted:
            SetPending(p, static_cast<int32_t>(r.text.size()), true, r);
            Replace(p, p, r.text, false, r.exact);
            break;
        default:
            SetPending(p, static_cast<int32_t>(r.text.size()), true, r);
            Replace(p, p, r.text, true, r.exact);
            break;
    }
    ignoreNextChange_ = false;
    undoPos_ = p;
    target_.RecolorAfterEdit(p);
    --undoCount_;
    return true;
}

bool CUndoHistory::Undo() {
    // The empty history is tested first, so the target is not asked for permission when there is
    // nothing to undo. One permission covers the whole step.
    if (undoCount_ == 0 || !target_.RequestEdit())
        return false;
    for (;;) {
        const UndoRecord r = records_[static_cast<size_t>(undoCount_ - 1)];
        UndoOne();
        if (undoCount_ == 0)
            break;
        const UndoRecord& q = records_[static_cast<size_t>(undoCount_ - 1)];
        // Stamps and runs can chain. Type x over a selection at 10, then y at 11: y joins x as a
        // typed run, and x joins the removal by its stamp, so one Undo restores the selection's
        // text.
        if (r.stamp != 0 && q.stamp == r.stamp)
            continue;
        // A line break never joins the characters around it.
        const bool breaks = r.character == '\r' || q.character == '\r';
        // Compares the record just undone, r, with the one before it, q. Characters typed at 4 and
        // 5 are undone as 5 then 4; Backspaces from caret 5 recorded 4 and 3 and are undone as 3
        // then 4; repeated Delete keeps one position.
        const bool run =
            (r.kind == kUndoTyped && q.kind == kUndoTyped && r.position == q.position + 1) ||
            (r.kind == kUndoDeletedForward && q.kind == kUndoDeletedForward &&
             r.position == q.position) ||
            (r.kind == kUndoDeletedBackward && q.kind == kUndoDeletedBackward &&
             r.position == q.position - 1);
        // The lines are looked up in the text as it stands after UndoOne, not as it was when the
        // records were made.
        if (!run || breaks || !SameLine(r.position, q.position))
            break;
    }
    return true;
}

// Applies the record at undoCount_ again, so undoCount_ must be below redoLimit_. Positions fit
// because the text is back in the state it had just before that edit.
bool CUndoHistory::RedoOne() {
    const UndoRecord& r = records_[static_cast<size_t>(undoCount_)];
    const int32_t p = r.position;
    switch (r.kind) {
        case kUndoTyped:
            SetPending(p, 1, true, r);
            Replace(p, p, std::string(1, r.character), false, r.exact);
            break;
        case kUndoDeletedForward:
        case kUndoDeletedBackward:
            SetPending(p, 1, false, r);
            Replace(p, p + 1, std::string(), false);
            break;
        case kUndoInserted:
            SetPending(p, static_cast<int32_t>(r.text.size()), true, r);
            Replace(p, p, r.text, false, r.exact);
            break;
        // Both kinds of removed text end here: they differ in where undo leaves the caret, which
        // does not matter when the text is removed again.
        default:
            SetPending(p, r.end - p, false, r);
            Replace(p, r.end, std::string(), false);
            break;
    }
    ignoreNextChange_ = false;
    undoPos_ = p;
    target_.RecolorAfterEdit(p);
    ++undoCount_;
    return true;
}

bool CUndoHistory::Redo() {
    // Redo changes the text like any edit, so it asks first too.
    if (undoCount_ >= redoLimit_ || !target_.RequestEdit())
        return false;
    for (;;) {
        const UndoRecord r = records_[static_cast<size_t>(undoCount_)];
        RedoOne();
        if (undoCount_ >= redoLimit_)
            break;
        const UndoRecord& q = records_[static_cast<size_t>(undoCount_)];
        if (r.stamp != 0 && q.stamp == r.stamp)
            continue;
        const bool breaks = r.character == '\r' || q.character == '\r';
        // The mirror of the test in Undo, since records are now met in the order they were made:
        // typed positions rise by one and Backspace positions fall by one.
        const bool run =
            (r.kind == kUndoTyped && q.kind == kUndoTyped && r.position == q.position - 1) ||
            (r.kind == kUndoDeletedForward && q.kind == kUndoDeletedForward &&
             r.position == q.position) ||
            (r.kind == kUndoDeletedBackward && q.kind == kUndoDeletedBackward &&
             r.position == q.position + 1);
        if (!run || breaks || !SameLine(r.position, q.position))
            break;
    }
    return true;
}

bool CUndoHistory::DeleteForward(bool record) {
    if (!target_.RequestEdit())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    if (start == end) {
        // Delete at the end of the text succeeds without a record or a change.
        if (start >= target_.GetTextLength())
            return true;
        end = start + 1;
    }
    const std::string removed = target_.GetTextRange(start, end);
    if (record) {
        // Gives the record a stamp of its own, or the shared one when the caller has a group open.
        // Different stamps do not stop Undo from merging a run of Deletes.
        BeginGroup();
        // A line break is one character here: its record covers exactly that one.
        if (end - start == 1 && removed[0] != '\r')
            PushUndoRecord(kUndoDeletedForward, start, 0, removed[0], std::string());
        else
            PushUndoRecord(kUndoDeletedAhead, start, end, 0, removed);
        EndGroup();
    } else {
        SetPending(start, end - start, false, removed);
    }
    Replace(start, end, std::string(), false);
    target_.RecolorAfterEdit(-1);
    return true;
}

// Mirrors DeleteForward, but with no selection it takes the character before the caret and does
// nothing at position 0. Its records make undo put the caret after the restored text.
bool CUndoHistory::DeleteBackward(bool record) {
    if (!target_.RequestEdit())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    if (start == end) {
        if (start == 0)
            return true;
        start = end - 1;
    }
    const std::string removed = target_.GetTextRange(start, end);
    if (record) {
        BeginGroup();
        // The single-character kind gets the caret, end, and PushUndoRecord steps back by one; the
        // text kind gets the range itself. A removed line break is stored as text, so it cannot
        // merge into a run.
        if (end - start == 1 && removed[0] != '\r')
            PushUndoRecord(kUndoDeletedBackward, end, 0, removed[0], std::string());
        else
            PushUndoRecord(kUndoDeleted, start, end, 0, removed);
        EndGroup();
    } else {
        SetPending(start, end - start, false, removed);
    }
    Replace(start, end, std::string(), false);
    target_.RecolorAfterEdit(-1);
    return true;
}

bool CUndoHistory::TypeCharacter(char c, bool record) {
    if (!target_.RequestEdit())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    const bool replacing = start != end;
    // Puts the removal and the typed character under one stamp, so one undo brings back the
    // selection. The group inside DeleteSelection nests in this one and keeps its stamp.
    if (record && replacing)
        BeginGroup();
    if (replacing) {
        // Recolours the removal before the typed character sets its own pending edit, since the
        // colourer holds one at a time.
        DeleteSelection(record);
        target_.SetSel(start, start);
    }
    if (record)
        PushUndoRecord(kUndoTyped, start, 0, c, std::string());
    else
        SetPending(start, 1, true, std::string(1, c));
    Replace(start, start, std::string(1, c), false);
    target_.RecolorAfterEdit(-1);
    if (record && replacing)
        EndGroup();
    return true;
}

// An empty selection counts as success and leaves *cut untouched, so a caller should not take true
// to mean that text was cut.
bool CUndoHistory::CutSelection(bool record, std::string* cut) {
    if (!target_.RequestEdit())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    if (start == end)
        return true;
    const std::string removed = target_.GetTextRange(start, end);
    if (cut != nullptr)
        *cut = removed;
    if (record) {
        BeginGroup();
        PushUndoRecord(kUndoDeleted, start, end, 0, removed);
        EndGroup();
    } else {
        SetPending(start, end - start, false, removed);
    }
    Replace(start, end, std::string(), false);
    target_.RecolorAfterEdit(-1);
    return true;
}

bool CUndoHistory::DeleteSelection(bool record) {
    if (!target_.RequestEdit())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    if (start == end)
        return true;
    const std::string removed = target_.GetTextRange(start, end);
    if (record) {
        BeginGroup();
        PushUndoRecord(kUndoDeleted, start, end, 0, removed);
        EndGroup();
    } else {
        SetPending(start, end - start, false, removed);
    }
    Replace(start, end, std::string(), false);
    target_.RecolorAfterEdit(-1);
    return true;
}

// Leaves asking RequestEdit to the caller, unlike the key methods, and returns nothing to report a
// refusal.
void CUndoHistory::InsertText(const std::string& original, bool record) {
    // Normalised before anything is measured, so the record's end matches the text: "ab\r\ncd"
    // becomes 5 characters and the record ends at start + 5.
    const std::string text = corvane::texteditor::WithSingleLineBreaks(original);
    int32_t start = 0;
    int32_t end = 0;
    target_.GetSel(start, end);
    if (record)
        BeginGroup();
    if (start != end) {
        const std::string removed = target_.GetTextRange(start, end);
        if (record)
            PushUndoRecord(kUndoDeleted, start, end, 0, removed);
        else
            SetPending(start, end - start, false, removed);
        Replace(start, end, std::string(), false);
        // Has to happen here, because the insertion below overwrites the pending edit that
        // describes this removal.
        target_.RecolorAfterEdit(start);
    }
    if (record)
        PushUndoRecord(kUndoInserted, start, start + static_cast<int32_t>(text.size()), 0, text);
    else
        SetPending(start, static_cast<int32_t>(text.size()), true, text);
    if (record)
        EndGroup();
    Replace(start, start, text, false);
    target_.RecolorAfterEdit(-1);
}

// Insertions are recorded before their text is in the target, so PushUndoRecord cannot read their
// exact form and it is supplied here afterwards. Redo then writes it back. Call it before any
// undo, as it changes the last applied record.
void CUndoHistory::SetLastRecordExact(const std::string& exact) {
    if (undoCount_ > 0)
        records_[static_cast<size_t>(undoCount_ - 1)].exact = exact;
}
