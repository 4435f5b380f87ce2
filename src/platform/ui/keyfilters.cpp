#include "keyfilters.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString digitChars = QStringLiteral("0123456789");
const QString taxIdChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString cipherChars = QStringLiteral("0123456789<>+-*/");

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return QObject::eventFilter(watched, event);
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!key->isAutoRepeat() && button->isEnabled()) button->click();
        event->accept();
        return true;
    }
};

bool tooLong(const QString& input, int maxLength) {
    return maxLength > 0 && input.size() > maxLength;
}

}  // namespace

CharSetValidator::CharSetValidator(const QString& allowed, bool upperCase, int maxLength, QObject* parent)
    : QValidator(parent), m_allowed(allowed), m_upperCase(upperCase), m_maxLength(maxLength) {}

QValidator::State CharSetValidator::validate(QString& input, int&) const {
    if (m_upperCase) {
        // Only ASCII letters: an upper-cased non-ASCII letter would still be refused below, and
        // leaving it alone keeps the refusal about the character the operator actually typed.
        for (QChar& c : input) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
        }
    }
    if (tooLong(input, m_maxLength)) return Invalid;
    for (const QChar c : input) {
        if (!m_allowed.contains(c)) return Invalid;
    }
    // Never Intermediate: a line edit emits returnPressed only for acceptable text, and Enter moves
    // the focus on in the forms.
    return Acceptable;
}

AmountValidator::AmountValidator(int maxDecimals, int maxLength, QObject* parent)
    : QValidator(parent), m_maxDecimals(maxDecimals), m_maxLength(maxLength) {}

QValidator::State AmountValidator::validate(QString& input, int&) const {
    if (tooLong(input, m_maxLength)) return Invalid;
    int point = -1;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isDigit() && c.unicode() < 128) continue;
        if (c == QLatin1Char('-') && i == 0) continue;
        if (c == QLatin1Char('.') && point < 0) {
            point = i;
            continue;
        }
        return Invalid;
    }
    if (point >= 0 && m_maxDecimals >= 0 && input.size() - point - 1 > m_maxDecimals) return Invalid;
    return Acceptable;
}

QValidator* makeKeyFilter(FieldKind kind, int maxLength, QObject* parent) {
    switch (kind) {
        case FieldKind::Digits:
            return new CharSetValidator(digitChars, false, maxLength, parent);
        case FieldKind::TaxId:
            return new CharSetValidator(taxIdChars, true, maxLength, parent);
        case FieldKind::CapitalTaxId:
            return new CharSetValidator(taxIdChars, false, maxLength, parent);
        case FieldKind::Amount:
            return new AmountValidator(2, maxLength, parent);
        case FieldKind::AmountAnyDecimals:
            return new AmountValidator(-1, maxLength, parent);
        case FieldKind::CipherLine:
            return new CharSetValidator(cipherChars, false, maxLength, parent);
    }
    return nullptr;
}

void setKeyFilter(QLineEdit* edit, FieldKind kind, int maxLength) {
    if (!edit) return;
    if (maxLength > 0) edit->setMaxLength(maxLength);
    // A filter put on earlier by us is replaced, not left behind as a second child.
    const QValidator* old = edit->validator();
    edit->setValidator(makeKeyFilter(kind, maxLength, edit));
    if (old && old->parent() == edit) delete old;
}

void pressOnEnter(QAbstractButton* button) {
    if (button) button->installEventFilter(new EnterPresses(button));
}
