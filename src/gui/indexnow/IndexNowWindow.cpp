/*
 * Lets the user set up the IndexNow key, its location, the services and the retry bound, and hosts
 * the part that sends announcements. Form_Load fills the fields from the stored settings;
 * fieldSettings reads them back and checks them, both for OK, which saves them, and for the
 * Announce part, which uses them unsaved. The default key location depends on the key and the
 * site's address, so a change of either refreshes the hint in the empty field. The key file check
 * runs a nested event loop; m_checking and hideEvent settle what happens when the window closes
 * during it.
 */
#include "gui/indexnow/IndexNowWindow.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowKey.h"
#include "core/indexnow/IndexNowKeyFileCheck.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/indexnow/KeyHealth.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"
#include "core/storage/SafeFile.h"
#include "gui/indexnow/AnnouncePart.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int WindowWidth = 540;
// Lines of the check's verdict: a long key location wraps onto a second one.
constexpr int ResultLines = 3;
// The longest bound for retries: a week, as "indexnow submit --max-wait" allows.
constexpr int MaximumWaitSeconds = 7 * 24 * 3600;

// Shared by saving the key file and by reading the fields, so that both refuse a key in the same
// words.
const QString InvalidKeyMessage = QStringLiteral("The key must be 8 to 128 letters, digits or \"-\".\n"
                                                 "Click \"Generate\" for a new one.");

