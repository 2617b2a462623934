/*
 * Collects addresses from one of three sources, hands them to an IndexNowAnnouncement and shows
 * its progress until it ends. Send gathers and filters into a local announcement, moves it into
 * m_announcement, connects its signals in follow and then starts it; resume takes the same path
 * without gathering. While a sitemap is read, m_collector is set instead, and either pointer being
 * set means the part is busy. The answers and the end come back as signals, and onFinished gives
 * up the announcement and unlocks the fields. Messages and the sitemap's reading run nested event
 * loops, so the code after the reading first checks that the part still exists.
 */
#include "gui/indexnow/AnnouncePart.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/SitemapCollector.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Enough lines to see that a pasted list arrived whole; longer lists scroll.
constexpr int AddressLines = 5;

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// statement.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

AnnouncePart::AnnouncePart(DataLocations locations, std::function<std::optional<IndexNowSettings>()> settings,
                           QWidget *parent)
    : QWidget(parent)
    , m_locations(std::move(locations))
    , m_settings(std::move(settings))
    , m_fileDialog(std::make_unique<FileDialog>(this, m_locations.dataFolder(), QStringLiteral("Text File (*.txt)")))
{
    // The initialisers read m_locations, not the parameter, which has been moved from by then;
    // m_locations must therefore stay declared before m_fileDialog.
    setObjectName(QStringLiteral("announcePart"));
    m_optAddresses = named(new QRadioButton(QStringLiteral("Add&resses, one a line:"), this), "optAddresses");
    m_txtAddresses = named(new QPlainTextEdit(this), "txtAddresses");
    m_txtAddresses->setAccessibleName(QStringLiteral("Addresses, one a line"));
    m_txtAddresses->setTabChangesFocus(true);
    m_txtAddresses->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Text lines plus the document margin and the frame, each above and below: with a line spacing
    // of 16, a margin of 4 and a frame of 1 that is 80 + 8 + 2 = 90 pixels.
    m_txtAddresses->setFixedHeight(m_txtAddresses->fontMetrics().lineSpacing() * AddressLines
                                   + 2 * int(m_txtAddresses->document()->documentMargin())
                                   + 2 * m_txtAddresses->frameWidth());
    m_optFile = named(new QRadioButton(QStringLiteral("Fro&m file:"), this), "optFile");
    m_txtFile = named(new QLineEdit(this), "txtFile");
    m_txtFile->setAccessibleName(QStringLiteral("File of addresses"));
    m_cmdBrowse = named(new QPushButton(QStringLiteral("&Browse…"), this), "cmdBrowse");
    m_optSitemap = named(new QRadioButton(QStringLiteral("S&itemap:"), this), "optSitemap");
    m_txtSitemap = named(new QLineEdit(this), "txtSitemap");
    m_txtSitemap->setAccessibleName(QStringLiteral("Sitemap address"));
    m_txtSitemap->setPlaceholderText(QStringLiteral("https://www.example.com/sitemap.xml"));
    // The group makes the three options exclude each other and gives one signal for all of them.
    auto *sources = new QButtonGroup(this);
    for (QRadioButton *option : {m_optAddresses, m_optFile, m_optSitemap})
        sources->addButton(option);
    m_optAddresses->setChecked(true);

    m_chkChanged = named(new QCheckBox(QStringLiteral("&Only new and changed pages"), this), "chkChanged");
    m_chkChanged->setToolTip(QStringLiteral("Leaves out the pages a service took before and that have not changed "
                                            "since, by the sitemap's lastmod."));
    m_cmdSend = named(new QPushButton(QStringLiteral("&Send"), this), "cmdSend");
    m_cmdStop = named(new QPushButton(QStringLiteral("STO&P!"), this), "cmdStop");
    m_cmdStop->setEnabled(false);
    m_progress = named(new QProgressBar(this), "prgAnnounce");
    m_progress->setAccessibleName(QStringLiteral("Requests answered"));
    // An empty bar; a range of 0 to 0 would show Qt's moving busy indicator instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lblCounts = named(new QLabel(this), "lblCounts");
    m_lblCounts->setWordWrap(true);
    m_lblCounts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two lines: the counts, and the number to resume with when something is left unsent.
    m_lblCounts->setMinimumHeight(m_lblCounts->fontMetrics().lineSpacing() * 2);

    auto *grid = new QGridLayout;
    grid->addWidget(m_optAddresses, 0, 0, 1, 3);
    grid->addWidget(m_txtAddresses, 1, 0, 1, 3);
    grid->addWidget(m_optFile, 2, 0);
    grid->addWidget(m_txtFile, 2, 1);
    grid->addWidget(m_cmdBrowse, 2, 2);
    grid->addWidget(m_optSitemap, 3, 0);
    grid->addWidget(m_txtSitemap, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkChanged);
    buttons->addStretch();
    buttons->addWidget(m_cmdSend);
    buttons->addWidget(m_cmdStop);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_lblCounts);
    layout->addStretch();

    connect(m_cmdBrowse, &QPushButton::clicked, this, &AnnouncePart::cmdBrowse_Click);
    connect(m_cmdSend, &QPushButton::clicked, this, &AnnouncePart::cmdSend_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &AnnouncePart::cmdStop_Click);
    connect(sources, &QButtonGroup::buttonToggled, this, &AnnouncePart::updateSourceFields);
    // The first option was checked before the signal was connected, so the fields get their first
    // state here.
    updateSourceFields();

    setTabOrder(m_optAddresses, m_txtAddresses);
    setTabOrder(m_txtAddresses, m_optFile);
    setTabOrder(m_optFile, m_txtFile);
    setTabOrder(m_txtFile, m_cmdBrowse);
    setTabOrder(m_cmdBrowse, m_optSitemap);
    setTabOrder(m_optSitemap, m_txtSitemap);
    setTabOrder(m_txtSitemap, m_chkChanged);
    setTabOrder(m_chkChanged, m_cmdSend);
    setTabOrder(m_cmdSend, m_cmdStop);
}

