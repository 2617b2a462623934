/*
 * Runs the Open, Save, Save As and New commands of the main window through its menu and toolbar
 * handlers, with a driver answering the file dialogs and a recorder collecting the message boxes.
 * A test queues the dialog's answer first, then calls the command, then compares fields, file
 * bytes and messages. The sixteen fields are handled as one list in the order of a file's lines,
 * so a record can be set, saved, opened again and compared as a whole.
 */
#include "core/base/ApplicationInfo.h"
#include "core/site/SubmissionFile.h"
#include "core/text/CodePage.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "support/FileDialogDriver.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/resource.h>

namespace {

// The marker keeps a file that cannot be opened from comparing equal to an empty one.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT_TRUE returns from this helper only, and the calling test goes on. The file is
// closed on return, so the bytes are written out before a command reads them.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every entry below the folder with the bytes of each file, to see that nothing changed.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden entries count too, so a dot file left behind by a failed save would show up as a
    // difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        // Folders have no bytes to read, so a marker records that they exist. The map sorts by
        // path, which makes two snapshots comparable whatever order the iterator goes in.
        contents.insert(entry.filePath(), entry.isDir() ? QByteArray("<folder>") : bytesOf(entry.filePath()));
    }
    return contents;
}

class FileCommandsOfMainWindow : public ::testing::Test
{
protected:
    FileCommandsOfMainWindow()
        : window(*shell.showMain())
    {
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // The controls in the order of a file's lines, as files out there have them.
    static const QStringList &controlsInFileOrder()
    {
        static const QStringList names = {"TxtPostTitle", "TxtPostUrl",   "TxtPostEmail", "Combo1",
                                          "Text6",        "TxtFirstName", "TxtLastName",  "TxtAddress",
                                          "TxtAddress2",  "TxtCity",      "ComboCountry", "TxtZip",
                                          "ComboState",   "TxtPhone",     "TxtFax",       "Text1"};
        return names;
    }

    QStringList record() const
    {
        QStringList texts;
        for (const QString &name : controlsInFileOrder())
            texts.append(window.fieldText(name));
        return texts;
    }

    // Takes at most sixteen texts, as each one is matched to a name by its index; with fewer, the
    // remaining fields keep what they have.
    void setRecord(const QStringList &texts)
    {
        for (qsizetype i = 0; i < texts.size(); ++i)
            window.setFieldText(controlsInFileOrder()[i], texts[i]);
    }

    // Gives each field a text of its own, "kept 1" to "kept 16" for the prefix "kept ", so two
    // fields swapped or shifted by a line make the comparison fail.
    static QStringList numberedRecord(const QString &prefix)
    {
        QStringList texts;
        for (int i = 1; i <= 16; ++i)
            texts.append(prefix + QString::number(i));
        return texts;
    }

    // Must be declared before window, which the constructor binds to what showMain() returns.
    // Members are destroyed in reverse, so the folder, the dialog driver and the recorder go while
    // the shell still exists.
    Shell shell{TestEnvironment::locations()};
    FrmMain &window;
    MessageRecorder messages;
    FileDialogDriver dialogs;
    QTemporaryDir folder;
};

} // namespace

