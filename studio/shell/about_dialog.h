#pragma once
// The About box: the program's picture, its name and the product version (control 1352), on
// dialog template 160. Every message it pre-translates first passes the key filter the services
// make (createAboutBoxFilter), armed by a double-click on the picture. The template and the
// picture (bitmap 138) belong to this file and are registered the first time a box is made, once
// a QGuiApplication exists (the picture is painted in code, not shipped as an image file).
//
// GUI thread only.

#include <memory>

#include "platform/afx/dialog.h"
#include "platform/afx/gdi_objects.h"

namespace corvane::shell {
class CAboutBoxFilter;
}

class QImage;

constexpr UINT IDD_ABOUTBOX = 160;
constexpr UINT IDB_ABOUT_PICTURE = 138;
constexpr UINT IDC_ABOUT_VERSION = 1352;

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The picture of bitmap 138, painted on every call.
    static QImage PaintPicture();

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    std::unique_ptr<corvane::shell::CAboutBoxFilter> m_pFilter;
};

// Registers template 160 and bitmap 138 unless the program already has them.
void RegisterAboutBoxResources();
