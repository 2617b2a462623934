#include "gui/widgets/SingleLineValidator.h"

#include "core/text/SingleLineText.h"

SingleLineValidator::SingleLineValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State SingleLineValidator::validate(QString &input, int &cursor) const
{
    // The cursor keeps its place behind the same character: a CR LF before it shrinks by one.
    cursor = int(singleLineText(input.left(cursor)).size());
    input = singleLineText(input);
    return Acceptable;
}