TEST_F(FileCommandsOfMainWindow, DialogsShowTheFilterAndTitleInTheApplicationFolderAndCancelChangesNothing)
{
    const QString filter = QStringLiteral("Submit File (*.vlf)");
    struct Case {
        const char *name;
        std::function<void(FrmMain &)> command;
        const char *title;
        QFileDialog::AcceptMode mode;
    };
    // The toolbar keys must lead to the same dialogs as the menu handlers. Save on a window that
    // has no file name yet asks for one just as Save As does.
    const Case cases[] = {
        {"Open", [](FrmMain &w) { w.mnuOpen_Click(); }, "Open File", QFileDialog::AcceptOpen},
        {"Save", [](FrmMain &w) { w.MenuSave_Click(); }, "Save File", QFileDialog::AcceptSave},
        {"Save As", [](FrmMain &w) { w.MenuSaveAs_Click(); }, "Save File", QFileDialog::AcceptSave},
        {"tbopen", [](FrmMain &w) { w.Toolbar1_ButtonClick("tbopen"); }, "Open File", QFileDialog::AcceptOpen},
        {"tbsave", [](FrmMain &w) { w.Toolbar1_ButtonClick("tbsave"); }, "Save File", QFileDialog::AcceptSave},
    };
    setRecord(numberedRecord("kept "));
    window.setFieldText("Text7", "status");
    const QString applicationFolder = TestEnvironment::locations().dataFolder();

    for (const Case &c : cases) {
        // The answer has to be waiting before the command starts, because the checks below run as
        // soon as the command returns.
        dialogs.cancelNext();
        c.command(window);

        ASSERT_FALSE(dialogs.shown().isEmpty()) << c.name;
        const FileDialogDriver::Shown &shown = dialogs.shown().last();
        EXPECT_EQ(shown.title, QString::fromLatin1(c.title)) << c.name;
        EXPECT_EQ(shown.nameFilters, QStringList{filter}) << c.name;
        EXPECT_EQ(shown.selectedNameFilter, filter) << c.name;
        EXPECT_EQ(shown.directory, applicationFolder) << c.name;
        EXPECT_EQ(shown.acceptMode, c.mode) << c.name;
        EXPECT_EQ(shown.fileMode, c.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        EXPECT_TRUE(shown.defaultSuffix.isEmpty()) << c.name;
        EXPECT_TRUE(shown.confirmsOverwrite) << c.name;
    }
    // One dialog for each command: a second one, or a command that showed none, would change the
    // count.
    EXPECT_EQ(dialogs.shown().size(), std::size(cases));
    EXPECT_EQ(record(), numberedRecord("kept "));
    EXPECT_EQ(window.fieldText("Text7"), "status");
    EXPECT_TRUE(messages.texts().isEmpty());
    // The dialogs started in this folder, so a cancelled save that wrote something under a default
    // name would be found here.
    EXPECT_TRUE(contentsOf(applicationFolder).isEmpty());
    // After five commands the window still has a single file dialog among its children, so they do
    // not pile up with use.
    EXPECT_EQ(window.findChildren<QFileDialog *>().size(), 1);
}

TEST_F(FileCommandsOfMainWindow, TheNameChosenLastIsOfferedAgainByEveryCommand)
{
    dialogs.chooseNext(path("first.vlf"));
    window.MenuSave_Click();
    dialogs.cancelNext();
    window.mnuOpen_Click();
    dialogs.chooseNext(path("first.vlf"));
    window.mnuOpen_Click();
    dialogs.chooseNext(path("second.vlf"));
    window.MenuSaveAs_Click();
    dialogs.cancelNext();
    window.MenuSave_Click();

    // The first dialog offers nothing. The next three offer first.vlf, since cancelling the second
    // does not forget the name and the third chooses it again. Save As then picks second.vlf,
    // which the fifth offers.
    QStringList offered;
    for (const FileDialogDriver::Shown &shown : dialogs.shown())
        offered.append(shown.offeredFile);
    EXPECT_TRUE(offered[0].isEmpty());
    EXPECT_EQ(offered.mid(1),
              QStringList({path("first.vlf"), path("first.vlf"), path("first.vlf"), path("second.vlf")}))
        << offered.join(" | ").toStdString();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FileCommandsOfMainWindow, SaveFollowedByOpenRestoresAllSixteenFieldsExactly)
{
    // Quotes, commas, leading and trailing spaces, an empty text and characters from several
    // scripts: trimming, unquoting or a narrow character set would each alter at least one of
    // them.
    const QStringList typed = {
        QStringLiteral(u"Café \"Zur Post\", est. 1901 "),
        "http://127.0.0.1:8480/menu?a=1,2",
        " owner@example.test",
        "Hobbies And Crafts",
        QStringLiteral(u"Łódź's best – 日本 🚲"),
        "  Anna",
        "O'Neill  ",
        "1, Main Street",
        "",
        QStringLiteral(u"Zürich"),
        "ATLANTIS",
        "  8001",
        "Bavaria",
        "+41 (0)44",
        "\"none\"",
        "cafe, coffee, breakfast",
    };
    setRecord(typed);
    dialogs.chooseNext(path("cafe.vlf"));
    window.MenuSave_Click();
    ASSERT_TRUE(QFile::exists(path("cafe.vlf")));

    // Every field gets a different text before the file is opened, so a match afterwards can only
    // come from the file.
    setRecord(numberedRecord("other "));
    auto *tabs = window.findChild<QTabWidget *>("SSTab1");
    tabs->setCurrentIndex(2);
    window.setFieldText("Text7", "status");
    dialogs.chooseNext(path("cafe.vlf"));
    window.mnuOpen_Click();

    EXPECT_EQ(record(), typed);
    EXPECT_EQ(window.fieldText("Text7"), "status");
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(window.windowTitle(), "Velocast");
    // Would differ if opening a file added its country, here "ATLANTIS", to the drop-down list.
    EXPECT_EQ(window.findChild<QComboBox *>("ComboCountry")->count(), 109);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FileCommandsOfMainWindow, ATitlePastedWithLineBreaksSavesAsSixteenLines)
{
    setRecord(numberedRecord("field "));
    auto *title = window.findChild<QLineEdit *>("TxtPostTitle");
    title->clear();
    // Holds all three kinds of line break. Any of them kept in the title would add a line to the
    // file and shift the fifteen fields after it when the file is opened.
    QGuiApplication::clipboard()->setText("First line\r\nSecond line\rThird\nFourth");
    QTest::keySequence(title, QKeySequence::Paste);
    dialogs.chooseNext(path("pasted.vlf"));
    window.MenuSave_Click();

    const QByteArray bytes = bytesOf(path("pasted.vlf"));
    // Equal counts of pairs, CRs and LFs mean that no CR or LF stands outside a pair. The title's
    // CR LF became one space, not two.
    EXPECT_EQ(bytes.count("\r\n"), 16);
    EXPECT_EQ(bytes.count('\r'), 16);
    EXPECT_EQ(bytes.count('\n'), 16);
    EXPECT_TRUE(bytes.startsWith("First line Second line Third Fourth\r\nfield 2\r\n"));

    setRecord(numberedRecord("other "));
    dialogs.chooseNext(path("pasted.vlf"));
    window.mnuOpen_Click();
    QStringList expected = numberedRecord("field ");
    expected[0] = "First line Second line Third Fourth";
    EXPECT_EQ(record(), expected);
}

TEST_F(FileCommandsOfMainWindow, ALoneLineFeedInAFileLineBecomesASpaceInItsField)
{
    // LF alone does not end a line of a submission file, but a field cannot hold one.
    writeBytes(path("lf.vlf"), "one\ntwo\r\n" + QByteArray("x\r\n").repeated(15));
    dialogs.chooseNext(path("lf.vlf"));
    window.mnuOpen_Click();
    // The first line and fifteen of "x" make sixteen. Had the LF ended a line, the title would be
    // "one" and the address "two".
    EXPECT_EQ(window.fieldText("TxtPostTitle"), "one two");
    EXPECT_EQ(window.fieldText("TxtPostUrl"), "x");
}

TEST_F(FileCommandsOfMainWindow, AnUntouchedWindowSavesItsInitialTexts)
{
    dialogs.chooseNext(path("initial.vlf"));
    window.MenuSaveAs_Click();

    // Sixteen lines: an empty title, the address prefix, an empty e-mail, the category prompt and
    // twelve empty ones. The prompt is compared byte for byte, so its spelling has to match the
    // window's.
    EXPECT_EQ(bytesOf(path("initial.vlf")),
              "\r\nhttp://\r\n\r\nChoose A Catagory\r\n" + QByteArray("\r\n").repeated(12));
}

TEST_F(FileCommandsOfMainWindow, NewEmptiesEveryPlainTextBoxAndKeepsTheDropDownTexts)
{
    setRecord(numberedRecord("typed "));
    window.setFieldText("Text7", "status");
    QList<QLineEdit *> textBoxes;
    // An editable drop-down has a line edit of its own as a child, which this search finds too.
    // Those are left out, because New keeps their texts.
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(edit->parentWidget()))
            textBoxes.append(edit);
    }
    // Guards the loop below, which would pass without checking anything if the search found no
    // boxes.
    ASSERT_EQ(textBoxes.size(), 14);

    window.Toolbar1_ButtonClick("tbnew");
    for (const QLineEdit *edit : textBoxes)
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    EXPECT_EQ(window.fieldText("Combo1"), "typed 4");
    EXPECT_EQ(window.fieldText("ComboCountry"), "typed 11");
    EXPECT_EQ(window.fieldText("ComboState"), "typed 13");
    EXPECT_EQ(window.fieldText("TxtPostUrl"), QString());

    // The prompt of an untouched category list stays too.
    window.setFieldText("Combo1", "Choose A Catagory");
    window.mnuNew_Click();
    EXPECT_EQ(window.fieldText("Combo1"), "Choose A Catagory");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FileCommandsOfMainWindow, AShortFileFillsItsFieldsAndEmptiesTheOneAfterThem)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList expected;
    };
    // The field after the last line read is emptied and those beyond it keep their texts. An empty
    // file therefore clears the first field only, and one with three lines clears the fourth.
    QStringList afterEmpty = numberedRecord("kept ");
    afterEmpty[0] = QString();
    QStringList afterThree = numberedRecord("kept ");
    afterThree[0] = "Title";
    afterThree[1] = "http://127.0.0.1/";
    afterThree[2] = "last line without end";
    afterThree[3] = QString();
    // The second file ends its lines in three ways: a lone CR, a CR LF and the end of the file.
    const Case cases[] = {
        {"empty.vlf", "", afterEmpty},
        {"three.vlf", "Title\rhttp://127.0.0.1/\r\nlast line without end", afterThree},
    };
    for (const Case &c : cases) {
        setRecord(numberedRecord("kept "));
        writeBytes(path(c.name), c.bytes);
        dialogs.chooseNext(path(c.name));
        window.mnuOpen_Click();
        EXPECT_EQ(record(), c.expected) << c.name;
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FileCommandsOfMainWindow, ANameTypedWithoutExtensionIsUsedAsTyped)
{
    dialogs.chooseNext(path("record"));
    window.MenuSave_Click();

    // The listing holds just the typed name, so no extension was added and no second file was
    // made.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"record"});
    setRecord(numberedRecord("other "));
    dialogs.chooseNext(path("record"));
    window.mnuOpen_Click();
    EXPECT_EQ(window.fieldText("TxtPostUrl"), "http://");
}

