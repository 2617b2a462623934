/*
 * Lets the user edit the stored run settings through two spin boxes and a check box. The
 * constructor builds the controls and then has Form_Load fill them from the store, which is not
 * read again while the window is open. OK makes a fresh RunSettings from the controls and saves
 * it; if that fails the window stays open with the entries as they are. Cancel closes without
 * writing. Whether a repost interval exists at all is held by the check box, and the spin box
 * holds just its hours.
 */
#include "gui/settings/RunOptionsWindow.h"

#include "core/settings/RunSettings.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 440;
// What the window offers when the interval is switched on for the first time.
constexpr int SuggestedRepostHours = 24;

QLabel *note(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// The range is the input check: QSpinBox clamps values set by code and takes no typed number
// outside it, so cmdOK_Click can use value() without testing it.
QSpinBox *spinBox(const QString &name, int minimum, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

RunOptionsWindow::RunOptionsWindow(DataLocations locations, QWidget *parent)
    : QDialog(parent)
    , m_locations(std::move(locations))
{
    setObjectName(QStringLiteral("RunOptionsWindow"));
    setWindowTitle(QStringLiteral("Run Options"));
    setWindowIcon(programIcon());

    auto *fraConnections = new QGroupBox(QStringLiteral("Pages at once"), this);
    fraConnections->setObjectName(QStringLiteral("fraConnections"));
    m_spnConnections = spinBox(QStringLiteral("spnConnections"), RunSettings::MinimumConnections,
                               RunSettings::MaximumConnections, fraConnections);
    auto *lblConnections = new QLabel(QStringLiteral("&Pages posted to at once:"), fraConnections);
    lblConnections->setObjectName(QStringLiteral("lblConnections"));
    lblConnections->setBuddy(m_spnConnections);
    QLabel *lblConnectionsNote = note(
        QStringLiteral("lblConnectionsNote"),
        QStringLiteral("With 1, a run posts to one page after the other. With more, pages that never answer "
                       "hold the run up far less; no site ever gets two posts at once."),
        fraConnections);
    auto *connections = new QGridLayout(fraConnections);
    connections->addWidget(lblConnections, 0, 0);
    connections->addWidget(m_spnConnections, 0, 1);
    // The note spans three columns and the third takes the stretch, so the label and the box stay
    // close together at the left while the note gets the full width.
    connections->addWidget(lblConnectionsNote, 1, 0, 1, 3);
    connections->setColumnStretch(2, 1);

    auto *fraRepost = new QGroupBox(QStringLiteral("Posting again"), this);
    fraRepost->setObjectName(QStringLiteral("fraRepost"));
    m_chkRepost = new QCheckBox(QStringLiteral("&Skip pages that accepted the site in the last"), fraRepost);
    m_chkRepost->setObjectName(QStringLiteral("chkRepost"));
    // The range starts at 1 because "no interval" is not a number here: the unticked box stands
    // for it.
    m_spnRepostHours = spinBox(QStringLiteral("spnRepostHours"), 1, RunSettings::MaximumRepostHours, fraRepost);
    m_spnRepostHours->setSuffix(QStringLiteral(" hours"));
    m_spnRepostHours->setAccessibleName(QStringLiteral("Hours"));
    QLabel *lblRepostNote = note(
        QStringLiteral("lblRepostNote"),
        QStringLiteral("A page that gets the same site twice in a short time may take it for spam; 24 hours is "
                       "a good choice. Skipped pages are kept in the history with the time they accepted."),
        fraRepost);
    auto *repost = new QGridLayout(fraRepost);
    repost->addWidget(m_chkRepost, 0, 0);
    repost->addWidget(m_spnRepostHours, 0, 1);
    repost->addWidget(lblRepostNote, 1, 0, 1, 3);
    repost->setColumnStretch(2, 1);
    // Keeps the hours greyed while the box is unticked. The signal tells of changes alone, so
    // Form_Load sets the starting state itself.
    connect(m_chkRepost, &QCheckBox::toggled, m_spnRepostHours, &QSpinBox::setEnabled);

    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraConnections);
    layout->addWidget(fraRepost);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &RunOptionsWindow::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &RunOptionsWindow::cmdCancel_Click);
    setTabOrder(m_spnConnections, m_chkRepost);
    setTabOrder(m_chkRepost, m_spnRepostHours);
    setTabOrder(m_spnRepostHours, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    m_spnConnections->setFocus();
    FontScaledSize::fixWidth(this, WindowWidth);
    // Comes last because it writes to the controls made above.
    Form_Load();
}

// Turns the optional interval into two controls. With none stored, the box is unticked and the
// greyed spin box offers 24; with 12 stored, the box is ticked and shows 12.
void RunOptionsWindow::Form_Load()
{
    const RunSettings stored = RunSettings::read(m_locations).settings;
    m_spnConnections->setValue(stored.connections);
    m_chkRepost->setChecked(stored.repostAfterHours.has_value());
    m_spnRepostHours->setValue(stored.repostAfterHours.value_or(SuggestedRepostHours));
    // A new check box is already unticked, so loading "no interval" changes nothing and sends no
    // toggled signal. Without this line the hours would stay enabled beside an unticked box.
    m_spnRepostHours->setEnabled(m_chkRepost->isChecked());
}

void RunOptionsWindow::cmdOK_Click()
{
    // Starts without an interval, so an unticked box saves none, whatever number the greyed spin
    // box still shows.
    RunSettings settings;
    settings.connections = m_spnConnections->value();
    if (m_chkRepost->isChecked())
        settings.repostAfterHours = m_spnRepostHours->value();
    // A set Failure holds the reason as text. Returning before close() keeps the entries on screen
    // for another try.
    if (const Failure refused = settings.save(m_locations)) {
        MessageBox::show(this, QStringLiteral("The run options could not be saved: ") + *refused, QMessageBox::Warning);
        return;
    }
    close();
}

void RunOptionsWindow::cmdCancel_Click()
{
    close();
}
