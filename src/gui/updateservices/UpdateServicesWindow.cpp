/*
 * Lets the user edit the list of update services and the details a ping announces, and try them
 * out at once. The widgets hold the working copy: Form_Load fills them from storage, the buttons
 * change only them, and cmdOK_Click writes them back. Ping Now sends what is on screen, saved or
 * not; answers come back through signals while the window stays usable, and go to the status
 * column and, through m_recorder, to the run history. m_ping is set from an accepted start until
 * onPingFinished, and that decides whether another ping may begin.
 */
#include "gui/updateservices/UpdateServicesWindow.h"

#include "core/announce/UpdateServiceList.h"
#include "core/announce/UpdateServicePing.h"
#include "core/announce/UpdateServiceSettings.h"
#include "core/net/WebAddress.h"
#include "core/settings/TransferSettings.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 560;
constexpr int ServiceColumn = 0;
constexpr int StatusColumn = 1;

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    // In a dialog, push buttons are auto-default unless told otherwise: the one with the focus
    // would take over Enter from OK.
    made->setAutoDefault(false);
    return made;
}

QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

UpdateServicesWindow::UpdateServicesWindow(DataLocations locations, QWidget *parent)
    : QDialog(parent)
    , m_locations(std::move(locations))
{
    setObjectName(QStringLiteral("UpdateServicesWindow"));
    setWindowTitle(QStringLiteral("Update Services"));
    setWindowIcon(programIcon());

    auto *fraServices = new QGroupBox(QStringLiteral("Update services"), this);
    fraServices->setObjectName(QStringLiteral("fraServices"));
    m_lstServices = new QTreeWidget(fraServices);
    m_lstServices->setObjectName(QStringLiteral("lstServices"));
    m_lstServices->setHeaderLabels({QStringLiteral("Service"), QStringLiteral("Status")});
    m_lstServices->setRootIsDecorated(false);
    m_lstServices->setAccessibleName(QStringLiteral("Update services"));
    m_lstServices->header()->setSectionResizeMode(ServiceColumn, QHeaderView::Stretch);
    m_lstServices->header()->setSectionResizeMode(StatusColumn, QHeaderView::ResizeToContents);
    // A header stretches its last section by default, which would override the ResizeToContents
    // just set for the status column.
    m_lstServices->header()->setStretchLastSection(false);
    m_txtService = lineEdit(QStringLiteral("txtService"), fraServices);
    // Only a hint: text() stays empty until something is typed, so cmdAdd_Click still sees an
    // empty field.
    m_txtService->setPlaceholderText(QStringLiteral("https://"));
    m_txtService->setAccessibleName(QStringLiteral("New service"));
    // The & letters in this window are all different (N, A, R, D, M, S, F, P, H, G). A letter used
    // twice would make its Alt shortcut move between the two widgets instead of acting on one.
    auto *lblService = new QLabel(QStringLiteral("&New service:"), fraServices);
    lblService->setBuddy(m_txtService);
    QPushButton *cmdAdd = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), fraServices);
    QPushButton *cmdRemove = button(QStringLiteral("cmdRemove"), QStringLiteral("&Remove"), fraServices);
    QPushButton *cmdReset = button(QStringLiteral("cmdReset"), QStringLiteral("Reset to &Defaults"), fraServices);
    auto *services = new QGridLayout(fraServices);
    services->addWidget(m_lstServices, 0, 0, 1, 4);
    services->addWidget(lblService, 1, 0);
    services->addWidget(m_txtService, 1, 1);
    services->addWidget(cmdAdd, 1, 2);
    services->addWidget(cmdRemove, 2, 2);
    services->addWidget(cmdReset, 2, 3);
    services->setColumnStretch(1, 1);

    auto *fraSite = new QGroupBox(QStringLiteral("What the ping says"), this);
    fraSite->setObjectName(QStringLiteral("fraSite"));
    m_txtSiteName = lineEdit(QStringLiteral("txtSiteName"), fraSite);
    m_txtSiteUrl = lineEdit(QStringLiteral("txtSiteUrl"), fraSite);
    m_txtFeed = lineEdit(QStringLiteral("txtFeed"), fraSite);
    m_txtFeed->setPlaceholderText(QStringLiteral("https://www.example.com/feed.xml"));
    auto *site = new QFormLayout(fraSite);
    site->addRow(QStringLiteral("Site na&me:"), m_txtSiteName);
    site->addRow(QStringLiteral("Site addre&ss:"), m_txtSiteUrl);
    site->addRow(QStringLiteral("&Feed:"), m_txtFeed);

    m_chkPingOnSubmit = new QCheckBox(QStringLiteral("Also &ping update services on Submit!"), this);
    m_chkPingOnSubmit->setObjectName(QStringLiteral("chkPingOnSubmit"));
    m_chkPublishOnSubmit = new QCheckBox(QStringLiteral("Also publish the feed to its &hubs on Submit!"), this);
    m_chkPublishOnSubmit->setObjectName(QStringLiteral("chkPublishOnSubmit"));

    m_cmdPingNow = button(QStringLiteral("cmdPingNow"), QStringLiteral("Pin&g Now"), this);
    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdPingNow);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraServices, 1);
    layout->addWidget(fraSite);
    layout->addWidget(m_chkPingOnSubmit);
    layout->addWidget(m_chkPublishOnSubmit);
    layout->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &UpdateServicesWindow::cmdAdd_Click);
    connect(m_txtService, &QLineEdit::returnPressed, this, &UpdateServicesWindow::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &UpdateServicesWindow::cmdRemove_Click);
    connect(cmdReset, &QPushButton::clicked, this, &UpdateServicesWindow::cmdReset_Click);
    connect(m_cmdPingNow, &QPushButton::clicked, this, &UpdateServicesWindow::cmdPingNow_Click);
    connect(cmdOK, &QPushButton::clicked, this, &UpdateServicesWindow::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &UpdateServicesWindow::cmdCancel_Click);
    const QList<QWidget *> order{m_lstServices, m_txtService, cmdAdd,    cmdRemove,         cmdReset,
                                 m_txtSiteName, m_txtSiteUrl, m_txtFeed, m_chkPingOnSubmit, m_chkPublishOnSubmit,
                                 m_cmdPingNow,  cmdOK,        cmdCancel};
    // Each call links one neighbouring pair, so the 13 widgets take 12 calls. A widget added to
    // the window needs its place in the list above to be reached in visual order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    m_lstServices->setFocus();
    FontScaledSize::fixWidth(this, WindowWidth);
    // Comes last because it writes into widgets that must all exist by now.
    Form_Load();
}

