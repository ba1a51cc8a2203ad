// The studio program's string table: document strings of the templates, the named texts and
// messages of the shell, and a prompt for every menu and toolbar command ("status-bar text\ntool
// tip"; the toolbars show the second half as the button's tip).

#include "platform/afx/win_app.h"
#include "platform/win32/resources.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

using corvane::res::StringEntry;

// One flat list from id to text for quite different uses, and the form of a text depends on its
// use. In the template strings line breaks separate the fields, and the leading one leaves the
// window title empty: IDR_APPLICATION_FILE yields "", then "Untitled", then the name for File >
// New. Fields are found by position, so none may be dropped from the middle. Prompts have two
// parts, messages may hold %s or %d that must fit the arguments of their caller, and "&Object" and
// "&Add" must equal the popup texts in the menu tables.
const StringEntry kShellStrings[] = {
    {IDS_EXT_APPLICATION, ".zaf"},
    {IDS_EXT_PROJECT, ".zep"},
    {IDS_EXT_CLASS, ".zcf"},
    {IDS_EXT_QUERY, ".qry"},
    {IDS_PROGID_APPLICATION, "CorvaneApplicationFile"},
    {IDS_PROGID_CLASS, "CorvaneClassFile"},
    {IDS_PROGID_PROJECT, "CorvaneEditorProject"},
    {IDS_PROGID_QUERY, "CorvaneQueryDocument"},
    {IDS_PROGID_HTML, "CorvaneHTMLFile"},
    {IDS_PROGID_INCLUDE, "CorvaneIncludeFile"},
    // The program
    {IDR_MAINFRAME, "Corvane Studio"},
    {AFX_IDS_APP_TITLE, "Corvane Studio"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},

    // Document templates: window title, document name, File > New name, filter name, filter
    // extension, file type id, file type name. Only the four file kinds have more than a name.
    {IDR_APPLICATION_FILE,
     "\nUntitled\nCorvane Application File\nCorvane Application Files (*.zaf)\n.zaf\n"
     "CorvaneApplicationFile\nCorvane Application File"},
    {IDR_CLASS_FILE,
     "\nUntitled\nCorvane Class File\nCorvane Class Files (*.zcf)\n.zcf\nCorvaneClassFile\n"
     "Corvane Class File"},
    {IDR_TEXT_FILE,
     "\nUntitled\nHTML,ZML or Text File\nHTML,ZML and Text Files (*.html;*.htm;*.zml;*.txt)\n"
     ".html\nCorvaneTextFile\nHTML,ZML or Text File"},
    {IDR_METHOD_DEFINITION, "\nMethod Definition"},
    {IDR_SEARCH_BUILDER, "\nSearch Builder\nSearch Builder"},
    {IDR_HTML_WINDOW, "\nHTML Window"},
    {IDR_BRANCH_ACTION, "\nBranch To Action"},
    {IDR_SEARCH_ACTION, "\nSearch Action"},
    {IDR_DELETE_ACTION, "\nDelete Action"},
    {IDR_INSERT_ACTION, "\nInsert Action"},
    {IDR_UPDATE_ACTION, "\nUpdate Action"},
    {IDR_RECORD_BUILDER, "\nNew Record Builder"},
    {IDR_DIRECT_DBMS_ACTION, "\nDirect DBMS"},
    {IDR_EXTERNAL_ACTION, "\nExternal Action"},
    {IDR_SQL_QUERY, "\nSQL Query"},
    {IDR_PRESENTATION_ACTION, "\nPresentation Page Action"},
    {IDR_BEGIN_TRANSACTION_ACTION, "\nBegin Transaction"},
    {IDR_END_TRANSACTION_ACTION, "\nEnd Transaction"},
    {IDR_FILE_ACTION, "\nFile Action"},
    {IDR_CONDITION_ACTION, "\nIf / Else If / Else Actions"},
    {IDR_ASSIGN_ACTION, "\nAssign Action"},
    {IDR_MAIL_ACTION, "\nMail Action"},
    {IDR_SCRIPT_ACTION, "\nScript Action"},
    {IDR_WHILE_ACTION, "\nWhile Loop Action"},
    {IDR_FOR_ACTION, "\nFor Loop Action"},
    {IDR_CALL_METHOD_ACTION, "\nCall Method"},
    {IDR_CREATE_OBJECT_ACTION, "\nCreate Object"},
    {IDR_OBJECTS_LOOP_ACTION, "\nObjects Loop Action"},
    {IDR_BUILD_OUTPUT, "\nBuild Output"},

    // Named texts
    {IDS_OBJECT_MENU, "&Object"},
    {IDS_ADD_MENU, "&Add"},
    {IDS_HELP_FOLDER, "help"},
    {IDS_OBJECT_PATH_SECTION, "ObjectPath"},
    {IDS_HELP_TOPIC_INDEX, "index"},
    {IDS_HELP_CSS_REFERENCE, "http://www.w3.org/Style/CSS/"},
    {IDS_HELP_HTML_REFERENCE, "http://www.w3.org/TR/html4/"},
    {IDS_HELP_TOPIC_JAVASCRIPT, "javascript/index"},
    {IDS_HELP_TOPIC_PROGRAMMER, "ProgGuide/index"},
    {IDS_HELP_TOPIC_STUDIO, "StudioGuide/index"},
    {IDS_MENU_BAR_TITLE, "Menu bar"},
    {IDS_PRODUCT_WEB_SITE, "http://www.corvane.com/"},
    // The build output pane's Start/Stop button (890 is also the Syntax Check command's prompt).
    {IDS_BUILD_STOP, "Stop"},
    {IDS_BUILD_START, "Start"},
    {IDS_HTML_TITLE, "HTML"},
    {IDS_ATTRIBUTES_TITLE, "Attributes"},
    {IDS_ACTIONS_TITLE, "Actions"},
    {IDS_TOOLBAR_TITLE, "Toolbar"},
    {IDS_PREFERENCES_CAPTION, "Preferences"},
    {IDS_OBJECT_HANDLERS_KEY, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\ObjectHandlers"},
    {IDS_SQL_QUERY_TITLE, "SQL Query"},
    {IDS_PROPERTIES_TITLE, "Properties"},
    {IDS_CONVERT_TITLE, "Convert Text File"},
    {IDS_CONVERT_FILTER,
     "Text Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)|*.txt;*.html;*.htm;*.htx;*.css;*.inc;"
     "*.log;*.xml;*.XSL;*.dtd;*.sql;*.java;*.cfm;*.asp|All Files (*.*)|*.*||"},
    {IDS_FILTER_CORVANE_FILES, "Corvane Files (*.zaf,*.zcf,*.zep,*.zml,*.zhtml,*.inc)"},
    {IDS_PATTERN_CORVANE_FILES, "*.zaf;*.zcf;*.zep;*.zml;*.zhtml;*.inc"},
    {IDS_FILTER_CLASS_FILES, "Corvane Class Files (*.zcf)"},
    {IDS_PATTERN_CLASS_FILES, "*.zcf"},
    {IDS_FILTER_CORVANE_TEXT_FILES, "Corvane Text Files (*.zml;*.zhtml;*.inc)"},
    {IDS_PATTERN_CORVANE_TEXT_FILES, "*.zml;*.zhtml;*.inc"},
    {IDS_FILTER_TEXT_FILES,
     "Text Files (*.txt;*.html;*.zml;*.xml;*.dtd;*.java;*.inc;*.cfm;*.asp;*.htx;*.sql;*.cfm;"
     "*.log;*.XSL)"},
    {IDS_PATTERN_TEXT_FILES,
     "*.txt;*.html;*.htm;*.htx;*.css;*.inc;*.log;*.xml;*.XSL;*.dtd;*.sql;*.java;*.cfm;*.asp;"
     "*.zml"},
    {IDS_PROJECT_EXTENSION, "zep"},
    {IDS_FILTER_PROJECTS, "Corvane Studio Projects (*.zep)"},
    {IDS_GENERAL_OPTIONS, "GeneralOptions"},
    {IDS_SHOW_HELP_DIALOG_VALUE, "ShowHelpDlg"},

    // Messages
    {IDS_SCC_ERROR, "An error occurred accessing the source code control system"},
    {IDS_SCC_REMOVE_QUESTION, "Remove selected file(s) from source code control.  Are you sure?"},
    {IDS_SCC_RECONNECT_QUESTION,
     "%s\r\nis already under source code control.\r\n\r\nIf you reconnect to this project, your "
     "new project will become the latest revision in source code control, effectively replacing "
     "the most recent version that is currently archived.\r\n\r\nDo you want to reconnect to "
     "this project?"},
    {IDS_SCC_RECONNECT_FAILED,
     "An error occurred reconnecting the project.  The new project is not connected to source "
     "control."},
    {IDS_SCC_PROJECT_READ_ONLY,
     "%s\r\nneeds to be modified when adding to source control but has read-only attributes.  "
     "The project cannot be added."},
    {IDS_FILE_CHANGED_OUTSIDE,
     "The file %s has been changed outside the Corvane Studio.  Do you wish to reload?"},
    {IDS_NO_OBJECT_PLUGINS, "Warning: No external object plugins are installed."},
    {IDS_COMPILER_FILE_MISSING,
     "The %s file for \"Corvane Compiler for Java\" cannot be found. Please go to "
     "http://www.corvane.com/ to download the current \"Corvane Compiler for Java\" "
     "distribution.  "},
    {IDS_JAVA_VM_ERROR,
     "An error occurred while loading Java Virtual Machine.\n\nCheck whether you have installed "
     "Java Virtual Machine. If you are using Microsoft's Java Virtual Machine, you must have "
     "version 5.50.3182 or greater. To determine which version you have, check the version "
     "information of the file \"msjava.dll\"."},
    {IDS_ONLY_DATA_ACTIONS,
     "Only actions, which use a data source, can be allowed to drop into the SQL query window."},
    {IDS_ADD_FILE_TO_PROJECT, "Do you want to add this file to the current project?"},
    {IDS_ADD_OPEN_FILES, "Do you want to add all opened files to the new project?"},
    {IDS_HELP_FAILED, "Unable to display help. "},
    {IDS_WEB_LINK_FAILED, "Unable to display web link."},
    {IDS_CONVERT_TOO_MANY,
     "Corvane Studio can not convert this many files all at once. Please select fewer files to "
     "convert."},
    {IDS_CONVERT_BACKUP_EXISTS, "A file called %s already exists. The conversion cannot continue."},
    {IDS_CONVERT_EMPTY_SOURCE, "The source text file %s is empty. Nothing was converted."},
    {IDS_CONVERT_DONE,
     "%d text file(s) converted to Zelta 3 meta tag syntax. The original files have been renamed "
     "to *.old."},
    {IDS_CONVERT_NO_MEMORY, "Not enough memory to read in source text file %s."},
    {IDS_CONVERT_CANNOT_OPEN, "Unable to open source text file %s."},
    {IDS_CONVERT_FAILED, "Error converting source text file %s."},
    {IDS_CONVERT_CANNOT_WRITE, "Unable to open destination text file %s."},
    {IDS_OPEN_TOO_MANY_FILES,
     "Corvane Studio can not open this many files all at once. Please select fewer files to "
     "open."},

    // Status-bar panes
    {ID_INDICATOR_BLANK, "                         "},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},

    // File
    {ID_FILE_NEW, "Create a new Corvane application file\nNew Application File"},
    {ID_FILE_NEW_CLASS_FILE, "Create a new Corvane class file\nNew Class File"},
    {ID_FILE_NEW_TEXT_FILE, "Create a new HTML, ZML or text file\nNew Text File"},
    {ID_FILE_OPEN, "Open an existing file\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_SAVE_ALL_FILES, "Save all open documents\nSave All"},
    {ID_FILE_CONVERT_TEXT, "Convert text files to the current meta tag syntax\nConvert Text File"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_MRU_FIRST, "Open this document"},
    {ID_FILE_MRU_FIRST + 1, "Open this document"},
    {ID_FILE_MRU_FIRST + 2, "Open this document"},
    {ID_FILE_MRU_FIRST + 3, "Open this document"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},

    // Edit
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_CLEAR, "Delete the selection\nDelete"},
    {ID_EDIT_INSERT, "Switch between inserting and overwriting\nInsert"},
    {ID_RENAME_ITEM, "Renames the selected item.\nRename"},
    {ID_EDIT_SELECT_ALL_ITEMS, "Select the entire document\nSelect All"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_GOTO, "Go to a line of the active text\nGoto"},
    {ID_INSERT_META_TAG, "Insert a meta tag at the caret\nInsert Meta Tag"},
    {ID_SNIPPET_NEW, "Create a new snippet\nNew Snippet"},
    {ID_SNIPPET_NEW_FOLDER, "Create a new snippet folder\nNew Snippet Folder"},
    {ID_SNIPPET_RENAME, "Rename the selected snippet\nRename Snippet"},
    {ID_SNIPPET_INSERT, "Insert the selected snippet into the active text\nInsert Snippet"},
    {ID_SNIPPET_COPY, "Copy the selected snippet\nCopy Snippet"},
    {ID_SNIPPET_DELETE, "Delete the selected snippets\nDelete Snippet"},
    {ID_SNIPPET_EDIT, "Edit the selected snippets\nEdit Snippet"},
    {ID_EDIT_DEFINE_SITES, "Define the deployment sites\nDefine Sites"},
    {ID_EDIT_PREFERENCES, "Change the studio's options\nPreferences"},

    // View
    {ID_VIEW_WORKSPACE, "Show or hide the workspace\nToggle Workspace"},
    {ID_VIEW_ACTIONS_BAR, "Show or hide the actions bar\nToggle Actions Bar"},
    {ID_VIEW_ATTRIBUTES_BAR, "Show or hide the attributes bar\nToggle Attributes Bar"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
    {ID_VIEW_HTML_TOOLBAR, "Show or hide the HTML toolbar\nToggle HTML Toolbar"},
    {ID_VIEW_CYCLE_WORKSPACE, "Bring the next workspace tab to the front\nCycle Workspace"},
    {ID_VIEW_CYCLE_WORKSPACE_BACK,
     "Bring the previous workspace tab to the front\nCycle Workspace Back"},
    {ID_VIEW_PROPERTIES, "Show or hide the properties of the selected item\nProperties"},
    {ID_VIEW_WORD_WRAP, "Wrap long lines in the text windows\nWord Wrap"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},

    // Attributes
    {ID_ACTION_RESULTS_HTML, "Edit the HTML shown when the action has results\nResults HTML"},
    {ID_ACTION_NO_RESULTS_HTML,
     "Edit the HTML shown when the action has no results\nNo Results HTML"},
    {ID_ACTION_ERROR_HTML, "Edit the HTML shown when the action fails\nError HTML"},
    {ID_ACTION_PUSH, "Push the results of the action\nPush"},
    {ID_DATASOURCE_SET, "Choose the data source of the action\nSet Data Source"},
    {ID_ACTIONS_SQL_QUERY, "Open the action's SQL in the SQL query window\nSQL Query"},
    {ID_ACTIONS_GROUP, "Group the selected actions\nGroup"},
    {ID_ACTIONS_UNGROUP, "Ungroup the selected group\nUngroup"},
    {ID_ACTION_DEBUG_FILE, "Switch debugging of the application file on or off\nDebug File"},
    {ID_BUTTON_TITLES, "Edit the titles of the page's buttons\nButton Titles"},
    {ID_FOOTER_HTML, "Edit the page's footer HTML\nFooter HTML"},
    {ID_PAGE_FORMAT, "Edit the page format\nPage Format"},
    {ID_HEADER_HTML, "Edit the page's header HTML\nHeader HTML"},
    {ID_NEW_RECORD_RESPONSE_HTML,
     "Edit the HTML shown after a new record was added\nNew Record Response HTML"},
    {ID_FIELD_PROPERTIES, "Edit the properties of the selected field\nField Properties"},
    {ID_DELETE_RESPONSE, "Edit the HTML shown after a record was deleted\nDelete Response HTML"},
    {ID_UPDATE_RESPONSE, "Edit the HTML shown after a record was updated\nUpdate Response HTML"},

    // SQL query tool
    {ID_SQL_CONNECT, "Connect to the data source\nConnect"},
    {ID_SQL_DISCONNECT, "Disconnect from the data source\nDisconnect"},
    {ID_SQL_COMMIT, "Commit the current transaction\nCommit"},
    {ID_SQL_ROLLBACK, "Roll the current transaction back\nRollback"},
    {ID_SQL_EXECUTE, "Execute the SQL statement\nExecute"},

    // DataSource
    {ID_DATASOURCE_NEW, "Create a new data source\nNew DataSource"},
    {ID_DATASOURCE_NEW_JDBC, "Create a new JDBC data source\nNew JDBC DataSource"},
    {ID_DATASOURCE_NEW_ODBC, "Create a new ODBC data source\nNew ODBC DataSource"},
    {ID_DATASOURCE_NEW_ORACLE, "Create a new Oracle data source\nNew Oracle DataSource"},
    {ID_DATASOURCE_MODIFY, "Modify the selected data source\nModify DataSource"},
    {ID_DATASOURCE_DELETE, "Delete the selected data source\nDelete DataSource"},
    {ID_DATASOURCE_SELECT_TABLES, "Select the tables of the data source\nSelect Tables"},
    {ID_DATASOURCE_RELOAD, "Reload the data source's tables\nReload"},
    {ID_DATASOURCE_PRIMARY_KEY, "Make the selected column a primary key\nPrimary Key"},

    // Object
    {ID_OBJECT_ADD, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 0, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 1, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 2, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 3, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 4, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 5, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 6, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 7, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_FIRST + 8, "Add objects to the objects palette\nAdd Objects"},
    {ID_ADD_OBJECT_LAST, "Add objects to the objects palette\nAdd Objects"},

    // Project
    {ID_PROJECT_NEW, "Create a new project\nNew Project"},
    {ID_PROJECT_OPEN, "Open an existing project\nOpen Project"},
    {ID_PROJECT_CLOSE, "Close the project\nClose Project"},
    {ID_PROJECT_ADD_FILES, "Add files to the project\nAdd Files"},
    {ID_PROJECT_ADD_SITE, "Add a deployment site to the project\nAdd Site"},
    {ID_PROJECT_AST_SIGNATURE, "Modify the project's AST signature\nModify Project AST Signature"},
    {ID_BUILD_COMPILE, "Compile the project's files for J2EE\nCompile for J2EE"},
    {ID_BUILD_CLEAN, "Remove the compiler's output\nClean"},
    {ID_SCC_GET_LATEST, "Get the latest version of the selected files\nGet Latest Version"},
    {ID_SCC_CHECK_OUT, "Check the selected files out\nCheck Out"},
    {ID_SCC_CHECK_IN, "Check the selected files in\nCheck In"},
    {ID_SCC_UNDO_CHECK_OUT, "Undo the check-out of the selected files\nUndo Check Out"},
    {ID_SCC_ADD, "Add the selected files to source control\nAdd to Source Control"},
    {ID_SCC_REMOVE, "Remove the selected files from source control\nRemove from Source Control"},
    {ID_SCC_REFRESH_STATUS, "Refresh the source control status of the files\nRefresh Status"},
    {ID_SCC_BROWSER, "Run the source control system's browser\nSource Control Browser"},

    // Window
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_SQL_QUERY, "Open or bring forward the SQL query window\nSQL Query"},
    {ID_WINDOW_CLOSE_ALL, "Close all open windows\nClose All"},

    // Help
    {ID_HELP, "Show the help home page\nHelp Home Page"},
    {ID_HELP_PROGRAMMER_GUIDE, "Show the Programmer Guide\nProgrammer Guide"},
    {ID_HELP_STUDIO_GUIDE, "Show the Dev Studio Guide\nDev Studio Guide"},
    {ID_HELP_JAVASCRIPT, "Show the Javascript reference\nJavascript"},
    {ID_HELP_HTML_REFERENCE, "Open an HTML reference on the web\nHTML Online Reference"},
    {ID_HELP_CSS_REFERENCE, "Open a CSS reference on the web\nCSS Online Reference"},
    {ID_HELP_WEB_SITE, "Visit Corvane on the web\nCorvane on the Web"},
    {ID_HELP_TIP_OF_DAY, "Show the tip of the day\nTip Of The Day"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},

    // The actions bar: the pointer (the kinds' tools take their prompts from the kinds' registry)
    {ID_PALETTE_SELECT, "Select an action\nSelect"},

    // The HTML toolbar
    {ID_HTML_PAGE_TEMPLATE, "Insert a page template\nPage Template"},
    {ID_HTML_MIX_FRAME, "Insert a frame set of rows and columns\nMix Frame"},
    {ID_HTML_VERTICAL_FRAME, "Insert a frame set of columns\nVertical Frame"},
    {ID_HTML_HORIZONTAL_FRAME, "Insert a frame set of rows\nHorizontal Frame"},
    {ID_HTML_FONT, "Insert a font tag\nFont"},
    {ID_HTML_HEADING, "Insert a heading\nHeading"},
    {ID_HTML_BOLD, "Insert bold tags\nBold"},
    {ID_HTML_ITALIC, "Insert italic tags\nItalic"},
    {ID_HTML_UNDERLINE, "Insert underline tags\nUnderline"},
    {ID_HTML_LEFT, "Insert a left-aligned paragraph\nLeft"},
    {ID_HTML_CENTER, "Insert a centred paragraph\nCenter"},
    {ID_HTML_RIGHT, "Insert a right-aligned paragraph\nRight"},
    {ID_HTML_UNORDERED_LIST, "Insert an unordered list\nUnordered List"},
    {ID_HTML_ORDERED_LIST, "Insert an ordered list\nOrdered List"},
    {ID_HTML_LIST_ITEM, "Insert a list item\nList Item"},
    {ID_HTML_PARAGRAPH, "Insert a paragraph\nParagraph"},
    {ID_HTML_LINE_BREAK, "Insert a line break\nLine Break"},
    {ID_HTML_HORIZONTAL_RULE, "Insert a horizontal rule\nHorizontal Rule"},
    {ID_HTML_EMAIL, "Insert an e-mail link\nEmail"},
    {ID_HTML_HYPERLINK, "Insert a hyperlink\nHyperlink"},
    {ID_HTML_IMAGE, "Insert an image\nImage"},
    {ID_HTML_TABLE, "Insert a table\nTable"},
    {ID_HTML_TABLE_ROW, "Insert a table row\nTable Row"},
    {ID_HTML_TABLE_DATA, "Insert a table data cell\nTable Data Cell"},

    // The status bar's data-source pane ("Data Source: <name>")
    {63940, "Data Source"},
};

}  // namespace

