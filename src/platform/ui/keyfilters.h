#pragma once

#include <QString>
#include <optional>

class QAbstractButton;
class QLineEdit;

// What an entry field accepts. The filter judges each key typed, each paste, drop and input-method
// commit by the characters it brings, whatever the field already holds: a recognizer may have
// filled the field with characters the operator could never type, and they neither open the field
// to any key nor get thrown away.
enum class FieldKind {
    Digits,             // codes, numbers and dates typed as digits
    TaxId,              // 0-9 and A-Z; lower-case letters become upper case as they are typed
    CapitalTaxId,       // 0-9 and A-Z as typed: a lower-case letter is refused
    Amount,             // -0123456789. with at most one point and two decimals
    AmountAnyDecimals,  // as Amount, without the limit on decimals
    CipherLine,         // the characters of an invoice's cipher text: 0123456789<>+-*/
    WholeNumber,        // digits and the minus sign, for settings that go below zero
};

// What the field takes of `inserted` when it goes between `before` and `after` (the field's text on
// either side; a selection being replaced is already left out): the text to insert, upper-cased
// where the field wants capitals, or none when the field refuses it. Text with any refused
// character is refused whole, so a paste with one stray character changes nothing. An amount takes
// its minus sign only in front, one point, and no further decimals beyond the limit.
std::optional<QString> acceptedInsertion(FieldKind kind, const QString& before, const QString& inserted,
                                         const QString& after);

// Puts the filter of that kind on edit (owned by it), in place of one put on earlier;
// maxLength > 0 also limits the field's length.
void setKeyFilter(QLineEdit* edit, FieldKind kind, int maxLength = 0);

// Enter (Return or the keypad's Enter) on the focused button presses it, as the operators' screens
// always did: the forms move the focus to their OK button with Enter, and the next Enter is meant to
// press it. A held key does not press again, and the key goes no further (no default button
// elsewhere in the form acts on it).
void pressOnEnter(QAbstractButton* button);
