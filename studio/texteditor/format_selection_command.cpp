#include "studio/texteditor/format_selection_command.h"

#include <string>

#include "studio/texteditor/core/format_selection.h"
#include "studio/texteditor/syntax_color_edit_view.h"

namespace {

// What the 1252 interfaces show for a character without a byte there.
constexpr char kStandIn = '\x1A';

}  // namespace

BOOL RunFormatSelection(CSyntaxColorEditView& view, UINT id) {
    FormatCommand command = FormatCommand::kUpperCase;
    if (!FormatCommandFromId(id, &command))
        return FALSE;
    // Remove Outmost Tag asks only once it has something to change.
    if (command != FormatCommand::kRemoveOutmostTag && !view.RequestEdit())
        return TRUE;
    long start = 0;
    long end = 0;
    view.GetSel(start, end);
    const CString all = view.GetViewText();
    if (start < 0 || end < start || end > all.GetLength())
        return TRUE;
    const std::string selected(all.GetString() + start, static_cast<size_t>(end - start));
    // A character the code page lacks would come back as its stand-in: such a selection is left
    // as it is.
    if (selected.find(kStandIn) != std::string::npos)
        return TRUE;
    std::string classes;
    for (long i = start; i < end; ++i)
        classes += static_cast<char>(view.GetCharClass(static_cast<int>(i)));
    const FormatSelectionResult result = FormatSelection(command, selected, classes);
    const long from = start + result.from;
    const long to = start + result.to;
    if (from != start || to != end)
        view.SetSel(from, to);
    if (!result.replace)
        return TRUE;
    if (command == FormatCommand::kRemoveOutmostTag && !view.RequestEdit())
        return TRUE;
    view.ReplaceSelectionText(result.text.c_str(), TRUE);
    if (result.reselect)
        view.SetSel(from, from + static_cast<long>(result.text.size()));
    return TRUE;
}
