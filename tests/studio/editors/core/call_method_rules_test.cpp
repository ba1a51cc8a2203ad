/*
 * Checks the rules that turn a method call's stored arguments into editable rows and back, without
 * opening a window. An argument is loaded into a row holding format, text and scope, cell edits
 * change that row, and writing it back updates the argument's expression, typed value, direction,
 * type and omission. The remaining tests cover the lookups around those rows: variant kinds,
 * enumeration members, scopes, method labels and the instance variable suggested for a call. Most
 * tests walk a table of cases and put the case's label or input into the failure message.
 */
#include "studio/editors/core/call_method_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/object_actions.h"

namespace {

namespace ed = corvane::editors;
using ed::CallFormat;
using ed::CallParameterRow;
using MetaObj::CTypeDesc;

// A null narrow pointer becomes an empty string here, because building a std::string from null is
// undefined behaviour.
std::string Narrow(const CWideString& text) {
    return text.GetNarrow() != nullptr ? text.GetNarrow() : "";
}

// Gives the type a single bound. That alone is enough for OffersValue to refuse a value for an
// input, as the "in array" case below expects.
CTypeDesc ArrayOf(uint32_t kind) {
    CTypeDesc type(kind, 0, false);
    type.ResetArrayBounds().AddBound(0, 3);
    return type;
}

// Each member's value differs from its position (Red is 3 at position 0, Green 7 at 1, Blue -2 at
// 2), so a rule that mixes up value and position cannot pass.
CTypeDesc Colours() {
    CTypeDesc type(MetaObj::kTypeEnum, 0, false);
    type.SetEnumerationFromText(CWideString("Red=3,Green=7,Blue=-2"));
    return type;
}

// Builds an argument of the given type that the caller owns. An empty expression is not set at
// all, so such an item stays as it was created, which is what the tests for a typed value without
// an expression rely on.
std::unique_ptr<MetaObj::CMetaObjectItem> Argument(const CTypeDesc& type, int32_t direction,
                                                   const char* expression) {
    std::unique_ptr<MetaObj::CMetaObjectItem> item(MetaObj::CreateItemForType(type));
    item->SetDirection(direction);
    if (*expression != '\0')
        item->SetValueExpression(CWideString(expression));
    return item;
}

// Value is offered to inputs without bounds only; what a stored argument then shows.
TEST(CallMethodRows, StoredArgumentsShowAsValuesOrVariables) {
    // The first four fields after the label are the input and the expected OffersValue answer;
    // format, text and scope are what the loaded row must hold.
    struct Case {
        const char* what;
        CTypeDesc type;
        int32_t direction;
        const char* expression;
        bool offersValue;
        CallFormat format;
        const char* text;
        const char* scope;
    };
    // Plain text in an output or an array is read as a variable name and gets the scope Request,
    // while in a simple input it stays a value with its markup and line breaks untouched. The
    // reference case shows that stored text can override this: an input that offers a value still
    // loads as the variable "who", with the scope "user" kept in its stored case. A structure gets
    // no format and its text does not reach the row.
    const Case cases[] = {
        {"in Int", CTypeDesc(MetaObj::kTypeInt, 0, false), MetaObj::kInBound, "42", true,
         CallFormat::kValue, "42", ""},
        {"in Text with markup", CTypeDesc(MetaObj::kTypeString, 0, false), MetaObj::kInBound,
         "a&b <@VAR x> \"q\"\r\nz", true, CallFormat::kValue, "a&b <@VAR x> \"q\"\r\nz", ""},
        {"out plain text", CTypeDesc(MetaObj::kTypeInt, 0, false), MetaObj::kOutBound, "counter",
         false, CallFormat::kVariable, "counter", "Request"},
        {"in-out", CTypeDesc(MetaObj::kTypeInt, 0, false), MetaObj::kInOutBound, "", false,
         CallFormat::kVariable, "", "Request"},
        {"in array", ArrayOf(MetaObj::kTypeInt), MetaObj::kInBound, "list", false,
         CallFormat::kVariable, "list", "Request"},
        {"in variable reference", CTypeDesc(MetaObj::kTypeString, 0, false), MetaObj::kInBound,
         "<@VARPARAM NAME=\"who\" SCOPE=\"user\">", true, CallFormat::kVariable, "who", "user"},
        {"structure", CTypeDesc(MetaObj::kTypeStruct, 0, false), MetaObj::kInBound, "ignored", true,
         CallFormat::kNone, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ed::OffersValue(c.direction, c.type), c.offersValue) << c.what;
        const auto item = Argument(c.type, c.direction, c.expression);
        // Every item is made optional and omitted, so each loaded row must report that it is not
        // specified, whatever its format.
        item->SetOptional(1);
        item->SetOmitted(1);
        const CallParameterRow row = ed::LoadParameterRow(*item);
        EXPECT_EQ(row.format, c.format) << c.what;
        EXPECT_EQ(row.text, c.text) << c.what;
        EXPECT_EQ(row.scope, c.scope) << c.what;
        EXPECT_EQ(row.direction, c.direction) << c.what;
        EXPECT_FALSE(row.specified) << c.what;
    }
}

// Rows written back: values also become the typed value (unless the argument named a variable),
// variables become references, structures keep their value, omission and variant kinds follow.
TEST(CallMethodRows, RowsWriteBackIntoTheArgument) {
    // "before" is the expression the argument holds when the row is written; "expression" and
    // "typedValue" are what it must hold afterwards. An empty typedValue means that the typed
    // value is not compared.
    struct Case {
        const char* what;
        CTypeDesc type;
        const char* before;
        CallFormat format;
        const char* text;
        const char* scope;
        bool specified;
        const char* expression;
        const char* typedValue;
    };
    // The two Int cases differ only in what the argument held before. Starting from nothing, 17
    // reaches both the expression and the typed value; starting from a variable reference, only
    // the expression becomes 17 and the typed value stays 0. The structure case writes an empty
    // row text and still expects "kept".
    const Case cases[] = {
        {"value", CTypeDesc(MetaObj::kTypeInt, 0, false), "", CallFormat::kValue, "17", "", true,
         "17", "17"},
        {"value after a variable", CTypeDesc(MetaObj::kTypeInt, 0, false),
         "<@VARPARAM NAME=\"n\" SCOPE=\"Request\">", CallFormat::kValue, "17", "", true, "17", "0"},
        {"bool", CTypeDesc(MetaObj::kTypeBool, 0, false), "", CallFormat::kValue, "true", "", true,
         "true", "true"},
        {"variable", CTypeDesc(MetaObj::kTypeString, 0, false), "counter", CallFormat::kVariable,
         "counter", "Request", false, "<@VARPARAM NAME=\"counter\" SCOPE=\"Request\">", ""},
        {"structure", CTypeDesc(MetaObj::kTypeStruct, 0, false), "kept", CallFormat::kNone, "", "",
         true, "kept", ""},
    };
    for (const Case& c : cases) {
        const auto item = Argument(c.type, MetaObj::kInBound, c.before);
        item->SetOptional(1);
        CallParameterRow row;
        // Direction and type name are set to something the argument does not have yet, so the
        // checks below can pass only if both are copied from the row.
        row.direction = MetaObj::kInOutBound;
        row.type = c.type;
        row.type.SetTypeName(CWideString("edited"));
        row.format = c.format;
        row.text = c.text;
        row.scope = c.scope;
        row.specified = c.specified;
        ed::WriteParameterRow(row, *item);
        EXPECT_EQ(Narrow(item->GetValueExpression()), c.expression) << c.what;
        CWideString typed;
        item->GetValueText(typed);
        // The variable and structure cases leave this empty, so for them only the expression is
        // checked.
        if (*c.typedValue != '\0') {
            EXPECT_EQ(Narrow(typed), c.typedValue) << c.what;
        }
        EXPECT_EQ(item->GetDirection(), MetaObj::kInOutBound) << c.what;
        EXPECT_EQ(Narrow(item->GetTypeDesc().GetTypeName()), "edited") << c.what;
        // Only the variable case has specified set to false, so it alone must end up omitted.
        EXPECT_EQ(item->IsOmitted(), !c.specified) << c.what;
    }

    // An argument a file stored with a typed value and no expression keeps the value through a
    // write-back of its untouched row; a cleared expression still clears the value.
    {
        const auto item = Argument(CTypeDesc(MetaObj::kTypeInt, 0, false), MetaObj::kInBound, "");
        // Sets the typed value directly and leaves the expression unset, unlike the table above,
        // where the value arrives through the row.
        item->SetValueText(CWideString("7"));
        ed::WriteParameterRow(ed::LoadParameterRow(*item), *item);
        CWideString typed;
        item->GetValueText(typed);
        EXPECT_EQ(Narrow(typed), "7");
        // The second half starts from a real expression, 8. Emptying the row's text is then a
        // genuine edit, and the Int value must fall back to 0 instead of surviving as the 7 did.
        item->SetValueExpression(CWideString("8"));
        CallParameterRow row = ed::LoadParameterRow(*item);
        row.text.clear();
        ed::WriteParameterRow(row, *item);
        item->GetValueText(typed);
        EXPECT_EQ(Narrow(typed), "0");
    }

    // A variant keeps the kind its row chose; a plain parameter its type's.
    for (const bool variant : {true, false}) {
        // The loop runs the same steps on a variant and on a plain Int. Both load with the variant
        // kind Int and survive a first write unchanged. After the row's kind is switched to Date,
        // only the variant takes it.
        const auto item = Argument(CTypeDesc(MetaObj::kTypeInt, 0, false), 0, "5");
        item->SetVariant(variant ? 1 : 0);
        CallParameterRow row = ed::LoadParameterRow(*item);
        EXPECT_EQ(row.variantKind, MetaObj::kTypeInt);
        ed::WriteParameterRow(row, *item);
        EXPECT_EQ(item->GetTypeDesc().GetKind(), MetaObj::kTypeInt);
        row.variantKind = ed::VariantKindOfText("date");
        ed::WriteParameterRow(row, *item);
        EXPECT_EQ(item->GetTypeDesc().GetKind(), variant ? MetaObj::kTypeDate : MetaObj::kTypeInt);
    }
}

// The list of kinds is compared in order, so reordering it fails here too. The lookups that follow
// are mainly about their fallbacks for text that matches nothing.
TEST(CallMethodRows, VariantKindsAndEnumerations) {
    std::vector<std::string> texts;
    for (const ed::VariantKind& kind : ed::VariantKinds())
        texts.push_back(kind.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Int", "Float", "Text", "Bool", "Char", "Currency",
                                               "Date", "Object"}));
    struct Kind {
        const char* text;
        uint32_t kind;
    };
    // Kind names match without regard to case. A name outside the list, such as "Structure", or an
    // empty text gives 3 and no error.
    for (const Kind& c :
         {Kind{"Int", 1}, Kind{"FLOAT", 2}, Kind{"bool", 5}, Kind{"Char", 4}, Kind{"currency", 7},
          Kind{"Date", 6}, Kind{"object", 0xFFFF}, Kind{"Structure", 3}, Kind{"", 3}})
        EXPECT_EQ(ed::VariantKindOfText(c.text), c.kind) << c.text;

    const CTypeDesc colours = Colours();
    struct Member {
        const char* stored;
        int member;
    };
    // The lookup goes by stored value and returns the member's position: "7" gives 1 and "-2"
    // gives 2. An unknown value, a member name or an empty text gives 0, the same answer as a
    // stored "3", so 0 does not prove that a match was found.
    for (const Member& c : {Member{"7", 1}, Member{"-2", 2}, Member{"3", 0}, Member{"8", 0},
                            Member{"Green", 0}, Member{"", 0}})
        EXPECT_EQ(ed::EnumerationMemberOf(colours, c.stored), c.member) << c.stored;
    // A type without an enumeration gives -1, which sets it apart from the fallback to the first
    // member.
    EXPECT_EQ(ed::EnumerationMemberOf(CTypeDesc(MetaObj::kTypeInt, 0, false), "1"), -1);

    struct Name {
        const char* name;
        const char* stored;
    };
    // Names are compared with case, unlike the kind names above. Text that is not a member name
    // comes back unchanged, so "green" stays "green" and "12" stays "12".
    for (const Name& c :
         {Name{"Green", "7"}, Name{"Blue", "-2"}, Name{"green", "green"}, Name{"12", "12"}})
        EXPECT_EQ(ed::EnumerationValueOfName(colours, c.name), c.stored) << c.name;
}

