/*
 * Builds the main window, ties the site record to its fields, and switches the window between its
 * idle and running states. Menus and toolbar are made from one command table, and one binding
 * table serves reading, writing and locking the site fields, so a new command or field is mainly a
 * new row. "Submit!" and "STOP!" pass to a SubmissionRun that holds a reference to this window,
 * while RunRecording keeps the history of its runs. Runs planned from that history start here too,
 * with the stored site details instead of those in the fields. Other windows are opened through
 * Shell. Construction order matters: controls first, then the run and its recording, then the
 * field binding.
 */
#include "gui/shell/FrmMain.h"

#include "core/base/ApplicationInfo.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/run/SubmissionRun.h"
#include "core/settings/Endpoints.h"
#include "core/settings/TransferSettings.h"
#include "core/site/ReferenceLists.h"
#include "core/workflow/RunRecording.h"
#include "gui/files/FileCommands.h"
#include "gui/shell/Shell.h"
#include "gui/submission/All_Done.h"
#include "gui/widgets/Banner.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/SingleLineValidator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Sizes before scaling: they go through FontScaledSize, so the real pixels depend on the font.
constexpr int ClientWidth = 465;
constexpr int ClientHeight = 290;
constexpr int ToolbarHeight = 42;
constexpr int BannerHeight = 54;

QLabel *captionFor(QWidget *field, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(field);
    return label;
}

// The name is more than a label: bindSiteFields finds the control by it, so a renamed field must
// be renamed in that table as well. The validator is a child of the edit and is deleted with it.
QLineEdit *lineEdit(const QString &name, const QString &tooltip, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(tooltip);
    edit->setValidator(new SingleLineValidator(edit));
    return edit;
}

QComboBox *dropDown(const QString &name, const QString &tooltip, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed values stay as typed: they are never added to the offered rows, and without a
    // completer nothing completes "Cal" to "California" or turns "canada" into "CANADA".
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setValidator(new SingleLineValidator(combo));
    // The longest rows would otherwise set the width of a whole column.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under this policy the preferred width comes from six characters and not from the rows; the
    // grid's column stretch supplies the rest.
    combo->setMinimumContentsLength(6);
    combo->setToolTip(tooltip);
    return combo;
}

// Each tab holds one frame that carries the tab's controls.
QGroupBox *tabFrame(const char *name, const QString &caption = {})
{
    auto *frame = new QGroupBox(caption);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

// The page is made without a parent because addTab takes it over; adding the frame to the layout
// makes the frame a child of the page.
QWidget *tabPage(QGroupBox *frame)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(frame);
    return page;
}

// Links neighbours pair by pair: for a, b, c it calls setTabOrder(a, b) and then setTabOrder(b,
// c). The list must not be empty, and its widgets must share a window, which they do here through
// their common frame.
void chainFocus(std::initializer_list<QWidget *> order)
{
    for (auto next = order.begin() + 1; next < order.end(); ++next)
        QWidget::setTabOrder(*(next - 1), *next);
}

} // namespace

