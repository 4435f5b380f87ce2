#pragma once

#include <QString>
#include <QValidator>

class QAbstractButton;
class QLineEdit;

// What an entry field accepts. The filter sits on the field as its validator, so typing, pasting
// and dropping text are held to the same characters.
enum class FieldKind {
    Digits,             // codes, numbers and dates typed as digits
    TaxId,              // 0-9 and A-Z; lower-case letters become upper case as they are typed
    CapitalTaxId,       // 0-9 and A-Z as typed: a lower-case letter is refused
    Amount,             // -0123456789. with at most one point and two decimals
    AmountAnyDecimals,  // as Amount, without the limit on decimals
    CipherLine,         // the characters of an invoice's cipher text: 0123456789<>+-*/
};

// Accepts text made only of the given characters, optionally upper-casing ASCII letters first, up to
// maxLength characters (0: no limit). Anything else is refused whole, so a paste with one stray
// character changes nothing.
class CharSetValidator : public QValidator {
    Q_OBJECT
public:
    CharSetValidator(const QString& allowed, bool upperCase, int maxLength, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    QString m_allowed;
    bool m_upperCase;
    int m_maxLength;
};

// Accepts an amount as it is being typed: an optional leading minus, digits, at most one point and,
// when maxDecimals >= 0, at most that many digits after it. Partial amounts ("-", "12.") are accepted
// too: the field is still being typed, and the check of a complete value belongs to the form.
class AmountValidator : public QValidator {
    Q_OBJECT
public:
    AmountValidator(int maxDecimals, int maxLength, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    int m_maxDecimals;
    int m_maxLength;
};

// A new filter of that kind, owned by parent.
QValidator* makeKeyFilter(FieldKind kind, int maxLength, QObject* parent);
// Puts the filter of that kind on edit (owned by it); maxLength > 0 also limits the field's length.
void setKeyFilter(QLineEdit* edit, FieldKind kind, int maxLength = 0);

// Enter (Return or the keypad's Enter) on the focused button presses it, as the operators' screens
// always did: the forms move the focus to their OK button with Enter, and the next Enter is meant to
// press it. A held key does not press again, and the key goes no further (no default button
// elsewhere in the form acts on it).
void pressOnEnter(QAbstractButton* button);
