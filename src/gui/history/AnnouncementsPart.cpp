/*
 * Shows a table of announcements above a table of the selected one's addresses and keeps the two
 * in step. refresh() does nothing until setHistory() has been called; then it reads the
 * announcements, applies the channel filter, hands the rest to the model and restores the
 * selection where the rows moved. A change of selection runs announcementSelected(), which points
 * the address model at the history and the new id. The buttons are worked out again after both.
 */
#include "gui/history/AnnouncementsPart.h"

#include "gui/history/AnnouncedAddressesModel.h"
#include "gui/history/AnnouncementsModel.h"
#include "gui/history/RunsModel.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ReadOnlyViews.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// As many announcements in view as runs in the other tab.
constexpr int AnnouncementsInView = 8;

} // namespace

AnnouncementsPart::AnnouncementsPart(const QString &exportFolder, QWidget *parent)
    : QWidget(parent)
    , m_fileDialog(std::make_unique<FileDialog>(this, exportFolder, QStringLiteral("CSV File (*.csv)")))
{
    setObjectName(QStringLiteral("announcementsPart"));
    m_announcements = new AnnouncementsModel(this);
    m_announcementsView = ReadOnlyViews::table("announcementsTable", QStringLiteral("Announcements"), this);
    m_announcementsView->setModel(m_announcements);
    const QList<AnnouncementsModel::Column> &columns = AnnouncementsModel::columns();
    // Widths go by column name, so reordering columns() keeps them right. The file or sitemap
    // column gets no sample text because the last section stretches over the room left.
    for (int column = 0; column < columns.size(); ++column) {
        const QString &name = columns.at(column).name;
        if (name == QLatin1String("started_at"))
            ReadOnlyViews::fitColumn(m_announcementsView, column,
                                     RunsModel::localTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))));
        else if (name == QLatin1String("outcome"))
            ReadOnlyViews::fitColumn(m_announcementsView, column, QStringLiteral("interrupted"));
        else if (name == QLatin1String("source") || name == QLatin1String("front_end")
                 || name == QLatin1String("channel"))
            ReadOnlyViews::fitColumn(m_announcementsView, column, QStringLiteral("command line"));
        else if (name != QLatin1String("source_name"))
            ReadOnlyViews::fitColumn(m_announcementsView, column, QStringLiteral("0000000"));
    }
    m_announcementsView->horizontalHeader()->setStretchLastSection(true);
    // Header, eight rows and the frame above and below: with a header of 24, rows of 20 and a
    // frame of 1 that is 24 + 160 + 2 = 186 pixels.
    m_announcementsView->setMinimumHeight(m_announcementsView->horizontalHeader()->sizeHint().height()
                                          + m_announcementsView->verticalHeader()->defaultSectionSize()
                                                * AnnouncementsInView
                                          + 2 * m_announcementsView->frameWidth());
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_announcementsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AnnouncementsPart::announcementSelected);

    m_resume = new QPushButton(QStringLiteral("Res&ume"), this);
    m_resume->setObjectName(QStringLiteral("resumeAnnouncementButton"));
    m_export = new QPushButton(QStringLiteral("E&xport CSV…"), this);
    m_export->setObjectName(QStringLiteral("exportAnnouncementButton"));
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedId())
            emit resumeRequested(*id);
    });
    connect(m_export, &QPushButton::clicked, this, &AnnouncementsPart::exportCsv);
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("announcementChannelCombo"));
    m_channel->addItem(QStringLiteral("All"));
    // Each entry carries its channel's vocabulary text as data, which shownOf() compares with the
    // records.
    for (const auto &[channel, label] :
         {std::pair{AnnouncementChannel::IndexNow, "IndexNow"}, std::pair{AnnouncementChannel::Ping, "Update services"},
          std::pair{AnnouncementChannel::WebSub, "WebSub"}})
        m_channel->addItem(QString::fromLatin1(label), AnnouncementVocabulary::text(channel));
    // Connected once the entries are in, because adding the first one already changes the current
    // index.
    connect(m_channel, &QComboBox::currentIndexChanged, this, &AnnouncementsPart::refresh);
    auto *channelLabel = new QLabel(QStringLiteral("C&hannel:"), this);
    channelLabel->setBuddy(m_channel);
    auto *filter = new QHBoxLayout;
    filter->addWidget(channelLabel);
    filter->addWidget(m_channel);
    filter->addStretch();

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_resume, m_export}) {
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    m_addresses = new AnnouncedAddressesModel(this);
    connect(m_addresses, &AnnouncedAddressesModel::readFailed, this, &AnnouncementsPart::readFailed);
    m_addressesView = ReadOnlyViews::table("announcedAddressesTable",
                                           QStringLiteral("Addresses of the selected announcement"), this);
    m_addressesView->setModel(m_addresses);
    ReadOnlyViews::fitColumn(m_addressesView, AnnouncedAddressesModel::Endpoint, QString(28, QLatin1Char('x')));
    ReadOnlyViews::fitColumn(m_addressesView, AnnouncedAddressesModel::Address, QString(36, QLatin1Char('x')));
    ReadOnlyViews::fitColumn(m_addressesView, AnnouncedAddressesModel::State,
                             QStringLiteral("refused 429 Too Many Requests"));
    ReadOnlyViews::fitColumn(m_addressesView, AnnouncedAddressesModel::Attempts, QStringLiteral("00000"));
    m_addressesView->setTextElideMode(Qt::ElideMiddle);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(filter);
    topLayout->addWidget(
        ReadOnlyViews::caption(QStringLiteral("Announce&ments, newest first:"), m_announcementsView, top));
    topLayout->addWidget(m_announcementsView, 1);
    topLayout->addLayout(buttons);
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(
        ReadOnlyViews::caption(QStringLiteral("A&ddresses of the selected announcement:"), m_addressesView, bottom));
    bottomLayout->addWidget(m_addressesView, 1);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    // Height gained by the window goes to the addresses.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Each call puts its second widget right after its first, so the pairs must run in sequence.
    setTabOrder(m_channel, m_announcementsView);
    setTabOrder(m_announcementsView, m_resume);
    setTabOrder(m_resume, m_export);
    setTabOrder(m_export, m_addressesView);
    // Nothing is selected yet, so both buttons start disabled.
    updateButtons();
}