// Defined here because the header merely forward-declares FileDialog, and deleting m_fileDialog
// needs the complete type.
AnnouncePart::~AnnouncePart() = default;

// Reads the state of all three options and not which one was toggled: changing the source emits
// the signal twice, once for the option going off and once for the one going on, and the last call
// leaves the right fields enabled.
void AnnouncePart::updateSourceFields()
{
    m_txtAddresses->setEnabled(m_optAddresses->isChecked());
    m_txtFile->setEnabled(m_optFile->isChecked());
    m_cmdBrowse->setEnabled(m_optFile->isChecked());
    m_txtSitemap->setEnabled(m_optSitemap->isChecked());
}

void AnnouncePart::cmdBrowse_Click()
{
    // Without a path from the dialog the field keeps its text.
    if (const std::optional<QString> path = m_fileDialog->askOpen())
        m_txtFile->setText(QDir::toNativeSeparators(*path));
}

// Locks the part while a sitemap is read or an announcement runs. The options can be switched back
// on together, but the fields belonging to them depend on the chosen source, so unlocking leaves
// those to updateSourceFields.
void AnnouncePart::setAnnouncing(bool announcing)
{
    m_cmdSend->setEnabled(!announcing);
    m_cmdStop->setEnabled(announcing);
    for (QWidget *field : {static_cast<QWidget *>(m_optAddresses), static_cast<QWidget *>(m_optFile),
                           static_cast<QWidget *>(m_optSitemap), static_cast<QWidget *>(m_chkChanged)})
        field->setEnabled(!announcing);
    if (announcing) {
        for (QWidget *field : {static_cast<QWidget *>(m_txtAddresses), static_cast<QWidget *>(m_txtFile),
                               static_cast<QWidget *>(m_cmdBrowse), static_cast<QWidget *>(m_txtSitemap)})
            field->setEnabled(false);
        // Send has just been disabled and can't hold the keyboard focus; STOP! is the button that
        // is of use now.
        m_cmdStop->setFocus();
    } else {
        updateSourceFields();
    }
}

// Reads the sitemap and adds its addresses to announcement. The collector lives on this stack
// frame, so m_collector may point to it just as long as collect runs; meanwhile it is what makes
// isAnnouncing true and what stop reaches, as the announcement is not yet in m_announcement.
bool AnnouncePart::gatherSitemap(IndexNowAnnouncement &announcement, const QString &sitemap)
{
    const IndexNowAddress address = IndexNowAddress::check(sitemap);
    if (!address.isUsable()) {
        MessageBox::show(this, QStringLiteral("Sitemap: ") + address.problem);
        m_txtSitemap->setFocus();
        return false;
    }
    // Read in a nested event loop, as the key file check is: the window keeps answering, and
    // STOP! gives the reading up.
    Inet transfer;
    SitemapCollector collector(transfer, TransferSettings::read(m_locations));
    m_collector = &collector;
    setAnnouncing(true);
    m_lblCounts->setText(QStringLiteral("Reading %1 …").arg(address.text()));
    // The part may be destroyed while collect runs its event loop. After that no member may be
    // touched, not even to reset m_collector, and the callers return on false without using the
    // part.
    const QPointer<AnnouncePart> alive(this);
    SitemapCollector::Result collected = collector.collect(address.text());
    if (!alive)
        return false;
    m_collector = nullptr;
    setAnnouncing(false);
    if (collected.stopped) {
        m_lblCounts->setText(QStringLiteral("Stopped while reading the sitemap; nothing was announced."));
        return false;
    }
    if (!collected.error.isEmpty()) {
        m_lblCounts->setText(collected.error);
        return false;
    }
    // The two lists go by the same index; value(i) gives an empty entry where there is no date,
    // instead of reading past the end.
    for (qsizetype i = 0; i < collected.addresses.size(); ++i) {
        if (const Failure problem = announcement.add(collected.addresses[i], collected.lastModified.value(i))) {
            m_lblCounts->setText(*problem);
            return false;
        }
    }
    return true;
}

