// The studio program's string table: document strings of the templates, the named texts and
// messages of the shell, and a prompt for every menu and toolbar command ("status-bar text\ntool
// tip"; the toolbars show the second half as the button's tip).

#include "platform/afx/win_app.h"
#include "platform/win32/resources.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

using corvane::res::StringEntry;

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
    {107, "\nBranch To Action"},
    {108, "\nSearch Action"},
    {109, "\nDelete Action"},
    {110, "\nInsert Action"},
    {111, "\nUpdate Action"},
    {IDR_RECORD_BUILDER, "\nNew Record Builder"},
    {113, "\nDirect DBMS"},
    {115, "\nExternal Action"},
    {IDR_SQL_QUERY, "\nSQL Query"},
    {123, "\nPresentation Page Action"},
    {141, "\nBegin Transaction"},
    {142, "\nEnd Transaction"},
    {143, "\nFile Action"},
    {144, "\nIf / Else If / Else Actions"},
    {146, "\nAssign Action"},
    {400, "\nMail Action"},
    {401, "\nScript Action"},
    {402, "\nWhile Loop Action"},
    {403, "\nFor Loop Action"},
    {724, "\nCall Method"},
    {730, "\nCreate Object"},
    {769, "\nObjects Loop Action"},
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
    {57600, "Create a new Corvane application file\nNew Application File"},
    {33179, "Create a new Corvane class file\nNew Class File"},
    {33125, "Create a new HTML, ZML or text file\nNew Text File"},
    {57601, "Open an existing file\nOpen"},
    {57602, "Close the active document\nClose"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name\nSave As"},
    {33148, "Save all open documents\nSave All"},
    {33106, "Convert text files to the current meta tag syntax\nConvert Text File"},
    {57607, "Print the active document\nPrint"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_FILE_MRU_FILE1 + 1, "Open this document"},
    {ID_FILE_MRU_FILE1 + 2, "Open this document"},
    {ID_FILE_MRU_FILE1 + 3, "Open this document"},
    {57665, "Quit the application; prompts to save documents\nExit"},

    // Edit
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57637, "Insert Clipboard contents\nPaste"},
    {57632, "Delete the selection\nDelete"},
    {33064, "Switch between inserting and overwriting\nInsert"},
    {32810, "Renames the selected item.\nRename"},
    {24634, "Select the entire document\nSelect All"},
    {57636, "Find the specified text\nFind"},
    {57641, "Replace specific text with different text\nReplace"},
    {887, "Go to a line of the active text\nGoto"},
    {32937, "Insert a meta tag at the caret\nInsert Meta Tag"},
    {32940, "Create a new snippet\nNew Snippet"},
    {32941, "Create a new snippet folder\nNew Snippet Folder"},
    {32980, "Rename the selected snippet\nRename Snippet"},
    {32981, "Insert the selected snippet into the active text\nInsert Snippet"},
    {32982, "Copy the selected snippet\nCopy Snippet"},
    {32983, "Delete the selected snippets\nDelete Snippet"},
    {32984, "Edit the selected snippets\nEdit Snippet"},
    {33180, "Define the deployment sites\nDefine Sites"},
    {32783, "Change the studio's options\nPreferences"},

    // View
    {32909, "Show or hide the workspace\nToggle Workspace"},
    {32805, "Show or hide the actions bar\nToggle Actions Bar"},
    {32802, "Show or hide the attributes bar\nToggle Attributes Bar"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
    {32803, "Show or hide the HTML toolbar\nToggle HTML Toolbar"},
    {33147, "Bring the next workspace tab to the front\nCycle Workspace"},
    {33192, "Bring the previous workspace tab to the front\nCycle Workspace Back"},
    {32888, "Show or hide the properties of the selected item\nProperties"},
    {32936, "Wrap long lines in the text windows\nWord Wrap"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},

    // Attributes
    {32772, "Edit the HTML shown when the action has results\nResults HTML"},
    {32774, "Edit the HTML shown when the action has no results\nNo Results HTML"},
    {32773, "Edit the HTML shown when the action fails\nError HTML"},
    {32775, "Push the results of the action\nPush"},
    {33047, "Choose the data source of the action\nSet Data Source"},
    {32883, "Open the action's SQL in the SQL query window\nSQL Query"},
    {32930, "Group the selected actions\nGroup"},
    {32931, "Ungroup the selected group\nUngroup"},
    {33135, "Switch debugging of the application file on or off\nDebug File"},
    {32796, "Edit the titles of the page's buttons\nButton Titles"},
    {32797, "Edit the page's footer HTML\nFooter HTML"},
    {32798, "Edit the page format\nPage Format"},
    {32799, "Edit the page's header HTML\nHeader HTML"},
    {32800, "Edit the HTML shown after a new record was added\nNew Record Response HTML"},
    {32807, "Edit the properties of the selected field\nField Properties"},
    {605, "Edit the HTML shown after a record was deleted\nDelete Response HTML"},
    {606, "Edit the HTML shown after a record was updated\nUpdate Response HTML"},

    // SQL query tool
    {32865, "Connect to the data source\nConnect"},
    {32866, "Disconnect from the data source\nDisconnect"},
    {32867, "Commit the current transaction\nCommit"},
    {32868, "Roll the current transaction back\nRollback"},
    {32869, "Execute the SQL statement\nExecute"},

    // DataSource
    {33039, "Create a new data source\nNew DataSource"},
    {33041, "Create a new JDBC data source\nNew JDBC DataSource"},
    {33042, "Create a new ODBC data source\nNew ODBC DataSource"},
    {33043, "Create a new Oracle data source\nNew Oracle DataSource"},
    {33045, "Modify the selected data source\nModify DataSource"},
    {33046, "Delete the selected data source\nDelete DataSource"},
    {33048, "Select the tables of the data source\nSelect Tables"},
    {33049, "Reload the data source's tables\nReload"},
    {33051, "Make the selected column a primary key\nPrimary Key"},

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
    {33126, "Create a new project\nNew Project"},
    {33127, "Open an existing project\nOpen Project"},
    {33128, "Close the project\nClose Project"},
    {33130, "Add files to the project\nAdd Files"},
    {33181, "Add a deployment site to the project\nAdd Site"},
    {33171, "Modify the project's AST signature\nModify Project AST Signature"},
    {891, "Compile the project's files for J2EE\nCompile for J2EE"},
    {892, "Remove the compiler's output\nClean"},
    {33137, "Get the latest version of the selected files\nGet Latest Version"},
    {33138, "Check the selected files out\nCheck Out"},
    {33139, "Check the selected files in\nCheck In"},
    {33140, "Undo the check-out of the selected files\nUndo Check Out"},
    {33141, "Add the selected files to source control\nAdd to Source Control"},
    {33142, "Remove the selected files from source control\nRemove from Source Control"},
    {33143, "Refresh the source control status of the files\nRefresh Status"},
    {33144, "Run the source control system's browser\nSource Control Browser"},

    // Window
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57649, "Arrange icons at the bottom of the window\nArrange Icons"},
    {32863, "Open or bring forward the SQL query window\nSQL Query"},
    {33175, "Close all open windows\nClose All"},

    // Help
    {57670, "Show the help home page\nHelp Home Page"},
    {915, "Show the Programmer Guide\nProgrammer Guide"},
    {916, "Show the Dev Studio Guide\nDev Studio Guide"},
    {33114, "Show the Javascript reference\nJavascript"},
    {33236, "Open an HTML reference on the web\nHTML Online Reference"},
    {33237, "Open a CSS reference on the web\nCSS Online Reference"},
    {33233, "Visit Corvane on the web\nCorvane on the Web"},
    {33222, "Show the tip of the day\nTip Of The Day"},
    {57664, "Display program information, version number and copyright\nAbout"},

    // The actions bar: the pointer (the kinds' tools take their prompts from the kinds' registry)
    {32820, "Select an action\nSelect"},

    // The HTML toolbar
    {33251, "Insert a page template\nPage Template"},
    {33252, "Insert a frame set of rows and columns\nMix Frame"},
    {33253, "Insert a frame set of columns\nVertical Frame"},
    {33254, "Insert a frame set of rows\nHorizontal Frame"},
    {33255, "Insert a font tag\nFont"},
    {33256, "Insert a heading\nHeading"},
    {33257, "Insert bold tags\nBold"},
    {33258, "Insert italic tags\nItalic"},
    {33259, "Insert underline tags\nUnderline"},
    {33260, "Insert a left-aligned paragraph\nLeft"},
    {33261, "Insert a centred paragraph\nCenter"},
    {33262, "Insert a right-aligned paragraph\nRight"},
    {33263, "Insert an unordered list\nUnordered List"},
    {33264, "Insert an ordered list\nOrdered List"},
    {33265, "Insert a list item\nList Item"},
    {33266, "Insert a paragraph\nParagraph"},
    {33267, "Insert a line break\nLine Break"},
    {33268, "Insert a horizontal rule\nHorizontal Rule"},
    {33269, "Insert an e-mail link\nEmail"},
    {33270, "Insert a hyperlink\nHyperlink"},
    {33271, "Insert an image\nImage"},
    {33272, "Insert a table\nTable"},
    {33273, "Insert a table row\nTable Row"},
    {33274, "Insert a table data cell\nTable Data Cell"},

    // The status bar's data-source pane ("Data Source: <name>")
    {63940, "Data Source"},
};

}  // namespace

void RegisterShellStrings() {
    corvane::res::RegisterStrings(kShellStrings);
    for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows()) {
        const StringEntry prompt[] = {{row.paletteCommand, row.prompt}};
        corvane::res::RegisterStrings(prompt);
    }
}

}  // namespace corvane::shell