// The model keeps a pointer to the history; it goes before it.
AnnouncementsPart::~AnnouncementsPart()
{
    // Child objects are deleted by the QWidget base, after m_history and the other members are
    // gone. Detaching here keeps the model from holding a pointer to a deleted history in between.
    m_addresses->showAnnouncement(nullptr, std::nullopt);
}

void AnnouncementsPart::setHistory(std::shared_ptr<HistoryDatabase> database)
{
    m_history = std::make_unique<AnnouncementHistory>(std::move(database));
    refresh();
}

bool AnnouncementsPart::anyRunning() const
{
    return m_announcements->anyRunning();
}

std::optional<qint64> AnnouncementsPart::selectedId() const
{
    const QModelIndex current = m_announcementsView->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // The view shows the model without a proxy, so a view row is a model row.
    return m_announcements->announcement(current.row()).id;
}

void AnnouncementsPart::selectAnnouncement(qint64 id)
{
    const int row = m_announcements->rowOf(id);
    // An id that the channel filter hides is not listed either, and the selection then stays where
    // it was.
    if (row >= 0)
        m_announcementsView->setCurrentIndex(m_announcements->index(row, 0));
}

void AnnouncementsPart::refresh()
{
    // The channel box can call this before there is a history.
    if (!m_history)
        return;
    // The selection, its outcome and its row are noted before the model changes, since a reset
    // loses them.
    const std::optional<qint64> before = selectedId();
    const int beforeRow = before ? m_announcements->rowOf(*before) : -1;
    // Taken from the old record, so an announcement that ended since the last look still has its
    // final answers read.
    const bool wasRunning = beforeRow >= 0 && m_announcements->announcement(beforeRow).outcome == RunOutcome::Running;
    const int oldRow = m_announcementsView->currentIndex().row();
    auto read = m_history->announcements();
    if (!read) {
        // The rows of the last good read stay in view.
        emit readFailed(read.error());
        return;
    }
    // The model is updated first, then the view is asked for its current row. The second test
    // matters on the first fill, which counts as an insertion but leaves no row current.
    if (!m_announcements->setAnnouncements(shownOf(std::move(read.value())))
        || !m_announcementsView->currentIndex().isValid()) {
        int row = before ? m_announcements->rowOf(*before) : -1;
        // When the selected announcement is gone or filtered out, the one now at its place is
        // taken: old row 7 in a list of 3 becomes row 2, and -1 for no selection becomes row 0. An
        // empty list must skip the clamp, whose upper bound would be -1.
        if (row < 0 && m_announcements->rowCount() > 0)
            row = std::clamp(oldRow, 0, m_announcements->rowCount() - 1);
        m_announcementsView->setCurrentIndex(row >= 0 ? m_announcements->index(row, 0) : QModelIndex());
        // A model reset clears the current row without a signal, so an emptied list would leave
        // the old addresses standing. If the signal did come, this second call finds the same id
        // and loads nothing again.
        announcementSelected();
    } else if (wasRunning) {
        // Its answers came since the last look.
        m_addresses->refreshLoaded();
    }
    // The outcome can change while the selection stays, and Resume depends on it.
    updateButtons();
}

