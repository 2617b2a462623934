#include "gui/update/Update.h"

#include "core/base/ApplicationInfo.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"
#include "core/versions/DatabaseDownload.h"
#include "gui/shell/Shell.h"
#include "gui/widgets/Banner.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

Update::Update(Shell &shell, QWidget *parent)
    : QDialog(parent)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("Update"));
    setWindowTitle(QStringLiteral("Updating Database!"));
    setWindowIcon(programIcon());

    auto *banner = new Banner(this);
    m_label3 = banner->title();
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label6 = banner->publisher();
    m_label6->setObjectName(QStringLiteral("Label6"));

    m_label1 = new QLabel(QStringLiteral("Downloading and updating database!"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont headingFont = m_label1->font();
    headingFont.setBold(true);
    m_label1->setFont(headingFont);

    m_label4 = new QLabel(QStringLiteral("To download and update the database click the \"Update "
                                         "Database?\" button. If you don't want to update the "
                                         "database click the \"Skip\" button."),
                          this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setWordWrap(true);
    m_label4->setMinimumWidth(FontScaledSize::scaled(this, 400));

    m_txtStatus = new QLineEdit(this);
    m_txtStatus->setObjectName(QStringLiteral("txtStatus"));
    m_txtStatus->setReadOnly(true);
    m_txtStatus->setAccessibleName(QStringLiteral("Status"));
    QPalette statusPalette = m_txtStatus->palette();
    statusPalette.setColor(QPalette::Base, statusPalette.color(QPalette::Button));
    m_txtStatus->setPalette(statusPalette);

    m_command1 = new QPushButton(QStringLiteral("Update Database?"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command4 = new QPushButton(QStringLiteral("Next"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setVisible(false);
    m_command2 = new QPushButton(QStringLiteral("Skip"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    // No button is the default at first: one Enter would otherwise replace the engine database
    // (an imported list, say) with the vendor's download. "Next" becomes it after a download.
    for (QPushButton *button : {m_command1, m_command4, m_command2})
        button->setAutoDefault(false);
    connect(m_command1, &QPushButton::clicked, this, &Update::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Update::Command2_Click);
    connect(m_command4, &QPushButton::clicked, this, &Update::Command4_Click);

    m_inet1 = new Inet(this);
    m_inet1->setObjectName(QStringLiteral("Inet1"));
    connect(m_inet1, &Inet::StateChanged, this, &Update::Inet1_StateChanged);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_command1);
    buttons->addStretch();
    buttons->addWidget(m_command4);
    buttons->addWidget(m_command2);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(8);
    body->addWidget(m_label1);
    body->addWidget(m_label4);
    body->addWidget(m_txtStatus);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addLayout(body);

    layout->setSizeConstraint(QLayout::SetFixedSize);
    Form_Load();
}

// The stored time-out doubles as the first-run marker.
void Update::Form_Load()
{
    const TransferSettings::FirstRun firstRun = TransferSettings::recordFirstRun(m_shell.locations());
    if (!firstRun.isFirst)
        return;
    if (firstRun.saveError)
        MessageBox::show(this, *firstRun.saveError, QMessageBox::Warning);
    MessageBox::show(this,
                     QStringLiteral("If this is the first time running Velocast, \n"
                                    "You must update the Database for it to work!"),
                     QMessageBox::Critical);
}

// The fetch waits in a nested event loop; closing the dialog meanwhile gives the fetch up
// (and may destroy the dialog before the fetch returns).
void Update::Command1_Click()
{
    const QPointer<Update> alive(this);
    setFetching(true);
    const DatabaseDownload::Outcome result = DatabaseDownload::run(m_shell.locations(), *m_inet1);
    if (!alive)
        return;
    setFetching(false);
    if (std::exchange(m_abandoned, false))
        return;
    // One text for every failure, the one users know; the reason is not shown.
    if (!result.stored()) {
        MessageBox::show(this, QStringLiteral("Sorry Could not Save File"));
        return;
    }
    MessageBox::show(this, QStringLiteral("all done!"));
    m_command4->setVisible(true);
    // Going on is the likely next step: Enter now means "Next", not another download.
    m_command4->setDefault(true);
    m_command4->setFocus();
}

void Update::Inet1_StateChanged(int state)
{
    if (const auto text = DatabaseDownload::statusText(state, m_inet1->ResponseCode(), m_inet1->ResponseInfo())) {
        // A long error text shows from its start, where the reading begins.
        m_txtStatus->setText(*text);
        m_txtStatus->setCursorPosition(0);
    }
}

void Update::Command2_Click()
{
    goToMainWindow();
}

void Update::Command4_Click()
{
    goToMainWindow();
}

// Every way of closing the dialog hides it first; a window manager's minimising does not count.
void Update::hideEvent(QHideEvent *event)
{
    if (m_fetching && !event->spontaneous()) {
        m_abandoned = true;
        m_inet1->Cancel();
    }
    QDialog::hideEvent(event);
}

// Enter presses the button that has the focus, as in the program's other windows; elsewhere,
// the status field for one, it presses the default button, and before a download there is none.
void Update::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget())) {
            if (focused->isEnabled())
                focused->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// No second fetch and no leaving the dialog while one runs.
void Update::setFetching(bool fetching)
{
    m_fetching = fetching;
    for (QPushButton *button : {m_command1, m_command2, m_command4})
        button->setEnabled(!fetching);
}

void Update::goToMainWindow()
{
    m_shell.showMain();
    close();
}