FrmMain::FrmMain(Shell &shell, QWidget *parent)
    : QMainWindow(parent)
    , m_shell(shell)
    , m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
    , m_fileCommands(std::make_unique<FileCommands>(*this))
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ApplicationInfo::title());
    setWindowIcon(programIcon());
    // This replaces the whole set of window flags. No maximise hint is among them, in keeping with
    // the fixed size given further down.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Must come before the sizing below, which adds the height of the filled menu bar.
    createActions();
    // The menus carry no shortcuts of their own; F10 is how the keyboard reaches them.
    auto *openMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // constFirst() needs at least one menu, which createActions has added by now.
    connect(openMenus, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(menuBar()->actions().constFirst()); });

    m_ssTab1 = new QTabWidget;
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    // All four tabs stay in view; the window grows to hold them rather than scroll them.
    m_ssTab1->setUsesScrollButtons(false);
    m_ssTab1->addTab(createWelcomeTab(), QStringLiteral("Welcome"));
    m_ssTab1->addTab(createGeneralInfoTab(), QStringLiteral("General Info"));
    m_ssTab1->addTab(createWebsiteInfoTab(), QStringLiteral("Website Info"));
    m_ssTab1->addTab(createSubmitTab(), QStringLiteral("Submit!"));
    m_ssTab1->setCurrentIndex(0);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createBanner());
    layout->addWidget(m_ssTab1, 1);
    setCentralWidget(central);

    // The menu bar sits above the drawn client area and grows with the font by itself.
    FontScaledSize::fix(this, QSize(ClientWidth, ClientHeight), menuBar()->sizeHint().height());
    // The recording is built on the run, so the run comes first. Both are children of the window
    // and are deleted with it.
    m_run = new SubmissionRun(*this, m_shell.locations(), this);
    m_recording = new RunRecording(*m_run, FrontEnd::Window, m_shell.locations(), this);
    // Told after the run has gone on to its first request, never in its way.
    connect(
        m_recording, &RunRecording::historyUnavailable, this,
        [this](const QString &reason) {
            // Which text applies hangs on the run having an id: with one, the run is in the
            // history and its pages are waiting; without one, it is not kept at all. The id is
            // asked for when the queued call arrives, not when the signal was sent.
            showMessage(
                m_recording->runId()
                    ? QStringLiteral("The run history cannot take the pages of this run now; they are tried "
                                     "again every second and when the run ends.\n%1")
                          .arg(reason)
                    : QStringLiteral("The run history is unavailable, so this run is not kept in it.\n%1").arg(reason));
        },
        Qt::QueuedConnection);
    connect(
        m_recording, &RunRecording::targetsUnrecorded, this,
        [this](qint64 runId, qint64 targets) {
            showMessage(QStringLiteral("The run history could not record %1 of the pages run %2 tried; the run is "
                                       "marked so, and it cannot be resumed.")
                            .arg(targets)
                            .arg(runId));
        },
        Qt::QueuedConnection);
    // Looks the controls up by name beneath this window, so the tabs must already be in the
    // central widget.
    bindSiteFields();
    Form_Load();
}

// Defined here, where FileCommands is a complete type, as deleting it through its unique_ptr
// requires.
FrmMain::~FrmMain() = default;

const DataLocations &FrmMain::locations() const
{
    return m_shell.locations();
}

// Qt's default lists the toolbars to show or hide; the one toolbar always shows, so the menu
// held a single greyed item.
QMenu *FrmMain::createPopupMenu()
{
    return nullptr;
}

// Each row gives a menu's object name, the item's name and text, and the handler; the last four
// entries add a toolbar button. Rows that stop after the handler have a null buttonKey and appear
// in the menu alone. Row order is the order on screen, both within a menu and along the toolbar.
const std::vector<FrmMain::Command> &FrmMain::commands()
{
    static const std::vector<Command> table = {
        {"Menu_file", "mnuNew", "New", &FrmMain::mnuNew_Click, "tbnew", "New", "Start New (Clear All Text Boxes)",
         QStyle::SP_FileIcon},
        {"Menu_file", "mnuOpen", "Open", &FrmMain::mnuOpen_Click, "tbopen", "Open", "Open A File",
         QStyle::SP_DialogOpenButton},
        {"Menu_file", "MenuSave", "Save", &FrmMain::MenuSave_Click, "tbsave", "Save", "Save The File",
         QStyle::SP_DialogSaveButton},
        {"Menu_file", "MenuSaveAs", "Save As", &FrmMain::MenuSaveAs_Click},
        {"Menu_file", "MenuExit", "&Exit", &FrmMain::MenuExit_Click},
        {"mnuOptins", "mnuMeta", "Meta Tag Builder", &FrmMain::mnuMeta_Click},
        {"mnuOptins", "mnuSettings", "Settings", &FrmMain::mnuSettings_Click, "tbcust", "Settings",
         "Set Time out, Proxy, and Port", QStyle::SP_FileDialogDetailedView},
        // Beyond the classic program's commands, after them.
        {"mnuOptins", "mnuHistory", "History", &FrmMain::mnuHistory_Click},
        {"mnuOptins", "mnuEngineDatabase", "Engine Database", &FrmMain::mnuEngineDatabase_Click},
        {"mnuOptins", "mnuIndexNow", "IndexNow", &FrmMain::mnuIndexNow_Click},
        {"mnuOptins", "mnuRunOptions", "Run Options", &FrmMain::mnuRunOptions_Click},
        {"mnuOptins", "mnuUpdateServices", "Update Services", &FrmMain::mnuUpdateServices_Click},
        {"mnuHelp", "menuhelp", "Help", &FrmMain::menuhelp_Click},
        {"mnuHelp", "mnuHomepage", "Velocast Home Page", &FrmMain::mnuHomepage_Click},
        {"mnuHelp", "menuUpade", "Check for Updates", &FrmMain::menuUpade_Click, "tbupdate", "Upgrade",
         "Check to see if there is an software update", QStyle::SP_BrowserReload},
        {"mnuHelp", "mnuAbout", "About", &FrmMain::mnuAbout_Click},
    };
    return table;
}

