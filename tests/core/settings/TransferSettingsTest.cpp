/*
 * Follows the time-out and the proxy from settings.ini through TransferSettings into an Inet
 * object, and back into the file on saving. recordFirstRun() is checked as well: an empty or
 * missing time-out marks a first run, and the default is then saved so that the next call is no
 * longer one.
 */
#include "core/settings/TransferSettings.h"
#include "core/net/Inet.h"
#include "core/settings/ProgramSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray storeContents()
{
    // The placeholder text keeps a missing store apart from an empty one.
    QFile file(TestEnvironment::locations().settingsFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(TransferSettings, AFileEditedByHandReachesTheComponent)
{
    const struct {
        const char *file;
        int seconds;
        QString proxy;
    } cases[] = {
        {"[Inet]\nTimeout=45\n", 45, {}},
        {"[INET]\r\nTIMEOUT=45\r\nPROXY=http://127.0.0.1:3128\r\n", 45, "http://127.0.0.1:3128"},
        {"[inet]\ntimeout=12\nproxy=a,b\n", 12, "a,b"},
        {"[inet]\ntimeout=soon\n", TransferSettings::DefaultTimeout, {}},
        {"", TransferSettings::DefaultTimeout, {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.file);
        TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, entry.file);
        const TransferSettings settings = TransferSettings::read(TestEnvironment::locations());
        EXPECT_EQ(settings.timeoutSeconds, entry.seconds);
        EXPECT_EQ(settings.proxy, entry.proxy);

        Inet inet;
        // An old proxy is set first, so applyTo() has to hand over an empty one too; skipping it
        // would leave the stale proxy in use.
        inet.setProxy(QStringLiteral("http://stale.test:1"));
        settings.applyTo(inet);
        EXPECT_EQ(inet.RequestTimeout(), entry.seconds);
        EXPECT_EQ(inet.Proxy(), entry.proxy);
    }
}

TEST(TransferSettings, SavingWritesTheKeysAsEarlierVersionsDid)
{
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    ASSERT_FALSE((TransferSettings{-1, QStringLiteral("a,b")}.save(TestEnvironment::locations())));
    EXPECT_EQ(storeContents(), "[inet]\nproxy=\"a,b\"\ntimeout=-1\n");
    const TransferSettings back = TransferSettings::read(TestEnvironment::locations());
    EXPECT_EQ(back.timeoutSeconds, -1);
    EXPECT_EQ(back.proxy, "a,b");
}

TEST(TransferSettings, TheFirstRunSavesOnlyTheDefaultTimeOutAndLaterRunsSaveNothing)
{
    // The time-out alone decides: a stored proxy does not stop a first run and is kept, while 0
    // counts as a value. In the last two rows the file must stay the same to the byte, spelling
    // included.
    const struct {
        const char *file;
        bool isFirst;
        QByteArray after;
    } cases[] = {
        {nullptr, true, "[inet]\ntimeout=30\n"},
        {"[inet]\ntimeout=\n", true, "[inet]\ntimeout=30\n"},
        {"[inet]\nproxy=http://127.0.0.1:3128\n", true, "[inet]\nproxy=http://127.0.0.1:3128\ntimeout=30\n"},
        {"[Inet]\nTimeout=45\n", false, "[Inet]\nTimeout=45\n"},
        {"[inet]\ntimeout=0\n", false, "[inet]\ntimeout=0\n"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.file ? entry.file : "no file");
        QFile::remove(TestEnvironment::locations().settingsFile);
        if (entry.file)
            TestEnvironment::writeFile(TestEnvironment::locations().settingsFile, entry.file);

        const TransferSettings::FirstRun firstRun = TransferSettings::recordFirstRun(TestEnvironment::locations());
        EXPECT_EQ(firstRun.isFirst, entry.isFirst);
        EXPECT_FALSE(firstRun.saveError.has_value());
        EXPECT_EQ(storeContents(), entry.after);
        // By now a time-out is stored in each case, either by the first call or from the start.
        EXPECT_FALSE(TransferSettings::recordFirstRun(TestEnvironment::locations()).isFirst);
    }
}