void AnnouncementsPart::announcementSelected()
{
    const std::optional<qint64> id = selectedId();
    // Showing the same announcement again would throw the loaded rows away and start from the
    // first page. Without a selection the model is told to show nothing.
    if (m_addresses->announcementId() != id || !id)
        m_addresses->showAnnouncement(m_history.get(), id);
    updateButtons();
}

void AnnouncementsPart::updateButtons()
{
    const QModelIndex current = m_announcementsView->currentIndex();
    // No selection is treated as Running, an outcome that does not allow a resume.
    const RunOutcome outcome = current.isValid() ? m_announcements->announcement(current.row()).outcome
                                                 : RunOutcome::Running;
    // Only IndexNow keeps what it left unsent; a ping or a publish is simply sent again.
    const bool indexNow = current.isValid()
                          && m_announcements->announcement(current.row()).start.channel
                                 == AnnouncementChannel::IndexNow;
    m_resume->setEnabled(indexNow && (outcome == RunOutcome::Stopped || outcome == RunOutcome::Interrupted));
    m_export->setEnabled(current.isValid());
}

QList<AnnouncementRecord> AnnouncementsPart::shownOf(QList<AnnouncementRecord> announcements) const
{
    // "All" gives an empty text here and lets everything through.
    const QString channel = m_channel->currentData().toString();
    if (channel.isEmpty())
        return announcements;
    // Removing keeps the order, so the list stays newest first, as setAnnouncements() expects.
    announcements.removeIf([&channel](const AnnouncementRecord &announcement) {
        return AnnouncementVocabulary::text(announcement.start.channel) != channel;
    });
    return announcements;
}

void AnnouncementsPart::exportCsv()
{
    // The id is kept from before the dialog, so the announcement selected at the click is exported
    // even if the selection moves meanwhile.
    const std::optional<qint64> id = selectedId();
    if (!id || !m_history)
        return;
    const std::optional<QString> path = m_fileDialog->askSave();
    if (!path)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Failure failed = m_history->exportAddresses(*id, *path);
    // Override cursors stack, so each one set needs its restore; it comes before the message box,
    // which would otherwise show the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (failed) {
        // One arg() call fills in all three values at once, so a percent sign followed by a digit
        // in the path is left alone.
        MessageBox::show(this,
                         QStringLiteral("Announcement %1 could not be exported to %2: %3")
                             .arg(QString::number(*id), QDir::toNativeSeparators(*path), *failed),
                         QMessageBox::Warning);
    }
}
