#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;

// A window's records and the two ways reading them can fail. When the store cannot be opened,
// the records give way to the reason, which can be selected and copied (it may name a file to
// repair); when one read fails, a line below the records says so until a read succeeds.
class RecordsPanel : public QWidget
{
public:
    // namePrefix names the two labels for tests and accessibility: "<prefix>Unavailable" and
    // "<prefix>ReadFailure".
    RecordsPanel(QWidget *records, const QString &namePrefix, QWidget *parent);

    void showUnavailable(const QString &text);
    void showRecords();
    void showReadFailure(const QString &text);
    void clearReadFailure();

private:
    QStackedWidget *m_pages = nullptr;
    QLabel *m_unavailable = nullptr;
    QLabel *m_readFailure = nullptr;
};
