#include "studio/shell/about_dialog.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include "platform/afx/dc.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/images.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/startup_dialogs.h"
#include "studio/shell/help_links.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

namespace {

constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 150;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The picture takes the left band; the texts start right of it.
const corvane::res::DialogItemTemplate kAboutItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Corvane Studio", 76, 12, 140, 10, kChild | SS_LEFT,
     0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Version", 76, 26, 30, 8, kChild | SS_LEFT, 0},
    {"STATIC", IDC_ABOUT_VERSION, "", 108, 26, 100, 8, kChild | SS_LEFT, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Copyright (C) Ostrander. All rights reserved.", 76,
     42, 140, 18, kChild | SS_LEFT, 0},
    {"BUTTON", IDOK, "OK", 166, 72, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

const corvane::res::DialogTemplate kAboutTemplate = {
    0,
    0,
    224,
    94,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
    0,
    "About Corvane Studio",
    nullptr,
    0,
    kAboutItems};

// The encoded picture stays for the rest of the run: the resource table refers to it.
const QByteArray& PictureBytes() {
    static const QByteArray* bytes =
        new QByteArray(corvane::res::EncodePng(CAboutDlg::PaintPicture()));
    return *bytes;
}

}  // namespace

void RegisterAboutBoxResources() {
    corvane::res::RegisterDialogOnce(IDD_ABOUTBOX, &kAboutTemplate);
    corvane::res::ImageData existing;
    if (!corvane::res::FindImage(corvane::res::ImageKind::kBitmap, IDB_ABOUT_PICTURE, &existing)) {
        const QByteArray& bytes = PictureBytes();
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDB_ABOUT_PICTURE,
                                    corvane::res::BytesOf(bytes));
    }
}

QImage CAboutDlg::PaintPicture() {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(0, 40, 110));
    sky.setColorAt(1.0, QColor(0, 128, 128));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // An open ring, the studio's letter, over three bars of a page of code.
    p.setPen(QPen(QColor(255, 255, 255), 9, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(20, 18, 56, 56), 45 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    const QColor bars[] = {QColor(255, 208, 64), QColor(208, 232, 255), QColor(208, 232, 255)};
    const int widths[] = {56, 40, 48};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(20, 94 + i * 14, widths[i], 6));
    }
    return picture;
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {
    RegisterAboutBoxResources();
    // The display is never a palette device here, so the picture needs no palette of its own
    // and is always the one true-colour bitmap.
    if (HANDLE picture = LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_ABOUT_PICTURE),
                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
        m_bitmap.Attach(picture);
    // The picture's area arms the filter.
    if (corvane::shell::Dialogs().createAboutBoxFilter)
        m_pFilter = corvane::shell::Dialogs().createAboutBoxFilter(
            CRect(0, 0, kPictureWidth, kPictureHeight));
}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, GetProductVersion());
    return TRUE;
}

BOOL CAboutDlg::PreTranslateMessage(MSG* pMsg) {
    if (m_pFilter && m_pFilter->FilterMessage(pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// The picture at its own size in the top left corner: dialog fonts here are never the large
// ones and the code page is a single-byte one, so the picture is never stretched.
void CAboutDlg::OnPaint() {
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
