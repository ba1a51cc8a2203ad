#pragma once
// The start-up splash: a caption-less window centred on the main frame that shows the studio's
// picture (bitmap 358, 336 by 378, painted in code in the About box's style) and the product
// version in static 1352, on template 182. The application shows it once after its main frame;
// its idle processing closes it after the minimum time, and the first key or mouse-button
// press closes it at once (the press still reaches its own window). Nothing is shown while the
// main frame is minimised.
//
// The tick is the window timers' clock (SetTimerClock), read as an unsigned 32-bit millisecond
// count, so tests move it themselves. GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/afx/gdi_objects.h"
#include "studio/dialogs/core/splash_rules.h"
#include "studio/services/startup_dialogs.h"

class QImage;

constexpr UINT IDD_SPLASH = 182;
constexpr UINT IDB_SPLASH_PICTURE = 358;
constexpr UINT IDC_SPLASH_VERSION = 1352;

class CSplashDialog : public CDialog, public corvane::shell::CSplashScreen {
    DECLARE_DYNAMIC(CSplashDialog)
public:
    explicit CSplashDialog(CWnd* pParent = nullptr);
    ~CSplashDialog() override;

    // CSplashScreen
    void Show(UINT nMinimumMilliseconds) override;
    BOOL HasWindow() const override { return m_hWnd != nullptr; }
    void OnIdleCheck(BOOL* pMore) override;
    void FilterMessage(const MSG* pMsg) override;

    BOOL OnInitDialog() override;

    // The picture, painted on every call.
    static QImage PaintPicture();
    // The current tick: the low 32 bits of the timers' clock.
    static DWORD CurrentTick();

    const corvane::dialogs::SplashTiming& Timing() const { return m_timing; }

protected:
    void OnPaint();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void CloseSplash();

    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    // The display is never palette-based here, so no palette is made.
    CPalette m_palette;
    corvane::dialogs::SplashTiming m_timing;
};

namespace corvane::dialogs {

// Fills the services' entries of the splash, the tip of the day and the About box's hidden
// credits filter.
void RegisterStartupDialogs();

}  // namespace corvane::dialogs