TEST_F(FileCommandsOfMainWindow, ASaveThatFailsSaysSoAndLeavesEveryFileAsItWas)
{
    writeBytes(path("existing.vlf"), "former\r\ncontent\r\n");
    writeBytes(path("plain.txt"), "not a folder");
    QDir(folder.path()).mkdir("folder.vlf");
    setRecord(numberedRecord("new text "));
    struct Case {
        const char *name;
        QString target;
        rlim_t sizeLimit;
        const char *reason;
    };
    // The first two cases fail with no size limit set. In the third, the record is far longer than
    // 8 bytes, so writing stops after it has begun, and the former content of existing.vlf must
    // survive that.
    const Case cases[] = {
        {"the target is a folder", path("folder.vlf"), RLIM_INFINITY, "Filename refers to a directory"},
        {"the folder is a file", path("plain.txt/record.vlf"), RLIM_INFINITY, "Not a directory"},
        {"writing fails part way", path("existing.vlf"), 8, "File too large"},
    };
    // Taken once, after the setup and before any save, so each case is measured against the same
    // state.
    const QMap<QString, QByteArray> before = contentsOf(folder.path());

    qsizetype shownBefore = 0;
    for (const Case &c : cases) {
        dialogs.chooseNext(c.target);
        {
            // The limit lasts as long as this object, so the block confines it to the save and the
            // checks below run without it.
            FileSizeLimit limit(c.sizeLimit);
            window.MenuSave_Click();
        }
        // Exactly one more message for each failed save; the assertion also makes last() below
        // valid.
        ASSERT_EQ(messages.texts().size(), ++shownBefore) << c.name;
        const MessageRecorder::Message &message = messages.messages().last();
        EXPECT_TRUE(message.text.contains(QDir::toNativeSeparators(c.target))) << message.text.toStdString();
        EXPECT_TRUE(message.text.contains(QLatin1String(c.reason))) << message.text.toStdString();
        EXPECT_EQ(message.icon, QMessageBox::NoIcon);
        // Compares the whole folder, so a partly written or temporary file left beside the target
        // fails here too.
        EXPECT_EQ(contentsOf(folder.path()), before) << c.name;
        EXPECT_EQ(record(), numberedRecord("new text ")) << c.name;
    }
}

