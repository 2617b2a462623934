#include "gui/submission/All_Done.h"

#include "core/run/SummaryText.h"
#include "gui/widgets/FontScaledSize.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

All_Done::ShownHook &shownHook()
{
    static All_Done::ShownHook hook;
    return hook;
}

} // namespace

// The places of the window as it was first drawn, in twips at 15 to the pixel: the summary at
// (120, 120) sized 4455 x 2535, "OK" at (1920, 2760) sized 1095 x 375, in a 4680 x 3195 client
// area. The layout keeps those places and grows them with a larger font.
All_Done::All_Done(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_text1(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("All_Done"));
    setWindowTitle(QStringLiteral("All Done!"));
    const double scale = FontScaledSize::factor(this);
    const auto pixels = [scale](int twips) { return int(std::lround(twips / 15 * scale)); };
    setFixedSize(pixels(4680), pixels(3195));

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setFixedSize(pixels(4455), pixels(2535));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setReadOnly(true);
    m_text1->setAccessibleName(QStringLiteral("Summary"));

    auto *command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setFixedSize(pixels(1095), pixels(375));
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &All_Done::Command1_Click);
    setTabOrder(m_text1, command1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addSpacing(pixels(1920 - 120));
    buttonRow->addWidget(command1);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(pixels(120), pixels(120), 0, 0);
    layout->setSpacing(pixels(2760 - 120 - 2535));
    layout->addWidget(m_text1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addLayout(buttonRow);
    layout->addStretch();
}

void All_Done::setShownHook(ShownHook hook)
{
    shownHook() = std::move(hook);
}

void All_Done::showFor(qsizetype pageCount)
{
    m_text1->setPlainText(SummaryText(pageCount));
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    if (shownHook())
        QTimer::singleShot(0, this, [this] { shownHook()(*this); });
    exec();
}

// Hiding ends the modal showing but keeps the window loaded.
void All_Done::Command1_Click()
{
    hide();
}

// The close box unloads the window; the next run creates it afresh. (Qt::WA_DeleteOnClose
// would not do: a modal showing deletes such a dialog however it ends, "OK" included.)
void All_Done::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    deleteLater();
}
