#pragma once
// The restored window of an MDI child shown maximised. A maximised child fills its client area
// (in the tabbed client, its tab) whatever place and size limits it is given meanwhile: those
// are its restored window's, kept aside and taken when it is restored. A frame that sizes itself
// for its form after it was shown would otherwise shrink its tab's window into a corner, the
// windows of other tabs showing around it.
//
// GUI thread only.

#include <QRect>
#include <QSize>

class QMdiSubWindow;

namespace corvane::win {

// Starts keeping the child's restored place (once per sub-window; cheap to call again).
void KeepRestoredPlace(QMdiSubWindow* sub);

// The size limits of the child's restored window: on the sub-window while it is restored, kept
// aside while it is maximised.
QSize RestoredMinimumSize(QMdiSubWindow* sub);
QSize RestoredMaximumSize(QMdiSubWindow* sub);
void SetRestoredSizeLimits(QMdiSubWindow* sub, const QSize& minimum, const QSize& maximum);

// The place of the child's restored window asked while it is maximised; taken when it is
// restored. The current one when none was asked.
QRect RestoredGeometry(QMdiSubWindow* sub);
void SetRestoredGeometry(QMdiSubWindow* sub, const QRect& geometry);
// Drops the place asked, also one about to be taken: the child was placed anew (tiled,
// cascaded) and stays where it is put.
void ForgetRestoredGeometry(QMdiSubWindow* sub);

}  // namespace corvane::win
