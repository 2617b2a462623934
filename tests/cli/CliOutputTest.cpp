#include "CliFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class CliOutputTest : public CliFixture
{
protected:
    // The command with its standard output on /dev/full, where every write fails with ENOSPC.
    static CliProcess::Result runIntoFullDevice(const QStringList &arguments)
    {
        CliProcess process;
        process.setChildSetup([] {
            const int full = ::open("/dev/full", O_WRONLY);
            if (full >= 0)
                ::dup2(full, STDOUT_FILENO);
        });
        process.start(arguments);
        return process.waitForEnd();
    }

    // Two versions of the engine database: lot.vl as found, then a list imported over it.
    void makeTwoVersions() const
    {
        writeDatabase({1, 2});
        const QString file = TestEnvironment::home() + QStringLiteral("/other.vl");
        TestEnvironment::writeFile(file, pageAddress(3).toUtf8() + "\r\n");
        const auto imported = CliProcess::run({"database", "import", file});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    }
};

// Results that never arrive are a failure, said on standard error, whichever command made them.
TEST_F(CliOutputTest, AFailedWriteToStandardOutputIsReportedAndExitsOne)
{
    makeTwoVersions();
    // A run for the history to list.
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 0);
    const QList<QStringList> commands{
        {"history", "--format", "csv"},
        {"history", "--format", "json"},
        {"history"},
        {"database", "list"},
        {"database", "diff", "1", "2"},
        {"--version"},
        {"--help"},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const auto result = runIntoFullDevice(command);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("cannot write to standard output: No space left on device"))
            << result.err.toStdString();
    }
}

// A key shown nowhere and stored nowhere would be lost without a word: standard error has it.
TEST_F(CliOutputTest, ANewKeyThatCannotBeShownIsToldOnStandardError)
{
    const auto result = runIntoFullDevice({"indexnow", "key"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    const QRegularExpression told(
        QStringLiteral("velocast-cli indexnow key: the new key could not be written to standard output; it is "
                       "([0-9A-Za-z-]{8,128}), and it was not stored anywhere\\."));
    EXPECT_TRUE(told.match(QString::fromUtf8(result.err)).hasMatch()) << result.err.toStdString();

    const auto saved = runIntoFullDevice({"indexnow", "key", "--save"});
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_TRUE(saved.err.contains("Key stored in the settings.")) << saved.err.toStdString();
    EXPECT_TRUE(saved.err.contains("(kept as asked above)")) << saved.err.toStdString();
}

// `submit --json | head -1`: the reader goes after the first line, and the run stops as by
// Ctrl+C instead of dying of SIGPIPE, so that it is recorded as stopped.
TEST_F(CliOutputTest, AReaderThatGoesAwayStopsTheRunAndItIsRecordedStopped)
{
    writeDatabase({1, 2, 3, 4, 5});
    // Slow enough that head has gone before the second line is written.
    for (int page = 2; page <= 5; ++page)
        server.setFault(pagePath(page), {.delay = 300ms});
    const QString statusFile = TestEnvironment::home() + QStringLiteral("/status");
    QProcess shell;
    shell.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    shell.start(QStringLiteral("bash"),
                QStringList{"-c", "\"$0\" \"$@\" | head -1; echo \"${PIPESTATUS[0]}\" >" + statusFile,
                            QStringLiteral(VELOCAST_CLI), "submit", "--json"}
                    + detailOptions(goodDetails()));
    ASSERT_TRUE(shell.waitForFinished(60000));
    const QByteArray out = shell.readAllStandardOutput();
    const QByteArray err = shell.readAllStandardError();

    EXPECT_EQ(jsonLines(out).size(), 1) << out.toStdString();
    QFile status(statusFile);
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll().trimmed(), "1") << err.toStdString();
    EXPECT_TRUE(err.contains("cannot write to standard output: Broken pipe")) << err.toStdString();
    EXPECT_TRUE(serviceRequests().empty());
    const auto runs = openHistory().runs();
    ASSERT_EQ(runs.value().size(), 1);
    EXPECT_EQ(RunVocabulary::text(runs.value().front().outcome), "stopped");
    EXPECT_EQ(runs.value().front().tried(), 2);
}

} // namespace
