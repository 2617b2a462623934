/*
 * Checks the main window as a user meets it: its initial contents, the lists and text fields, the
 * links, the menus and toolbar, the layout and the tab order. The fixture opens the window through
 * a Shell and records the addresses it would open instead of starting a browser. Widgets are
 * looked up by object name, so renaming one in the window breaks these tests. Tests that type or
 * click first bring up the right tab and give the field the focus through focusOn, while the
 * others read widget state directly.
 */
#include "core/settings/Endpoints.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// The shell must be declared before the window reference, because members are initialised in order
// of declaration and showMain() is called on the shell.
class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
        : window(*shell.showMain())
    {
        // From here on a link adds its address to the list and no browser is started.
        window.setUrlOpener([this](const QUrl &url) { opened.append(url.toString()); });
    }

    template<typename T> T *child(const char *name)
    {
        T *widget = window.findChild<T *>(QString::fromLatin1(name));
        // A missing widget is reported by name, but the test goes on and the caller still gets the
        // null pointer.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Gives the field the keyboard focus on its tab, as a person clicking into it would.
    void focusOn(int tab, QWidget *field)
    {
        // A widget on a hidden tab page cannot take the focus, so the page is turned first.
        child<QTabWidget>("SSTab1")->setCurrentIndex(tab);
        window.activateWindow();
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        // Focus may arrive only after events have been processed, so it is polled for instead of
        // read at once.
        ASSERT_TRUE(TestEnvironment::waitUntil([field] { return field->hasFocus(); }));
    }

    Shell shell{TestEnvironment::locations()};
    FrmMain &window;
    QStringList opened;
};

// The names of the fields that make up a site's record, in the form fieldText() takes them.
const char *const SixteenFields[] = {
    "TxtPostTitle", "TxtPostUrl",  "TxtPostEmail", "Combo1",      "Text1",   "Text6",
    "TxtFirstName", "TxtLastName", "TxtAddress",   "TxtAddress2", "TxtCity", "ComboCountry",
    "ComboState",   "TxtZip",      "TxtPhone",     "TxtFax",
};

} // namespace

TEST_F(MainWindow, OpensOnWelcomeWithTheInitialRecord)
{
    EXPECT_EQ(window.windowTitle(), "Velocast");
    EXPECT_EQ(child<QTabWidget>("SSTab1")->currentIndex(), 0);
    const QStringList tabs{"Welcome", "General Info", "Website Info", "Submit!"};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(child<QTabWidget>("SSTab1")->tabText(i), tabs[i]);

    for (const char *field : SixteenFields) {
        // Just two fields start with a text: the URL with its scheme and the category with its
        // prompt. The spelling of the prompt is compared as it stands.
        const QString expected = QLatin1String(field) == QLatin1String("TxtPostUrl") ? "http://"
                                 : QLatin1String(field) == QLatin1String("Combo1")   ? "Choose A Catagory"
                                                                                     : "";
        EXPECT_EQ(window.fieldText(field), expected) << field;
    }
    // Index -1 means that no row is chosen, so the category prompt is text in the edit line and
    // not a row of the list.
    for (const char *list : {"Combo1", "ComboState", "ComboCountry"})
        EXPECT_EQ(child<QComboBox>(list)->currentIndex(), -1) << list;
    EXPECT_FALSE(child<QPushButton>("Command2")->isVisible());
    EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("Text7")->isVisible());
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->maximum(), 100);
}

