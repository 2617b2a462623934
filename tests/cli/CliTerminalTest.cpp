#include "CliFixture.h"
#include "TerminalRun.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class CliTerminalTest : public CliFixture
{
};

// Each drawing of the progress line as a person sees it: the text between carriage returns and
// line ends, cursor movements left out.
QStringList drawings(const QByteArray &text)
{
    static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    QStringList shown;
    for (QString piece : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        piece.remove(escape);
        if (!piece.isEmpty())
            shown.append(piece);
    }
    return shown;
}

// At any width the line keeps the count and the host, never wraps, and is gone before the last
// line; where there is room it also shows how the pages ended so far and the time.
TEST_F(CliTerminalTest, ProgressIsOneLineRedrawnToFitTheTerminalAndErasedAtTheEnd)
{
    // A long path, so that the address must be shortened at 80 columns and less.
    writeDatabase({1, 2, 3});
    const struct {
        unsigned short columns;
        bool tallyInWords;
        bool bar;
    } widths[] = {{40, false, false}, {80, true, false}, {200, true, true}};
    for (const auto &width : widths) {
        SCOPED_TRACE(width.columns);
        const auto [result, text] = runWithTerminal(width.columns,
                                                    QStringList{"submit", "--json"} + detailOptions(goodDetails()));
        EXPECT_EQ(result.exitCode, 0) << text.toStdString();
        // Standard output is a pipe and carries the results only.
        EXPECT_EQ(jsonLines(result.out).size(), 4);

        const QStringList shown = drawings(text);
        ASSERT_GE(shown.size(), 2) << text.toStdString();
        for (const char *count : {"0/3", "1/3", "2/3", "3/3"})
            EXPECT_TRUE(text.contains(count)) << count;
        // Every drawing fits the width, so none of them wraps onto a second line.
        for (const QString &line : shown.mid(0, shown.size() - 1)) {
            EXPECT_LT(line.size(), width.columns) << line.toStdString();
            // Wherever an address shows, whole or shortened, its host stays.
            if (line.contains(QStringLiteral("links.cgi")) || line.contains(QChar(0x2026))) {
                EXPECT_TRUE(line.contains(QStringLiteral("127.0.0.1"))) << line.toStdString();
            }
        }
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString &line) {
            return line.contains(QStringLiteral("127.0.0.1"));
        })) << text.toStdString();
        // The tally in words where there is room, else short: +accepted -refused !failed.
        EXPECT_EQ(text.contains("1 accepted, 0 refused, 0 failed"), width.tallyInWords) << text.toStdString();
        EXPECT_EQ(text.contains("+1 -0 !0"), !width.tallyInWords) << text.toStdString();
        // The estimate of what remains, once a page has set the pace, where there is room.
        EXPECT_EQ(text.contains("left"), width.columns >= 80) << text.toStdString();
        EXPECT_EQ(text.contains("[#"), width.bar) << text.toStdString();
        EXPECT_TRUE(text.contains("0:0")) << "the time taken";
        // Erased before the last line, which then stands alone on a clean line.
        EXPECT_TRUE(text.contains("\r\x1b[KSubmitted to 3 pages: 3 accepted, 0 refused, 0 failed (run "))
            << text.toStdString();
        EXPECT_FALSE(text.contains("\nSubmitted")) << "nothing else was left on the line";
    }
}

// --no-progress leaves the terminal to the messages and the last line; --quiet to the last line.
TEST_F(CliTerminalTest, QuietAndNoProgressKeepTheTerminalPlain)
{
    writeDatabase({1, 2});
    for (const char *option : {"--no-progress", "--quiet"}) {
        SCOPED_TRACE(option);
        const auto [result, text] = runWithTerminal(80, QStringList{"submit", option} + detailOptions(goodDetails()));
        EXPECT_EQ(result.exitCode, 0) << text.toStdString();
        EXPECT_FALSE(text.contains('\r' + QByteArray("0/2"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Submitted to 2 pages: 2 accepted, 0 refused, 0 failed (run "
                                  + QByteArray::number(option == std::string("--quiet") ? 2 : 1) + ")\r\n"))
            << text.toStdString();
    }
}

TEST_F(CliTerminalTest, NoProgressWhenStandardErrorIsAPipe)
{
    writeDatabase({1, 2, 3});
    const auto result = CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails()));
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Submitted to 3 pages: 3 accepted, 0 refused, 0 failed (run 1)\n");
    EXPECT_TRUE(result.out.isEmpty());
}

