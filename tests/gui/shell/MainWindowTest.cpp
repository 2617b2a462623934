#include "core/shell/Endpoints.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/Shell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
        : window(*shell.showMain())
    {
        window.setUrlOpener([this](const QUrl &url) { opened.append(url.toString()); });
    }

    template <typename T>
    T *child(const char *name)
    {
        T *widget = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    Shell shell;
    FrmMain &window;
    QStringList opened;
};

const char *const SixteenFields[] = {
    "TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text1", "Text6",
    "TxtFirstName", "TxtLastName", "TxtAddress", "TxtAddress2", "TxtCity",
    "ComboCountry", "ComboState", "TxtZip", "TxtPhone", "TxtFax",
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
        const QString expected = QLatin1String(field) == QLatin1String("TxtPostUrl") ? "http://"
                                 : QLatin1String(field) == QLatin1String("Combo1")   ? "Choose A Catagory"
                                                                                     : "";
        EXPECT_EQ(window.fieldText(field), expected) << field;
    }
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
    EXPECT_EQ(rows("Combo1"), QStringList({"Business", "Computers", "Education", "Entertainment",
                                           "Government", "Miscellaneous", "Personal"}));
    const QStringList states = rows("ComboState");
    ASSERT_EQ(states.size(), 71);
    EXPECT_EQ(states.first(), "Alabama");
    EXPECT_EQ(states[58], "Wyoming");
    EXPECT_EQ(states[59], "Alberta");
    EXPECT_EQ(states.last(), "Yukon");
    EXPECT_TRUE(states.contains("Ontario") && states.contains("Texas"));
    const QStringList countries = rows("ComboCountry");
    ASSERT_EQ(countries.size(), 109);
    EXPECT_EQ(countries.first(), "UNITED STATES OF AMERICA");
    EXPECT_EQ(countries.last(), "ITALY");
    EXPECT_TRUE(countries.contains("CANADA"));
    for (const QStringList &list : {rows("Combo1"), states, countries})
        EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), list.size());
}

TEST_F(MainWindow, TypedListValuesStayAsTyped)
{
    struct Case {
        const char *list;
        const char *typed;
    };
    for (const Case &c : {Case{"ComboCountry", "ZIMBABWE"}, Case{"ComboState", "Bavaria"},
                          Case{"Combo1", "Hobbies"}, Case{"ComboCountry", "CANADA"}}) {
        auto *combo = child<QComboBox>(c.list);
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(window.fieldText(c.list), QString::fromLatin1(c.typed)) << c.list;
    }
    EXPECT_EQ(child<QComboBox>("ComboCountry")->count(), 109);
    EXPECT_EQ(child<QComboBox>("ComboState")->count(), 71);
    EXPECT_EQ(child<QComboBox>("Combo1")->count(), 7);
}

TEST_F(MainWindow, FieldsCarryTheirTooltipsAndCaptions)
{
    struct Case {
        const char *field;
        const char *tooltip;
        const char *caption;
    };
    const Case cases[] = {
        {"TxtPostTitle", "Your Web Site's Title", "Title"},
        {"TxtPostUrl", "Your Websites URL", "URL"},
        {"TxtPostEmail", "Your Secondary Email Address... Use a second or free email Address because you'll get a lot of Spam", "Email"},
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
        bool captioned = false;
        for (const QLabel *label : window.findChildren<QLabel *>())
            captioned = captioned || (label->buddy() == field && label->text() == QLatin1String(c.caption));
        EXPECT_TRUE(captioned) << c.field;
    }
    EXPECT_TRUE(child<QWidget>("Combo1")->toolTip().isEmpty());
    EXPECT_EQ(child<QWidget>("Combo1")->accessibleName(), "Category");
}

