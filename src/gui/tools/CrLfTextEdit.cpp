#include "gui/tools/CrLfTextEdit.h"

#include <QMimeData>
#include <QTextDocumentFragment>

namespace {

// The text document keeps lines as blocks and hands them out joined by LF.
QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

CrLfTextEdit::CrLfTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

QString CrLfTextEdit::text() const
{
    return withCrLf(toPlainText());
}

QMimeData *CrLfTextEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(withCrLf(textCursor().selection().toPlainText()));
    return data;
}
