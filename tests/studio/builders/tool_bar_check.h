#pragma once
// A builder's tool bar as the user reads it: every button a picture, no two buttons and the
// Build Actions button over each other.

#include <gtest/gtest.h>

#include <QToolButton>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/tool_bar.h"

namespace corvane::test {

inline CRect ScreenPlace(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return CRect(at.x(), at.y(), at.x() + widget->width(), at.y() + widget->height());
}

inline void ExpectPictureButtonsApart(CToolBar& bar, CWnd& build) {
    std::vector<std::pair<std::string, CRect>> parts;
    for (int i = 0; i < bar.GetCount(); ++i) {
        QToolButton* button = bar.ButtonWidget(i);
        if (button == nullptr || !button->isVisible())
            continue;
        EXPECT_FALSE(button->icon().isNull()) << "button " << i << " has no picture";
        EXPECT_TRUE(button->text().isEmpty()) << "button " << i;
        parts.emplace_back("button " + std::to_string(i), ScreenPlace(button));
    }
    EXPECT_FALSE(parts.empty());
    parts.emplace_back("Build Actions", ScreenPlace(build.GetWidget()));
    for (size_t a = 0; a < parts.size(); ++a) {
        for (size_t b = a + 1; b < parts.size(); ++b) {
            CRect both;
            EXPECT_FALSE(both.IntersectRect(&parts[a].second, &parts[b].second))
                << parts[a].first << " and " << parts[b].first;
        }
    }
}

}  // namespace corvane::test