void FrmMain::createActions()
{
    static const std::pair<const char *, const char *> menus[] = {
        {"Menu_file", "&File"}, {"mnuOptins", "Options"}, {"mnuHelp", "Help"}};
    // The menus are created empty, in this order, and named so that the loop over the commands can
    // find them.
    for (const auto &[name, title] : menus) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(title));
        menu->setObjectName(QString::fromLatin1(name));
    }

    QToolBar *toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setFixedHeight(FontScaledSize::scaled(this, ToolbarHeight));

    for (const Command &command : commands()) {
        // The row's menu name must be one of those in the list above: findChild gives null for any
        // other, and the next line uses the result.
        auto *menu = menuBar()->findChild<QMenu *>(QLatin1String(command.menu));
        QAction *item = menu->addAction(QString::fromLatin1(command.text));
        item->setObjectName(QString::fromLatin1(command.name));
        connect(item, &QAction::triggered, this, command.handler);
        if (!command.buttonKey)
            continue;
        QAction *button = toolbar->addAction(style()->standardIcon(QStyle::StandardPixmap(command.buttonImage)),
                                             QString::fromLatin1(command.buttonCaption));
        button->setObjectName(QString::fromLatin1(command.buttonKey));
        // The key travels with the action, and Toolbar1_ButtonClick uses it to find the same row
        // again.
        button->setData(QString::fromLatin1(command.buttonKey));
        button->setToolTip(QString::fromLatin1(command.buttonTooltip));
    }
    // One connection serves the whole toolbar. The button actions are not connected to their
    // handlers individually, since a click would then run the command twice.
    connect(toolbar, &QToolBar::actionTriggered, this,
            [this](QAction *action) { Toolbar1_ButtonClick(action->data().toString()); });
}

QWidget *FrmMain::createBanner()
{
    auto *banner = new Banner;
    banner->setObjectName(QStringLiteral("Label6"));
    banner->title()->setObjectName(QStringLiteral("Label7"));
    banner->publisher()->setObjectName(QStringLiteral("Label8"));
    banner->setFixedHeight(FontScaledSize::scaled(this, BannerHeight));
    return banner;
}