// What a Format or Value cell's new text does to a row.
TEST(CallMethodRows, CellChanges) {
    // One table serves both cells. For the Format cell, text is the chosen format; for the Value
    // cell it is the scope when the row holds a variable, and the value itself otherwise.
    struct Case {
        const char* what;
        bool valueCell;  // else the Format cell
        CallFormat before;
        const char* text;  // the Format cell's text, or the Value cell's first part
        const char* scope;
        const char* name;
        CallFormat after;
        const char* afterText;
        const char* afterScope;
    };
    // Choosing the format a row already has changes nothing: "variable stays" passes the name "x"
    // and scope "User", yet the row keeps "old" and "Domain". A real change replaces both fields.
    // A variable left without a name falls back to the scope Request, even in "variable unnamed",
    // where User was picked. A format name that is not recognised leaves the row with nothing to
    // pass.
    const Case cases[] = {
        {"variable to value", false, CallFormat::kVariable, "Value", "User", "who",
         CallFormat::kValue, "who", ""},
        {"value to variable without name", false, CallFormat::kValue, "Variable", "", "",
         CallFormat::kVariable, "", "Request"},
        {"value to variable with name", false, CallFormat::kValue, "Variable", "Cookie", "c",
         CallFormat::kVariable, "c", "Cookie"},
        {"variable stays", false, CallFormat::kVariable, "Variable", "User", "x",
         CallFormat::kVariable, "old", "Domain"},
        {"value stays", false, CallFormat::kValue, "Value", "", "", CallFormat::kValue, "old",
         "Domain"},
        {"unknown format", false, CallFormat::kValue, "Fields", "", "", CallFormat::kNone, "", ""},
        {"variable named", true, CallFormat::kVariable, "User", "", "total", CallFormat::kVariable,
         "total", "User"},
        {"variable unnamed", true, CallFormat::kVariable, "User", "", "", CallFormat::kVariable, "",
         "Request"},
        {"value typed", true, CallFormat::kValue, "a&b", "", "", CallFormat::kValue, "a&b", ""},
        {"nothing to pass", true, CallFormat::kNone, "x", "", "", CallFormat::kNone, "", ""},
    };
    for (const Case& c : cases) {
        CallParameterRow row;
        row.type = CTypeDesc(MetaObj::kTypeString, 0, false);
        row.format = c.before;
        // These starting values appear in the expected results only where the row must stay
        // untouched, so a field that was wrongly kept or wrongly cleared shows up.
        row.text = "old";
        row.scope = "Domain";
        const std::string name = c.name;
        if (c.valueCell)
            ed::ApplyValueText(row, c.text, name, !name.empty());
        else
            ed::ApplyFormatText(row, c.text, c.scope, name, !name.empty());
        EXPECT_EQ(row.format, c.after) << c.what;
        EXPECT_EQ(row.text, c.afterText) << c.what;
        EXPECT_EQ(row.scope, c.afterScope) << c.what;
    }
    // A chosen enumeration member is stored as its value.
    CallParameterRow row;
    // The row's type decides the translation: with the enumeration in place, "Blue" is stored as
    // -2, whereas the plain string type in the table keeps what was typed.
    row.type = Colours();
    row.format = CallFormat::kValue;
    ed::ApplyValueText(row, "Blue", "", false);
    EXPECT_EQ(row.text, "-2");
}