TEST_F(MainWindow, ReferenceListsHoldTheirRowsInOrder)
{
    const auto rows = [this](const char *name) {
        QStringList result;
        auto *combo = child<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i)
            result.append(combo->itemText(i));
        return result;
    };
    EXPECT_EQ(rows("Combo1"), QStringList({"Business", "Computers", "Education", "Entertainment", "Government",
                                           "Miscellaneous", "Personal"}));
    const QStringList states = rows("ComboState");
    // Asserted, not expected, because the fixed indexes below would run past the end of a shorter
    // list.
    ASSERT_EQ(states.size(), 71);
    EXPECT_EQ(states.first(), "Alabama");
    // Rows 0 to 58 run from Alabama to Wyoming, which makes 59; rows 59 to 70 run from Alberta to
    // Yukon, which makes 12, and 59 + 12 = 71.
    EXPECT_EQ(states[58], "Wyoming");
    EXPECT_EQ(states[59], "Alberta");
    EXPECT_EQ(states.last(), "Yukon");
    EXPECT_TRUE(states.contains("Ontario") && states.contains("Texas"));
    const QStringList countries = rows("ComboCountry");
    ASSERT_EQ(countries.size(), 109);
    EXPECT_EQ(countries.first(), "UNITED STATES OF AMERICA");
    EXPECT_EQ(countries.last(), "ITALY");
    EXPECT_TRUE(countries.contains("CANADA"));
    // A set drops duplicates, so its size equals that of the list only when no row occurs twice.
    for (const QStringList &list : {rows("Combo1"), states, countries})
        EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), list.size());
}

// An editable combo box may complete or correct what is typed. Here "Cal" must not turn into
// "California", nor "canada" into "CANADA", and "Hobbies" must survive although it is no row.
TEST_F(MainWindow, TypedListValuesStayAsTyped)
{
    struct Case {
        const char *list;
        int tab;
        const char *typed;
    };
    // The start of a row, a row in other letters and a text that is no row at all.
    const Case cases[] = {
        {"Combo1", 2, "Computer"},     {"ComboState", 1, "Cal"},     {"ComboCountry", 1, "canada"},
        {"Combo1", 2, "Hobbies"},      {"ComboState", 1, "Bavaria"}, {"ComboCountry", 1, "ZIMBABWE"},
        {"ComboCountry", 1, "CANADA"},
    };
    // Enter and the loss of focus are separate ways for a combo box to take over its text, so each
    // case is run with both.
    enum class Leaving {
        ByEnter,
        ByFocus
    };
    for (const Leaving leaving : {Leaving::ByEnter, Leaving::ByFocus}) {
        for (const Case &c : cases) {
            const std::string label = std::string(c.list) + " " + c.typed
                                      + (leaving == Leaving::ByEnter ? " Enter" : " focus");
            auto *combo = child<QComboBox>(c.list);
            focusOn(c.tab, combo);
            // Clearing by key instead of by code sends the field through the same events as a
            // person's typing, completion included.
            combo->lineEdit()->selectAll();
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(c.typed));
            if (leaving == Leaving::ByEnter)
                QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            else
                focusOn(c.tab, child<QWidget>(c.tab == 2 ? "Text1" : "TxtZip"));
            // The label names the list, the typed text and the way of leaving, since one failing
            // line stands for fourteen runs.
            EXPECT_EQ(window.fieldText(c.list), QString::fromLatin1(c.typed)) << label;
        }
    }
    // By default Enter in an editable combo box adds the typed text as a new row. Unchanged counts
    // after the fourteen rounds show that nothing was added.
    EXPECT_EQ(child<QComboBox>("ComboCountry")->count(), 109);
    EXPECT_EQ(child<QComboBox>("ComboState")->count(), 71);
    EXPECT_EQ(child<QComboBox>("Combo1")->count(), 7);
}

