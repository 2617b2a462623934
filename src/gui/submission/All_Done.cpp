#include "gui/submission/All_Done.h"

#include "core/submission/SummaryText.h"
#include "gui/shell/FontScaledSize.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// Twips at 15 to the pixel, as the window was first drawn, grown with a larger font.
QRect fromTwips(double scale, int left, int top, int width, int height)
{
    const auto pixels = [scale](int twips) { return int(std::lround(twips / 15 * scale)); };
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

} // namespace

All_Done::All_Done(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_text1(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("All_Done"));
    setWindowTitle(QStringLiteral("All Done!"));
    const double scale = FontScaledSize::factor(this);
    setFixedSize(fromTwips(scale, 0, 0, 4680, 3195).size());

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(fromTwips(scale, 120, 120, 4455, 2535));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setReadOnly(true);
    m_text1->setAccessibleName(QStringLiteral("Summary"));

    auto *command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(fromTwips(scale, 1920, 2760, 1095, 375));
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &All_Done::Command1_Click);
    setTabOrder(m_text1, command1);
}

void All_Done::showFor(qsizetype pageCount)
{
    m_text1->setPlainText(SummaryText(pageCount));
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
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