QWidget *FrmMain::createWelcomeTab()
{
    QGroupBox *frame = tabFrame("Frame3", ApplicationInfo::title());

    auto *picIcon = new QLabel(frame);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(programIcon().pixmap(96, 96));
    picIcon->setAccessibleName(QStringLiteral("Velocast icon"));

    auto *label10 = new QLabel(ApplicationInfo::welcomeVersionText(), frame);
    label10->setObjectName(QStringLiteral("Label10"));
    QFont bold = label10->font();
    bold.setBold(true);
    label10->setFont(bold);

    auto *label11 = new QLabel(QStringLiteral("If this is your first time running Velocast  make "
                                              "sure you update the database."),
                               frame);
    label11->setObjectName(QStringLiteral("Label11"));
    label11->setWordWrap(true);

    // The address shown is the one read while the tab is built; a click asks Endpoints again in
    // Label9_Click.
    auto *label9 = new LinkLabel(Endpoints::VendorWebBase(m_shell.locations()) + QLatin1Char('/'), frame);
    label9->setObjectName(QStringLiteral("Label9"));
    connect(label9, &LinkLabel::activated, this, &FrmMain::Label9_Click);

    auto *command3 = new QPushButton(QStringLiteral("Update Database"), frame);
    command3->setObjectName(QStringLiteral("Command3"));
    command3->setAutoDefault(true);
    connect(command3, &QPushButton::clicked, this, &FrmMain::Command3_Click);

    auto *text = new QVBoxLayout;
    text->addWidget(label10);
    text->addWidget(label11);
    text->addWidget(label9);
    text->addStretch();
    text->addWidget(command3, 0, Qt::AlignLeft);

    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(6, 2, 6, 6);
    frameLayout->addWidget(picIcon, 0, Qt::AlignTop);
    frameLayout->addLayout(text, 1);
    return tabPage(frame);
}

