#include "studio/shell/core/window_places.h"

#include <algorithm>

namespace corvane::shell {

CPoint PropertyWindowPlace(const CRect& documents, const CRect& tree, DockedSide treeSide,
                           const CSize& size, const CRect& screen) {
    int left = documents.right - size.cx;
    if (treeSide == DockedSide::kLeft)
        left = tree.right;
    else if (treeSide == DockedSide::kRight)
        left = tree.left - size.cx;
    int top = documents.top;
    // The work area's far edges first: a window larger than the screen keeps its top-left
    // corner on it.
    left = std::max<int>(screen.left, std::min<int>(left, screen.right - size.cx));
    top = std::max<int>(screen.top, std::min<int>(top, screen.bottom - size.cy));
    return CPoint(left, top);
}

}  // namespace corvane::shell