// Fills start with the kind and name of the source along with the addresses. The first address
// that is refused ends the gathering, and the caller then drops the whole announcement, so nothing
// is sent from a list that was taken in part.
bool AnnouncePart::gather(IndexNowAnnouncement &announcement, AnnouncementStart &start)
{
    if (m_optAddresses->isChecked()) {
        start.source = AnnouncementSource::Addresses;
        const QStringList lines = m_txtAddresses->toPlainText().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // Blank lines, such as the one after a final line break, are not addresses.
            if (line.trimmed().isEmpty())
                continue;
            if (const Failure problem = announcement.add(line.trimmed())) {
                MessageBox::show(this, *problem);
                m_txtAddresses->setFocus();
                return false;
            }
        }
    } else if (m_optFile->isChecked()) {
        start.source = AnnouncementSource::File;
        start.sourceName = QDir::fromNativeSeparators(m_txtFile->text().trimmed());
        if (const Failure problem = announcement.addFile(start.sourceName)) {
            MessageBox::show(this, *problem);
            m_txtFile->setFocus();
            return false;
        }
    } else {
        start.source = AnnouncementSource::Sitemap;
        // For an unusable address this name doesn't matter: gatherSitemap checks the same text
        // again, shows the problem and returns false.
        start.sourceName = IndexNowAddress::check(m_txtSitemap->text().trimmed()).text();
        if (!gatherSitemap(announcement, m_txtSitemap->text().trimmed()))
            return false;
    }
    // Reached, for example, when the text box holds nothing but blank lines.
    if (announcement.addressCount() == 0) {
        MessageBox::show(this, QStringLiteral("There are no addresses to announce."));
        return false;
    }
    return true;
}

// Goes from the cheap checks to the costly ones: the window's fields, the announcement's own
// settings check, gathering, filtering and then the start. The announcement stays local until it
// is ready, so each early return discards it and leaves m_announcement empty.
void AnnouncePart::cmdSend_Click()
{
    if (isAnnouncing())
        return;
    const std::optional<IndexNowSettings> settings = m_settings();
    if (!settings)
        return;
    auto announcement = std::make_unique<IndexNowAnnouncement>(m_locations, *settings);
    if (const Failure problem = announcement->settingsProblem()) {
        MessageBox::show(this, *problem);
        return;
    }
    AnnouncementStart start;
    start.frontEnd = FrontEnd::Window;
    const QPointer<AnnouncePart> alive(this);
    // gather comes first in the condition because alive has to be tested after its event loop has
    // run.
    if (!gather(*announcement, start) || !alive)
        return;
    if (m_chkChanged->isChecked()) {
        if (const Failure unreadable = announcement->keepOnlyChanged()) {
            MessageBox::show(this, *unreadable, QMessageBox::Warning);
            return;
        }
    }
    m_announcement = std::move(announcement);
    // The signals are connected before the start, so that none sent during it is lost.
    follow(*m_announcement);
    // A refused start leaves nothing running: the announcement goes and the fields are unlocked,
    // which makes another Send possible.
    if (const Failure refused = m_announcement->start(start)) {
        m_announcement.reset();
        setAnnouncing(false);
        MessageBox::show(this, *refused);
    }
}

// Only one announcement runs at a time, so a second one is turned away before m_announcement would
// be replaced.
void AnnouncePart::resume(qint64 id)
{
    if (isAnnouncing()) {
        MessageBox::show(this, QStringLiteral("Wait until this announcement ends, or stop it, to resume another."));
        return;
    }
    // The key as the window holds it; the key location is the announcement's own.
    const std::optional<IndexNowSettings> settings = m_settings();
    if (!settings)
        return;
    m_announcement = std::make_unique<IndexNowAnnouncement>(m_locations, *settings);
    follow(*m_announcement);
    // Three outcomes: true means that sending has begun, false that nothing was left to send, and
    // an error that it could not be resumed. The last two undo what follow set up.
    const Result<bool> resumed = m_announcement->resume(id);
    if (resumed && resumed.value())
        return;
    m_announcement.reset();
    setAnnouncing(false);
    m_lblCounts->setText(resumed ? QStringLiteral("Announcement %1 has nothing left to send.").arg(id)
                                 : resumed.error());
}