TEST_F(FileCommandsOfMainWindow, AnOpenThatFailsSaysSoAndChangesNoField)
{
    QDir(folder.path()).mkdir("folder.vlf");
    setRecord(numberedRecord("kept "));
    // Covers a name that does not exist and one that exists but cannot be read as a file.
    for (const QString &target : {path("missing.vlf"), path("folder.vlf")}) {
        dialogs.chooseNext(target);
        window.mnuOpen_Click();
        EXPECT_EQ(record(), numberedRecord("kept "));
        ASSERT_FALSE(messages.texts().isEmpty());
        EXPECT_TRUE(messages.texts().last().contains(QDir::toNativeSeparators(target)))
            << messages.texts().last().toStdString();
    }
    EXPECT_EQ(messages.texts().size(), 2);
}

TEST_F(FileCommandsOfMainWindow, OpenAndNewReachFieldsThatARunHasDisabled)
{
    // Disabling a widget stops the user's input but not texts set by code, so both commands must
    // still fill and empty these five.
    for (const char *name : {"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text6"})
        window.findChild<QWidget *>(name)->setEnabled(false);
    SiteDetails loaded;
    loaded.setFromFileLines(numberedRecord("loaded "));
    // The result tests true when saving failed, hence the ASSERT_FALSE.
    ASSERT_FALSE(SaveSubmissionFile(path("loaded.vlf"), loaded));

    dialogs.chooseNext(path("loaded.vlf"));
    window.mnuOpen_Click();
    EXPECT_EQ(record(), numberedRecord("loaded "));

    window.mnuNew_Click();
    EXPECT_EQ(window.fieldText("TxtPostTitle"), QString());
    EXPECT_EQ(window.fieldText("Text6"), QString());
    EXPECT_EQ(window.fieldText("Combo1"), "loaded 4");
}

