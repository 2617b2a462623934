#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// A length limit for what is typed into a field, not for what the program puts there: a
// QLineEdit's maximum length cuts a longer text that is set, and the field would then show
// (and save) less than the store holds. Typing, pasting or dropping may not make the text
// longer than the limit, or longer than it already was when the program put a longer one
// there; shortening it is always allowed.
class TypedLengthValidator : public QValidator
{
    Q_OBJECT

public:
    // Installs itself on the field.
    TypedLengthValidator(int maxTyped, QLineEdit *field);

    // Puts the program's text into the field whole, however long.
    void setFieldText(const QString &text);

    State validate(QString &input, int &position) const override;

private:
    int m_maxTyped;
    QLineEdit *m_field;
    // The field's text before the edit being checked: the field already holds the new one.
    QString m_current;
};
