/*
 * Fills a tool bar from its template, using the bitmap when one shares the template's id and
 * otherwise making plain buttons that carry text.
 */
#include "studio/builders/builder_tool_bar.h"

#include "platform/core/resources.h"

namespace corvane::builders {

BOOL LoadBuilderButtons(CToolBar& bar, UINT resourceId,
                        const std::function<CString(UINT command)>& tipOf) {
    const res::ToolBarTemplate* resource = res::FindToolBar(resourceId);
    if (resource == nullptr)
        return FALSE;
    res::ImageData pictures;
    if (res::FindImage(res::ImageKind::kBitmap, resourceId, &pictures))
        return bar.LoadToolBar(resourceId);
    const int count = static_cast<int>(resource->commands.size());
    if (!bar.SetButtons(resource->commands.data(), count))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const UINT command = resource->commands[static_cast<size_t>(i)];
        // A zero command gets no text, but i still counts it, so button positions match the
        // template's.
        if (command != 0)
            bar.SetButtonText(i, tipOf(command));
    }
    return TRUE;
}

}  // namespace corvane::builders
