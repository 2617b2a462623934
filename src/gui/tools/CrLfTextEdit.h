#pragma once

#include <QPlainTextEdit>

// A plain text area whose copied or dragged text has CR LF line ends, so that what the user
// takes from it is the same text the program put in, whatever the platform's own line end.
class CrLfTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CrLfTextEdit(QWidget *parent = nullptr);

    // The whole content with CR LF line ends.
    QString text() const;

protected:
    QMimeData *createMimeDataFromSelection() const override;
};
