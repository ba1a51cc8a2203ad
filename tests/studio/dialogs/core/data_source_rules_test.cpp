// The selection dialog's window-free rules: kind pictures both ways, the control states for each
// combination of checks, what OK keeps, the cut-down layout and the deployment type lookup.

#include "studio/dialogs/core/data_source_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/source_specification.h"
#include "data/catalog_records.h"
#include "studio/workspace/core/column_type_names.h"
#include "studio/workspace/core/ds_pref.h"

namespace dlg = corvane::dialogs;

namespace {

// Runs the selection dialog's rules as plain functions, with no window, by feeding them tables of
// inputs and comparing the results with written-out expectations. The kind constants serve both
// the picture tables and Definition, which builds the settings that ApplySelectionChoice merges.
// Rows are filled by position, so the tables depend on the field order of SelectionChecks,
// SelectionStates and DeploymentEntry: a reordered bool would still compile and change a row's
// meaning. The last table covers column type names, a workspace rule that shares no state with the
// rest.
constexpr DWORD kODBC = MakeKind("odbc");
// The trailing blank is part of the four-character code, so it must stay.
constexpr DWORD kOracle = MakeKind("oci ");
constexpr DWORD kJDBC = MakeKind("jdbc");

TEST(DataSourceRules, KindPicturesBothWays) {
    const struct {
        DWORD kind;
        // Picture 0 is also the fallback: the FMPm kind and kind 0 both get it, so a picture does
        // not always lead back to the kind it came from.
        int image;
    } forward[] = {{kODBC, 0}, {kOracle, 1}, {kJDBC, 3}, {MakeKind("FMPm"), 0}, {0, 0}};
    for (const auto& c : forward)
        EXPECT_EQ(dlg::DataSourceKindImage(c.kind), c.image) << std::hex << c.kind;
    // Pictures without a kind of their own give kSourceDefault instead of failing. That covers 2,
    // which lies between two known pictures, as well as 4 and -1 on either side of the range.
    const struct {
        int image;
        DWORD kind;
    } backward[] = {{0, kODBC}, {1, kOracle}, {2, kSourceDefault}, {3, kJDBC},
                    {4, kSourceDefault}, {-1, kSourceDefault}};
    for (const auto& c : backward)
        EXPECT_EQ(dlg::DataSourceKindOfImage(c.image), c.kind) << c.image;
}

TEST(DataSourceRules, ControlStatesFollowTheChecks) {
    using S = dlg::SelectionStates;
    // Reading the seven states from left to right: the first follows the development check alone
    // and the second follows the mode. The third needs both choices and the mode, the fourth the
    // deployment choice and the mode. The fifth adds typed settings to that, the sixth also needs
    // "same as development" to be off, and the seventh further needs a type that names a database.
    // FileMaker and DAM do so here; ODBC, oracle and an empty type do not. In mode 0 only the
    // first state can remain on.
    const struct {
        const char* what;
        dlg::SelectionChecks checks;
        S states;
    } cases[] = {
        {"all by default", {true, true, false, false, true, "ODBC"},
         {true, true, true, true, false, false, false}},
        {"typed settings", {true, true, true, false, true, "ODBC"},
         {true, true, true, true, true, true, false}},
        {"a typed type names a database", {true, true, true, false, true, "FileMaker"},
         {true, true, true, true, true, true, true}},
        {"case is ignored", {true, true, true, false, true, "oracle"},
         {true, true, true, true, true, true, false}},
        {"an empty type names none", {true, true, true, false, true, ""},
         {true, true, true, true, true, true, false}},
        {"same as development", {true, true, true, true, true, "DAM"},
         {true, true, true, true, true, false, false}},
        {"no development choice", {false, true, true, false, true, "DAM"},
         {false, true, false, true, true, true, true}},
        {"no deployment choice", {true, false, true, false, true, "DAM"},
         {true, true, false, false, false, false, false}},
        {"mode 0", {true, true, true, false, false, "DAM"},
         {true, false, false, false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg::SelectionControlStates(c.checks), c.states) << c.what;
}

// Builds one side of the merge. The name doubles as the host, while the kind, deployment type and
// user are the same for every result, so two definitions differ only in name, host, deployment
// name and password.
CDSPref Definition(const char* name, const char* deployName, const char* password) {
    CDSPref definition;
    definition.m_dwKind = kODBC;
    definition.m_strName = name;
    definition.m_strHost = name;
    definition.m_strDeployType = "ODBC";
    definition.m_strDeployName = deployName;
    definition.m_strSrvUID = "srv";
    definition.m_strSrvPWD = password;
    definition.m_bSameAsDevelopment = FALSE;
    return definition;
}

// The development half and the deployment half are decided separately. An unchecked half goes back
// to the starting definition. A checked deployment half comes from the choice, or from the typed
// entry when typed settings are on; mode 0 acts like an unchecked deployment.
TEST(DataSourceRules, OkKeepsWhatTheChecksLeaveAlone) {
    const CDSPref starting = Definition("old", "old_deploy", "old_pw");
    const CDSPref chosen = Definition("new", "new_deploy", "new_pw");
    // Type, "same as development" and the other typed values differ from both definitions, so a
    // typed value that slips into a row for default or restored settings shows up.
    const dlg::DeploymentEntry typed{"FileMaker", "typed_deploy", "typed_db", "typed_user",
                                     "typed_pw", TRUE};
    const struct {
        const char* what;
        dlg::SelectionChecks checks;
        const char* name;
        const char* deployName;
        const char* password;
        const char* type;
        BOOL same;
    } cases[] = {
        {"default settings of the choice", {true, true, false, false, true, ""}, "new",
         "new_deploy", "new_pw", "ODBC", FALSE},
        {"typed settings", {true, true, true, false, true, ""}, "new", "typed_deploy",
         "typed_pw", "FileMaker", TRUE},
        {"deployment unchecked", {true, false, true, false, true, ""}, "new", "old_deploy",
         "old_pw", "ODBC", FALSE},
        {"development unchecked", {false, true, true, false, true, ""}, "old", "typed_deploy",
         "typed_pw", "FileMaker", TRUE},
        {"mode 0", {true, true, true, false, false, ""}, "new", "old_deploy", "old_pw", "ODBC",
         FALSE},
    };
    for (const auto& c : cases) {
        // ApplySelectionChoice edits its first argument in place, so each row needs a fresh copy
        // of the choice. With deployment unchecked, for example, the name stays "new" while the
        // deployment name turns from "new_deploy" into "old_deploy".
        CDSPref working = chosen;
        dlg::ApplySelectionChoice(&working, starting, c.checks, typed);
        EXPECT_EQ(working.m_strName, c.name) << c.what;
        EXPECT_EQ(working.m_strDeployName, c.deployName) << c.what;
        EXPECT_EQ(working.m_strSrvPWD, c.password) << c.what;
        EXPECT_EQ(working.m_strDeployType, c.type) << c.what;
        EXPECT_EQ(working.m_bSameAsDevelopment, c.same) << c.what;
    }
}

TEST(DataSourceRules, TheDevelopmentColumnMovesUpAndTheButtonsGoRight) {
    dlg::SelectionLayout full;
    full.dialog = CRect(100, 100, 600, 420);
    full.developmentCheck = CRect(110, 110, 250, 124);
    full.group = CRect(110, 130, 340, 380);
    full.label = CRect(118, 140, 300, 152);
    full.list = CRect(118, 156, 330, 370);
    full.ok = CRect(420, 390, 495, 412);
    full.cancel = CRect(505, 390, 580, 412);
    // The group moves up to the top of the removed check box, 130 to 110, and the label, list,
    // buttons and bottom edge follow by the same 20. The buttons and the right edge all move left
    // by 250, so Cancel keeps its 20 units to the dialog's edge and OK its gap of 10 to Cancel.
    // Sizes of group, label, list and buttons stay as they were.
    const dlg::SelectionLayout cut = dlg::DevelopmentColumnLayout(full);
    EXPECT_EQ(cut.group, CRect(110, 110, 340, 360));
    EXPECT_EQ(cut.label, CRect(118, 120, 300, 132));
    EXPECT_EQ(cut.list, CRect(118, 136, 330, 350));
    EXPECT_EQ(cut.cancel, CRect(255, 370, 330, 392));
    EXPECT_EQ(cut.ok, CRect(170, 370, 245, 392));
    EXPECT_EQ(cut.dialog, CRect(100, 100, 350, 400));
}

// The lookup ignores case but compares whole texts, and gives -1 when nothing fits. Prefix
// matching would take "O" for ODBC and "Ora" for Oracle, and so select a type that was never
// stored.
TEST(DataSourceRules, AStoredTypeMatchesOnlyAWholeEntry) {
    const std::vector<CString> entries = {"JDBC", "ODBC", "Oracle"};
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"Oracle", 2}, {"oracle", 2}, {"ODBC", 1}, {"Ora", -1}, {"O", -1},
                 {"OracleX", -1}, {"", -1}, {"FileMaker", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(dlg::FindDeploymentType(entries, c.stored), c.index) << c.stored;
}

// Two codes may share a name, as long and rowi do. Codes without a name of their own, 0 among
// them, get "Default Type" and still count as success, so a caller can't use the return value to
// spot an unknown type.
TEST(DataSourceRules, ColumnTypeNames) {
    const struct {
        DWORD code;
        const char* name;
    } cases[] = {
        {MakeTypeCode("bool"), "Boolean"},     {MakeTypeCode("shor"), "Short Integer"},
        {MakeTypeCode("long"), "Integer"},     {MakeTypeCode("rowi"), "Integer"},
        {MakeTypeCode("floa"), "Short Float"}, {MakeTypeCode("dobl"), "Float"},
        {MakeTypeCode("date"), "Date"},        {MakeTypeCode("time"), "Time"},
        {MakeTypeCode("tims"), "Timestamp"},   {MakeTypeCode("text"), "Char"},
        {MakeTypeCode("deci"), "Decimal"},     {MakeTypeCode("mone"), "Money"},
        {MakeTypeCode("vcha"), "Varchar"},     {MakeTypeCode("vbin"), "Varbin"},
        {MakeTypeCode("lcha"), "Longchar"},    {MakeTypeCode("pict"), "Picture"},
        {MakeTypeCode("snd "), "Sound"},       {MakeTypeCode("icon"), "Icon"},
        {MakeTypeCode("moov"), "Movie"},       {MakeTypeCode("docu"), "Document"},
        {MakeTypeCode("lbin"), "Long Binary"}, {MakeTypeCode("uchr"), "Unicode Char"},
        {MakeTypeCode("uvch"), "Unicode Varchar"}, {MakeTypeCode("ulch"), "Unicode Longchar"},
        {MakeTypeCode("biny"), "Default Type"},    {MakeTypeCode("blob"), "Default Type"},
        {kColumnTypeUnknown, "Default Type"},      {0, "Default Type"},
    };
    for (const auto& c : cases) {
        // The preset text makes a call that returns TRUE without writing the name fail the
        // comparison.
        CString name = "before";
        EXPECT_TRUE(GetColumnTypeName(c.code, name));
        EXPECT_EQ(name, c.name) << std::hex << c.code;
    }
}

}  // namespace
