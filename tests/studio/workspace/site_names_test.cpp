// Names with accents and blanks on their way to a site and back, against real FTP servers: one
// that speaks UTF-8 on its own (pyftpdlib), vsftpd announcing UTF8, and vsftpd without it, which
// keeps names as the bytes it gets.

#include <gtest/gtest.h>

#include "platform/core/codepage.h"
#include "platform/win32/modal_service.h"
#include "studio/workspace/site_test_support.h"

namespace {

using namespace corvane::test;

std::string Windows1252Of(const std::string& utf8) {
    return Cp1252FromQString(QString::fromStdString(utf8));
}

// Every regular file below the folder by its relative path as the bytes the file system holds:
// unlike Tree, no conversion of the names can hide a difference.
std::map<std::string, std::string> RawTree(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).native()] = ReadAll(entry.path().native());
    }
    return files;
}

class SiteFtpNames : public SiteFtpFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer(GetParam());
        if (server == nullptr)
            return;
        site.m_strRemoteDirectory = (testDir + "/deploy").c_str();
        ASSERT_TRUE(Connected());
    }

    bool ServerSpeaksUtf8() const { return std::string(GetParam()) != "vsftpd"; }

    // A file item whose name and path are the studio's texts, for a file written on disk
    // under its UTF-8 path.
    CProjectItem* File(CProjectItemFolder* parent, const std::string& relative,
                       const std::string& name, const std::string& data) {
        const std::string path = Local("src/" + relative);
        WriteAll(path, data);
        return parent->AddFile(Windows1252Of(name).c_str(), Windows1252Of(path).c_str(), 0, 0);
    }

    CProjectItemFolder root{nullptr, kProjectItemFixed | kProjectItemStandard};
    CProjectItemFolder* files =
        root.AddFolder("Files", kProjectItemFixed | kProjectItemStandard, 5);
};

TEST_P(SiteFtpNames, ADeployKeepsAccentedAndSpacedNamesAndADownloadBringsThemBack) {
    CProjectItemFolder* summer = files->AddFolder(Windows1252Of("Dossier été").c_str(), 0, 0);
    CProjectItemFolder* deeper = summer->AddFolder(Windows1252Of("Ünï cødé").c_str(), 0, 0);
    auto* list = new CProjectItemList;
    list->AddTail(File(files, "a b.txt", "a b.txt", "top"));
    list->AddTail(File(summer, "café crème.txt", "café crème.txt", "coffee"));
    list->AddTail(File(summer, "naïve.zaf", "naïve.zaf", std::string(3000, 'z')));
    // The euro sign is one of the code page's bytes that Latin-1 lacks.
    list->AddTail(File(deeper, "résumé €.txt", "résumé €.txt", "euro"));
    ASSERT_TRUE(connection->StartUpload(list));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);

    const std::map<std::string, std::string> deployed = {
        {"a b.txt", "top"},
        {"Dossier été/café crème.txt", "coffee"},
        {"Dossier été/naïve.zaf", std::string(3000, 'z')},
        {"Dossier été/Ünï cødé/résumé €.txt", "euro"},
    };
    // A server without UTF8 stores the code page's bytes, as ever.
    std::map<std::string, std::string> expected;
    for (const auto& [name, data] : deployed)
        expected[ServerSpeaksUtf8() ? name : Windows1252Of(name)] = data;
    EXPECT_EQ(RawTree(Served("deploy")), expected);

    // The listing, the folders entered by the server's spelling and the files fetched all map
    // back to the same names. A project of its own, so that no file item names a local path.
    listener.Clear();
    const std::string back = (localRoot / "back").string() + "/";
    CProjectItemFolder otherRoot(nullptr, kProjectItemFixed | kProjectItemStandard);
    CProjectItemFolder* otherFiles =
        otherRoot.AddFolder("Files", kProjectItemFixed | kProjectItemStandard, 5);
    auto* folders = new CProjectItemList;
    folders->AddTail(otherFiles->AddFolder(Windows1252Of("Dossier été").c_str(), 0, 0));
    ASSERT_TRUE(connection->StartDownload(folders, back.c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    std::map<std::string, std::string> fetched = deployed;
    fetched.erase("a b.txt");
    EXPECT_EQ(RawTree(back), fetched);
}

class SiteFtpUtf8Names : public SiteFtpNames {};

TEST_P(SiteFtpUtf8Names, ANameOutsideTheCodePageIsReportedAndNeverFetchedUnderAnother) {
    WriteAll(Served("deploy/Dossier été/日本.txt"), "far");
    WriteAll(Served("deploy/Dossier été/ok é.txt"), "near");
    if (std::string(GetParam()).starts_with("vsftpd")) {
        for (const auto& entry : fs::recursive_directory_iterator(Served("deploy")))
            fs::permissions(entry.path(), fs::perms::all);
    }
    corvane::modal::ExpectMessageBox("download the file \"??.txt\"", IDYES);
    CProjectItemFolder* summer = files->AddFolder(Windows1252Of("Dossier été").c_str(), 0, 0);
    auto* folders = new CProjectItemList;
    folders->AddTail(summer);
    ASSERT_TRUE(connection->StartDownload(folders, (localDir.string() + "/").c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    const std::map<std::string, std::string> expected = {{"Dossier été/ok é.txt", "near"}};
    EXPECT_EQ(RawTree(localDir.string()), expected);
}

std::string KindName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(SiteFtp, SiteFtpNames,
                         ::testing::Values("pyftpdlib", "vsftpd-utf8", "vsftpd"), KindName);
INSTANTIATE_TEST_SUITE_P(SiteFtp, SiteFtpUtf8Names, ::testing::Values("pyftpdlib", "vsftpd-utf8"),
                         KindName);

}  // namespace
