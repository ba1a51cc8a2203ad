#pragma once
// A frame like the studio's main frame, for the toolkit tests: a menu, a status bar, two
// toolbars from a toolbar resource made by the toolbar manager, a docking bar on the right
// holding a 3-D tab window with two views, and a floating-only bar of fixed size. Each bar
// paints itself in a colour of its own so that a screenshot shows where it is.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/dialog_bar.h"
#include "platform/afx/menu.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/sec/sec_frame_wnd.h"
#include "platform/sec/sec_tab_wnd.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/win32/resources.h"

namespace corvane::sectest {

constexpr UINT IDR_SECFRAME = 47500;
constexpr UINT IDR_SECTOOLS = 47501;
constexpr UINT IDI_SECTAB = 47502;
constexpr UINT IDD_SECBAR = 47503;
constexpr UINT ID_BAR_DIALOG = 59142;
constexpr UINT ID_TOOL_OPEN = 47001;
constexpr UINT ID_TOOL_SAVE = 47002;
constexpr UINT ID_TOOL_BOLD = 47003;
constexpr UINT ID_TOOL_ITALIC = 47004;
constexpr UINT ID_TOOL_LAST = 47009;
constexpr UINT ID_BAR_STANDARD = 0xE800;
constexpr UINT ID_BAR_FORMAT = 0xE805;
constexpr UINT ID_BAR_WORKSPACE = 59140;
constexpr UINT ID_BAR_PROPERTIES = 59141;
constexpr int kButtonSize = 16;

// The button pictures: one solid colour per button of the toolbar resource.
inline const QColor kButtonColours[] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220),
                                        QColor(220, 160, 0)};
inline const QColor kWorkspaceColour(255, 0, 255);
inline const QColor kPropertiesColour(0, 200, 200);

inline std::vector<unsigned char> PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

inline void RegisterSecResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static const corvane::res::StringEntry strings[] = {
        {ID_TOOL_OPEN, "Opens a file\nOpen"},
        {ID_TOOL_SAVE, "Saves the file\nSave"},
        {ID_TOOL_BOLD, "Makes the text bold\nBold"},
        {ID_TOOL_ITALIC, "Makes the text italic\nItalic"},
    };
    static const corvane::res::MenuItemTemplate menu[] = {
        {0, MF_POPUP, 0, "&File"},
        {1, MF_STRING, ID_TOOL_OPEN, "&Open"},
        {1, MF_STRING, ID_TOOL_SAVE, "&Save"},
        {0, MF_POPUP, 0, "F&ormat"},
        {1, MF_STRING, ID_TOOL_BOLD, "&Bold"},
    };
    static const UINT commands[] = {ID_TOOL_OPEN, ID_TOOL_SAVE, 0, ID_TOOL_BOLD, ID_TOOL_ITALIC};
    static const corvane::res::ToolBarTemplate toolBar{kButtonSize, kButtonSize, commands};
    static std::vector<unsigned char> png = [] {
        QImage strip(kButtonSize * 4, kButtonSize, QImage::Format_RGB32);
        strip.fill(QColor(192, 192, 192));
        QPainter painter(&strip);
        for (int i = 0; i < 4; ++i)  // a grey frame shows the transparent colour at work
            painter.fillRect(i * kButtonSize + 2, 2, kButtonSize - 4, kButtonSize - 4,
                             kButtonColours[i]);
        painter.end();
        return PngOf(strip);
    }();
    static std::vector<unsigned char> icon = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 128));
        return PngOf(image);
    }();
    corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, IDI_SECTAB, icon);
    static const corvane::res::DialogItemTemplate items[] = {
        {"STATIC", 1001, "Name:", 4, 4, 40, 10, WS_CHILD | WS_VISIBLE, 0},
        {"EDIT", 1002, "", 48, 4, 80, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
    };
    static const corvane::res::DialogTemplate dialog{0, 0,      140,     24, WS_CHILD,
                                                     0, "Find", nullptr, 8,  items};
    corvane::res::RegisterDialog(IDD_SECBAR, &dialog);
    corvane::res::RegisterStrings(strings);
    corvane::res::RegisterMenu(IDR_SECFRAME, menu);
    corvane::res::RegisterToolBar(IDR_SECTOOLS, &toolBar);
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDR_SECTOOLS, png);
}

