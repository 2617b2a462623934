/*
 * Checks where the endpoint addresses, the data folder and the version texts come from, by
 * comparing the public getters with fixed values. The override test changes endpoints.conf between
 * calls in one process, so it holds only while the getters look at the files again and keep no
 * earlier answer.
 */
#include "core/base/ApplicationInfo.h"
#include "core/settings/Endpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

void writeEndpoints(const QString &folder, const QByteArray &content)
{
    // mkpath() also succeeds when the folder exists, and WriteOnly truncates, so a second call
    // replaces the file whole.
    QDir().mkpath(folder + "/velocast3");
    QFile file(folder + "/velocast3/endpoints.conf");
    // A failed ASSERT returns from this helper only; the calling test still runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(ProgramConfiguration, BuiltInEndpointsPointAtTheLocalSandbox)
{
    EXPECT_EQ(Endpoints::VendorWebBase(TestEnvironment::locations()), "http://127.0.0.1:8480");
    EXPECT_EQ(Endpoints::SubmissionHost(TestEnvironment::locations()), "127.0.0.1:8480");
    EXPECT_EQ(Endpoints::IndexNowEndpoint(TestEnvironment::locations()), "http://127.0.0.1:8480/indexnow");
}

TEST(ProgramConfiguration, UserEndpointsOverrideSystemOnesAndTheBuild)
{
    writeEndpoints(qEnvironmentVariable("XDG_CONFIG_DIRS"),
                   "VendorWebBase=http://system.test\nSubmissionHost=system.test:81\n"
                   "IndexNowEndpoint=https://indexnow.system.test/indexnow\n");
    EXPECT_EQ(Endpoints::VendorWebBase(TestEnvironment::locations()), "http://system.test");
    EXPECT_EQ(Endpoints::SubmissionHost(TestEnvironment::locations()), "system.test:81");
    EXPECT_EQ(Endpoints::IndexNowEndpoint(TestEnvironment::locations()), "https://indexnow.system.test/indexnow");

    // The user's file names one key, and the other two fall back to the built-in values, not to
    // the system file: the first file found counts whole, with no merging key by key. The slash
    // after 9000 is dropped.
    writeEndpoints(TestEnvironment::configHome(), "VendorWebBase=http://127.0.0.9:9000/\n");
    EXPECT_EQ(Endpoints::VendorWebBase(TestEnvironment::locations()), "http://127.0.0.9:9000");
    EXPECT_EQ(Endpoints::SubmissionHost(TestEnvironment::locations()), "127.0.0.1:8480");
    EXPECT_EQ(Endpoints::IndexNowEndpoint(TestEnvironment::locations()), "http://127.0.0.1:8480/indexnow");
}

TEST(ProgramConfiguration, AnEndpointsFileThatIsNoRegularFileIsPassedOver)
{
    const QString path = TestEnvironment::configHome() + "/velocast3/endpoints.conf";
    QDir().mkpath(TestEnvironment::configHome() + "/velocast3");
    // Opening a pipe for reading can block while it has no writer, so the lookup has to rule it
    // out before that.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(Endpoints::VendorWebBase(TestEnvironment::locations()), "http://127.0.0.1:8480");
}

TEST(ProgramConfiguration, TheApplicationFolderIsThePerUserDataFolder)
{
    const QString folder = TestEnvironment::locations().dataFolder();
    EXPECT_EQ(folder, TestEnvironment::dataHome() + "/velocast3");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ProgramConfiguration, VersionComesFromTheBuild)
{
    EXPECT_EQ(ApplicationInfo::versionMajor(), 3);
    EXPECT_EQ(ApplicationInfo::versionMinor(), 5);
    EXPECT_EQ(ApplicationInfo::versionRevision(), 6);
    EXPECT_EQ(ApplicationInfo::welcomeVersionText(), "Velocast version 3.5.6");
    EXPECT_EQ(ApplicationInfo::versionPagePath(), "/3_5_6.htm");
    EXPECT_EQ(ApplicationInfo::userAgent(), "Velocast/3.5.6");
    EXPECT_EQ(ApplicationInfo::versionLabel(), "Version 3.5.6");
}
