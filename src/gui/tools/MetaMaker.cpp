/*
 * Builds a dialog in which three typed values become a block of meta tags to copy. The constructor
 * makes and lays out the widgets; after that the work is done by one click handler, which reads
 * the three fields, passes them to buildMetaTagBlock and shows the returned text. The output area
 * is a CrLfTextEdit, so what is copied from it has CR LF line ends. The dialog keeps no state
 * beyond its widgets.
 */
#include "gui/tools/MetaMaker.h"

#include "core/site/MetaTagBlock.h"
#include "gui/tools/CrLfTextEdit.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/ProgramIcon.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int WindowWidth = 560;
constexpr int OutputLines = 10;

// One row of the grid: a caption and its field.
QLineEdit *field(int row, const char *labelName, const char *caption, const char *fieldName, QGridLayout *grid,
                 QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(fieldName));
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(labelName));
    // The captions have no & shortcut, so the buddy only ties label and field together, for
    // assistive technology.
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

MetaMaker::MetaMaker(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MetaMaker"));
    setWindowTitle(QStringLiteral("Meta Tag Builder"));
    setWindowIcon(programIcon());

    auto *fields = new QGridLayout;
    m_text1 = field(0, "Label1", "Title:", "Text1", fields, this);
    m_text2 = field(1, "Label2", "Keywords:", "Text2", fields, this);
    m_text3 = field(2, "Label3", "Description:", "Text3", fields, this);

    auto *command1 = new QPushButton(QStringLiteral("Creat Meta Tag"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    // Enter in one of the three fields builds the tags.
    command1->setDefault(true);
    auto *command2 = new QPushButton(QStringLiteral("Cancel"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    connect(command1, &QPushButton::clicked, this, &MetaMaker::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &MetaMaker::Command2_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);

    m_richTextBox1 = new CrLfTextEdit(this);
    m_richTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    m_richTextBox1->setAccessibleName(QStringLiteral("Meta tags"));
    m_richTextBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The font has to be set before this, because its line spacing decides the height: at 15
    // pixels a line, 15 * 10 + 12 = 162 pixels.
    m_richTextBox1->setFixedHeight(m_richTextBox1->fontMetrics().lineSpacing() * OutputLines + 12);
    // Tab moves on to the buttons instead of typing into the tags.
    m_richTextBox1->setTabChangesFocus(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_richTextBox1);

    // The fields and the output area set the height; the width grows with the font.
    setFixedSize(std::max(FontScaledSize::scaled(this, WindowWidth), minimumSizeHint().width()), sizeHint().height());
}

void MetaMaker::Command1_Click()
{
    // The new block replaces whatever the output area held, the user's own edits included.
    m_richTextBox1->setPlainText(buildMetaTagBlock(m_text1->text(), m_text2->text(), m_text3->text()));
}

void MetaMaker::Command2_Click()
{
    close();
}