// A view that fills itself with one colour.
class ColourView : public CView {
    DECLARE_DYNCREATE(ColourView)
public:
    void OnDraw(CDC*) override {}
};

// A toolkit frame that records the commands and fly-by texts it receives. Commands from
// ID_TOOL_OPEN to ID_TOOL_BOLD have handlers, ID_TOOL_SAVE an update handler that checks it.
class CommandFrame : public SECFrameWnd {
public:
    std::vector<UINT> commands;
    std::vector<std::string> flyBy;

protected:
    void OnTool(UINT id) { commands.push_back(id); }
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    LRESULT OnSetMessageString(WPARAM, LPARAM lParam) {
        flyBy.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The frame under test; it deletes itself when destroyed (as frames do). The manager is the
// kit's unless the test hands in one of its own.
class SecTestFrame : public CommandFrame {
public:
    using ManagerFactory = SECToolBarManager* (*)(CFrameWnd* frame);
    explicit SecTestFrame(ManagerFactory make = nullptr)
        : managerOwner(make ? make(this) : new SECToolBarManager(this)), manager(*managerOwner) {}

    // Builds the frame the way the studio's main frame does; false when a step failed.
    bool Build() {
        RegisterSecResources();
        if (!LoadFrame(IDR_SECFRAME))
            return false;
        // The client area (a view in the studio) keeps the docked bars to their sizes.
        if (!client.Create(nullptr, "Client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                           AFX_IDW_PANE_FIRST))
            return false;
        RecalcLayout();
        GetWidget()->resize(800, 600);
        EnableDocking(CBRS_ALIGN_ANY);
        static const UINT standard[] = {ID_TOOL_OPEN, ID_TOOL_SAVE};
        static const UINT format[] = {ID_TOOL_BOLD, 0, ID_TOOL_ITALIC};
        if (!manager.LoadToolBarResource(IDR_SECTOOLS))
            return false;
        manager.DefineDefaultToolBar(ID_BAR_STANDARD, "Standard", 2, standard);
        manager.DefineDefaultToolBar(ID_BAR_FORMAT, "Format", 3, format, CBRS_ALIGN_ANY,
                                     AFX_IDW_DOCKBAR_TOP, ID_BAR_STANDARD);
        manager.EnableCoolLook(TRUE, 0x300);
        if (!manager.CreateDefaultToolBars())
            return false;
        if (!workspace.Create(this, "Workspace", WS_CHILD | WS_VISIBLE | CBRS_RIGHT, 0,
                              ID_BAR_WORKSPACE))
            return false;
        Paint(workspace, kWorkspaceColour);
        workspace.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBarEx(&workspace, AFX_IDW_DOCKBAR_RIGHT, 0, 0, 0.95f, 180);
        if (!tabs.Create(&workspace, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
            return false;
        if (tabs.AddTab(RUNTIME_CLASS(ColourView), "Actions") == nullptr ||
            tabs.AddTab(RUNTIME_CLASS(ColourView), "Browser") == nullptr)
            return false;
        if (!properties.Create(this, "Properties", WS_CHILD | WS_VISIBLE, 0, ID_BAR_PROPERTIES))
            return false;
        Paint(properties, kPropertiesColour);
        properties.GetWidget()->setFixedSize(150, 90);
        properties.EnableDocking(0);
        FloatControlBar(&properties, CPoint(100, 100), CBRS_ALIGN_TOP);
        // As the studio's property window: hidden for now, shown on demand.
        properties.m_nStateFlags |= SECControlBar::tempHide;
        ShowControlBar(&properties, FALSE, FALSE);
        // A dialog bar floating where the user left it.
        if (!dialogBar.Create(this, IDD_SECBAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_BAR_DIALOG))
            return false;
        dialogBar.EnableDocking(0);
        FloatControlBar(&dialogBar, CPoint(500, 100));
        ShowWindow(SW_SHOW);
        return true;
    }

    static void Paint(CWnd& bar, const QColor& colour) {
        QWidget* w = bar.GetWidget();
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, colour);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }

    std::unique_ptr<SECToolBarManager> managerOwner;
    SECToolBarManager& manager;
    CWnd client;
    SECControlBar workspace;
    SECControlBar properties;
    SEC3DTabWnd tabs;
    CDialogBar dialogBar;
};

}  // namespace corvane::sectest
