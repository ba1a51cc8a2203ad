/*
 * Checks the HTML that TNewRecordHTMLGenerator writes for a CFormInfo, mostly by exact text, so
 * line breaks, tabs and attribute order count as well. Tests add columns to the fixture's form,
 * change them through the returned pointers, and call Write for the whole page or Input for the
 * one input cell. Both generate the page again on every call, so a test can alter the form step by
 * step and compare after each step.
 */
#include "studio/builders/core/new_record_html.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/builders/core/column_model.h"
#include "studio/builders/core/new_record_form.h"

namespace {

using namespace corvane::builders;

// The @ tags are expected in the output just as they stand here; the generator does not resolve
// them.
constexpr char kFormStart[] =
    "<form method=\"post\" action=\"<@cgi><@appfile>?_function=insert&<@UserReferenceArgument>\">"
    "\r\n";
constexpr char kFormEnd[] =
    "</table>\r\n"
    "<input type=\"submit\" value=\"Save\"> <input type=\"reset\" value=\"Reset Values\">\r\n"
    "</form>\r\n";

// Takes title and input as finished HTML and encodes nothing. The blank line between the cells
// matters, because Input() finds the second cell by it.
std::string Row(const std::string& title, const std::string& input) {
    return "<tr align=\"left\" valign=\"top\">\r\n\t<td>\r\n\t\t" + title +
           "\r\n\t</td>\r\n\r\n\t<td>\r\n\t\t" + input + "\r\n\t</td>\r\n</tr>\r\n";
}

class NewRecordHtmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start from the built-in texts whatever the snippet library holds.
        form.SetHeaderHtml("");
        form.SetFooterHtml("");
        form.SetResponseHtml("");
        // A new form can pick up stored page settings, which would change the table tag.
        form.GetPageFormat() = CPageFormat();
    }

    // The form keeps this same object, so changes made through the returned pointer after the call
    // show up in the next Write. Width and maximum are set by hand because InitDefaults is not
    // called.
    CNRFormColumnInfo* Add(const char* name, const char* title, short input = kInputText) {
        auto* column = new CNRFormColumnInfo;
        column->SetColumnName(name);
        column->SetDataType(MakeCode("vcha"));
        column->SetFieldTitle(title);
        column->SetInputType(input);
        column->GetTextOptions().m_nWidth = 30;
        column->GetTextOptions().m_nMaxLength = 50;
        form.AddColumn(column);
        return column;
    }

    std::string Write() {
        TNewRecordHTMLGenerator generator;
        generator.WriteInsertForm(form);
        const CText& out = generator.GetOutput();
        return out.IsEmpty() ? std::string() : std::string(out.GetString());
    }

    // The second cell of the only row.
    std::string Input() {
        const std::string text = Write();
        // The blank line before the cell occurs only ahead of the second cell, and the end marker
        // below includes the end of the row, which the first cell lacks. The form needs exactly
        // one column that the user enters.
        const std::string open = "\r\n\r\n\t<td>\r\n\t\t";
        const size_t start = text.find(open) + open.size();
        return text.substr(start, text.find("\r\n\t</td>\r\n</tr>") - start);
    }

    CFormInfo form;
};

TEST_F(NewRecordHtmlTest, OneRequiredTextColumnGivesTheWholeForm) {
    Add("name", "Name")->SetRequired(TRUE);
    EXPECT_EQ(Write(),
              std::string(kFormStart) + "<table border=0>\r\n" +
                  Row("<b>Name: </b>", "<input name=\"name\" type=\"text\" size=30 maxlength=50>") +
                  kFormEnd);

    form.SetHeaderHtml("<h1>New</h1>");
    form.SetFooterHtml("<p>end</p>");
    const std::string text = Write();
    EXPECT_EQ(text.rfind("<h1>New</h1>\r\n<form", 0), 0u);
    // The tail is 21 characters: 7 for the form's end tag, 10 for the footer and two line breaks
    // of 2 each.
    EXPECT_EQ(text.substr(text.size() - 21), "</form>\r\n<p>end</p>\r\n");
}

TEST_F(NewRecordHtmlTest, OnlyFixedColumnsGiveNoText) {
    form.SetHeaderHtml("<h1>New</h1>");
    Add("a", "A")->SetUserEntersValue(FALSE);
    Add("b", "B")->SetUserEntersValue(FALSE);
    // With no column for the user to fill in, even the header is left out.
    EXPECT_EQ(Write(), "");
    Add("c", "C");
    EXPECT_NE(Write().find("name=\"c\""), std::string::npos);
    EXPECT_EQ(Write().find("name=\"a\""), std::string::npos);
}