// Lays out the contact fields two to a row, each behind its caption. The drop-downs are kept as
// members because Form_Load fills them; the line edits are reached later by object name through
// bindSiteFields.
QWidget *FrmMain::createGeneralInfoTab()
{
    QGroupBox *frame = tabFrame("Frame4");

    QLineEdit *firstName = lineEdit("TxtFirstName", "Your First Name", frame);
    QLineEdit *lastName = lineEdit("TxtLastName", "Your Last Name", frame);
    QLineEdit *address = lineEdit("TxtAddress", "Your Address", frame);
    QLineEdit *address2 = lineEdit("TxtAddress2", "Your Address Extra Area", frame);
    QLineEdit *city = lineEdit("TxtCity", "Your City", frame);
    m_comboCountry = dropDown("ComboCountry", "Your Country", frame);
    m_comboState = dropDown("ComboState", "Your State", frame);
    QLineEdit *zip = lineEdit("TxtZip", "Your Zip Code", frame);
    QLineEdit *phone = lineEdit("TxtPhone", "Your Phone Number", frame);
    QLineEdit *fax = lineEdit("TxtFax", "Your Fax Number", frame);

    struct Row {
        const char *leftCaption;
        QWidget *left;
        const char *rightCaption;
        QWidget *right;
    };
    const Row rows[] = {
        {"First Name", firstName, "Last Name", lastName},
        {"Address", address, "City", city},
        {"Address2", address2, "Country", m_comboCountry},
        {"Zip Code", zip, "State", m_comboState},
        {"Phone #", phone, "Fax #", fax},
    };
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    int row = 0;
    for (const Row &r : rows) {
        // The caption's buddy is the control beside it, which gives the control its accessible
        // name as well.
        grid->addWidget(captionFor(r.left, QString::fromLatin1(r.leftCaption), frame), row, 0);
        grid->addWidget(r.left, row, 1);
        grid->addWidget(captionFor(r.right, QString::fromLatin1(r.rightCaption), frame), row, 2);
        grid->addWidget(r.right, row, 3);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The keyboard follows the address and not the grid rows: from Address it goes down to
    // Address2 before City, and Country and State come before Zip Code.
    chainFocus({firstName, lastName, address, address2, city, m_comboCountry, m_comboState, zip, phone, fax});
    return tabPage(frame);
}

QWidget *FrmMain::createWebsiteInfoTab()
{
    QGroupBox *frame = tabFrame("Frame1");

    QLineEdit *title = lineEdit("TxtPostTitle", "Your Web Site's Title", frame);
    QLineEdit *url = lineEdit("TxtPostUrl", "Your Websites URL", frame);
    // This is real text, not a placeholder, so siteDetails returns it as the address even if
    // nobody has typed anything.
    url->setText(QStringLiteral("http://"));
    QLineEdit *email = lineEdit("TxtPostEmail",
                                "Your Secondary Email Address... Use a second or free email "
                                "Address because you'll get a lot of Spam",
                                frame);
    m_combo1 = dropDown("Combo1", "", frame);
    // The category box has no caption label beside it, so its accessible name is set by hand.
    m_combo1->setAccessibleName(QStringLiteral("Category"));
    QLineEdit *keywords = lineEdit("Text1", "Separate keywords with a comma and a space! (word1, word2, word3)", frame);
    QLineEdit *description = lineEdit("Text6", "A description of Your Web Site", frame);
    // Twice the normal height less 4 pixels: a hint of 24 gives 44. The fields remain single-line
    // edits, so long text scrolls sideways instead of wrapping.
    const int tallHeight = title->sizeHint().height() * 2 - 4;
    keywords->setFixedHeight(tallHeight);
    description->setFixedHeight(tallHeight);

    auto *left = new QGridLayout;
    left->setVerticalSpacing(4);
    left->addWidget(captionFor(title, QStringLiteral("Title"), frame), 0, 0);
    left->addWidget(title, 0, 1);
    left->addWidget(captionFor(url, QStringLiteral("URL"), frame), 1, 0);
    left->addWidget(url, 1, 1);
    left->addWidget(captionFor(email, QStringLiteral("Email"), frame), 2, 0);
    left->addWidget(email, 2, 1);
    left->addWidget(m_combo1, 3, 0, 1, 2);
    // The empty row below takes all spare height and keeps the fields together at the top.
    left->setRowStretch(4, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(captionFor(keywords, QStringLiteral("Keywords"), frame), 0, Qt::AlignHCenter);
    right->addWidget(keywords);
    right->addSpacing(2);
    right->addWidget(captionFor(description, QStringLiteral("Description"), frame), 0, Qt::AlignHCenter);
    right->addWidget(description);
    right->addStretch();

    auto *columns = new QHBoxLayout(frame);
    columns->setContentsMargins(6, 4, 6, 4);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    chainFocus({title, url, email, m_combo1, keywords, description});
    return tabPage(frame);
}

// Creates the controls of both states at once; the progress bar, the status line and "STOP!" stay
// hidden until setRunning(true) shows them.
QWidget *FrmMain::createSubmitTab()
{
    QGroupBox *frame = tabFrame("Frame2");

    m_command1 = new QPushButton(QStringLiteral("Submit!"), frame);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2 = new QPushButton(QStringLiteral("STOP!"), frame);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setVisible(false);
    connect(m_command1, &QPushButton::clicked, this, &FrmMain::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &FrmMain::Command2_Click);
    for (QPushButton *button : {m_command1, m_command2}) {
        // Outside a dialog only Space presses a button unless it is marked to take Enter too.
        button->setAutoDefault(true);
        QFont font = button->font();
        font.setBold(true);
        // Scales from the button's own font, so 9 points become 13.5, and a larger system font
        // still gives a larger button.
        font.setPointSizeF(font.pointSizeF() * 1.5);
        button->setFont(font);
        button->setMinimumSize(160, 44);
    }

    m_progressBar1 = new QProgressBar(frame);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    // Qt puts the value for %v and the number of steps for %m. With the minimum at 0 the steps
    // equal the maximum, so value 3 of maximum 40 reads "3 of 40".
    m_progressBar1->setFormat(QStringLiteral("%v of %m"));
    m_progressBar1->setVisible(false);

    m_text7 = new QLineEdit(frame);
    m_text7->setObjectName(QStringLiteral("Text7"));
    m_text7->setReadOnly(true);
    m_text7->setAccessibleName(QStringLiteral("Status"));
    m_text7->setVisible(false);

    // "Submit!" and "STOP!" share one place; the run shows one of them at a time.
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_command1, 0, 0, Qt::AlignCenter);
    buttons->addWidget(m_command2, 0, 0, Qt::AlignCenter);

    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    layout->addWidget(m_progressBar1);
    layout->addWidget(m_text7);
    return tabPage(frame);
}

// Runs once per program run, because the main window is loaded once.
void FrmMain::Form_Load()
{
    // Adding rows to an empty combo box selects the first one, so the loop below has to clear the
    // selection afterwards or each box would open with a value nobody chose.
    m_combo1->addItems(ReferenceLists::categories());
    m_comboState->addItems(ReferenceLists::states());
    m_comboCountry->addItems(ReferenceLists::countries());
    for (QComboBox *list : {m_combo1, m_comboState, m_comboCountry})
        list->setCurrentIndex(-1);
    // Set after the selection is cleared, because clearing it empties the edit text too. The
    // prompt is not one of the offered rows.
    m_combo1->setEditText(QStringLiteral("Choose A Catagory"));
}

// The one table that ties the site record to the window: each field and the control that
// holds it. A drop-down field's value is the text in its box.
void FrmMain::bindSiteFields()
{
    static const std::pair<const char *, SiteDetails::Field> table[] = {
        {"TxtPostTitle", &SiteDetails::title},     {"TxtPostUrl", &SiteDetails::url},
        {"TxtPostEmail", &SiteDetails::email},     {"Combo1", &SiteDetails::category},
        {"Text1", &SiteDetails::keywords},         {"Text6", &SiteDetails::description},
        {"TxtFirstName", &SiteDetails::firstName}, {"TxtLastName", &SiteDetails::lastName},
        {"TxtAddress", &SiteDetails::address},     {"TxtAddress2", &SiteDetails::address2},
        {"TxtCity", &SiteDetails::city},           {"ComboCountry", &SiteDetails::country},
        {"ComboState", &SiteDetails::state},       {"TxtZip", &SiteDetails::zip},
        {"TxtPhone", &SiteDetails::phone},         {"TxtFax", &SiteDetails::fax},
    };
    for (const auto &[name, field] : table) {
        const QString controlName = QLatin1String(name);
        // The search goes through all descendants, so each name must be unique in the window. At
        // this point in the constructor no child dialog can add a second "Text1", a name the
        // settings window uses as well.
        QWidget *control = findChild<QWidget *>(controlName);
        auto *combo = qobject_cast<QComboBox *>(control);
        // A drop-down is represented by its inner line edit, so later code can read and write all
        // fields alike. The pointer stays null if the name belongs to neither kind of control.
        auto *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(control);
        Q_ASSERT(edit);
        // Both pointers are kept: the edit carries the text, while setRunning has to disable the
        // whole control, including the arrow of a drop-down.
        m_siteFields.push_back({controlName, field, control, edit});
    }
}

// Also answers for the status line, which is not part of the site record and so is missing from
// m_siteFields. An unknown name gives null, and both callers test for it.
QLineEdit *FrmMain::editOf(const QString &controlName) const
{
    if (controlName == m_text7->objectName())
        return m_text7;
    for (const SiteField &siteField : m_siteFields) {
        if (siteField.controlName == controlName)
            return siteField.edit;
    }
    return nullptr;
}

// An unknown name and an empty field both come back as an empty string.
QString FrmMain::fieldText(const QString &controlName) const
{
    const QLineEdit *edit = editOf(controlName);
    return edit ? edit->text() : QString();
}

// A value put in from outside shows from its start, as a person reads it.
void FrmMain::setFieldText(const QString &controlName, const QString &text)
{
    if (QLineEdit *edit = editOf(controlName)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

// Goes through the pointers to members in the binding table. A SiteDetails member without a row
// there keeps its default value.
SiteDetails FrmMain::siteDetails() const
{
    SiteDetails details;
    for (const SiteField &siteField : m_siteFields)
        details.*siteField.field = siteField.edit->text();
    return details;
}

// Writes every bound field, so an empty value in the record clears what its control held. In a
// drop-down just the text changes; the current row is left alone.
void FrmMain::setSiteDetails(const SiteDetails &details)
{
    for (const SiteField &siteField : m_siteFields) {
        siteField.edit->setText(details.*siteField.field);
        siteField.edit->setCursorPosition(0);
    }
}

// Replaces the desktop's browser call set in the constructor for every later OpenInBrowser. The
// opener must be callable, as it is not tested before use.
void FrmMain::setUrlOpener(UrlOpener opener)
{
    m_openUrl = std::move(opener);
}

void FrmMain::Toolbar1_ButtonClick(const QString &key)
{
    for (const Command &command : commands()) {
        // Rows without a button have a null key, so that is tested before the comparison. A key
        // that matches no row does nothing.
        if (command.buttonKey && key == QLatin1String(command.buttonKey)) {
            (this->*command.handler)();
            return;
        }
    }
}

void FrmMain::mnuNew_Click()
{
    m_fileCommands->newRecord();
}

void FrmMain::mnuOpen_Click()
{
    m_fileCommands->open();
}

void FrmMain::openSubmissionFile(const QString &path)
{
    m_fileCommands->openPath(path);
}

void FrmMain::MenuSave_Click()
{
    m_fileCommands->save();
}

void FrmMain::MenuSaveAs_Click()
{
    m_fileCommands->save();
}

void FrmMain::MenuExit_Click()
{
    m_shell.endProgram();
}

void FrmMain::mnuMeta_Click()
{
    m_shell.showMetaMaker();
}

void FrmMain::mnuSettings_Click()
{
    m_shell.showSettings();
}

void FrmMain::mnuHistory_Click()
{
    m_shell.showHistory();
}

void FrmMain::mnuEngineDatabase_Click()
{
    m_shell.showEngineDatabase();
}

void FrmMain::mnuIndexNow_Click()
{
    m_shell.showIndexNow();
}

void FrmMain::mnuRunOptions_Click()
{
    m_shell.showRunOptions();
}

void FrmMain::mnuUpdateServices_Click()
{
    m_shell.showUpdateServices();
}

void FrmMain::menuhelp_Click()
{
    // The base is asked for at each click and joined to a path that brings its own slash, so it is
    // expected to end without one.
    OpenInBrowser(Endpoints::VendorWebBase(m_shell.locations()) + QStringLiteral("/tour.htm"));
}

void FrmMain::mnuHomepage_Click()
{
    OpenInBrowser(Endpoints::VendorWebBase(m_shell.locations()));
}

void FrmMain::menuUpade_Click()
{
    OpenInBrowser(Endpoints::VendorWebBase(m_shell.locations()) + ApplicationInfo::versionPagePath());
}

void FrmMain::mnuAbout_Click()
{
    m_shell.showAbout();
}

void FrmMain::Label9_Click()
{
    OpenInBrowser(Endpoints::VendorWebBase(m_shell.locations()) + QStringLiteral("/"));
}

void FrmMain::Command3_Click()
{
    m_shell.showUpdate();
}

void FrmMain::Command1_Click()
{
    // No site values are passed along here, unlike in startPlannedRun, which hands the run its
    // details and targets.
    m_run->Submit();
}

void FrmMain::Command2_Click()
{
    m_run->Stop();
}

void FrmMain::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void FrmMain::resubmitNotAccepted(qint64 runId)
{
    startPlannedRun(runId, RunKind::NotAccepted);
}

void FrmMain::resumeRun(qint64 runId)
{
    startPlannedRun(runId, RunKind::Resume);
}

// Starts a run over pages taken from the earlier run's history. Opening the history, planning and
// checking for repeats can each fail; the reason is then shown and the method returns before the
// run or its recording has been touched. The person's refusal ends it at the same point.
void FrmMain::startPlannedRun(qint64 runId, RunKind kind)
{
    // Checked first, so a request during a run is dropped without a message and cannot disturb the
    // run.
    if (m_run->isRunning())
        return;
    const auto database = HistoryDatabase::open(m_shell.locations().historyFile);
    if (!database) {
        showMessage(database.error());
        return;
    }
    const RunHistory history(database.value());
    // Resume also needs the data locations; any other kind takes the not-accepted path.
    Result<RunPlan> planned = kind == RunKind::Resume ? RunTargets::resume(m_shell.locations(), history, runId)
                                                      : RunTargets::notAccepted(history, runId);
    if (!planned) {
        showMessage(planned.error());
        return;
    }
    // The same pages a second time only when the person says so.
    const auto warning = RunTargets::repeatWarning(history, runId, kind);
    // Two layers to tell apart: an error means the check itself failed, while a value may still be
    // empty, which means there is nothing to warn about. A question is asked just when the value
    // holds a text.
    if (!warning) {
        showMessage(warning.error());
        return;
    }
    if (warning.value() && !MessageBox::ask(this, *warning.value() + QStringLiteral("\n\nGo on?")))
        return;
    // Has to precede start(), so that the recording knows the kind and the parent run by then. It
    // waits until the person has agreed, because a plan given up earlier would otherwise mark the
    // next ordinary run.
    m_recording->setNextRun(planned.value().kind, planned.value().parentRun);
    // The targets are moved out, so the plan must not be used after this call. Time-out and proxy
    // are read now, so changes saved in the settings window since the earlier run apply.
    m_run->start(planned.value().details, std::move(planned.value().targets),
                 TransferSettings::read(m_shell.locations()));
}

void FrmMain::setRunning(bool running)
{
    // Sent before any control changes, so a listener that looks at the window still finds the
    // former state.
    emit runningChanged(running);
    // Index 3 is the "Submit!" tab. It is selected before the others are disabled, because Qt
    // moves away from a current tab that gets disabled. When the run ends the tab stays as it is.
    if (running)
        m_ssTab1->setCurrentIndex(3);
    // Indexes 0 to 2 are the tabs in front of "Submit!". A tab inserted before it would change
    // both this limit and the index above.
    for (int tab = 0; tab < 3; ++tab)
        m_ssTab1->setTabEnabled(tab, !running);
    m_command1->setVisible(!running);
    m_progressBar1->setVisible(running);
    m_command2->setVisible(running);
    m_text7->setVisible(running);
    // The five fields the run sends are locked while it runs.
    static const SiteDetails::Field sent[] = {&SiteDetails::title, &SiteDetails::url, &SiteDetails::email,
                                              &SiteDetails::category, &SiteDetails::description};
    for (const SiteField &siteField : m_siteFields) {
        // Compares which member a row is bound to, not the text in it. The remaining fields stay
        // enabled, but their tabs cannot be opened during the run.
        if (std::find(std::begin(sent), std::end(sent), siteField.field) != std::end(sent))
            siteField.control->setEnabled(!running);
    }
    // The button in the shared place keeps the keyboard, so Enter or Space stops or submits.
    (running ? m_command2 : m_command1)->setFocus();
}

// A long status shows from its start, where the reading begins.
void FrmMain::setStatusText(const QString &text)
{
    m_text7->setText(text);
    m_text7->setCursorPosition(0);
}

void FrmMain::setProgress(qsizetype value, qsizetype maximum)
{
    // The bar counts in int; a database beyond that range is shown to scale.
    const qsizetype scale = maximum / std::numeric_limits<int>::max() + 1;
    // Counts below 2147483647 give scale 1 and pass unchanged. For 3000000000 the scale is 2, so
    // the bar's maximum is 1500000000 and a value of 1000000000 shows as 500000000. The maximum
    // goes first because QProgressBar ignores a value outside its range.
    m_progressBar1->setMaximum(int(maximum / scale));
    m_progressBar1->setValue(int(value / scale));
}

void FrmMain::showMessage(const QString &text)
{
    MessageBox::show(this, text);
}

void FrmMain::showSummary(qsizetype pageCount)
{
    // Created at the first summary and used again for later ones; as a child of this window it is
    // deleted with it.
    if (!m_allDone)
        m_allDone = new All_Done(this);
    m_allDone->showFor(pageCount);
}

// Fire and forget: a missing browser is not the user's problem to be told about here.
void FrmMain::OpenInBrowser(const QString &address)
{
    // All web links of this window pass through here, so an opener given to setUrlOpener catches
    // every one of them.
    m_openUrl(QUrl(address));
}

void FrmMain::Form_QueryUnload()
{
    // This window is left out because it is already closing when closeEvent comes here.
    m_shell.unloadAllExcept(this);
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    // The other windows are unloaded first, then the close is accepted without any question to the
    // person.
    Form_QueryUnload();
    event->accept();
}

void FrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    // Centring happens at the first show alone, so a window that is hidden and shown again stays
    // where the person moved it. The flag is set even if no screen is found.
    m_centred = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
}
