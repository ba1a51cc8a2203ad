/*
 * Checks how an object action takes its name and class identity, and how a method call that is
 * pointed at another method keeps its old values. The old values are gathered from the call's
 * parameters by CollectHandedValues, matched to the new parameters by HandOverValues, and end up
 * in the fresh parameters that BuildCallArguments makes. The gathering has to come first, because
 * BuildCallArguments replaces the parameters the values are read from. The matching is tested on
 * plain tables, then the whole path on a real call specification.
 */
#include "studio/editors/core/object_action_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metaobj/items.h"
#include "model/object_actions.h"

namespace {

using corvane::editors::BuildCallArguments;
using corvane::editors::CollectHandedValues;
using corvane::editors::HandedValue;
using corvane::editors::HandOverValues;
using corvane::editors::MethodParameter;
using corvane::editors::ParameterShape;

// GetNarrow can give null, which std::string must not be built from, so null becomes an empty
// text. The pointer belongs to a temporary that lives until the return statement has copied it.
std::string Narrow(const std::u16string& text) {
    return CWideString(text.c_str()).GetNarrow() != nullptr ? CWideString(text.c_str()).GetNarrow()
                                                            : "";
}

// Kind and type name are set separately because the hand-over goes by the name: further down, a
// value from an "Any" item of kind 3 reaches an "Any" parameter of kind 1.
MetaObj::CTypeDesc Typed(uint32_t kind, const char* typeName) {
    MetaObj::CTypeDesc type(kind, 0, false);
    type.SetTypeName(CWideString(typeName));
    return type;
}

// The fixed texts an object action starts from: its proposed name, whether that name follows a
// change of method, and the class identity it stores.
TEST(ObjectActionRules, NamesAndIdentities) {
    using corvane::editors::CallMethodActionName;
    using corvane::editors::CreateObjectActionName;
    using corvane::editors::IdentityForAction;
    using corvane::editors::RenamesOnRetarget;
    EXPECT_EQ(CallMethodActionName("Greet"), "Greet");
    // An empty and a null method name give the same fallback, so a caller may pass either.
    EXPECT_EQ(CallMethodActionName(""), "Method_Call");
    EXPECT_EQ(CallMethodActionName(nullptr), "Method_Call");
    // The space and the dot each turn into an underscore, which makes the proposed name an
    // identifier.
    EXPECT_EQ(CreateObjectActionName("Create Shop.Cart"), "Create_Shop_Cart");
    EXPECT_EQ(CreateObjectActionName(""), "Create_Object_Instance");
    // Only the exact text "Call_Method" is renamed. Another case, a trailing digit or an empty
    // name counts as a name to keep.
    const struct {
        const char* name;
        bool renamed;
    } names[] = {{"Call_Method", true},
                 {"call_method", false},
                 {"Call_Method1", false},
                 {"Greeting", false},
                 {"", false}};
    for (const auto& c : names)
        EXPECT_EQ(RenamesOnRetarget(c.name), c.renamed) << c.name;
    // The DevPath part is cut from its question mark up to the next one or the end, whatever the
    // case of its key. With a Class part behind it, "?DevPath=/home/u/examples" goes and
    // "?Class=Cart" stays; an identity without such a part comes back unchanged.
    const struct {
        const char* given;
        const char* kept;
    } identities[] = {
        {"ZCF://two_classes.zcf?Class=Cart", "ZCF://two_classes.zcf?Class=Cart"},
        {"ZCF://two_classes.zcf?DevPath=/home/u/examples?Class=Cart",
         "ZCF://two_classes.zcf?Class=Cart"},
        {"ZCF://two_classes.zcf?devpath=/x", "ZCF://two_classes.zcf"},
        {"GOOD://Workbench", "GOOD://Workbench"},
        {"", ""},
    };
    for (const auto& c : identities)
        EXPECT_EQ(IdentityForAction(c.given), c.kept) << c.given;
}

// The n-th new parameter is offered the n-th non-empty old value: it takes it when the type
// names agree and it is an input or the value names a variable.
TEST(ObjectActionRules, RetargetingHandsOverValuesInOrder) {
    // The text alone does not make a value a variable for HandOverValues: the cases that use it
    // also set the third member of HandedValue, which the literal cases leave out.
    const std::u16string ref = u"<@VARPARAM NAME=\"total\" SCOPE=\"Request\">";
    // In the case with a differing type name, "apple" of type "Any" is offered to the "Text"
    // parameter and refused. It is not offered again, so the second parameter gets "3" and not
    // "apple".
    const struct {
        const char* what;
        std::vector<HandedValue> handed;
        std::vector<ParameterShape> params;
        std::vector<std::u16string> values;
    } cases[] = {
        {"nothing handed", {}, {{0, u"Text"}, {0, u"Any"}}, {u"", u""}},
        {"in order",
         {{u"apple", u"Text"}, {u"3", u"Any"}},
         {{0, u"Text"}, {0, u"Any"}},
         {u"apple", u"3"}},
        {"type name differs: used up all the same",
         {{u"apple", u"Any"}, {u"3", u"Any"}},
         {{0, u"Text"}, {0, u"Any"}},
         {u"", u"3"}},
        {"type names compare with case", {{u"apple", u"text"}}, {{0, u"Text"}}, {u""}},
        {"a literal never goes to an output",
         {{u"apple", u"Text"}, {u"3", u"Any"}},
         {{1, u"Text"}, {2, u"Any"}},
         {u"", u""}},
        {"a variable goes to an output and an in-out",
         {{ref, u"Text", true}, {ref, u"Any", true}},
         {{1, u"Text"}, {2, u"Any"}},
         {ref, ref}},
        {"more parameters than values",
         {{u"apple", u"Text"}},
         {{0, u"Text"}, {0, u"Text"}, {0, u"Text"}},
         {u"apple", u"", u""}},
        {"more values than parameters",
         {{u"apple", u"Text"}, {u"pear", u"Text"}},
         {{0, u"Text"}},
         {u"apple"}},
        {"no parameters", {{u"apple", u"Text"}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::u16string> values = HandOverValues(c.handed, c.params);
        // The result has one entry per new parameter, empty where nothing was taken, and surplus
        // old values are dropped. A wrong size stops the test here, before the loop could index
        // past the expected values.
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(Narrow(values[i]), Narrow(c.values[i])) << i;
    }
}

// An old action whose first value is empty and second is not: the second old value goes to the
// first new parameter, and the second new parameter starts empty.
TEST(ObjectActionRules, RetargetedCallTakesTheOldNonEmptyValues) {
    TCallMethodSpecification spec;
    const struct {
        const char* name;
        const char* value;
        const char* typeName;
        int32_t direction;
    } old[] = {{"first", "", "Text", 0},
               {"second", "apple", "Text", 0},
               {"third", "<@VARPARAM NAME=\"n\" SCOPE=\"User\">", "Any", 1}};
    for (const auto& o : old) {
        MetaObj::CMetaObjectItem* item = MetaObj::CreateItemForType(Typed(3, o.typeName));
        ASSERT_NE(item, nullptr);
        item->SetName(CWideString(o.name));
        // An empty entry gets a default-constructed string, and the collection has to pass over
        // such a parameter.
        item->SetValueExpression(*o.value != '\0' ? CWideString(o.value) : CWideString());
        item->SetDirection(o.direction);
        spec.AddParameter(item);
    }
    // Three parameters give two values, as "first" is empty. "apple" therefore moves up to index 0
    // and is the one offered to the first new parameter.
    const std::vector<HandedValue> handed = CollectHandedValues(spec);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(Narrow(handed[0].value), "apple");
    EXPECT_FALSE(handed[0].variableReference);
    EXPECT_TRUE(handed[1].variableReference);

    // "count" differs from the old "third" in name, kind (1 against 3) and direction (2 against
    // 1). This shows that the new item takes its description from the method and just its value
    // from the old call.
    std::vector<MethodParameter> params(3);
    params[0] = {"product", Typed(3, "Text"), 0, false, false};
    params[1] = {"count", Typed(1, "Any"), 2, true, true};
    params[2] = {"note", Typed(3, "Text"), 0, false, false};
    // The return value is the number of parameters made. The count checked next is also 3 and not
    // 6, so the old parameters are gone and not added to.
    EXPECT_EQ(BuildCallArguments(spec, params, handed), 3);
    ASSERT_EQ(spec.GetParameterCount(), 3u);
    // "product" is offered "apple" and takes it as a "Text" input. "count" is an in-out parameter,
    // and it takes the second value because that names a variable and both types are "Any".
    // Nothing is left for "note".
    const struct {
        const char* name;
        const char* value;
        int32_t direction;
        bool optional;
        bool variant;
        uint32_t kind;
    } made[] = {{"product", "apple", 0, false, false, 3},
                {"count", "<@VARPARAM NAME=\"n\" SCOPE=\"User\">", 2, true, true, 1},
                {"note", "", 0, false, false, 3}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(made[i].name);
        const MetaObj::CMetaObjectItem* item = spec.GetParameter(i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->GetName().GetNarrow(), made[i].name);
        const char* value = item->GetValueExpression().GetNarrow();
        // An unset value may read as null, which counts as empty here, as for "note".
        EXPECT_STREQ(value != nullptr ? value : "", made[i].value);
        EXPECT_EQ(item->GetDirection(), made[i].direction);
        EXPECT_EQ(item->IsOptional(), made[i].optional);
        EXPECT_EQ(item->IsVariant(), made[i].variant);
        // Each new item is marked omitted, even "product" and "count", which were given a value.
        EXPECT_TRUE(item->IsOmitted());
        EXPECT_EQ(item->GetTypeDesc().GetKind(), made[i].kind);
    }
    // Pointed at a method without parameters, the action keeps none.
    EXPECT_EQ(BuildCallArguments(spec, {}, CollectHandedValues(spec)), 0);
    EXPECT_EQ(spec.GetParameterCount(), 0u);
}

}  // namespace