TEST(CallMethodRules, ResultsLabelsAndScopes) {
    struct Result {
        uint32_t kind;
        const char* second;
        bool nothing;
    };
    // Void alone is not enough to return nothing. The second name "_abc", four characters
    // beginning with an underscore, marks a void type that does return something; one more
    // character or a different first character loses that meaning.
    for (const Result& c :
         {Result{MetaObj::kTypeVoid, "", true}, Result{MetaObj::kTypeVoid, "void", true},
          Result{MetaObj::kTypeVoid, "_abc", false}, Result{MetaObj::kTypeVoid, "_abcd", true},
          Result{MetaObj::kTypeVoid, "x_bc", true}, Result{MetaObj::kTypeInt, "", false}}) {
        CTypeDesc type(c.kind, 0, false);
        type.SetSecondName(CWideString(c.second));
        EXPECT_EQ(ed::ReturnsNothing(type), c.nothing) << c.kind << " " << c.second;
    }

    // The object part of the label loses its spaces and dots, and the only dot left is the one
    // before the method name.
    EXPECT_EQ(ed::MethodLabel("Work bench.2", "Echo"), "Workbench2.Echo");
    EXPECT_EQ(ed::MethodLabel("com.acme.calls.Calculator", "add"), "comacmecallsCalculator.add");
    // The filter works on single bytes above ASCII as well. In Latin-1, E9 is an accented letter
    // and stays, while D7 is the multiplication sign and is dropped; the underscore stays.
    EXPECT_EQ(ed::MethodLabel("Caf\xE9_\xD7", "Run"), "Caf\xE9_.Run");

    using Scopes = std::vector<std::string>;
    EXPECT_EQ(ed::CallMethodScopes(false),
              (Scopes{"Request", "User", "Application", "Cookie", "Domain", "System"}));
    // Passing true adds Method and Instance straight after Request and leaves the order of the
    // others alone.
    EXPECT_EQ(ed::CallMethodScopes(true), (Scopes{"Request", "Method", "Instance", "User",
                                                  "Application", "Cookie", "Domain", "System"}));
    EXPECT_EQ(ed::VariableCellScopes(false, "User"), ed::CallMethodScopes(false));
    EXPECT_EQ(ed::VariableCellScopes(false, ""), ed::CallMethodScopes(false));
    // Scopes compare with case here: a stored "user" is added.
    EXPECT_EQ(ed::VariableCellScopes(false, "user").back(), "user");
    // Session is not among the eight scopes, so it is added as the ninth.
    EXPECT_EQ(ed::VariableCellScopes(true, "Session").size(), 9u);
}

