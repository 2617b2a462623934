/*
 * Builds the About dialog by hand: the constructor creates the labels, the separator and the OK
 * button, places them on a two-column grid, then lets Form_Load fill in the title and version.
 * Just the two labels that Form_Load writes are kept as members; the other widgets are locals that
 * the dialog owns as their Qt parent. The width is set last, once the texts are in place.
 */
#include "gui/about/frmAbout.h"

#include "core/base/ApplicationInfo.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/ProgramIcon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int WindowWidth = 400;
constexpr int IconSize = 48;

// Word wrap lets a long text grow downwards, which it must do because the dialog's width is fixed.
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setWordWrap(true);
    return result;
}

// An etched separator: a dark grey line over a white one.
QFrame *etchedLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // palette() gives a read-only reference, so the colours are changed in a copy and handed back
    // with setPalette.
    QPalette colours = line->palette();
    colours.setColor(QPalette::Dark, QColor(128, 128, 128));
    colours.setColor(QPalette::Light, Qt::white);
    line->setPalette(colours);
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(programIcon());

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(programIcon().pixmap(IconSize, IconSize));
    picIcon->setAccessibleName(QStringLiteral("Velocast icon"));

    m_lblTitle = label(QStringLiteral("lblTitle"), QString(), this);
    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    // The size follows the font the label already has: 10 points become 15.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_lblTitle->setFont(titleFont);
    m_lblVersion = label(QStringLiteral("lblVersion"), QString(), this);
    QLabel *lblDescription = label(QStringLiteral("lblDescription"),
                                   QStringLiteral("Subit your site to the top search engines and a "
                                                  "ton of ffa pages."),
                                   this);
    QLabel *lblDisclaimer = label(
        QStringLiteral("lblDisclaimer"),
        QStringLiteral("Warning: this program is provided as is, without any warranty. A submission "
                       "does not guarantee that a search engine or link page lists your site. "
                       "Submit only sites that you are allowed to announce."),
        this);

    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter presses OK as the default button; Esc and the close box close the dialog too.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    // Spans rows 0 to 2, so the icon stands beside the title, version and description without
    // stretching the first of them.
    grid->addWidget(picIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(m_lblTitle, 0, 1);
    grid->addWidget(m_lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(etchedLine(this), 3, 0, 1, 2);
    grid->addWidget(lblDisclaimer, 4, 0, 1, 2);
    grid->addWidget(cmdOK, 5, 0, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    // Must come after both member labels are created, since Form_Load writes through their
    // pointers.
    Form_Load();
    FontScaledSize::fixWidth(this, WindowWidth);
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("About ") + ApplicationInfo::title());
    m_lblTitle->setText(ApplicationInfo::title());
    m_lblVersion->setText(ApplicationInfo::versionLabel());
}

void frmAbout::cmdOK_Click()
{
    // close() ends a visible QDialog through reject(), so the result is Rejected even after OK.
    close();
}