// A table on a terminal is as wide as the terminal, its long addresses cut in the middle; into
// a pipe it keeps its own width, whatever terminal the command was started from.
TEST_F(CliTerminalTest, TablesFitTheTerminalTheyGoTo)
{
    const QByteArray longAddress = pageAddress(1).toUtf8() + "?" + QByteArray(150, 'x');
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl",
                               longAddress + "\r\n" + pageAddress(2).toUtf8() + "\r\n");
    ASSERT_EQ(CliProcess::run(QStringList{"submit"} + detailOptions(goodDetails())).exitCode, 0);

    const auto widest = [](const QByteArray &text) {
        qsizetype most = 0;
        for (const QString &line : QString::fromUtf8(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
            most = std::max(most, line.size());
        return most;
    };
    // Narrow terminals cut the long address; a wide one shows it whole.
    for (const unsigned short columns : {60, 80, 250}) {
        SCOPED_TRACE(columns);
        const auto [result, text] = runWithTerminal(columns, {"history", "1"}, STDOUT_FILENO);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_LE(widest(text), columns) << text.toStdString();
        EXPECT_EQ(text.contains(longAddress), columns == 250) << text.toStdString();
        EXPECT_EQ(text.contains("\xe2\x80\xa6xxx"), columns != 250) << text.toStdString();

        // The list of runs keeps its counts, leaving out what matters less where they would not
        // fit; from 80 columns on, the usual terminal, it fits whole.
        const auto [listed, runs] = runWithTerminal(columns, {"history"}, STDOUT_FILENO);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        EXPECT_LE(widest(runs), std::max<qsizetype>(columns, 80)) << runs.toStdString();
        EXPECT_TRUE(runs.contains("Pages  Accepted  Refused  Failed")) << runs.toStdString();
        EXPECT_EQ(runs.contains("Kind  Of"), columns == 250) << runs.toStdString();
    }
    const QByteArray piped = CliProcess::run({"history", "1"}).out;
    EXPECT_EQ(widest(piped), 100) << piped.toStdString();
}

// An entry that would set the terminal's title (ESC ] 0 ; ... BEL) is shown escaped wherever a
// person reads it: the progress line, the history's table, the import preview and an error that
// quotes what was typed; CSV and JSON keep it exact.
TEST_F(CliTerminalTest, ControlCharactersReachATerminalOnlyEscaped)
{
    const QByteArray hostile = "\x1b]0;owned\x07";
    const QByteArray shown = "\\x1b]0;owned\\x07";
    const QByteArray address = pageAddress(1).toUtf8() + "?" + hostile;
    TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", address + "\r\n");

    const QByteArray progress = runWithTerminal(200, QStringList{"submit"} + detailOptions(goodDetails())).terminalText;
    EXPECT_TRUE(progress.contains(shown)) << progress.toStdString();

    const QString importFile = TestEnvironment::home() + QStringLiteral("/import.vl");
    TestEnvironment::writeFile(importFile, pageAddress(2).toUtf8() + "\r\nnews:" + hostile + "\r\n");
    struct Shown {
        const char *name;
        QStringList arguments;
        bool onStandardError;
    };
    const Shown people[] = {
        {"progress line", {}, true},
        {"history table", {"history", "1", "--wide"}, false},
        {"import preview", {"database", "import", importFile}, false},
        {"an error quoting the command line", {"history", QString::fromUtf8("7" + hostile)}, true},
    };
    for (const Shown &output : people) {
        SCOPED_TRACE(output.name);
        const QByteArray text = output.arguments.isEmpty() ? progress : [&] {
            const auto result = CliProcess::run(output.arguments);
            return output.onStandardError ? result.err : result.out;
        }();
        EXPECT_TRUE(text.contains(shown)) << text.toStdString();
        EXPECT_FALSE(text.contains("\x1b]")) << text.toStdString();
        EXPECT_FALSE(text.contains('\x07')) << text.toStdString();
    }

    const auto csv = CliProcess::run({"history", "1", "--format", "csv"});
    EXPECT_TRUE(csv.out.contains(address)) << csv.out.toStdString();
    const auto json = CliProcess::run({"history", "1", "--format", "json"});
    ASSERT_EQ(jsonLines(json.out).size(), 1);
    EXPECT_EQ(jsonLines(json.out).first().value("address").toString().toUtf8(), address);
}

} // namespace
