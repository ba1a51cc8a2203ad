/*
 * Carries out what build messages can do: jump to their source, copy their place into a
 * continuation row, split a class file's location and find the action it names. The jump runs
 * through one navigation function shared by the whole process, which has to be installed before
 * GoToSource has any effect.
 */
#include "studio/shell/core/compile_info.h"

#include <utility>

IMPLEMENT_DYNAMIC(CCompileInfo, CObject)
IMPLEMENT_DYNAMIC(CSummaryInfo, CCompileInfo)
IMPLEMENT_DYNAMIC(CWarningInfo, CCompileInfo)
IMPLEMENT_DYNAMIC(CErrorInfo, CWarningInfo)

namespace {

WarningNavigation& Navigation() {
    // Built at the first call, so installing the navigation does not depend on the order in which
    // static objects are initialized.
    static WarningNavigation navigation;
    return navigation;
}

}  // namespace

void SetWarningNavigation(WarningNavigation navigation) {
    Navigation() = std::move(navigation);
}

void CWarningInfo::GoToSource() {
    if (m_strFilePath.IsEmpty())
        return;
    // A copy: the navigation may replace itself while it runs.
    const WarningNavigation navigate = Navigation();
    if (navigate)
        navigate(*this);
}

void CWarningInfo::CopyPlaceTo(CWarningInfo& other) const {
    other.m_strFilePath = m_strFilePath;
    other.m_strLocation = m_strLocation;
    other.m_strMethodPart = m_strMethodPart;
    other.m_strClassPart = m_strClassPart;
    other.m_nOutputKind = m_nOutputKind;
    other.m_nLine = m_nLine;
    other.m_bLocationSplit = m_bLocationSplit;
}

std::unique_ptr<CWarningInfo> CWarningInfo::Duplicate() const {
    // The constructor sets the kind and leaves the continuation image; only the place is copied
    // over.
    auto copy = std::make_unique<CWarningInfo>();
    CopyPlaceTo(*copy);
    return copy;
}

// Overridden so that the continuation of an error is an error in class and kind too.
std::unique_ptr<CWarningInfo> CErrorInfo::Duplicate() const {
    auto copy = std::make_unique<CErrorInfo>();
    CopyPlaceTo(*copy);
    return copy;
}

void CWarningInfo::SplitLocation() {
    const int first = m_strLocation.Find('.');
    if (first < 0)
        return;
    // "Cart.checkout.query" gives class "Cart", method "checkout" and location "query";
    // "Cart.query" gives class "Cart" and leaves the other two alone.
    m_strClassPart = m_strLocation.Left(first);
    const int second = m_strLocation.Find('.', first + 1);
    if (second < 0)
        return;
    m_strMethodPart = m_strLocation.Mid(first + 1, second - first - 1);
    m_strLocation = m_strLocation.Mid(second + 1);
}

CActionItem* CWarningInfo::FindActionItem(
    const CPtrList* pItems, const std::function<CString(CActionItem*)>& nameOf) const {
    if (pItems == nullptr || !nameOf)
        return nullptr;
    for (POSITION pos = pItems->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pItems->GetNext(pos));
        if (pItem != nullptr && nameOf(pItem) == m_strLocation)
            return pItem;
    }
    return nullptr;
}
