// "Site Properties" as Define Sites runs it: the OK and password states while typing, the values
// stored in the machine's registry (the password enciphered so that an outside Blowfish reads
// it, never in clear), an unchanged site leaving the hive file as it was, cleared values taken
// away, the replace question for a taken name, and a registry that refuses the write.

#include "studio/dialogs/site_properties_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/password_edit_check.h"
#include "studio/dialogs/site_dialogs.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/shell_seams.h"
#include "support/unwritable_folder.h"

namespace {

namespace modal = corvane::modal;
namespace sh = corvane::shell;
using corvane::test::Click;
using corvane::test::Enabled;
using corvane::test::TypeInto;
using SiteProperties = CSitePropertiesDialog;

// Each site is a subkey of this key, named after the site; the helpers below append the name after
// a backslash.
constexpr char kSites[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites";

// Lists the sites by counting an index up until the enumeration stops succeeding. A Sites key that
// cannot be opened gives an empty list, the same answer as a key without sites.
std::vector<std::string> Subkeys() {
    std::vector<std::string> names;
    HKEY sites = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSites, 0, KEY_READ, &sites) != ERROR_SUCCESS)
        return names;
    // A registry key name has at most 255 characters, so this holds the longest one with its
    // terminator.
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(sites, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names.emplace_back(name);
    RegCloseKey(sites);
    return names;
}

// The value names of a site in their order, and one value's bytes.
std::vector<std::string> ValueNames(const std::string& site) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSites) + "\\" + site).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return names;
    char name[256];
    // The size goes in as the room in the buffer and comes back as the length of the name, so the
    // loop sets it again each round. Without that, "Site Address" would leave 12, the longer "Site
    // User Name" would no longer fit, and the list would end early.
    DWORD size = sizeof name;
    for (DWORD i = 0;
         RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
        names.emplace_back(name);
    RegCloseKey(key);
    return names;
}
// Gives a value's bytes exactly as stored, with nothing trimmed: a stored terminator would make a
// comparison with plain text fail. A missing key or value gives an empty string, so a test that
// needs to tell absent from empty uses ValueNames.
std::string Value(const std::string& site, const char* value) {
    HKEY key = nullptr;
    std::string data;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSites) + "\\" + site).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    // The first call passes no buffer and only learns the size; the second fills a string made to
    // that size.
    if (RegQueryValueExA(key, value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        data.assign(size, '\0');
        RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
    }
    RegCloseKey(key);
    return data;
}

// Reads the hive from disk, which shows what was written out and not just what the registry
// answers through its calls.
std::string HiveFile() {
    return corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_LOCAL_MACHINE));
}

// Runs the dialog through the same shell entry the studio calls, with a queued handler playing the
// user. The tests judge the outcome by the returned code, the fields passed in and the registry.
class SitePropertiesDialog : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        RegisterRegistryStrings();
        // Cleared here and again in TearDown, so that what one test sets up at the seams does not
        // reach the next.
        ClearShellSeams();
        corvane::dialogs::RegisterDialogs();
    }
    void TearDown() override {
        ClearShellSeams();
        GuiTest::TearDown();
    }
    // Runs the dialog as Define Sites does without its list (the machine's sites answer).
    static INT_PTR Run(BOOL update, sh::SitePropertiesFields& fields,
                       std::function<void(SiteProperties&)> act) {
        // The expectation has to be in place before runSiteProperties is called, because that call
        // is modal: the handler does its typing and clicking inside it, and the result is known
        // only when it returns.
        modal::ExpectDialog(IDD_SITE_PROPERTIES, [act](const modal::Request& request) {
            auto& d = *static_cast<SiteProperties*>(request.object);
            QApplication::processEvents();
            act(d);
            // An accepted OK has already ended the dialog. A refused one leaves it open, and then
            // the handler answers IDCANCEL, so a test sees from the result of Run whether its OK
            // was taken.
            if (!d.IsEnded())
                return IDCANCEL;
            return IDOK;
        });
        return sh::Dialogs().runSiteProperties(nullptr, update, fields);
    }
    // Sends the command to the dialog itself instead of clicking the button. Tests that care
    // whether OK can be clicked therefore check its enabled state separately.
    static void PressOK(CDialog& dialog) {
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        QApplication::processEvents();
    }
    // Builds a fresh set on each call. Run takes the fields by reference and the dialog may change
    // them, so a test that runs the dialog again starts from a new copy.
    static sh::SitePropertiesFields Live() {
        sh::SitePropertiesFields fields;
        fields.name = "live";
        fields.address = "ftp.example.com";
        fields.userName = "ann";
        fields.password = "s3cret";
        fields.savePassword = TRUE;
        fields.directory = "/www";
        fields.passive = TRUE;
        return fields;
    }
};

