// Run-time classes: type tests, creation by class and by name.

#include <gtest/gtest.h>

#include <memory>

#include "platform/afx/cmd_target.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_archive.h"

// Stored classes get an archive reader with external linkage, so this one lives outside the
// anonymous namespace.
class CSquareTarget : public CCmdTarget {
    DECLARE_SERIAL(CSquareTarget)
};
// The schema 2 is read back below as m_wSchema. It differs from 0 and 1 so that a default value
// could not pass for it.
IMPLEMENT_SERIAL(CSquareTarget, CCmdTarget, 2)

namespace {

class CShape : public CObject {
    // Gives the class type information without a way to create it, which the creation test relies
    // on to get nullptr.
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    // A value other than zero, so that the creation test can tell a constructed object from blank
    // memory.
    int radius = 3;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(RuntimeClassTest, KindsFollowTheDerivationChain) {
    CCircle circle;
    struct Case {
        const CRuntimeClass* cls;
        bool kind;
    };
    // The object's own class and its ancestors match. CCmdTarget also derives from CObject but
    // lies on another branch, and a null class is answered with false instead of being followed.
    const Case cases[] = {
        {RUNTIME_CLASS(CCircle), true}, {RUNTIME_CLASS(CShape), true},
        {RUNTIME_CLASS(CObject), true}, {RUNTIME_CLASS(CCmdTarget), false},
        {RUNTIME_CLASS(CWnd), false},   {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(circle.IsKindOf(c.cls) != FALSE, c.kind)
            << (c.cls ? c.cls->m_lpszClassName : "null");
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_EQ(RUNTIME_CLASS(CCircle)->GetBaseClass(), RUNTIME_CLASS(CShape));
    EXPECT_TRUE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
    // The cast gives the same address on a match and nullptr otherwise, so callers can test the
    // result.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, &circle), &circle);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, &circle), nullptr);
    EXPECT_FALSE(circle.IsSerializable());
    CSquareTarget square;
    EXPECT_TRUE(square.IsSerializable());
    EXPECT_EQ(square.GetRuntimeClass()->m_wSchema, 2u);
}

TEST(RuntimeClassTest, CreatesObjectsByClassAndByName) {
    // The caller owns what CreateObject returns. Deleting through CObject depends on its virtual
    // destructor.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CCircle)->CreateObject());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(made.get())->radius, 3);
    // A class declared only DYNAMIC cannot be made.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
    // The lookup by name is exact, so a difference in case finds nothing, and a null name is
    // answered with nullptr.
    EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
    EXPECT_EQ(CRuntimeClass::FromName("CSquareTarget"), RUNTIME_CLASS(CSquareTarget));
    EXPECT_EQ(CRuntimeClass::FromName("ccircle"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CWnd"));
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
}

}  // namespace