TEST_F(MainWindow, RowsArePickedWithTheArrowKeysAndTheMouse)
{
    auto *state = child<QComboBox>("ComboState");
    focusOn(1, state);
    // The list starts at index -1, so the first Down lands on row 0 and the second on row 1.
    QTest::keyClick(state, Qt::Key_Down);
    EXPECT_EQ(window.fieldText("ComboState"), "Alabama");
    QTest::keyClick(state, Qt::Key_Down);
    EXPECT_EQ(window.fieldText("ComboState"), "Alaska");

    auto *category = child<QComboBox>("Combo1");
    focusOn(2, category);
    category->showPopup();
    QAbstractItemView *rows = category->view();
    // The rows have a usable position only once the popup is laid out and visible.
    ASSERT_TRUE(TestEnvironment::waitUntil([rows] { return rows->isVisible(); }));
    // Row 1 is the second one, after "Business". visualRect() is in viewport coordinates, which is
    // why the click goes to the viewport.
    const QRect computers = rows->visualRect(rows->model()->index(1, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, computers.center());
    // The popup closes after the choice, so the text is read only when it has gone.
    ASSERT_TRUE(TestEnvironment::waitUntil([rows] { return !rows->isVisible(); }));
    EXPECT_EQ(window.fieldText("Combo1"), "Computers");
}

TEST_F(MainWindow, PastedLineBreaksBecomeSpacesInEveryKindOfField)
{
    struct Case {
        // A CR LF pair has to give one space, not two, and breaks at either end become spaces too
        // instead of being trimmed: "\r\nbefore and after\n" gives " before and after ".
        QString pasted;
        QString field;
    };
    const Case cases[] = {
        {"First line\r\nSecond line", "First line Second line"},
        {"First line\rSecond line", "First line Second line"},
        {"First line\nSecond line", "First line Second line"},
        {"\r\nbefore and after\n", " before and after "},
    };
    // Plain line edits and editable combo boxes are both covered, each with the index of the tab
    // it sits on.
    const std::pair<const char *, int> fields[] = {
        {"TxtPostTitle", 2}, {"Text6", 2}, {"TxtCity", 1}, {"Combo1", 2}, {"ComboState", 1}};
    for (const auto &[name, tab] : fields) {
        QWidget *field = child<QWidget>(name);
        auto *combo = qobject_cast<QComboBox *>(field);
        // Keys and pasted text go to the line edit inside a combo box, while a plain field is its
        // own line edit.
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(field);
        for (const Case &c : cases) {
            focusOn(tab, field);
            edit->clear();
            // The typed prefix shows that the paste goes in at the cursor and leaves the text
            // before it alone.
            QTest::keyClicks(edit, "Typed: ");
            QGuiApplication::clipboard()->setText(c.pasted);
            QTest::keySequence(edit, QKeySequence::Paste);
            EXPECT_EQ(window.fieldText(name), "Typed: " + c.field) << name << " " << c.pasted.toStdString();
            // After a paste the cursor must stand behind the inserted text, where further typing
            // would continue.
            EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << name;
        }
        // A text put in from code, as Open does with a line that holds a lone LF.
        window.setFieldText(name, "from\na file");
        EXPECT_EQ(window.fieldText(name), "from a file") << name;
    }
}

TEST_F(MainWindow, StatusBoxShowsTheStartOfALongText)
{
    // The 200 extra letters make the text far longer than the box can show.
    const QString status = "looking up ip address of http://127.0.0.1:8480/" + QString(200, 'x') + "/links.cgi";
    window.setStatusText(status);
    auto *text7 = child<QLineEdit>("Text7");
    EXPECT_EQ(text7->text(), status);
    // A line edit scrolls to its cursor, so position 0 is what keeps the start of the message in
    // view.
    EXPECT_EQ(text7->cursorPosition(), 0);
}

TEST_F(MainWindow, FieldsCarryTheirTooltipsAndCaptions)
{
    struct Case {
        const char *field;
        const char *tooltip;
        // The text of the label whose buddy is the field, which also gives the field its name for
        // assistive tools.
        const char *caption;
    };
    const Case cases[] = {
        {"TxtPostTitle", "Your Web Site's Title", "Title"},
        {"TxtPostUrl", "Your Websites URL", "URL"},
        {"TxtPostEmail",
         "Your Secondary Email Address... Use a second or free email Address because you'll get a lot of Spam",
         "Email"},
        {"Text1", "Separate keywords with a comma and a space! (word1, word2, word3)", "Keywords"},
        {"Text6", "A description of Your Web Site", "Description"},
        {"TxtFirstName", "Your First Name", "First Name"},
        {"TxtLastName", "Your Last Name", "Last Name"},
        {"TxtAddress", "Your Address", "Address"},
        {"TxtAddress2", "Your Address Extra Area", "Address2"},
        {"TxtCity", "Your City", "City"},
        {"ComboCountry", "Your Country", "Country"},
        {"ComboState", "Your State", "State"},
        {"TxtZip", "Your Zip Code", "Zip Code"},
        {"TxtPhone", "Your Phone Number", "Phone #"},
        {"TxtFax", "Your Fax Number", "Fax #"},
    };
    for (const Case &c : cases) {
        QWidget *field = child<QWidget>(c.field);
        EXPECT_EQ(field->toolTip(), QString::fromLatin1(c.tooltip)) << c.field;
        // It is enough that one label has both the right buddy and the right text; a label with
        // the caption but no buddy does not count.
        bool captioned = false;
        for (const QLabel *label : window.findChildren<QLabel *>())
            captioned = captioned || (label->buddy() == field && label->text() == QLatin1String(c.caption));
        EXPECT_TRUE(captioned) << c.field;
    }
    // The category is missing from the table because it has no tooltip, and it carries its name as
    // an accessible name.
    EXPECT_TRUE(child<QWidget>("Combo1")->toolTip().isEmpty());
    EXPECT_EQ(child<QWidget>("Combo1")->accessibleName(), "Category");
}

TEST_F(MainWindow, LinksOpenTheVendorPages)
{
    const QString base = Endpoints::VendorWebBase(TestEnvironment::locations());
    struct Case {
        // The vendor pages are reached by a direct call of the label's handler, by menu items and
        // by a toolbar button.
        std::function<void()> command;
        QString address;
    };
    // The link on the Welcome tab ends in a slash and the Home Page item does not; the comparison
    // is exact, so the two stay distinct.
    const Case cases[] = {
        {[this] { window.Label9_Click(); }, base + "/"},
        {[this] { window.findChild<QAction *>("mnuHomepage")->trigger(); }, base},
        {[this] { window.findChild<QAction *>("menuhelp")->trigger(); }, base + "/tour.htm"},
        {[this] { window.findChild<QAction *>("menuUpade")->trigger(); }, base + "/3_5_6.htm"},
        {[this] { window.findChild<QAction *>("tbupdate")->trigger(); }, base + "/3_5_6.htm"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that the comparison also catches a command that opens two
        // pages.
        opened.clear();
        c.command();
        EXPECT_EQ(opened, QStringList{c.address});
    }
    EXPECT_TRUE(child<QLabel>("Label9")->text().contains(base + "/"));
}

// Qt's main window offers a menu of its toolbars there; it held one greyed "Toolbar" item.
TEST_F(MainWindow, ARightClickOnTheMenuBarOrTheToolbarOpensNothing)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget *const bars[] = {window.menuBar(), child<QToolBar>("Toolbar1")};
    for (QWidget *bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        // The free end of the bar, beside its last item.
        const QPoint point = bar->mapTo(&window, QPoint(bar->width() - 5, bar->height() / 2));
        // Sent to the native window instead of the bar, so that Qt finds the widget under the
        // pointer and makes the context menu event itself, as for a real click.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, point);
        // The menu key asks for a context menu without any mouse click, so that event is built by
        // hand with the same point in local and global coordinates.
        QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, QPoint(bar->width() - 5, bar->height() / 2),
                                     bar->mapToGlobal(QPoint(bar->width() - 5, bar->height() / 2)));
        QApplication::sendEvent(bar, &byKeyboard);
        // Gives a menu that opens through a queued event the chance to appear before the checks.
        QCoreApplication::processEvents();

        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // A menu may be visible without being the active popup, so the top-level widgets are
        // searched as well.
        for (const QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<const QMenu *>(widget) && widget->isVisible())
                << widget->objectName().toStdString();
    }
}