TEST_F(SitePropertiesDialog, ATypedSiteIsStoredWithItsPasswordEnciphered) {
    sh::SitePropertiesFields fields;
    const INT_PTR result = Run(FALSE, fields, [](SiteProperties& d) {
        // The steps follow the rule for OK: nothing typed and a name alone both leave it disabled,
        // and the address as second value enables it. The default button moves with it, from
        // Cancel to OK, so that Enter does not aim at a disabled button.
        EXPECT_FALSE(Enabled(d, IDOK));
        // DM_GETDEFID answers with the control's id in the low word and a flag in the high word,
        // hence LOWORD.
        EXPECT_EQ(LOWORD(d.GetDefID()), IDCANCEL);
        EXPECT_FALSE(Enabled(d, SiteProperties::IDC_PASSWORD));
        TypeInto(d, SiteProperties::IDC_NAME, "live");
        EXPECT_FALSE(Enabled(d, IDOK));
        TypeInto(d, SiteProperties::IDC_ADDRESS, "ftp.example.com");
        // The user name is not needed.
        EXPECT_TRUE(Enabled(d, IDOK));
        EXPECT_EQ(LOWORD(d.GetDefID()), IDOK);
        TypeInto(d, SiteProperties::IDC_USER, "ann");
        // The password edit is disabled until this box is ticked, so the click has to come before
        // the typing.
        Click(d, SiteProperties::IDC_SAVE_PASSWORD);
        EXPECT_TRUE(Enabled(d, SiteProperties::IDC_PASSWORD));
        TypeInto(d, SiteProperties::IDC_PASSWORD, "s3cret");
        corvane::test::ExpectPasswordGivesNothingAway(*d.GetDlgItem(SiteProperties::IDC_PASSWORD),
                                                      "s3cret");
        Click(d, SiteProperties::IDC_PASSIVE);
        PressOK(d);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(std::string(fields.name), "live");
    // The list is exact in content and order. No directory was typed, and no value for one may
    // appear, not even an empty one.
    EXPECT_EQ(ValueNames("live"), (std::vector<std::string>{"Site Address", "Site User Name",
                                                            "Site Password", "PassiveMode"}));
    EXPECT_EQ(Value("live", "Site Address"), "ftp.example.com");
    // The clear password is looked for in the registry's own dump and in the file on disk, since
    // either could hold it without the other.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_LOCAL_MACHINE).find("s3cret"), std::string::npos);
    EXPECT_EQ(HiveFile().find("s3cret"), std::string::npos);

    // An outside Blowfish-CBC reads the stored form: vector, then the password padded with line
    // feeds, keyed by the MD5 digest of the registry password key.
    const std::string dir = corvane::test::MakeTempDir("sitepw");
    // The stored value and the key go to the script as files, which carries their bytes unchanged;
    // on a command line, zero bytes or quotes would break them.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/stored", Value("live", "Site Password")));
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/key", GetRegistryPasswordKey()));
    // The script takes the first 8 bytes, one Blowfish block, as the vector and decrypts the rest.
    // It strips no padding, so the comparison below sees the padding too.
    ASSERT_TRUE(corvane::test::WriteFile(
        dir + "/check.py",
        std::string("import hashlib, sys\n") + corvane::test::kPythonImportBlowfish +
            "from cryptography.hazmat.primitives.ciphers import Cipher, modes\n"
            "d = sys.argv[1]\n"
            "read = lambda n: open(d + '/' + n, 'rb').read()\n"
            "stored = read('stored')\n"
            "c = Cipher(Blowfish(hashlib.md5(read('key')).digest()), "
            "modes.CBC(stored[:8])).decryptor()\n"
            "open(d + '/plain', 'wb').write(c.update(stored[8:]) + c.finalize())\n"));
    // Error output is joined to standard output, so a Python traceback shows up in the test log
    // beside the failed command.
    const std::string command =
        std::string(corvane::test::kPython) + " '" + dir + "/check.py' '" + dir + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // CBC works on whole blocks of 8 bytes: "s3cret" has 6, so two line feeds fill the block.
    EXPECT_EQ(corvane::test::ReadFile(dir + "/plain"), "s3cret\n\n");
}

TEST_F(SitePropertiesDialog, UnchangedValuesLeaveTheHiveAndClearedOnesAreTakenAway) {
    sh::SitePropertiesFields fields = Live();
    // Stores the site first, so that the runs below update something that exists.
    ASSERT_EQ(Run(FALSE, fields, [](SiteProperties& d) { PressOK(d); }), IDOK);
    const std::string before = HiveFile();
    fields = Live();
    ASSERT_EQ(Run(TRUE, fields,
                  [](SiteProperties& d) {
                      // The fields arrive filled, so OK and the password edit must be enabled
                      // before a key is touched.
                      EXPECT_TRUE(Enabled(d, IDOK));
                      EXPECT_TRUE(Enabled(d, SiteProperties::IDC_PASSWORD));
                      PressOK(d);
                  }),
              IDOK);
    // The comparison covers the enciphered password too. Its stored form begins with a vector, so
    // enciphering the same password again under a different vector would change the file.
    EXPECT_EQ(HiveFile(), before);

    fields = Live();
    ASSERT_EQ(Run(TRUE, fields,
                  [](SiteProperties& d) {
                      // Three values are cleared in one run: user name and directory by emptying
                      // the edits, the password by unticking its box. Address and passive mode are
                      // left alone and must be the only values that remain.
                      TypeInto(d, SiteProperties::IDC_USER, "");
                      TypeInto(d, SiteProperties::IDC_DIRECTORY, "");
                      Click(d, SiteProperties::IDC_SAVE_PASSWORD);
                      EXPECT_FALSE(Enabled(d, SiteProperties::IDC_PASSWORD));
                      PressOK(d);
                  }),
              IDOK);
    // A cleared user name used to stay stored.
    EXPECT_EQ(ValueNames("live"), (std::vector<std::string>{"Site Address", "PassiveMode"}));
}

TEST_F(SitePropertiesDialog, ATakenNameAsksBeforeItIsReplaced) {
    sh::SitePropertiesFields fields = Live();
    ASSERT_EQ(Run(FALSE, fields, [](SiteProperties& d) { PressOK(d); }), IDOK);
    // The expectations are nested as the dialogs are: the handler of Define Sites queues one for
    // Site Properties just before the click that opens it, and that one queues the message box
    // just before the OK that raises it.
    modal::ExpectDialog(IDD_DEFINE_SITES, [](const modal::Request& request) {
        auto& define = *static_cast<CDialog*>(request.object);
        QApplication::processEvents();
        // Update: the same name in other letters asks, and Yes leaves one key spelled anew.
        modal::ExpectDialog(IDD_SITE_PROPERTIES, [](const modal::Request& inner) {
            auto& d = *static_cast<SiteProperties*>(inner.object);
            QApplication::processEvents();
            TypeInto(d, SiteProperties::IDC_NAME, "LIVE");
            modal::ExpectMessageBox("The site, LIVE, already exists. Do you want to replace it?",
                                    IDYES);
            PressOK(d);
            // With Yes the dialog ends by itself; if it is still open, it is cancelled so that the
            // outer dialog can go on.
            return d.IsEnded() ? IDOK : IDCANCEL;
        });
        Click(define, CDefineSitesDialog::IDC_UPDATE);
        // One entry in the new spelling shows that the list treats "live" and "LIVE" as the same
        // site; a comparison by case would leave two.
        EXPECT_EQ(corvane::test::ListEntries(define, CDefineSitesDialog::IDC_LIST),
                  std::vector<std::string>{"LIVE"});
        // New with a listed name: No keeps the dialog open with what was typed.
        modal::ExpectDialog(IDD_SITE_PROPERTIES, [](const modal::Request& inner) {
            auto& d = *static_cast<SiteProperties*>(inner.object);
            QApplication::processEvents();
            // The list now holds "LIVE", so typing "live" again tests a match that differs only in
            // case, this time for a new site.
            TypeInto(d, SiteProperties::IDC_NAME, "live");
            TypeInto(d, SiteProperties::IDC_ADDRESS, "other.example");
            modal::ExpectMessageBox("The site, live, already exists.", IDNO);
            PressOK(d);
            // No must not count as a cancel: the dialog stays open with its text, so the user can
            // pick another name.
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(corvane::test::Text(d, SiteProperties::IDC_NAME), "live");
            EXPECT_EQ(corvane::test::Text(d, SiteProperties::IDC_ADDRESS), "other.example");
            return IDCANCEL;
        });
        Click(define, CDefineSitesDialog::IDC_NEW);
        return IDOK;
    });
    sh::Dialogs().runDefineSites(nullptr);
    // The keys are read after both dialogs have closed. One key proves that the replaced spelling
    // is gone, and its address proves that "other.example" from the cancelled New was not stored.
    EXPECT_EQ(Subkeys(), std::vector<std::string>{"LIVE"});
    EXPECT_EQ(Value("LIVE", "Site Address"), "ftp.example.com");
}

TEST_F(SitePropertiesDialog, ARefusedWriteSaysWhyAndKeepsTheDialogAndTheSite) {
    sh::SitePropertiesFields fields = Live();
    ASSERT_EQ(Run(FALSE, fields, [](SiteProperties& d) { PressOK(d); }), IDOK);
    // Taken after the site is stored and before the refused change, as the state that must
    // survive.
    const std::string before = corvane::registry::DumpHive(HKEY_LOCAL_MACHINE);
    fields = Live();
    const INT_PTR result = Run(TRUE, fields, [](SiteProperties& d) {
        TypeInto(d, SiteProperties::IDC_NAME, "moved");
        // Made before OK is pressed and kept until the lambda ends, so the attempt to store falls
        // within its lifetime.
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        modal::ExpectMessageBox("could not be stored", IDOK);
        PressOK(d);
        EXPECT_FALSE(d.IsEnded());
    });
    // The dialog was still open after OK, so the handler in Run cancelled it. The caller's fields
    // must then keep the old name and not the typed "moved".
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(std::string(fields.name), "live");
    // Renaming touches two keys, the new one and the old one. An equal dump shows that neither
    // half of it remained after the failure.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_LOCAL_MACHINE), before);
}

}  // namespace
