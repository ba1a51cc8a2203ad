/*
 * Checks how dependencies compare, merge and stay alive. Equality is tested directly, then through
 * TDependencyList, which folds an equal entry into the one it holds by raising that entry's
 * reference count, and last through DependencyRef, the counted handle that TDependencySet stores
 * and sorts. An object starts with one reference that belongs to its creator, so a test that
 * allocates one must hand it to a list, delete it or release it.
 */
#include "model/dependency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/source_specification.h"

namespace dependency_test {
namespace {

// Data sources are equal when kind and name agree, ignoring the name's case. For objects the
// identity decides, also ignoring case, and the second argument may differ.
TEST(Dependency, KindsAndEquality) {
    TDataSourceDependency odbc(kSourceODBC, CText("Sales"));
    TDataSourceDependency sameIgnoringCase(kSourceODBC, CText("SALES"));
    TDataSourceDependency oracle(kSourceOracle, CText("Sales"));
    TObjectDependency object(CText("COM://Shop.Cart"), CText("Cart"));
    TObjectDependency objectOtherCase(CText("com://shop.cart"), CText("Other name"));
    EXPECT_TRUE(odbc.IsDataSource());
    EXPECT_FALSE(odbc.IsObject());
    EXPECT_TRUE(object.IsObject());
    EXPECT_TRUE(odbc.IsEqual(sameIgnoringCase));
    EXPECT_FALSE(odbc.IsEqual(oracle));
    EXPECT_FALSE(odbc.IsEqual(object));
    EXPECT_TRUE(object.IsEqual(objectOtherCase));
    EXPECT_FALSE(object.IsEqual(odbc));
    EXPECT_TRUE(odbc.Check());
    // No handler serves this identity on a test machine.
    TObjectDependency missing(CText("NOSUCHHANDLER://Thing"), CText("Thing"));
    EXPECT_FALSE(missing.Check());
    EXPECT_EQ(odbc.GetReferenceCount(), 1u);
}

TEST(DependencyList, MergesEqualEntriesByCount) {
    TDependencyList list;
    auto* first = new TDataSourceDependency(kSourceODBC, CText("Sales"));
    EXPECT_EQ(list.Add(first), 1);
    for (int i = 0; i < 2; ++i) {
        auto* again = new TDataSourceDependency(kSourceODBC, CText("sales"));
        // The refused duplicate still raises the count of the stored entry: 1 from creation plus 2
        // refusals gives the 3 checked at the end.
        EXPECT_EQ(list.Add(again), 0);
        delete again;  // the caller keeps what the list did not take
    }
    EXPECT_EQ(list.Add(new TObjectDependency(CText("JAVABEAN://a.B"), CText("B"))), 1);
    EXPECT_EQ(list.Add(new TDataSourceDependency(kSourceOracle, CText("Sales"))), 1);
    EXPECT_EQ(list.Add(nullptr), 0);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(*list.begin(), first);
    EXPECT_EQ(first->GetReferenceCount(), 3u);
}

TEST(DependencyRef, CountsReferencesAndOrdersDataSourcesFirst) {
    auto* shared = new TDataSourceDependency(kSourceODBC, CText("b"));
    {
        DependencyRef one(shared);
        EXPECT_EQ(shared->GetReferenceCount(), 2u);
        DependencyRef two(one);
        DependencyRef three(shared);
        three = two;
        // The creator's reference plus one, two and three make 4; assigning between handles to the
        // same object changes nothing.
        EXPECT_EQ(shared->GetReferenceCount(), 4u);
    }
    EXPECT_EQ(shared->GetReferenceCount(), 1u);
    shared->Release();  // deleted here; a leak or double free shows under the sanitizers

    TDependencySet set;
    auto add = [&set](TDependency* dependency) {
        const bool inserted = set.insert(DependencyRef(dependency)).second;
        // An accepted object lives on through the set's reference. For a refused one the temporary
        // handle is already gone, so this release deletes it.
        dependency->Release();
        return inserted;
    };
    EXPECT_TRUE(add(new TObjectDependency(CText("COM://z"), CText("z"))));
    EXPECT_TRUE(add(new TObjectDependency(CText(""), CText("empty"))));
    EXPECT_TRUE(add(new TDataSourceDependency(kSourceODBC, CText("Zeta"))));
    EXPECT_TRUE(add(new TDataSourceDependency(kSourceODBC, CText("alpha"))));
    // The set's order ignores the source kind, so Oracle ALPHA collides with ODBC alpha, although
    // IsEqual tells such a pair apart.
    EXPECT_FALSE(add(new TDataSourceDependency(kSourceOracle, CText("ALPHA"))));
    EXPECT_FALSE(add(new TObjectDependency(CText("com://Z"), CText("again"))));
    std::vector<std::string> order;
    for (const DependencyRef& ref : set) {
        if (ref.Get()->IsDataSource()) {
            const CText& name = static_cast<TDataSourceDependency*>(ref.Get())->GetName();
            order.push_back("ds:" + std::string(name.IsEmpty() ? "" : name.GetString()));
        } else {
            const CText& identity = static_cast<TObjectDependency*>(ref.Get())->GetIdentity();
            order.push_back("obj:" + std::string(identity.IsEmpty() ? "" : identity.GetString()));
        }
        EXPECT_EQ(ref.Get()->GetReferenceCount(), 1u);
    }
    // Sorting ignores case too: alpha precedes Zeta, where byte order would put the capital Z
    // first.
    EXPECT_EQ(order, (std::vector<std::string>{"ds:alpha", "ds:Zeta", "obj:", "obj:COM://z"}));
}

}  // namespace
}  // namespace dependency_test
