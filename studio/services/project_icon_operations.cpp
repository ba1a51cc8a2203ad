/*
 * Implements the project icon operations with real window icons and hands the workspace core one
 * shared object for them. A stream is an image list of one picture: WriteIconStream builds the
 * list, archives it into memory and takes an icon back out, and ReadIconStream does the reverse.
 */
#include "studio/services/project_icon_operations.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/afx/image_list.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_file.h"
#include "platform/core/resources.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "studio/workspace/core/project_icons.h"

namespace {

constexpr UINT kDefaultGroupIconId = 32513;

class CWindowIconOperations : public CProjectIconOperations {
public:
    HICON CopyIcon(HICON icon) override {
        if (icon == nullptr)
            return nullptr;
        // CopyIcon hands back the same handle, so a copy is made from the picture itself.
        const QIcon picture = corvane::win::IconOf(icon);
        if (picture.isNull())
            return nullptr;
        const QList<QSize> sizes = picture.availableSizes();
        // A picture that lists no sizes is copied at 32 x 32.
        const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
        return corvane::win::IconFromImage(picture.pixmap(size).toImage());
    }

    void DestroyIcon(HICON icon) override {
        if (icon != nullptr)
            ::DestroyIcon(icon);
    }

    // The out pointer is cleared first, so each failure returns an empty stream and a null icon.
    // On success the copy comes out of the list, so it shows the picture as the 4-bit colour list
    // holds it.
    std::vector<BYTE> WriteIconStream(HICON icon, int side, HICON* copy) override {
        *copy = nullptr;
        if (icon == nullptr)
            return {};
        CImageList list;
        // The list is new, so the first image added must get index 0; -1 reports a failed Add.
        if (!list.Create(side, side, ILC_COLOR4 | ILC_MASK, 1, 1) || list.Add(icon) != 0)
            return {};
        CMemFile file;
        CArchive archive(&file, CArchive::store, 4096);
        if (!list.Write(&archive))
            return {};
        // Close flushes the archive's buffer; detaching the file earlier could lose the end of the
        // stream.
        archive.Close();
        *copy = list.ExtractIcon(0);
        return file.Detach();
    }

    HICON ReadIconStream(CMemFile& file) override {
        CArchive archive(&file, CArchive::load, 4096);
        CImageList list;
        if (!list.Read(&archive) || list.GetImageCount() < 1)
            return nullptr;
        return list.ExtractIcon(0);
    }

    HICON DefaultGroupIcon() override {
        return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kDefaultGroupIconId));
    }

    int LargeIconSide() override { return GetSystemMetrics(SM_CXICON); }
    int SmallIconSide() override { return GetSystemMetrics(SM_CXSMICON); }
};

}  // namespace

void InstallProjectIconOperations() {
    // Static, because the pointer stays in use after this returns.
    static CWindowIconOperations operations;
    SetProjectIconOperations(&operations);
}