// Fills the string table from two sources: the fixed list above, then one prompt for each action
// kind in the editors' registry. The commands of the palette tools thus get their texts without a
// row in kShellStrings, and a kind added to the registry gets its prompt here with no change to
// this code. Only the pointer tool, ID_PALETTE_SELECT, has a fixed row, since it stands for no
// kind.
void RegisterShellStrings() {
    // The whole list goes in with one call, so a new text needs only a row. An id should carry one
    // text: Syntax Check has no row in the Project group because its number is already used by the
    // text of the build pane's button. The recent files and the Add items have a row for each
    // number of their range, four for the files and ten for the objects, so a longer range needs
    // more rows.
    corvane::res::RegisterStrings(kShellStrings);
    // The rows are read when this function runs, so a kind that joins the registry later would
    // have no prompt. An empty registry simply adds nothing, and the fixed texts are in place by
    // then.
    for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows()) {
        // RegisterStrings takes a range of entries, so the single prompt is wrapped in an array of
        // one. The id is the command of the kind's palette tool, which links the text to that
        // button. The prompt needs the same form as the fixed ones, status-bar text, line break,
        // tool tip, because it is passed on as the row holds it. The array lives for one turn of
        // the loop only, unlike kShellStrings, which lasts for the whole run.
        const StringEntry prompt[] = {{row.PaletteCommand(), row.prompt}};
        // One call per kind, each adding to what is registered already. The command of a kind must
        // differ from the ids in kShellStrings, otherwise two texts would compete for one id.
        corvane::res::RegisterStrings(prompt);
    }
}

}  // namespace corvane::shell