// The nearest Create Object before the call, of the same object whatever development path its
// identity kept, that names an instance variable.
TEST(CallMethodRules, DefaultObjectVariable) {
    // The type numbers are looked up from their kinds, so the cases do not depend on how the
    // action types are numbered.
    const int create = GetActionTypeOfKind(kKindCreateObject);
    const int call = GetActionTypeOfKind(kKindCallMethod);
    struct Made {
        int type;
        const char* identity;
        const char* instance;
    };
    // The store owns the specifications and the returned actions only point at them, so the store
    // must outlive the actions. Growing the store moves the owning pointers but not the objects,
    // which keeps the addresses already handed out valid.
    const auto build = [&](const std::vector<Made>& made,
                           std::vector<std::unique_ptr<TObjectSpecification>>& store) {
        std::vector<ed::FileAction> actions;
        for (const Made& m : made) {
            if (m.type == create) {
                auto spec = std::make_unique<TCreateObjectSpecification>();
                spec->SetIdentityText(m.identity);
                spec->instanceName = m.instance;
                store.push_back(std::move(spec));
            } else {
                auto spec = std::make_unique<TCallMethodSpecification>();
                spec->SetIdentityText(m.identity);
                store.push_back(std::move(spec));
            }
            actions.push_back({m.type, store.back().get()});
        }
        return actions;
    };
    // "self" is the index of the call within the actions; the search looks at the entries before
    // it.
    struct Case {
        const char* what;
        std::vector<Made> actions;
        size_t self;
        const char* expected;
    };
    // In the second case the search starts below index 3, passes index 2 for its empty name and
    // index 1 for its other object, and ends at index 0 with "calc". Where no entry qualifies the
    // answer is an empty string.
    const Case cases[] = {
        {"nearest wins",
         {{create, "GOOD://Calculator", "first"},
          {create, "GOOD://Calculator", "second"},
          {call, "GOOD://Calculator", ""}},
         2,
         "second"},
        {"empty names and other objects skipped",
         {{create, "GOOD://Calculator", "calc"},
          {create, "GOOD://Workbench", "bench"},
          {create, "GOOD://Calculator", ""},
          {call, "GOOD://Calculator", ""}},
         3,
         "calc"},
        {"development path ignored",
         {{create, "ZCF://two_classes.zcf?Class=Customer?DevPath=/home/u", "customer"},
          {call, "ZCF://two_classes.zcf?Class=Customer", ""}},
         1,
         "customer"},
        {"identity compared with case",
         {{create, "GOOD://calculator", "calc"}, {call, "GOOD://Calculator", ""}},
         1,
         ""},
        {"only before the call",
         {{call, "GOOD://Calculator", ""}, {create, "GOOD://Calculator", "later"}},
         0,
         ""},
    };
    for (const Case& c : cases) {
        // A fresh store for each case, declared before the actions so that it is destroyed after
        // them.
        std::vector<std::unique_ptr<TObjectSpecification>> store;
        const std::vector<ed::FileAction> actions = build(c.actions, store);
        EXPECT_EQ(ed::DefaultObjectVariable(actions, c.self), c.expected) << c.what;
    }
}

}  // namespace