TEST_F(FileCommandsOfMainWindow, AHundredMegabytesOfJunkOpenFromTheirFirstLines)
{
    constexpr qsizetype Size = qsizetype(100) << 20;
    QByteArray junk(Size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run. The range is counted in 4-byte words, a
    // quarter of the size.
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(junk.data()), std::size_t(Size / 4));
    writeBytes(path("junk.vlf"), junk);
    // The sixteen lines by the reading rules: CR or CR LF ends a line.
    qsizetype end = -1;
    // Ends on the sixteenth CR; starting from -1 makes the first search begin at 0. About one
    // random byte in 256 is a CR, so that is only some thousands of bytes into the file.
    for (int line = 0; line < 16; ++line)
        end = junk.indexOf('\r', end + 1);
    // Leaving out the sixteenth CR itself makes the split give exactly sixteen pieces, with no
    // empty one at the end.
    QStringList lines = CodePage::decode(junk.left(end)).split(QLatin1Char('\r'));
    // Starts at 1 because an LF belongs to the line end only when a CR comes before it; at the
    // start of the file it is part of the text.
    for (qsizetype line = 1; line < lines.size(); ++line) {
        if (lines[line].startsWith(QLatin1Char('\n')))
            lines[line].remove(0, 1);
    }
    // An LF alone belongs to its line, but a field shows it as a space.
    for (QString &line : lines)
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Without a single CR, all of it is the first line, of which the title takes what it holds.
    junk.replace('\r', ' ');
    writeBytes(path("one-line.vlf"), junk);
    // 32767 is the default maximum length of a QLineEdit. Cutting the bytes before decoding them
    // counts on each byte giving one character.
    const QString title = CodePage::decode(junk.left(32767)).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Gives the buffer back before the files are opened, so that it does not add to the memory the
    // commands need.
    junk.clear();
    junk.squeeze();

    setRecord(numberedRecord("kept "));
    dialogs.chooseNext(path("junk.vlf"));
    window.mnuOpen_Click();
    EXPECT_EQ(record(), lines);

    setRecord(numberedRecord("kept "));
    dialogs.chooseNext(path("one-line.vlf"));
    window.mnuOpen_Click();
    QStringList oneLine = numberedRecord("kept ");
    // The file has one line, so the second field is the one after the last and is emptied.
    oneLine[1] = QString();
    oneLine[0] = title;
    EXPECT_EQ(record(), oneLine);

    EXPECT_TRUE(messages.texts().isEmpty());
    // The test holds the 100 MiB itself; reading the file whole would have taken several
    // times that again.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KiB, so the bound is 400 MiB. It is the highest use since the process
    // started, so tests run earlier in the same process count as well.
    EXPECT_LT(usage.ru_maxrss, 400L * 1024) << "peak resident KiB";
}
