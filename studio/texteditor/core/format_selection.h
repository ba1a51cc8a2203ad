#pragma once
// The Format Selection commands of the editor views' context menu without their window: each
// rewrites the selected text (line breaks are single CRs) into a new text that replaces the
// selection as one undoable edit. Remove Tags and Remove Outmost Tag read the colour class of
// every selected character (the colourer's class bytes) and first narrow the selection to its
// part without surrounding white space.
//
// Thread-safe (no state).

#include <cstdint>
#include <string>
#include <string_view>

#include "studio/shell/core/command_ids.h"

enum class FormatCommand {
    kUpperCase,
    kLowerCase,
    kCapitalize,
    kToggleQuotes,
    kOrderedList,
    kUnorderedList,
    kTable,
    kLineBreaks,
    kCommentOut,
    kRemoveTags,
    kRemoveOutmostTag,
};

// The command of an id; false for any other id.
bool FormatCommandFromId(unsigned id, FormatCommand* command);

struct FormatSelectionResult {
    // The part of the selection the command works on, as offsets into the selected text: the
    // whole of it, or its part without surrounding white space (the view selects that part even
    // when nothing is replaced).
    int32_t from = 0;
    int32_t to = 0;
    // False: the text stays as it is.
    bool replace = false;
    std::string text;
    // The replaced range is selected again (the case and quote commands); otherwise the caret
    // ends after the new text.
    bool reselect = false;
};

// classes: one class byte per character of selected (only the two tag-removing commands read
// them; shorter than the text counts as plain text).
FormatSelectionResult FormatSelection(FormatCommand command, std::string_view selected,
                                      std::string_view classes);
