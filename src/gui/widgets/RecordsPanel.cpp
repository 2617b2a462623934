/*
 * Switches between a page of records and a page giving the reason they are unavailable, with a
 * separate line for a failed read below both. The two are independent: changing the page leaves
 * the failure line as it is, so the caller has to clear it.
 */
#include "gui/widgets/RecordsPanel.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

RecordsPanel::RecordsPanel(QWidget *records, const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
{
    m_unavailable = new QLabel(this);
    m_unavailable->setObjectName(namePrefix + QStringLiteral("Unavailable"));
    m_unavailable->setWordWrap(true);
    m_unavailable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_unavailable->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_pages = new QStackedWidget(this);
    // Added first, so the records are index 0, which showRecords() selects and which is shown at
    // the start.
    m_pages->addWidget(records);
    m_pages->addWidget(m_unavailable);

    m_readFailure = new QLabel(this);
    m_readFailure->setObjectName(namePrefix + QStringLiteral("ReadFailure"));
    m_readFailure->setWordWrap(true);
    m_readFailure->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_readFailure);
}

void RecordsPanel::showUnavailable(const QString &text)
{
    m_unavailable->setText(text);
    m_pages->setCurrentWidget(m_unavailable);
}

void RecordsPanel::showRecords()
{
    m_pages->setCurrentIndex(0);
}

void RecordsPanel::showReadFailure(const QString &text)
{
    m_readFailure->setText(text);
    m_readFailure->show();
}

void RecordsPanel::clearReadFailure()
{
    m_readFailure->hide();
}