// The buddy gets the focus when the letter marked with & in the text is pressed with Alt, so the
// field has to be created before its caption.
QLabel *caption(const QString &name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

QLabel *note(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

QLineEdit *field(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Builds both parts, connects them and loads the stored values last. The widgets belong to their
// Qt parents; members are kept just for those that other methods use.
IndexNowWindow::IndexNowWindow(DataLocations locations, QWidget *parent)
    : QDialog(parent)
    , m_locations(std::move(locations))
    , m_fileDialog(std::make_unique<FileDialog>(this, m_locations.dataFolder(), QStringLiteral("Text File (*.txt)")))
{
    setObjectName(QStringLiteral("IndexNowWindow"));
    setWindowTitle(QStringLiteral("IndexNow"));
    setWindowIcon(programIcon());

    auto *fraKey = new QGroupBox(QStringLiteral("Key"), this);
    fraKey->setObjectName(QStringLiteral("fraKey"));
    QLabel *lblKeyNote = note(QStringLiteral("lblKeyNote"),
                              QStringLiteral("Search engines that take part in IndexNow accept a site's addresses "
                                             "from whoever shows the site's key: a text file on the site that "
                                             "holds it. Save the file and upload it to the root of your site."),
                              fraKey);
    m_txtKey = field(QStringLiteral("txtKey"), fraKey);
    // The longest key that is valid; Qt cuts off what is typed or pasted beyond it. The lower
    // bound and the characters are checked when the key is used.
    m_txtKey->setMaxLength(128);
    QLabel *lblKey = caption(QStringLiteral("lblKey"), QStringLiteral("&Key:"), m_txtKey, fraKey);
    QPushButton *cmdGenerate = button(QStringLiteral("cmdGenerate"), QStringLiteral("&Generate"), fraKey);
    QPushButton *cmdSaveKeyFile = button(QStringLiteral("cmdSaveKeyFile"), QStringLiteral("Save Key &File…"), fraKey);
    m_txtKeyLocation = field(QStringLiteral("txtKeyLocation"), fraKey);
    QLabel *lblKeyLocation = caption(QStringLiteral("lblKeyLocation"), QStringLiteral("Key &location:"),
                                     m_txtKeyLocation, fraKey);
    QLabel *lblKeyLocationNote = note(QStringLiteral("lblKeyLocationNote"),
                                      QStringLiteral("Leave it empty for the file at the root of your site."), fraKey);
    m_cmdCheckKeyFile = button(QStringLiteral("cmdCheckKeyFile"), QStringLiteral("C&heck Key File"), fraKey);
    m_txtCheckResult = new QPlainTextEdit(fraKey);
    m_txtCheckResult->setObjectName(QStringLiteral("txtCheckResult"));
    m_txtCheckResult->setAccessibleName(QStringLiteral("Key file check"));
    m_txtCheckResult->setReadOnly(true);
    m_txtCheckResult->setTabChangesFocus(true);
    // A key location has no spaces to wrap at.
    m_txtCheckResult->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The box scrolls unless the last line leaves a document margin and one pixel below it
    // (QPlainTextEdit's rule), and a line is as tall as the font's line spacing rounded up.
    const qreal margin = m_txtCheckResult->document()->documentMargin();
    // With a line spacing of 15.2, a margin of 4 and a frame of 1 this is 16 * 3 + 12 + 1 + 2 = 63
    // pixels.
    m_txtCheckResult->setFixedHeight(
        int(std::ceil(QFontMetricsF(m_txtCheckResult->font()).lineSpacing()) * ResultLines + 3 * margin) + 1
        + 2 * m_txtCheckResult->frameWidth());
    // The background of a button instead of that of an input field, as nothing can be typed here.
    QPalette resultPalette = m_txtCheckResult->palette();
    resultPalette.setColor(QPalette::Base, resultPalette.color(QPalette::Button));
    m_txtCheckResult->setPalette(resultPalette);

    auto *keyFileButtons = new QHBoxLayout;
    keyFileButtons->addWidget(cmdSaveKeyFile);
    keyFileButtons->addWidget(m_cmdCheckKeyFile);
    keyFileButtons->addStretch();

    auto *key = new QGridLayout(fraKey);
    key->addWidget(lblKeyNote, 0, 0, 1, 3);
    key->addWidget(lblKey, 1, 0);
    key->addWidget(m_txtKey, 1, 1);
    key->addWidget(cmdGenerate, 1, 2);
    key->addWidget(lblKeyLocation, 2, 0);
    key->addWidget(m_txtKeyLocation, 2, 1, 1, 2);
    key->addWidget(lblKeyLocationNote, 3, 1, 1, 2);
    key->addLayout(keyFileButtons, 4, 1, 1, 2);
    key->addWidget(m_txtCheckResult, 5, 0, 1, 3);
    key->setColumnStretch(1, 1);

    auto *fraSubmit = new QGroupBox(QStringLiteral("Service"), this);
    fraSubmit->setObjectName(QStringLiteral("fraSubmit"));
    m_txtEndpoint = field(QStringLiteral("txtEndpoint"), fraSubmit);
    QLabel *lblEndpoint = caption(QStringLiteral("lblEndpoint"), QStringLiteral("&Endpoint:"), m_txtEndpoint,
                                  fraSubmit);
    m_chkOnSubmit = new QCheckBox(QStringLiteral("Also &notify IndexNow on Submit!"), fraSubmit);
    m_chkOnSubmit->setObjectName(QStringLiteral("chkOnSubmit"));
    QLabel *lblOnSubmitNote = note(QStringLiteral("lblOnSubmitNote"),
                                   QStringLiteral("After each completed run, the site's address goes to the "
                                                  "endpoint once, after the search-engine request."),
                                   fraSubmit);

    m_spnMaxWait = new QSpinBox(fraSubmit);
    m_spnMaxWait->setObjectName(QStringLiteral("spnMaxWait"));
    // At least one second, so the field can't express a bound of zero.
    m_spnMaxWait->setRange(1, MaximumWaitSeconds);
    m_spnMaxWait->setSuffix(QStringLiteral(" s"));
    m_spnMaxWait->setToolTip(QStringLiteral("An announcement stops instead of waiting for a retry that would end "
                                            "later; Resume in the History window sends the rest."));
    QLabel *lblMaxWait = caption(QStringLiteral("lblMaxWait"), QStringLiteral("Stop retr&ying after:"), m_spnMaxWait,
                                 fraSubmit);
    auto *maxWait = new QHBoxLayout;
    maxWait->addWidget(m_spnMaxWait);
    maxWait->addStretch();

    auto *submit = new QGridLayout(fraSubmit);
    submit->addWidget(lblEndpoint, 0, 0);
    submit->addWidget(m_txtEndpoint, 0, 1);
    submit->addWidget(lblMaxWait, 1, 0);
    submit->addLayout(maxWait, 1, 1);
    submit->addWidget(m_chkOnSubmit, 2, 0, 1, 2);
    submit->addWidget(lblOnSubmitNote, 3, 0, 1, 2);
    submit->setColumnStretch(1, 1);

    QPushButton *cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    // Enter in one of the line edits presses OK.
    cmdOK->setDefault(true);
    QPushButton *cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *setup = new QWidget(this);
    setup->setObjectName(QStringLiteral("setupPart"));
    auto *setupLayout = new QVBoxLayout(setup);
    setupLayout->addWidget(fraKey);
    setupLayout->addWidget(fraSubmit);
    setupLayout->addStretch();
    // The part gets a function and not a copy of the settings: it is called at each Send or Resume
    // and so sees what the fields hold then, saved or not.
    m_announce = new AnnouncePart(
        m_locations, [this] { return fieldSettings(); }, this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabsIndexNow"));
    // Setup has to stay the first tab: fieldSettings and cmdOK_Click switch to index 0 to show a
    // field they complain about.
    m_tabs->addTab(setup, QStringLiteral("Se&tup"));
    m_tabs->addTab(m_announce, QStringLiteral("&Announce"));
    m_tabs->tabBar()->setAccessibleName(QStringLiteral("IndexNow parts"));

    // Whichever part is shown: a key that stopped working concerns both.
    m_lblKeyHealth = note(QStringLiteral("lblKeyHealth"), QString(), this);
    m_lblKeyHealth->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Takes up no room until refreshKeyHealth finds a warning.
    m_lblKeyHealth->hide();
    // The services' answers may have changed what the history says about the key, so the warnings
    // are read again after each announcement.
    connect(m_announce, &AnnouncePart::announcementFinished, this, &IndexNowWindow::refreshKeyHealth);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_lblKeyHealth);
    layout->addLayout(buttons);

    connect(cmdGenerate, &QPushButton::clicked, this, &IndexNowWindow::cmdGenerate_Click);
    connect(cmdSaveKeyFile, &QPushButton::clicked, this, &IndexNowWindow::cmdSaveKeyFile_Click);
    connect(m_cmdCheckKeyFile, &QPushButton::clicked, this, &IndexNowWindow::cmdCheckKeyFile_Click);
    connect(cmdOK, &QPushButton::clicked, this, &IndexNowWindow::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &IndexNowWindow::cmdCancel_Click);
    // textChanged is also emitted when the program sets the text, so Generate and Form_Load
    // refresh the default location too. textEdited, used for the verdict below, comes from the
    // user's typing alone.
    connect(m_txtKey, &QLineEdit::textChanged, this, &IndexNowWindow::showDefaultKeyLocation);
    // A verdict about another key or location would mislead.
    connect(m_txtKey, &QLineEdit::textEdited, m_txtCheckResult, &QPlainTextEdit::clear);
    connect(m_txtKeyLocation, &QLineEdit::textEdited, m_txtCheckResult, &QPlainTextEdit::clear);

    // The reading order; the verdict box is read-only and takes part for screen readers.
    setTabOrder(m_txtKey, cmdGenerate);
    setTabOrder(cmdGenerate, m_txtKeyLocation);
    setTabOrder(m_txtKeyLocation, cmdSaveKeyFile);
    setTabOrder(cmdSaveKeyFile, m_cmdCheckKeyFile);
    setTabOrder(m_cmdCheckKeyFile, m_txtCheckResult);
    setTabOrder(m_txtCheckResult, m_txtEndpoint);
    setTabOrder(m_txtEndpoint, m_spnMaxWait);
    setTabOrder(m_spnMaxWait, m_chkOnSubmit);
    setTabOrder(m_chkOnSubmit, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    // The tab bar comes last, so that the focus starts in the fields and not on the tabs.
    setTabOrder(cmdCancel, m_tabs->tabBar());
    m_txtKey->setFocus();

    // A member and not a local of the check, because hideEvent must be able to cancel the
    // transfer.
    m_inet = new Inet(this);
    m_inet->setObjectName(QStringLiteral("Inet1"));

    FontScaledSize::fixWidth(this, WindowWidth);
    // Last, because it writes into the fields and sets off the connections made above.
    Form_Load();
}

IndexNowWindow::~IndexNowWindow() = default;

// Reads what is stored into the fields. Setting the key also updates the default key location
// through textChanged.
void IndexNowWindow::Form_Load()
{
    const IndexNowSettings stored = IndexNowSettings::read(m_locations);
    m_txtKey->setText(stored.key);
    m_txtKeyLocation->setText(stored.keyLocation);
    m_txtEndpoint->setText(stored.endpoint);
    m_chkOnSubmit->setChecked(stored.onSubmit);
    // The bound is cut while it is still 64 bits wide and then narrowed to int: a stored 1000000
    // seconds shows as 604800. OK then saves the value shown.
    m_spnMaxWait->setValue(int(std::min<qint64>(stored.maxWait.count(), MaximumWaitSeconds)));
    // An empty key changes no text.
    showDefaultKeyLocation();
    refreshKeyHealth();
}

// Shows each warning as a sentence on its own line. A history that can't be read counts as having
// no warnings, and the label is hidden, as it is when the list is empty.
void IndexNowWindow::refreshKeyHealth()
{
    const auto warnings = KeyHealth::warnings(m_locations.historyFile);
    QStringList sentences;
    if (warnings) {
        // A copy of each warning, since its first letter is changed: "key refused" would become
        // "Key refused.".
        for (QString warning : warnings.value()) {
            warning[0] = warning[0].toUpper();
            sentences.append(warning + QLatin1Char('.'));
        }
    }
    m_lblKeyHealth->setText(sentences.join(QLatin1Char('\n')));
    m_lblKeyHealth->setVisible(!sentences.isEmpty());
}

void IndexNowWindow::resumeAnnouncement(qint64 id)
{
    // The tab is switched first, so that the progress or the reason for a refusal appears where
    // the user is looking.
    m_tabs->setCurrentWidget(m_announce);
    m_announce->resume(id);
}

// Called with the address of the main window. It affects just the default location; a location
// typed into the field stays as it is.
void IndexNowWindow::setSiteAddress(const QString &address)
{
    m_siteAddress = address.trimmed();
    showDefaultKeyLocation();
}

// With no key yet, the word KEY takes its place in the file name, which makes the result fit to
// show but not to fetch. cmdCheckKeyFile_Click therefore works out the location from the key
// itself.
QString IndexNowWindow::defaultKeyLocation() const
{
    const QString key = m_txtKey->text().trimmed();
    return IndexNowKey::defaultLocation(QUrl(m_siteAddress), key.isEmpty() ? QStringLiteral("KEY") : key);
}

void IndexNowWindow::showDefaultKeyLocation()
{
    const QString location = defaultKeyLocation();
    m_txtKeyLocation->setPlaceholderText(
        location.isEmpty() ? QStringLiteral("Your site's address from the main window, then /KEY.txt") : location);
    // The same text as a tooltip, because a long location may not fit into the field.
    m_txtKeyLocation->setToolTip(m_txtKeyLocation->placeholderText());
}

void IndexNowWindow::showCheckResult(const QString &text)
{
    m_txtCheckResult->setPlainText(text);
}

void IndexNowWindow::cmdGenerate_Click()
{
    m_txtKey->setText(IndexNowKey::generate());
    // Setting the text doesn't emit textEdited, so the verdict about the old key has to be cleared
    // here.
    m_txtCheckResult->clear();
}

// Checks the key first, as it becomes both the suggested file name and the whole content of the
// file.
void IndexNowWindow::cmdSaveKeyFile_Click()
{
    const QString key = m_txtKey->text().trimmed();
    if (!IndexNowKey::isValid(key)) {
        MessageBox::show(this, InvalidKeyMessage);
        m_txtKey->setFocus();
        return;
    }
    // No path means that nothing was chosen, and nothing is written.
    const std::optional<QString> path = m_fileDialog->askSave(key + QStringLiteral(".txt"));
    if (!path)
        return;
    // Exactly the key: the service compares the file's text with it.
    if (const auto error = SafeFile::write(*path, key.toUtf8()))
        MessageBox::show(
            this,
            QStringLiteral("The key file could not be saved to %1: %2").arg(QDir::toNativeSeparators(*path), *error),
            QMessageBox::Warning);
}

// The fetch waits in a nested event loop, so the window keeps painting and answering;
// closing it meanwhile gives the fetch up (and may destroy the window before it returns).
void IndexNowWindow::cmdCheckKeyFile_Click()
{
    const QString typed = m_txtKeyLocation->text().trimmed();
    // A typed location wins; otherwise the file is looked for at the site's root under the key's
    // name.
    const QString location = typed.isEmpty()
                                 ? IndexNowKey::defaultLocation(QUrl(m_siteAddress), m_txtKey->text().trimmed())
                                 : typed;
    if (location.isEmpty()) {
        showCheckResult(QStringLiteral("Type your site's address in the main window, or a key location here."));
        return;
    }
    showCheckResult(QStringLiteral("Checking %1 …").arg(location));
    // The nested event loop still delivers clicks, and a second check would use the same m_inet
    // while the first is running.
    m_cmdCheckKeyFile->setEnabled(false);
    m_checking = true;
    // Read for each check, so that transfer settings changed since the window opened apply.
    TransferSettings::read(m_locations).applyTo(*m_inet);
    const QPointer<IndexNowWindow> alive(this);
    const IndexNowKeyFileCheck check = IndexNowKeyFileCheck::run(*m_inet, location, m_txtKey->text().trimmed());
    // The window may be gone by now, and then none of its members may be touched.
    if (!alive)
        return;
    m_cmdCheckKeyFile->setEnabled(true);
    // hideEvent clears m_checking when it cancels the check, so false here means that the window
    // was closed and the outcome is dropped. exchange also resets the flag for the next check.
    if (!std::exchange(m_checking, false))
        return;
    showCheckResult(check.text(location));
}

// Gives the settings as the fields hold them, without saving. On the first unusable field it shows
// the reason, goes to the Setup tab, puts the focus there and returns nothing. An empty key
// passes, because the window may be saved without one; whether a key is needed is for the callers
// to decide.
std::optional<IndexNowSettings> IndexNowWindow::fieldSettings()
{
    // What the window does not show, the retries' second, stays as stored.
    IndexNowSettings settings = IndexNowSettings::read(m_locations);
    settings.key = m_txtKey->text().trimmed();
    settings.onSubmit = m_chkOnSubmit->isChecked();
    settings.maxWait = std::chrono::seconds(m_spnMaxWait->value());
    // Cleared first, so that a location stored earlier does not come back when the field has been
    // emptied or holds the default.
    settings.keyLocation.clear();
    if (!settings.key.isEmpty() && !IndexNowKey::isValid(settings.key)) {
        MessageBox::show(this, InvalidKeyMessage);
        // The user may have pressed Send on the other tab, where the key field is not visible.
        m_tabs->setCurrentIndex(0);
        m_txtKey->setFocus();
        return std::nullopt;
    }
    const QString endpoint = m_txtEndpoint->text().trimmed();
    // Stands when the field is empty; typed services replace it once every one of them has passed
    // the check.
    settings.endpoint = Endpoints::IndexNowEndpoint(m_locations);
    if (!endpoint.isEmpty()) {
        // Several services, separated by spaces, each receive every request.
        for (const QString &part : endpoint.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // One unusable service refuses the whole list, so that a typing mistake doesn't
            // quietly leave a service out.
            if (const IndexNowAddress address = IndexNowAddress::check(part); !address.isUsable()) {
                MessageBox::show(this, QStringLiteral("Endpoint: ") + address.problem);
                m_tabs->setCurrentIndex(0);
                m_txtEndpoint->setFocus();
                return std::nullopt;
            }
        }
        // Kept as one text with its spaces, the form in which the field shows it again.
        settings.endpoint = endpoint;
    }
    // The default stays implicit, so that it follows the site's address.
    const QString location = m_txtKeyLocation->text().trimmed();
    // Typing exactly the default counts as leaving the field empty. Stored as a fixed text, it
    // would go on naming the old file after the key or the site changed.
    if (!location.isEmpty() && location != defaultKeyLocation()) {
        if (const IndexNowAddress address = IndexNowAddress::check(location); !address.isUsable()) {
            MessageBox::show(this, QStringLiteral("Key location: ") + address.problem);
            m_tabs->setCurrentIndex(0);
            m_txtKeyLocation->setFocus();
            return std::nullopt;
        }
        settings.keyLocation = location;
    }
    return settings;
}

// Saves and closes; each failure returns before close, so the window stays open with what was
// typed.
void IndexNowWindow::cmdOK_Click()
{
    const std::optional<IndexNowSettings> settings = fieldSettings();
    if (!settings)
        return;
    // Checked here and not in fieldSettings, because it matters for what happens on later runs and
    // not for an announcement sent from this window.
    if (settings->onSubmit && settings->key.isEmpty()) {
        MessageBox::show(this, QStringLiteral("IndexNow needs a key to notify it on Submit!\n"
                                              "Click \"Generate\" for one."));
        m_tabs->setCurrentIndex(0);
        m_txtKey->setFocus();
        return;
    }
    if (const auto error = settings->save(m_locations)) {
        MessageBox::show(this, *error, QMessageBox::Warning);
        return;
    }
    // Closing hides the window, and hideEvent then stops an announcement that is still running.
    close();
}

// Nothing has been written by the fields themselves, so closing is enough to discard the changes.
void IndexNowWindow::cmdCancel_Click()
{
    close();
}

// Every way of closing the window hides it first; a window manager's minimising does not count.
void IndexNowWindow::hideEvent(QHideEvent *event)
{
    // A spontaneous event comes from the window system, as when the window is minimised, and
    // leaves the check and the announcement running.
    if (m_checking && !event->spontaneous()) {
        // Cleared before Cancel, so that the waiting check finds it false however soon it returns.
        m_checking = false;
        m_inet->Cancel();
    }
    // The announcement ends 'stopped'; Resume in the History window sends the rest.
    if (!event->spontaneous())
        m_announce->stop();
    QDialog::hideEvent(event);
}
