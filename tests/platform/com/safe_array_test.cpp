/*
 * Checks the safe-array functions by comparing what they return with the descriptor fields and the
 * raw data behind them. The tests cover bounds and element order, the size and flags of each
 * element type, and the copying of strings, interfaces and variants. Ownership is made visible
 * with a counting object on the stack and by comparing pointers between the caller, the array and
 * its copy. The last test shows how the lock count holds off destruction.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"
#include "com_test_support.h"

namespace safe_array_test {
namespace {

// An object that only counts its references; the test owns its memory.
class Counted : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        // The pointer handed out carries its own reference, which the receiver has to release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the object lives on the test's stack.
    ULONG Release() override { return --references; }

    // The test itself holds the first reference, so a count of 1 means that no array holds the
    // object any more.
    ULONG references = 1;
};

using corvane::test::Text;

TEST(SafeArray, StoresBoundsReversedAndDataColumnMajor) {
    // Each bound is a count and a lower bound: the first dimension runs from 1 to 3, the second
    // from 10 to 11. The descriptor keeps them in reverse, so rgsabound[0] describes the second
    // dimension.
    SAFEARRAYBOUND bounds[] = {{3, 1}, {2, 10}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 4u);
    EXPECT_EQ(array->rgsabound[0].cElements, 2u);
    EXPECT_EQ(array->rgsabound[0].lLbound, 10);
    EXPECT_EQ(array->rgsabound[1].cElements, 3u);
    EXPECT_EQ(array->rgsabound[1].lLbound, 1);

    LONG bound = 0;
    // Dimension numbers start at 1 and follow the order given at creation, not the reversed order
    // in rgsabound. The upper bound is lower bound plus count minus one: 10 + 2 - 1 = 11.
    ASSERT_EQ(SafeArrayGetLBound(array, 1, &bound), S_OK);
    EXPECT_EQ(bound, 1);
    ASSERT_EQ(SafeArrayGetUBound(array, 1, &bound), S_OK);
    EXPECT_EQ(bound, 3);
    ASSERT_EQ(SafeArrayGetLBound(array, 2, &bound), S_OK);
    EXPECT_EQ(bound, 10);
    ASSERT_EQ(SafeArrayGetUBound(array, 2, &bound), S_OK);
    EXPECT_EQ(bound, 11);
    // Dimension 0 and dimension 3 lie just outside the valid range of 1 to 2.
    EXPECT_EQ(SafeArrayGetUBound(array, 0, &bound), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(array, 3, &bound), DISP_E_BADINDEX);

    for (LONG i = 1; i <= 3; ++i) {
        for (LONG j = 10; j <= 11; ++j) {
            LONG indices[] = {i, j};
            // The value names its own position, 311 for (3, 11), so a misplaced element is
            // recognised at once.
            LONG value = i * 100 + j;
            ASSERT_EQ(SafeArrayPutElement(array, indices, &value), S_OK);
        }
    }
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    const LONG* values = static_cast<const LONG*>(data);
    for (LONG i = 1; i <= 3; ++i) {
        for (LONG j = 10; j <= 11; ++j) {
            // The first index varies fastest, and each step of the second skips three elements.
            // Element (3, 11) thus lies at 2 + 1 * 3 = 5, the last of six.
            EXPECT_EQ(values[(i - 1) + (j - 10) * 3], i * 100 + j) << i << "," << j;
        }
    }
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);

    LONG value = 0;
    LONG inside[] = {3, 11};
    ASSERT_EQ(SafeArrayGetElement(array, inside, &value), S_OK);
    EXPECT_EQ(value, 311);
    // Each pair breaks one bound by a single step: below and above the first dimension, then above
    // and below the second.
    LONG outside[][2] = {{0, 10}, {4, 10}, {1, 12}, {1, 9}};
    for (LONG* indices : outside) {
        EXPECT_EQ(SafeArrayGetElement(array, indices, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(array, indices, &value), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, FlagsAndSizesFollowTheElementType) {
    struct Case {
        VARTYPE type;
        UINT size;
        USHORT features;
    };
    const Case cases[] = {
        {VT_UI1, 1, FADF_HAVEVARTYPE},
        {VT_BOOL, 2, FADF_HAVEVARTYPE},
        {VT_R8, 8, FADF_HAVEVARTYPE},
        {VT_CY, 8, FADF_HAVEVARTYPE},
        {VT_DECIMAL, sizeof(DECIMAL), FADF_HAVEVARTYPE},
        {VT_BSTR, sizeof(BSTR), FADF_HAVEVARTYPE | FADF_BSTR},
        {VT_UNKNOWN, sizeof(IUnknown*), FADF_HAVEVARTYPE | FADF_UNKNOWN},
        {VT_DISPATCH, sizeof(IDispatch*), FADF_HAVEVARTYPE | FADF_DISPATCH},
        {VT_VARIANT, sizeof(VARIANT), FADF_HAVEVARTYPE | FADF_VARIANT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Three elements from a lower bound of -2 have the indices -2, -1 and 0, hence the upper
        // bound of 0 below.
        SAFEARRAY* array = SafeArrayCreateVector(c.type, -2, 3);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(SafeArrayGetElemsize(array), c.size);
        EXPECT_EQ(array->fFeatures, c.features);
        VARTYPE type = VT_EMPTY;
        ASSERT_EQ(SafeArrayGetVartype(array, &type), S_OK);
        EXPECT_EQ(type, c.type);
        LONG bound = 0;
        ASSERT_EQ(SafeArrayGetUBound(array, 1, &bound), S_OK);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }

    SAFEARRAYBOUND bound = {2, 0};
    // These types cannot be elements here. VT_RECORD would need record information, which this
    // call has no parameter for.
    for (const VARTYPE type : {VT_EMPTY, VT_NULL, VT_RECORD, VT_VOID}) {
        EXPECT_EQ(SafeArrayCreate(type, 1, &bound), nullptr) << type;
    }
    // An array needs at least one dimension.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(array, nullptr);
    // The embedded null shows that the length stored with the BSTR is used; a copy that stopped at
    // the null would hold only "a".
    BSTR mine = SysAllocStringLen(u"a\0b", 3);
    LONG first = 0;
    // A BSTR is passed as the pointer itself, while numbers and variants are passed by address.
    ASSERT_EQ(SafeArrayPutElement(array, &first, mine), S_OK);
    // Changing and freeing the source after the call proves that the array took a copy.
    mine[0] = u'z';
    SysFreeString(mine);

    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array, &first, &got), S_OK);
    EXPECT_EQ(Text(got), std::u16string(u"a\0b", 3));
    BSTR stored = static_cast<BSTR*>(array->pvData)[0];
    EXPECT_NE(got, stored);
    // The string read out is a separate allocation that belongs to the caller.
    SysFreeString(got);

    // Replacing an element with a null string stores the empty string.
    ASSERT_EQ(SafeArrayPutElement(array, &first, nullptr), S_OK);
    ASSERT_EQ(SafeArrayGetElement(array, &first, &got), S_OK);
    // By convention a null BSTR is the same as an empty string, so it may come back as null.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, InterfaceElementsAreReferencedUntilDestroyed) {
    Counted object;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 1, 2);
    ASSERT_NE(array, nullptr);
    // The lower bound is 1, so index 2 is the last element; the first one stays null throughout.
    LONG index = 2;
    ASSERT_EQ(SafeArrayPutElement(array, &index, static_cast<IUnknown*>(&object)), S_OK);
    // One reference belongs to the test and one to the array.
    EXPECT_EQ(object.references, 2u);

    IUnknown* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &got), S_OK);
    EXPECT_EQ(got, &object);
    EXPECT_EQ(object.references, 3u);
    got->Release();

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    // The copy takes a reference of its own, and destroying it gives back just that one.
    EXPECT_EQ(object.references, 3u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(object.references, 2u);

    // Overwriting an element releases what it held.
    ASSERT_EQ(SafeArrayPutElement(array, &index, nullptr), S_OK);
    EXPECT_EQ(object.references, 1u);
    ASSERT_EQ(SafeArrayPutElement(array, &index, static_cast<IUnknown*>(&object)), S_OK);
    // Destroying the array with the element still set must release it, which brings the count back
    // to 1.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(SafeArray, VariantElementsAreDeepCopies) {
    Counted object;
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_NE(array, nullptr);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"value");
    VARIANT unknown;
    unknown.vt = VT_UNKNOWN;
    // The variant borrows the pointer without AddRef, so it must not be cleared: that would
    // release a reference it never took.
    unknown.punkVal = &object;
    LONG indices[] = {0, 1};
    ASSERT_EQ(SafeArrayPutElement(array, &indices[0], &text), S_OK);
    ASSERT_EQ(SafeArrayPutElement(array, &indices[1], &unknown), S_OK);
    EXPECT_EQ(object.references, 2u);
    // Freeing the source here means that later reads can only succeed on the array's own string.
    VariantClear(&text);

    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(array, &indices[0], &got), S_OK);
    ASSERT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(Text(got.bstrVal), u"value");
    EXPECT_NE(got.bstrVal, static_cast<VARIANT*>(array->pvData)[0].bstrVal);
    VariantClear(&got);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    // The test, the array and the copy now hold one reference each.
    EXPECT_EQ(object.references, 3u);
    const VARIANT* copied = static_cast<const VARIANT*>(copy->pvData);
    EXPECT_EQ(Text(copied[0].bstrVal), u"value");
    EXPECT_NE(copied[0].bstrVal, static_cast<VARIANT*>(array->pvData)[0].bstrVal);
    VARTYPE type = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(copy, &type), S_OK);
    EXPECT_EQ(type, VT_VARIANT);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I2, 0, 4);
    ASSERT_NE(array, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    ASSERT_EQ(SafeArrayLock(array), S_OK);
    // SafeArrayAccessData takes a lock as well, so together with SafeArrayLock the count is 2, and
    // both must be undone before the array can go.
    EXPECT_EQ(array->cLocks, 2u);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);

    // A copy of a locked array is a free one.
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(copy->cLocks, 0u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    ASSERT_EQ(SafeArrayUnlock(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    // Unlocking at zero is refused and must not upset the count, as the destroy that follows still
    // succeeds.
    EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

}  // namespace
}  // namespace safe_array_test
