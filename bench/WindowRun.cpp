// One submission run of the window, offscreen, for a harness that measures the process from
// outside (bench/wait_cpu.py): the real main window over the lot.vl and settings of the
// environment's XDG folders, with its own 3-second pauses, from "Submit!" until the summary is
// dismissed and the search-engine request has ended. Messages are printed instead of shown.
#include "core/run/SubmissionRun.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/widgets/MessageBox.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MessageBox::setInterceptor(
        [](const QString &text, QMessageBox::Icon) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    Shell shell(DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    FrmMain &window = *shell.showMain();
    window.setFieldText(QStringLiteral("TxtPostTitle"), QStringLiteral("Benchmark Site"));
    window.setFieldText(QStringLiteral("TxtPostUrl"), QStringLiteral("http://bench.test/"));
    window.setFieldText(QStringLiteral("TxtPostEmail"), QStringLiteral("bench@bench.test"));
    window.setFieldText(QStringLiteral("Text6"), QStringLiteral("Measures the waits"));
    window.setFieldText(QStringLiteral("Combo1"), QStringLiteral("Computers"));

    bool summaryDismissed = false;
    bool engineRequestEnded = false;
    const auto quitWhenDone = [&] {
        if (summaryDismissed && engineRequestEnded)
            app.quit();
    };
    // The person who reads the summary dismisses it at once.
    All_Done::setShownHook([&](All_Done &summary) {
        summary.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        summaryDismissed = true;
        quitWhenDone();
    });
    QObject::connect(&window.run(), &SubmissionRun::ended, [&](bool completed) {
        if (!completed)
            app.exit(1);
    });
    QObject::connect(&window.run().Inet2(), &Inet::finished, [&] {
        engineRequestEnded = true;
        quitWhenDone();
    });
    window.run().Submit();
    return app.exec();
}