UpdateServicesWindow::~UpdateServicesWindow() = default;

void UpdateServicesWindow::Form_Load()
{
    // The site address is not among the stored settings; it arrives through setSiteDetails.
    showServices(UpdateServiceList::read(m_locations));
    const UpdateServiceSettings stored = UpdateServiceSettings::read(m_locations);
    m_txtSiteName->setText(stored.siteName);
    m_txtFeed->setText(stored.feed);
    m_chkPingOnSubmit->setChecked(stored.pingOnSubmit);
    m_chkPublishOnSubmit->setChecked(stored.publishOnSubmit);
}

void UpdateServicesWindow::setSiteDetails(const QString &title, const QString &address)
{
    // Kept apart from the placeholder for cmdPingNow_Click, which sends it when the name field is
    // blank.
    m_siteTitle = title;
    // The title field stands for an empty name, as it does when a run pings.
    m_txtSiteName->setPlaceholderText(title);
    // Only an empty field takes the address, so one that the user typed stays when the details are
    // set again.
    if (m_txtSiteUrl->text().isEmpty())
        m_txtSiteUrl->setText(address);
}

QStringList UpdateServicesWindow::services() const
{
    // Addresses come out in row order. Both saving and pinging use this list, and the ping's
    // signals refer to a service by an index that is taken as a row number.
    QStringList list;
    for (int row = 0; row < m_lstServices->topLevelItemCount(); ++row)
        list.append(m_lstServices->topLevelItem(row)->text(ServiceColumn));
    return list;
}

void UpdateServicesWindow::showServices(const QStringList &services)
{
    // Deletes the old rows along with their status texts, so a reset also wipes the answers of an
    // earlier ping.
    m_lstServices->clear();
    for (const QString &service : services)
        m_lstServices->addTopLevelItem(new QTreeWidgetItem(QStringList{service, QString()}));
    // With a current row from the start, Remove has something to act on.
    if (m_lstServices->topLevelItemCount() > 0)
        m_lstServices->setCurrentItem(m_lstServices->topLevelItem(0));
}

void UpdateServicesWindow::cmdAdd_Click()
{
    const QString service = m_txtService->text().trimmed();
    if (service.isEmpty())
        return;
    // On a refusal the field keeps its text, so the user can correct it instead of typing it
    // again.
    if (!WebAddress::isWebAddress(service)) {
        MessageBox::show(this, QStringLiteral("An update service's address begins with http:// or https://."),
                         QMessageBox::Warning);
        return;
    }
    // The comparison is exact and case-sensitive: an address that differs only in a trailing slash
    // is a second service. A duplicate adds no row, but the field is cleared all the same.
    if (!services().contains(service)) {
        auto *item = new QTreeWidgetItem(QStringList{service, QString()});
        m_lstServices->addTopLevelItem(item);
        m_lstServices->setCurrentItem(item);
    }
    m_txtService->clear();
}

void UpdateServicesWindow::cmdRemove_Click()
{
    // A tree item takes itself out of the tree when deleted. With no current row the pointer is
    // null and the delete does nothing.
    delete m_lstServices->currentItem();
}

void UpdateServicesWindow::cmdReset_Click()
{
    // Changes only what is shown; the stored list stays as it is until OK.
    showServices(UpdateServiceList::defaults(m_locations));
}

