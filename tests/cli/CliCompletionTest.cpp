#include "CliProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// A shell run with velocast-cli first on its PATH, as an installed one would be.
struct ShellResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ShellResult runShell(const QString &shell, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(VELOCAST_CLI)).absolutePath() + QLatin1Char(':')
                                                   + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.start(shell, arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Each shell loads its script without a word and completes the words typed so far, from the
// command's name to its options and their values.
TEST(CliCompletionTest, EveryShellLoadsItsScriptAndCompletesCommandsAndOptions)
{
    const struct {
        const char *shell;
        QString load;
        // zsh runs the bash function through its bashcompinit; fish has completions of its own.
        bool bashFunction;
    } shells[] = {
        {"bash", "source <(velocast-cli completion bash)", true},
        {"zsh", "autoload -U compinit && compinit -u -D; source <(velocast-cli completion zsh); emulate sh", true},
        {"fish", "velocast-cli completion fish | source", false},
    };
    const struct {
        QStringList typed;
        QStringList expected;
    } cases[] = {
        {{"velocast-cli", "da"}, {"database"}},
        {{"velocast-cli", "database", "li"}, {"list"}},
        {{"velocast-cli", "history", "--fo"}, {"--format"}},
        {{"velocast-cli", "history", "--format", "c"}, {"csv"}},
        {{"velocast-cli", "indexnow", "submit", "--site"}, {"--sitemap", "--sitemap-timeout"}},
    };
    for (const auto &shell : shells) {
        SCOPED_TRACE(shell.shell);
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(shell.shell));
        if (path.isEmpty()) {
            std::cout << shell.shell << " is not installed; its script goes untried\n";
            continue;
        }
        const ShellResult loaded = runShell(path, {QStringLiteral("-c"), shell.load});
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
        EXPECT_TRUE(loaded.err.isEmpty()) << loaded.err.toStdString();
        for (const auto &c : cases) {
            // bash is told which word is being completed; fish takes the end of the line.
            const QString line = shell.bashFunction ? QStringLiteral("COMP_WORDS=(%1); COMP_CWORD=%2; _velocast_cli; "
                                                                     "printf '%s\\n' \"${COMPREPLY[@]}\"")
                                                          .arg(c.typed.join(' '))
                                                          .arg(c.typed.size() - 1)
                                                    : QStringLiteral("complete -C '%1' | string replace -r '\\t.*' ''")
                                                          .arg(c.typed.join(' '));
            const ShellResult completed = runShell(path,
                                                   {QStringLiteral("-c"), shell.load + QStringLiteral("; ") + line});
            EXPECT_EQ(completed.exitCode, 0) << completed.err.toStdString();
            QStringList offered = QString::fromUtf8(completed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // zsh filters the words by what was typed itself, after the function.
            if (QLatin1String(shell.shell) == QLatin1String("zsh"))
                offered = offered.filter(
                    QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(c.typed.last())));
            EXPECT_EQ(offered.join(' ').toStdString(), c.expected.join(' ').toStdString())
                << c.typed.join(' ').toStdString() << "\n"
                << completed.err.toStdString();
        }
    }
}

} // namespace