TEST_F(NewRecordHtmlTest, PageFormatGivesTheTableAttributes) {
    // The border is always written, with "none" and empty giving 0 but "default" passed on as it
    // is. For the other settings "default" and empty both leave the attribute out.
    const struct {
        const char* border;
        const char* others;
        const char* table;
    } cases[] = {
        {"none", "default", "<table border=0>"},
        {"", "default", "<table border=0>"},
        {"default", "default", "<table border=default>"},
        {"2", "", "<table border=2>"},
        {"1", "3", "<table border=1 cellspacing=3 cellpadding=3 bgcolor=\"3\" bordercolor=\"3\">"},
    };
    Add("a", "A");
    for (const auto& c : cases) {
        CPageFormat& format = form.GetPageFormat();
        format.m_strBorderWidth = c.border;
        format.m_strCellSpacing = format.m_strCellPadding = format.m_strBackgroundColor =
            format.m_strBorderColor = c.others;
        EXPECT_NE(Write().find(std::string("\r\n") + c.table + "\r\n"), std::string::npos)
            << c.table;
    }
}

TEST_F(NewRecordHtmlTest, InputsByType) {
    CNRFormColumnInfo* column = Add("Order Notes", "Notes");
    CTextOptions& options = column->GetTextOptions();
    options.m_strDefault = "a<b";
    EXPECT_EQ(Input(),
              "<input name=\"OrderNotes\" type=\"text\" size=30 maxlength=50 value=\"a&lt;b\">");
    options.m_bPassword = TRUE;
    options.m_strDefault = "";
    EXPECT_EQ(Input(), "<input name=\"OrderNotes\" type=\"password\" size=30 maxlength=50>");
    // The password flag is still on from the step before, so this also shows that multi-line takes
    // precedence over it.
    options.m_bMultiLine = TRUE;
    options.m_nRows = 3;
    EXPECT_EQ(Input(), "<textarea name=\"OrderNotes\" ROWS=3 COLS=30 wrap=\"soft\"></textarea>");
    options.m_strDefault = "x&y";
    EXPECT_EQ(Input(),
              "<textarea name=\"OrderNotes\" ROWS=3 COLS=30 wrap=\"soft\">x&amp;y</textarea>");

    column->SetInputType(kInputPopupMenu);
    column->GetValueList().AddTail(new CFieldValue("A<&\"", "1", FALSE));
    column->GetValueList().AddTail(new CFieldValue("B", "2", TRUE));
    EXPECT_EQ(Input(),
              "<select name=\"OrderNotes\" size=1><option value=\"1\">A<&\""
              "<option value=\"2\" selected>B</select>");
    column->SetInputType(kInputRadioButtons);
    EXPECT_EQ(Input(),
              "<input name=\"OrderNotes\" type=\"radio\" value=\"1\">A<&\" "
              "<input name=\"OrderNotes\" type=\"radio\" value=\"2\" checked>B ");

    column->SetInputType(kInputCheckbox);
    column->GetCheckboxValues().m_strCheckedValue = "Y";
    column->GetCheckboxValues().m_bChecked = TRUE;
    column->SetFieldTitle("<Done> & \"ok\"");
    const std::string text = Write();
    // The title leaves the first cell and follows the box.
    EXPECT_NE(text.find("\t<td>\r\n\t\t\r\n\t</td>"), std::string::npos);
    EXPECT_EQ(Input(),
              "<input name=\"OrderNotes\" type=\"checkbox\" value=\"Y\" checked>"
              "&lt;Done&gt; &amp; &quot;ok&quot;");
    column->SetInputType(kInputText);
    column->SetRequired(TRUE);
    EXPECT_NE(Write().find("\t\t<b>&lt;Done&gt; &amp; &quot;ok&quot;: </b>\r\n"),
              std::string::npos);
    // The row is still written for this type, but its input cell stays empty.
    column->SetInputType(7);
    EXPECT_EQ(Input(), "");
}

TEST_F(NewRecordHtmlTest, ListBoxShowsAtMostSixRows) {
    // The size follows the number of values up to six: 0 gives 0, 9 gives 6 and 2 gives 2.
    CNRFormColumnInfo* column = Add("c", "C", kInputListBox);
    EXPECT_EQ(Input(), "<select name=\"c\" size=0></select>");
    for (int i = 0; i < 9; ++i)
        column->GetValueList().AddTail(new CFieldValue("v", "v"));
    EXPECT_NE(Input().find("size=6>"), std::string::npos);
    while (column->GetValueList().GetCount() > 2)
        delete column->GetValueList().RemoveHead();
    EXPECT_NE(Input().find("size=2>"), std::string::npos);
}

TEST_F(NewRecordHtmlTest, ButtonTitlesAreEncodedAndNamesAreUniquePerForm) {
    form.GetButtonTitles().SetSaveTitle("Save & Go");
    form.GetButtonTitles().SetResetTitle("<Clear>");
    Add("Order-ID", "A");
    Add("OrderID", "B");
    Add("orderid", "C");
    const std::string text = Write();
    EXPECT_NE(text.find("<input type=\"submit\" value=\"Save &amp; Go\"> <input type=\"reset\" "
                        "value=\"&lt;Clear&gt;\">\r\n"),
              std::string::npos);
    // The closing quote and blank keep "OrderID" from also matching "OrderID_1". The third name
    // clashes despite its case, keeps its own spelling and gets the next free number, 2.
    EXPECT_NE(text.find("name=\"OrderID\" "), std::string::npos);
    EXPECT_NE(text.find("name=\"OrderID_1\" "), std::string::npos);
    EXPECT_NE(text.find("name=\"orderid_2\" "), std::string::npos);
}

}  // namespace