TEST_F(MainWindow, MenusAndToolbarAreAsLaidOut)
{
    QStringList menus;
    // The object name goes before the caption, so a failure shows whether the identity, the text
    // or the order has changed.
    for (const QAction *action : window.menuBar()->actions())
        menus.append(action->menu()->objectName() + ":" + action->text());
    EXPECT_EQ(menus, QStringList({"Menu_file:&File", "mnuOptins:Options", "mnuHelp:Help"}));

    const auto items = [this](const char *menu) {
        QStringList result;
        for (const QAction *action : window.findChild<QMenu *>(menu)->actions()) {
            // No item of these menus has a shortcut of its own; the mnemonics marked with & are
            // part of the text and do not count as one.
            EXPECT_TRUE(action->shortcut().isEmpty());
            result.append(action->objectName() + ":" + action->text());
        }
        return result;
    };
    EXPECT_EQ(items("Menu_file"),
              QStringList({"mnuNew:New", "mnuOpen:Open", "MenuSave:Save", "MenuSaveAs:Save As", "MenuExit:&Exit"}));
    // The program's own windows come after the items it always had.
    EXPECT_EQ(items("mnuOptins"), QStringList({"mnuMeta:Meta Tag Builder", "mnuSettings:Settings", "mnuHistory:History",
                                               "mnuEngineDatabase:Engine Database", "mnuIndexNow:IndexNow",
                                               "mnuRunOptions:Run Options", "mnuUpdateServices:Update Services"}));
    EXPECT_EQ(items("mnuHelp"), QStringList({"menuhelp:Help", "mnuHomepage:Velocast Home Page",
                                             "menuUpade:Check for Updates", "mnuAbout:About"}));

    QStringList buttons;
    // An action's data holds the button key, the same kind of string that Toolbar1_ButtonClick
    // takes.
    for (const QAction *action : child<QToolBar>("Toolbar1")->actions())
        buttons.append(action->data().toString() + ":" + action->text() + ":" + action->toolTip());
    EXPECT_EQ(buttons, QStringList({"tbnew:New:Start New (Clear All Text Boxes)", "tbopen:Open:Open A File",
                                    "tbsave:Save:Save The File", "tbcust:Settings:Set Time out, Proxy, and Port",
                                    "tbupdate:Upgrade:Check to see if there is an software update"}));
}