TEST_F(MainWindow, LinksOpenTheVendorPages)
{
    const QString base = Endpoints::VendorWebBase();
    struct Case {
        std::function<void()> command;
        QString address;
    };
    const Case cases[] = {
        {[this] { window.Label9_Click(); }, base + "/"},
        {[this] { window.findChild<QAction *>("mnuHomepage")->trigger(); }, base},
        {[this] { window.findChild<QAction *>("menuhelp")->trigger(); }, base + "/tour.htm"},
        {[this] { window.findChild<QAction *>("menuUpade")->trigger(); }, base + "/3_5_6.htm"},
        {[this] { window.findChild<QAction *>("tbupdate")->trigger(); }, base + "/3_5_6.htm"},
    };
    for (const Case &c : cases) {
        opened.clear();
        c.command();
        EXPECT_EQ(opened, QStringList{c.address});
    }
    EXPECT_TRUE(child<QLabel>("Label9")->text().contains(base + "/"));
}

TEST_F(MainWindow, MenusAndToolbarAreAsLaidOut)
{
    QStringList menus;
    for (const QAction *action : window.menuBar()->actions())
        menus.append(action->menu()->objectName() + ":" + action->text());
    EXPECT_EQ(menus, QStringList({"Menu_file:&File", "mnuOptins:Options", "mnuHelp:Help"}));

    const auto items = [this](const char *menu) {
        QStringList result;
        for (const QAction *action : window.findChild<QMenu *>(menu)->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty());
            result.append(action->objectName() + ":" + action->text());
        }
        return result;
    };
    EXPECT_EQ(items("Menu_file"), QStringList({"mnuNew:New", "mnuOpen:Open", "MenuSave:Save",
                                               "MenuSaveAs:Save As", "MenuExit:&Exit"}));
    EXPECT_EQ(items("mnuOptins"), QStringList({"mnuMeta:Meta Tag Builder", "mnuSettings:Settings"}));
    EXPECT_EQ(items("mnuHelp"), QStringList({"menuhelp:Help", "mnuHomepage:Velocast Home Page",
                                             "menuUpade:Check for Updates", "mnuAbout:About"}));

    QStringList buttons;
    for (const QAction *action : child<QToolBar>("Toolbar1")->actions())
        buttons.append(action->data().toString() + ":" + action->text() + ":" + action->toolTip());
    EXPECT_EQ(buttons, QStringList({"tbnew:New:Start New (Clear All Text Boxes)",
                                    "tbopen:Open:Open A File", "tbsave:Save:Save The File",
                                    "tbcust:Settings:Set Time out, Proxy, and Port",
                                    "tbupdate:Upgrade:Check to see if there is an software update"}));
}

TEST_F(MainWindow, AToolbarKeyOutsideTheTableDoesNothing)
{
    window.Toolbar1_ButtonClick("tbhelp");
    window.Toolbar1_ButtonClick("");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shell.mainWindow(), &window);
}

TEST_F(MainWindow, KeepsItsFixedClientAreaAndClipsNoText)
{
    EXPECT_EQ(window.centralWidget()->width(), 465);
    EXPECT_EQ(window.height() - window.menuBar()->height(), 290);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    auto *tabs = child<QTabWidget>("SSTab1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QWidget *widget : tabs->widget(tab)->findChildren<QWidget *>()) {
            if (!widget->isVisible() || (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget)))
                continue;
            const QSize needed = widget->minimumSizeHint();
            EXPECT_GE(widget->width(), needed.width()) << tab << " " << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), needed.height()) << tab << " " << widget->objectName().toStdString();
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    }
}

TEST_F(MainWindow, FocusMovesThroughEachTabInOrder)
{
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
    EXPECT_EQ(chainFrom("TxtFirstName", 10),
              QStringList({"TxtFirstName", "TxtLastName", "TxtAddress", "TxtAddress2", "TxtCity",
                           "ComboCountry", "ComboState", "TxtZip", "TxtPhone", "TxtFax"}));
    EXPECT_EQ(chainFrom("TxtPostTitle", 6),
              QStringList({"TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Combo1", "Text1", "Text6"}));
}
