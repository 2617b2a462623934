/*
 * Shows the stored time-out and proxy for editing and writes both back together on Apply. The
 * time-out goes through TimeoutField in both directions: as field text when the window loads, and
 * as a checked number of seconds when it is applied. The proxy has no on/off flag of its own in
 * what is saved, so the check box is worked out from whether a proxy text is stored. Refused input
 * or a failed save leaves the window open, and Cancel closes it without saving.
 */
#include "gui/settings/Settings.h"

#include "core/settings/TimeoutField.h"
#include "core/settings/TransferSettings.h"
#include "gui/widgets/FontScaledSize.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/TypedLengthValidator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 380;

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

Settings::Settings(DataLocations locations, QWidget *parent)
    : QDialog(parent)
    , m_locations(std::move(locations))
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(programIcon());

    auto *frame2 = new QGroupBox(QStringLiteral("Time Out"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    QLabel *label2 = label(QStringLiteral("Label2"),
                           QStringLiteral("How long should I wait before I quite trying submit to a "
                                          "search engine?"),
                           frame2);
    label2->setWordWrap(true);
    // The 30 stands just until Form_Load, at the end of this constructor, puts the stored text in
    // its place.
    m_text1 = new QLineEdit(QStringLiteral("30"), frame2);
    m_text1->setObjectName(QStringLiteral("Text1"));
    // Kept as a member because Form_Load fills the field through it and not through the line edit.
    m_text1Length = new TypedLengthValidator(TimeoutField::TypedLength, m_text1);
    // Measured as four digits in the field's own font plus 12 pixels, so the width follows the
    // font size.
    m_text1->setFixedWidth(m_text1->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    QLabel *label3 = label(QStringLiteral("Label3"), QStringLiteral("Seconds"), frame2);
    label3->setBuddy(m_text1);

    auto *timeOut = new QGridLayout(frame2);
    timeOut->addWidget(label2, 0, 0, 1, 3);
    timeOut->addWidget(m_text1, 1, 0);
    timeOut->addWidget(label3, 1, 1);
    timeOut->setColumnStretch(2, 1);

    auto *frame1 = new QGroupBox(QStringLiteral("Proxy"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    QLabel *label5 = label(QStringLiteral("Label5"),
                           QStringLiteral("If you use a proxy server to connect to the internet you "
                                          "will need to change this:"),
                           frame1);
    label5->setWordWrap(true);
    m_text2 = new QLineEdit(frame1);
    m_text2->setObjectName(QStringLiteral("Text2"));
    QLabel *label4 = label(QStringLiteral("Label4"), QStringLiteral("Proxy:"), frame1);
    label4->setBuddy(m_text2);
    QLabel *label1 = label(QStringLiteral("Label1"), QStringLiteral("Example http://proxy.example.com:80"), frame1);
    m_check1 = new QCheckBox(QStringLiteral("Use Proxy"), frame1);
    m_check1->setObjectName(QStringLiteral("Check1"));

    auto *proxy = new QGridLayout(frame1);
    proxy->addWidget(label5, 0, 0, 1, 2);
    proxy->addWidget(label4, 1, 0);
    proxy->addWidget(m_text2, 1, 1);
    proxy->addWidget(label1, 2, 1);
    proxy->addWidget(m_check1, 3, 0, 1, 2);
    proxy->setColumnStretch(1, 1);

    auto *command1 = new QPushButton(QStringLiteral("Apply"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setDefault(true);
    auto *command2 = new QPushButton(QStringLiteral("Cancel"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    connect(command1, &QPushButton::clicked, this, &Settings::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &Settings::Command2_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame2);
    layout->addWidget(frame1);
    layout->addLayout(buttons);

    // The keyboard starts at "Use Proxy", although it is the lowest field in the window, then goes
    // up to the time-out and on to the proxy text. The focus set below matches the head of this
    // chain.
    setTabOrder(m_check1, m_text1);
    setTabOrder(m_text1, m_text2);
    setTabOrder(m_text2, command1);
    setTabOrder(command1, command2);
    m_check1->setFocus();

    FontScaledSize::fixWidth(this, WindowWidth);
    // Needs the controls and the length validator made above, so it runs last.
    Form_Load();
}

void Settings::Form_Load()
{
    // The time-out as stored, not as a transfer reads it: "Apply" with only the proxy changed
    // then saves the stored number again, and a hand-edited text shows as it is.
    m_text1Length->setFieldText(TimeoutField::fieldText(TransferSettings::storedTimeoutText(m_locations)));
    const TransferSettings stored = TransferSettings::read(m_locations);
    m_text2->setText(stored.proxy);
    // A stored proxy ticks the box and an empty one clears it; this mirrors what Command1_Click
    // saves.
    m_check1->setChecked(!stored.proxy.isEmpty());
}

void Settings::Command1_Click()
{
    // The result is a qint16, so an accepted time-out cannot exceed 32767. When there is no
    // result, the method returns before the save, so a changed proxy is not stored either.
    const std::optional<qint16> seconds = TimeoutField::toSeconds(m_text1->text());
    if (!seconds) {
        MessageBox::show(this, TimeoutField::acceptedInput());
        // Puts the keyboard back in the field with its text selected, so the next typing replaces
        // the refused input.
        m_text1->setFocus();
        m_text1->selectAll();
        return;
    }
    // An unticked "Use Proxy" stores an empty proxy: keeping the old one would leave the
    // transfers using a proxy the user has just switched off.
    const TransferSettings applied{*seconds, m_check1->isChecked() ? m_text2->text() : QString()};
    // The error is the text to show. Leaving before close() keeps both entries for another Apply.
    if (const auto error = applied.save(m_locations)) {
        MessageBox::show(this, *error, QMessageBox::Warning);
        return;
    }
    close();
}

void Settings::Command2_Click()
{
    close();
}