TEST_F(MainWindow, AToolbarKeyOutsideTheTableDoesNothing)
{
    // One key that looks like a button's but is not in the toolbar, and an empty one: neither may
    // open a page or replace the main window.
    window.Toolbar1_ButtonClick("tbhelp");
    window.Toolbar1_ButtonClick("");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shell.mainWindow(), &window);
}

TEST_F(MainWindow, KeepsItsFixedClientAreaAndClipsNoText)
{
    EXPECT_EQ(window.centralWidget()->width(), 465);
    // The height without the menu bar is what is fixed, because the bar's own height depends on
    // the style and font.
    EXPECT_EQ(window.height() - window.menuBar()->height(), 290);
    // Equal minimum and maximum sizes are what stops the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    auto *tabs = child<QTabWidget>("SSTab1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // Only the current page is visible and laid out, so each tab is shown and its events
        // processed before anything is measured.
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QWidget *widget : tabs->widget(tab)->findChildren<QWidget *>()) {
            // Labels and buttons are the widgets whose text would be cut off; fields scroll their
            // text and are left out.
            if (!widget->isVisible() || (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget)))
                continue;
            const QSize needed = widget->minimumSizeHint();
            EXPECT_GE(widget->width(), needed.width()) << tab << " " << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), needed.height()) << tab << " " << widget->objectName().toStdString();
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->wordWrap()) {
                // A wrapped label needs more height the narrower it is, so its height is checked
                // against the width it really has.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    }
}

TEST_F(MainWindow, FocusMovesThroughEachTabInOrder)
{
    // Follows Qt's focus chain, which links widgets that never take the focus too. Those, unnamed
    // widgets and Qt's internal ones, whose names start with "qt_", are passed over, leaving the
    // stops a person would notice.
    const auto chainFrom = [this](const char *first, int length) {
        QStringList names;
        QWidget *widget = child<QWidget>(first);
        for (int i = 0; i < length; ++i) {
            names.append(widget->objectName());
            widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()
                   || widget->objectName().startsWith("qt_"))
                widget = widget->nextInFocusChain();
        }
        return names;
    };
    // The length equals the number of fields on the tab, so the walk ends before it leaves for
    // other widgets.
    EXPECT_EQ(chainFrom("TxtFirstName", 10),
              QStringList({"TxtFirstName", "TxtLastName", "TxtAddress", "TxtAddress2", "TxtCity", "ComboCountry",
                           "ComboState", "TxtZip", "TxtPhone", "TxtFax"}));
    EXPECT_EQ(chainFrom("TxtPostTitle", 6),
              QStringList({"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text1", "Text6"}));
}
