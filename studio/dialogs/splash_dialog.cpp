#include "studio/dialogs/splash_dialog.h"

#include <memory>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QWidget>

#include "platform/afx/dc.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/images.h"
#include "platform/win32/resources.h"
#include "platform/win32/timer_clock.h"
#include "platform/win32/window_api.h"
#include "studio/dialogs/credits_window.h"
#include "studio/dialogs/tip_of_day_dialog.h"
#include "studio/services/product_version.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"

IMPLEMENT_DYNAMIC(CSplashDialog, CDialog)

namespace {

constexpr int kPictureWidth = 336;
constexpr int kPictureHeight = 378;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The version sits on a white band low on the picture.
const corvane::res::DialogItemTemplate kSplashItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Version", 16, 208, 34, 9, kChild | SS_LEFT, 0},
    {"STATIC", IDC_SPLASH_VERSION, "", 52, 208, 80, 9, kChild | SS_LEFT, 0},
};

// 224 by 231 dialog units: the picture's size at the usual base units. The layer's font may
// give other units, so the window takes the picture's size when it opens.
const corvane::res::DialogTemplate kSplashTemplate = {
    0, 0, 224, 231, WS_POPUP | DS_MODALFRAME, 0, "", "MS Sans Serif", 8, kSplashItems};

// The encoded picture stays for the rest of the run: the resource table refers to it.
const QByteArray& PictureBytes() {
    static const QByteArray* bytes =
        new QByteArray(corvane::res::EncodePng(CSplashDialog::PaintPicture()));
    return *bytes;
}

void RegisterSplashResources() {
    corvane::res::RegisterDialogOnce(IDD_SPLASH, &kSplashTemplate);
    corvane::res::ImageData existing;
    if (!corvane::res::FindImage(corvane::res::ImageKind::kBitmap, IDB_SPLASH_PICTURE, &existing))
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDB_SPLASH_PICTURE,
                                    corvane::res::BytesOf(PictureBytes()));
}

}  // namespace

QImage CSplashDialog::PaintPicture() {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(0, 40, 110));
    sky.setColorAt(1.0, QColor(0, 128, 128));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // The About box's open ring over the bars of a page of code, larger, with the name.
    p.setPen(QPen(QColor(255, 255, 255), 22, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(108, 40, 120, 120), 45 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(0, 326, kPictureWidth, 24));
    const QColor bars[] = {QColor(255, 208, 64), QColor(208, 232, 255), QColor(208, 232, 255)};
    const int widths[] = {150, 106, 128};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(24, 238 + i * 24, widths[i], 10));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(0, 172, kPictureWidth, 44), Qt::AlignCenter,
               QStringLiteral("Corvane Studio"));
    return picture;
}

DWORD CSplashDialog::CurrentTick() {
    return static_cast<DWORD>(corvane::win::TimerClockNow());
}

BEGIN_MESSAGE_MAP(CSplashDialog, CDialog)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSplashDialog::CSplashDialog(CWnd* pParent) : CDialog(IDD_SPLASH, pParent) {
    RegisterSplashResources();
}

CSplashDialog::~CSplashDialog() {
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CSplashDialog::Show(UINT nMinimumMilliseconds) {
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != nullptr)
        pMain->UpdateWindow();
    if (pMain == nullptr || !pMain->IsIconic()) {
        if (m_hWnd == nullptr && Create(IDD_SPLASH, pMain)) {
            ShowWindow(SW_SHOW);
            UpdateWindow();
        }
    }
    m_timing.Start(CurrentTick(), nMinimumMilliseconds);
}

void CSplashDialog::OnIdleCheck(BOOL* pMore) {
    if (m_hWnd == nullptr)
        return;
    if (m_timing.IsOver(CurrentTick())) {
        CloseSplash();
        return;
    }
    if (pMore != nullptr)
        *pMore = TRUE;
}

void CSplashDialog::FilterMessage(const MSG* pMsg) {
    if (m_hWnd == nullptr || pMsg == nullptr)
        return;
    if (corvane::dialogs::IsSplashClosingMessage(pMsg->message))
        CloseSplash();
}

void CSplashDialog::CloseSplash() {
    m_bitmap.DeleteObject();
    m_palette.DeleteObject();
    DestroyWindow();
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->UpdateWindow();
}

BOOL CSplashDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The picture is never stretched: dialog fonts here are never the large ones and the code
    // page is a single-byte one. The layer's font gives other dialog units than the template
    // was made for, and a dialog's size is fixed, so the client area is set to the picture's.
    GetWidget()->setFixedSize(kPictureWidth, kPictureHeight);
    CenterWindow();
    SetDlgItemText(IDC_SPLASH_VERSION, corvane::shell::ReadProgramProductVersion());
    if (HANDLE picture = LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_SPLASH_PICTURE),
                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
        m_bitmap.Attach(picture);
    return TRUE;
}

void CSplashDialog::OnPaint() {
    CPaintDC dc(this);
    if (m_bitmap.GetSafeHandle() == nullptr)
        return;
    BITMAP info{};
    m_bitmap.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

// Static texts sit on white; everything else keeps the default colours.
HBRUSH CSplashDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor != CTLCOLOR_STATIC)
        return brush;
    pDC->SetBkColor(RGB(255, 255, 255));
    return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

namespace corvane::dialogs {

void RegisterStartupDialogs() {
    corvane::shell::Parts().createSplash = []() -> std::unique_ptr<corvane::shell::CSplashScreen> {
        return std::make_unique<CSplashDialog>();
    };
    auto& dialogs = corvane::shell::Dialogs();
    dialogs.showTipOfDay = &RunTipOfDay;
    dialogs.createAboutBoxFilter =
        [](const CRect& arming) -> std::unique_ptr<corvane::shell::CAboutBoxFilter> {
        return std::make_unique<CEasterEgg>(arming);
    };
}

}  // namespace corvane::dialogs
