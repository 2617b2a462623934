/*
 * Tests the window in which a person edits the list of update services and pings them. The fixture
 * clears the saved settings and makes a sandbox address the built-in default, then open() builds
 * the window on those files. The tests work the widgets by object name and check three places: the
 * rows of the list, the files written by OK, and the pings that reached the server and the history
 * database. Opening again builds a new window, which shows what was really saved.
 */
#include "gui/updateservices/UpdateServicesWindow.h"
#include "core/announce/UpdateServiceList.h"
#include "core/announce/UpdateServiceSettings.h"
#include "sandbox/SandboxServer.h"
#include "support/LayoutCheck.h"
#include "support/PlainSql.h"
#include "support/SandboxEndpoints.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using SandboxEndpoints::url;

namespace {

class UpdateServicesWindowTest : public ::testing::Test
{
protected:
    // Both files are removed so that no test sees the list or settings of an earlier one. The
    // endpoints file has to be written before open(), since the window takes its default service
    // from it.
    UpdateServicesWindowTest()
    {
        EXPECT_TRUE(server.start());
        QFile::remove(TestEnvironment::locations().settingsFile);
        QFile::remove(TestEnvironment::locations().updateServicesFile);
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "UpdateServices=" + url(server, "/RPC2").toUtf8() + "\n");
    }

    // A second call replaces the window: the new one is built first, then the old one is
    // destroyed. Pointers to the old window's widgets are invalid after that.
    UpdateServicesWindow &open()
    {
        window = std::make_unique<UpdateServicesWindow>(TestEnvironment::locations());
        window->setSiteDetails(QStringLiteral("Tea Garden"), url(server, "/"));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // The texts of one column from top to bottom: 0 holds the service addresses, 1 the answers to
    // a ping.
    QStringList column(int index) const
    {
        QStringList texts;
        const auto *list = child<QTreeWidget>("lstServices");
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts.append(list->topLevelItem(row)->text(index));
        return texts;
    }

    void addService(const QString &service)
    {
        child<QLineEdit>("txtService")->setText(service);
        QTest::keyClick(child<QLineEdit>("txtService"), Qt::Key_Return);
    }

    SandboxServer server;
    std::unique_ptr<UpdateServicesWindow> window;
};

} // namespace

// The list starts as the defaults; add, remove and reset change it, OK keeps it and the rest.
TEST_F(UpdateServicesWindowTest, EditsTheListAndOkSavesEverything)
{
    open();
    const QString defaultService = url(server, "/RPC2");
    EXPECT_EQ(column(0), QStringList{defaultService});
    // The name given by setSiteDetails is only a placeholder, while the address is filled in as
    // real text.
    EXPECT_EQ(child<QLineEdit>("txtSiteName")->placeholderText(), "Tea Garden");
    EXPECT_EQ(child<QLineEdit>("txtSiteUrl")->text(), url(server, "/"));

    addService(url(server, "/RPC2/plain"));
    // Adding the same address again changes nothing: the list keeps two rows, not three.
    addService(url(server, "/RPC2/plain"));
    EXPECT_EQ(column(0), (QStringList{defaultService, url(server, "/RPC2/plain")}));
    child<QTreeWidget>("lstServices")->setCurrentItem(child<QTreeWidget>("lstServices")->topLevelItem(0));
    child<QPushButton>("cmdRemove")->click();
    EXPECT_EQ(column(0), QStringList{url(server, "/RPC2/plain")});
    child<QLineEdit>("txtSiteName")->setText(QStringLiteral("Tea & Cake"));
    child<QLineEdit>("txtFeed")->setText(url(server, "/feeds/rss.xml"));
    child<QCheckBox>("chkPingOnSubmit")->setChecked(true);
    child<QPushButton>("cmdOK")->click();
    // OK hides the window, but the fixture still owns it.
    EXPECT_FALSE(window->isVisible());

    const DataLocations locations = TestEnvironment::locations();
    EXPECT_EQ(UpdateServiceList::read(locations), QStringList{url(server, "/RPC2/plain")});
    const UpdateServiceSettings saved = UpdateServiceSettings::read(locations);
    EXPECT_EQ(saved.siteName, "Tea & Cake");
    EXPECT_EQ(saved.feed, url(server, "/feeds/rss.xml"));
    EXPECT_TRUE(saved.pingOnSubmit);
    // This box was never ticked, so it must be read back as off beside the one that was.
    EXPECT_FALSE(saved.publishOnSubmit);

    open();
    EXPECT_EQ(child<QLineEdit>("txtSiteName")->text(), "Tea & Cake");
    child<QPushButton>("cmdReset")->click();
    EXPECT_EQ(column(0), QStringList{defaultService});
    child<QPushButton>("cmdOK")->click();
    // Back to the defaults: the list follows the build again, no file holds it.
    EXPECT_FALSE(QFile::exists(locations.updateServicesFile));
}

// Ping Now: each service's answer in its row as it comes, and in the ledger.
TEST_F(UpdateServicesWindowTest, PingNowShowsEachAnswerAndKeepsIt)
{
    open();
    addService(url(server, "/RPC2/plain"));
    addService(url(server, "/RPC2/refusing"));
    child<QPushButton>("cmdPingNow")->click();
    // The pings run in the background, so events must be processed until the last answer is in.
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !window->isPinging(); }));
    EXPECT_EQ(column(1), (QStringList{"accepted: Thanks for the ping.", "accepted: Thanks for the ping.",
                                      "refused: This site is not listed here."}));
    // Three services give four calls: the plain one turns down the extended call and is asked
    // again with the plain one, so 1 + 2 + 1 = 4.
    EXPECT_EQ(server.pings().size(), 4u);
    // The name field was left empty, so the placeholder name is what gets sent.
    EXPECT_EQ(server.pings()[0].parameters[0], "Tea Garden");
    const PlainSql sql(TestEnvironment::locations().historyFile);
    // The ledger rows may be written after the window has stopped pinging, so they are waited for
    // too.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return sql.value(QStringLiteral("SELECT COUNT(*) FROM indexnow_requests")).toInt() == 4; }));
    EXPECT_EQ(sql.value(QStringLiteral("SELECT channel || ' ' || front_end FROM indexnow_announcements")).toString(),
              "ping window");
}

TEST_F(UpdateServicesWindowTest, FitsItsTextsAtTheDefaultFontAndALargerOne)
{
    const QFont defaultFont = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = defaultFont;
        // Scaled from the saved default, not from the current font, so the factors don't multiply.
        // The font is set before open(), so the window is laid out with it.
        font.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(font);
        open();
        QCoreApplication::processEvents();
        const QStringList problems = LayoutCheck::problems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    // The application font is shared by the whole process, and later tests would inherit the
    // larger one.
    QApplication::setFont(defaultFont);
}