// Resets the counts and the STOP! clicks of the previous run and ties this announcement's signals
// to the part. Called once for each announcement, before it starts or resumes; a second call would
// connect the signals twice and count every answer double. The connections end with the
// announcement.
void AnnouncePart::follow(IndexNowAnnouncement &announcement)
{
    m_stopClicks = 0;
    m_answered = 0;
    m_accepted = 0;
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lblCounts->setText(QStringLiteral("Sending …"));
    setAnnouncing(true);
    connect(&announcement, &IndexNowAnnouncement::answered, this, &AnnouncePart::onAnswered);
    connect(&announcement, &IndexNowAnnouncement::recording, this, [this] {
        // Sending is over by now, so there is no request left for STOP! to hold back.
        m_cmdStop->setEnabled(false);
        m_lblCounts->setText(m_lblCounts->text() + QStringLiteral(" Writing it into the history …"));
    });
    connect(&announcement, &IndexNowAnnouncement::finished, this, &AnnouncePart::onFinished);
    connect(&announcement, &IndexNowAnnouncement::notRecorded, this, [this](const QString &reason) {
        MessageBox::show(this, QStringLiteral("The announcement is not recorded in the history: %1").arg(reason),
                         QMessageBox::Warning);
    });
}

// Counts the final answers. With 4 requests, 3 of them answered and 2 accepted, the bar stands at
// 3 of 4 and the text says 2 accepted, 1 not accepted.
void AnnouncePart::onAnswered(const IndexNowBatchOutcome &outcome)
{
    // STOP! was pressed while this request was out: nothing more goes.
    if (m_stopClicks > 0 && m_announcement)
        m_announcement->stop();
    // A retry is still the same request: only its last answer counts.
    if (!outcome.isFinal()) {
        m_lblCounts->setText(QStringLiteral("%1 of %2 requests answered, %3 accepted. %4 %5")
                                 .arg(m_answered)
                                 .arg(outcome.batchCount)
                                 .arg(m_accepted)
                                 .arg(outcome.host, outcome.text));
        return;
    }
    ++m_answered;
    if (outcome.accepted())
        ++m_accepted;
    m_progress->setRange(0, int(outcome.batchCount));
    m_progress->setValue(int(m_answered));
    m_lblCounts->setText(QStringLiteral("%1 of %2 requests answered: %3 accepted, %4 not accepted.")
                             .arg(m_answered)
                             .arg(outcome.batchCount)
                             .arg(m_accepted)
                             .arg(m_answered - m_accepted));
}

// Replaces the running counts with the announcement's own summary. With 5 requests of which 2 were
// not sent, the bar ends at 3 of 5.
void AnnouncePart::onFinished(const IndexNowAnnouncement::Summary &summary)
{
    QString text = summary.text() + QLatin1Char('.');
    if (summary.outOfTime)
        text += QStringLiteral(" Stopped: the next retry would have ended after the time allowed.");
    // Without a number, which is 0 here, there is nothing the user could pick to resume, so the
    // hint is left out.
    if (summary.notSent > 0 && summary.announcement != 0)
        text += QStringLiteral(" Resume announcement %1 in the History window to send the rest.")
                    .arg(summary.announcement);
    if (!summary.recordFailure.isEmpty())
        text += QStringLiteral(" It could not be recorded in full: ") + summary.recordFailure;
    m_lblCounts->setText(text);
    // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator.
    m_progress->setRange(0, int(std::max<qsizetype>(summary.requests, 1)));
    m_progress->setValue(int(summary.requests - summary.notSent));
    // Still reporting: it goes once the event loop is back.
    if (m_announcement)
        m_announcement.release()->deleteLater();
    // m_announcement is empty by now, so whoever receives the signal below finds isAnnouncing
    // false and could start another announcement.
    setAnnouncing(false);
    emit announcementFinished();
}

// Stops at once, whatever the number of clicks; the window calls it too when it is hidden. With
// nothing running it does nothing.
void AnnouncePart::stop()
{
    if (m_collector)
        m_collector->stop();
    if (m_announcement)
        m_announcement->stop();
}

void AnnouncePart::cmdStop_Click()
{
    // As Ctrl+C in "indexnow submit": the request out gets its answer and nothing further is
    // sent, so that what is left stays unsent for Resume; a wait for a retry ends at once, and a
    // second STOP! gives the request out up.
    ++m_stopClicks;
    // A first click while a request is out just leaves m_stopClicks at 1, and onAnswered stops the
    // announcement when the answer arrives. A second click makes it 2 and stops without that
    // answer. Reading a sitemap has no such first step, since nothing has been sent yet.
    if (m_collector || m_stopClicks > 1 || (m_announcement && m_announcement->isWaiting())) {
        stop();
        return;
    }
    if (m_announcement)
        m_lblCounts->setText(QStringLiteral("Stopping: waiting for the answer to the request out; STOP! again "
                                            "gives it up."));
}
