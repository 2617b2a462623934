/*
 * Checks each edit against the larger of the typing limit and the length the field already has.
 */
#include "gui/widgets/TypedLengthValidator.h"

#include <QLineEdit>

#include <algorithm>

TypedLengthValidator::TypedLengthValidator(int maxTyped, QLineEdit *field)
    : QValidator(field)
    , m_maxTyped(maxTyped)
    , m_field(field)
    , m_current(field->text())
{
    field->setValidator(this);
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_current = text; });
}

void TypedLengthValidator::setFieldText(const QString &text)
{
    // Set before setText(), so the field's check of the new text already allows its full length.
    m_current = text;
    m_field->setText(text);
}

QValidator::State TypedLengthValidator::validate(QString &input, int &) const
{
    // With a limit of 10 and 25 characters present, 25 pass and 26 do not; once cut to 20, 20 is
    // the ceiling.
    const qsizetype allowed = std::max<qsizetype>(m_maxTyped, m_current.size());
    return input.size() <= allowed ? Acceptable : Invalid;
}