bool UpdateServicesWindow::isPinging() const
{
    // m_ping is a QPointer, so it also reads as null once the object has been destroyed.
    return m_ping && m_ping->isRunning();
}

void UpdateServicesWindow::cmdPingNow_Click()
{
    if (isPinging())
        return;
    // Trimmed before the test, so a name of blanks counts as empty: "  " with the title "My Site"
    // announces "My Site".
    const QString name = m_txtSiteName->text().trimmed();
    const PingRequest request{
        name.isEmpty() ? m_siteTitle : name, m_txtSiteUrl->text().trimmed(), {}, m_txtFeed->text().trimmed()};
    auto *ping = new UpdateServicePing(TransferSettings::read(m_locations), this);
    connect(ping, &UpdateServicePing::serviceStarted, this, [this](qsizetype index, const QString &) {
        // topLevelItem returns null for an index beyond the last row.
        if (QTreeWidgetItem *item = m_lstServices->topLevelItem(int(index)))
            item->setText(StatusColumn, QStringLiteral("Calling…"));
    });
    connect(ping, &UpdateServicePing::answered, this, &UpdateServicesWindow::onAnswered);
    connect(ping, &UpdateServicePing::finished, this, &UpdateServicesWindow::onPingFinished);
    const QStringList list = services();
    for (int row = 0; row < m_lstServices->topLevelItemCount(); ++row)
        m_lstServices->topLevelItem(row)->setText(StatusColumn, QString());
    // A Failure that tests true carries the reason for the refusal. Nothing has been set in m_ping
    // or m_recorder yet, so deleting the object is all the undoing needed and the button stays
    // enabled.
    if (const Failure refused = ping->start(list, request)) {
        delete ping;
        MessageBox::show(this, *refused, QMessageBox::Warning);
        return;
    }
    m_ping = ping;
    m_cmdPingNow->setEnabled(false);
    AnnouncementStart start;
    start.channel = AnnouncementChannel::Ping;
    start.frontEnd = FrontEnd::Window;
    start.addresses = 1;
    // Each ping gets its own recorder; this also frees the one left from the ping before.
    m_recorder = std::make_unique<ChannelRecorder>(m_locations.historyFile);
    // The ping goes out whether or not the history can keep it.
    if (!m_recorder->begin(start, list, request.url))
        m_recorder.reset();
}

void UpdateServicesWindow::onAnswered(const ServiceAnswer &answer)
{
    // Recorded before the row is looked up, so the history gets the answer even when there is no
    // row to show it in.
    if (m_recorder)
        m_recorder->record(answer);
    QTreeWidgetItem *item = m_lstServices->topLevelItem(int(answer.index));
    if (!item)
        return;
    // A transfer error takes precedence over the service's message. If the verdict text were
    // "Failed" and the error "Timed out", the status would be "Failed: Timed out"; with neither
    // text it would be "Failed" alone.
    const QString said = answer.transferError.isEmpty() ? answer.message : answer.transferError;
    const QString status = said.isEmpty() ? answer.verdictText() : answer.verdictText() + QStringLiteral(": ") + said;
    // An answer that is not final means the service is called once more. The cell says so, while
    // the tooltip already gives the first result; the final answer overwrites both.
    item->setText(StatusColumn, answer.final ? status : QStringLiteral("Calling again (plain ping)…"));
    item->setToolTip(StatusColumn, status);
}

void UpdateServicesWindow::onPingFinished(const ChannelResult &result)
{
    if (m_recorder)
        m_recorder->end(result.stopped ? RunOutcome::Stopped : RunOutcome::Completed);
    if (m_ping)
        m_ping->deleteLater();
    m_ping = nullptr;
    m_cmdPingNow->setEnabled(true);
}

void UpdateServicesWindow::cmdOK_Click()
{
    UpdateServiceSettings settings;
    // An empty name is stored as empty, since text() does not return the placeholder. The main
    // window's title thus goes on standing in for it.
    settings.siteName = m_txtSiteName->text();
    settings.feed = m_txtFeed->text();
    settings.pingOnSubmit = m_chkPingOnSubmit->isChecked();
    settings.publishOnSubmit = m_chkPublishOnSubmit->isChecked();
    // The settings are written only after the list was accepted, and the first failure is the one
    // reported. The window then stays open with everything typed still in it.
    Failure refused = UpdateServiceList::save(m_locations, services());
    if (!refused)
        refused = settings.save(m_locations);
    if (refused) {
        MessageBox::show(this, QStringLiteral("The update services could not be saved: ") + *refused,
                         QMessageBox::Warning);
        return;
    }
    close();
}

void UpdateServicesWindow::cmdCancel_Click()
{
    // Writes nothing: edits reach storage through cmdOK_Click alone.
    close();
}

void UpdateServicesWindow::closeEvent(QCloseEvent *event)
{
    // A ping still out ends with the window; its answer would have nowhere to go.
    if (m_ping)
        m_ping->stop();
    QDialog::closeEvent(event);
}
