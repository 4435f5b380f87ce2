#include "keyfilters.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const QString digitChars = QStringLiteral("0123456789");
const QString taxIdChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString cipherChars = QStringLiteral("0123456789<>+-*/");
const QString amountChars = QStringLiteral("-0123456789.");
const QString wholeNumberChars = QStringLiteral("-0123456789");

QString allowedChars(FieldKind kind) {
    switch (kind) {
        case FieldKind::Digits:
            return digitChars;
        case FieldKind::TaxId:
        case FieldKind::CapitalTaxId:
            return taxIdChars;
        case FieldKind::Amount:
        case FieldKind::AmountAnyDecimals:
            return amountChars;
        case FieldKind::CipherLine:
            return cipherChars;
        case FieldKind::WholeNumber:
            return wholeNumberChars;
    }
    return {};
}

int decimalsOf(const QString& text) {
    const int point = int(text.indexOf(QLatin1Char('.')));
    return point < 0 ? 0 : int(text.size()) - point - 1;
}

// The amount rules, judged by what the insertion adds: a field already holding two points or three
// decimals (a recognizer's reading) still takes keys that make it no worse.
bool amountTakes(const QString& before, const QString& inserted, const QString& after, int maxDecimals) {
    const int minus = int(inserted.count(QLatin1Char('-')));
    if (minus > 1 || (minus == 1 && (!inserted.startsWith(QLatin1Char('-')) || !before.isEmpty() ||
                                     after.startsWith(QLatin1Char('-')))))
        return false;
    const int points = int(inserted.count(QLatin1Char('.')));
    if (points > 0 && points + before.count(QLatin1Char('.')) + after.count(QLatin1Char('.')) > 1) return false;
    if (maxDecimals < 0) return true;
    const int decimals = decimalsOf(before + inserted + after);
    return decimals <= maxDecimals || decimals <= decimalsOf(before + after);
}

// Sits on one field and holds every way text comes in from the operator to acceptedInsertion.
// Text set by the program (a recognizer's reading, a stored value) is left as it is.
class KeyFilter : public QObject {
public:
    static constexpr const char* name = "keyFilter";

    KeyFilter(QLineEdit* edit, FieldKind kind) : QObject(edit), m_edit(edit), m_kind(kind) {
        setObjectName(QLatin1String(name));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return keyPress(static_cast<QKeyEvent*>(event));
            case QEvent::InputMethod:
                return inputMethod(static_cast<QInputMethodEvent*>(event));
            case QEvent::Drop:
                return drop(static_cast<QDropEvent*>(event));
            case QEvent::MouseButtonRelease:
                return middleButtonPaste(static_cast<QMouseEvent*>(event));
            case QEvent::ContextMenu:
                return contextMenu(static_cast<QContextMenuEvent*>(event));
            default:
                return false;
        }
    }

private:
    // What the field takes of text inserted at the caret, replacing the selection.
    std::optional<QString> atCaret(const QString& inserted) const {
        const QString text = m_edit->text();
        int start = m_edit->cursorPosition();
        int end = start;
        if (m_edit->hasSelectedText()) {
            start = m_edit->selectionStart();
            end = start + int(m_edit->selectedText().size());
        }
        return acceptedInsertion(m_kind, text.left(start), inserted, text.mid(end));
    }

    // Inserts what the field takes of the text; true when the field took it.
    bool insertFiltered(const QString& inserted) {
        if (m_edit->isReadOnly()) return false;
        const std::optional<QString> taken = atCaret(inserted);
        if (taken && !taken->isEmpty()) m_edit->insert(*taken);
        return taken.has_value();
    }

    bool keyPress(QKeyEvent* key) {
        if (key->matches(QKeySequence::Paste)) {
            insertFiltered(QGuiApplication::clipboard()->text());
            return true;
        }
        const QString text = key->text();
        // Backspace, Enter, Escape, Tab and the shortcuts travel on to the field and the window.
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        if (m_edit->isReadOnly()) return false;
        const std::optional<QString> taken = atCaret(text);
        if (!taken) return true;
        if (*taken == text) return false;  // the field's own typing keeps its undo steps
        m_edit->insert(*taken);
        return true;
    }

    bool inputMethod(QInputMethodEvent* ime) {
        const QString commit = ime->commitString();
        if (commit.isEmpty()) return false;
        const std::optional<QString> taken = atCaret(commit);
        // A refused commit ends the composition without leaving anything behind.
        if (!taken || *taken != commit)
            ime->setCommitString(taken.value_or(QString()), ime->replacementStart(), ime->replacementLength());
        return false;
    }

    bool drop(QDropEvent* event) {
        if (!event->mimeData()->hasText() || m_edit->isReadOnly()) return false;
        const QString dropped = event->mimeData()->text();
        m_edit->setCursorPosition(m_edit->cursorPositionAt(event->position().toPoint()));
        m_edit->deselect();
        const std::optional<QString> taken = atCaret(dropped);
        if (taken && *taken == dropped) return false;
        if (taken) m_edit->insert(*taken);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    bool middleButtonPaste(QMouseEvent* mouse) {
        if (mouse->button() != Qt::MiddleButton) return false;
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection()) return false;
        m_edit->setCursorPosition(m_edit->cursorPositionAt(mouse->position().toPoint()));
        insertFiltered(clipboard->text(QClipboard::Selection));
        return true;
    }

    // The field's edit menu, whose paste goes through the filter as Ctrl+V does. Qt's own menu
    // cannot be told to: it pastes straight into the field.
    bool contextMenu(QContextMenuEvent* event) {
        auto* menu = new QMenu(m_edit);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool writable = !m_edit->isReadOnly();
        const auto item = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto&& slot) {
            QString caption = QCoreApplication::translate("QLineEdit", text);
            const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
            if (!shortcut.isEmpty()) caption += QLatin1Char('\t') + shortcut;
            QAction* action = menu->addAction(caption);
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, m_edit, slot);
            return action;
        };
        const bool selected = m_edit->hasSelectedText();
        const bool clear = m_edit->echoMode() == QLineEdit::Normal;
        item("&Undo", QKeySequence::Undo, writable && m_edit->isUndoAvailable(), [this] { m_edit->undo(); });
        item("&Redo", QKeySequence::Redo, writable && m_edit->isRedoAvailable(), [this] { m_edit->redo(); });
        menu->addSeparator();
        item("Cu&t", QKeySequence::Cut, writable && selected && clear, [this] { m_edit->cut(); });
        item("&Copy", QKeySequence::Copy, selected && clear, [this] { m_edit->copy(); });
        QAction* paste =
            item("&Paste", QKeySequence::Paste, writable && !QGuiApplication::clipboard()->text().isEmpty(),
                 [this] { insertFiltered(QGuiApplication::clipboard()->text()); });
        paste->setObjectName(QStringLiteral("edit-paste"));
        item("Delete", QKeySequence::UnknownKey, writable && selected, [this] { m_edit->del(); });
        menu->addSeparator();
        item("Select All", QKeySequence::SelectAll, !m_edit->text().isEmpty(), [this] { m_edit->selectAll(); });
        menu->popup(event->globalPos());
        return true;
    }

    QLineEdit* m_edit;
    FieldKind m_kind;
};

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

}  // namespace

std::optional<QString> acceptedInsertion(FieldKind kind, const QString& before, const QString& inserted,
                                         const QString& after) {
    QString taken = inserted;
    if (kind == FieldKind::TaxId) {
        // Only ASCII letters: an upper-cased non-ASCII letter would still be refused below, and
        // leaving it alone keeps the refusal about the character the operator actually typed.
        for (QChar& c : taken) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
        }
    }
    const QString allowed = allowedChars(kind);
    for (const QChar c : taken) {
        if (!allowed.contains(c)) return std::nullopt;
    }
    if (kind == FieldKind::Amount && !amountTakes(before, taken, after, 2)) return std::nullopt;
    if (kind == FieldKind::AmountAnyDecimals && !amountTakes(before, taken, after, -1)) return std::nullopt;
    return taken;
}

void setKeyFilter(QLineEdit* edit, FieldKind kind, int maxLength) {
    if (!edit) return;
    if (maxLength > 0) edit->setMaxLength(maxLength);
    // A filter put on earlier is replaced, not left behind as a second judge.
    for (QObject* old : edit->findChildren<QObject*>(QLatin1String(KeyFilter::name), Qt::FindDirectChildrenOnly))
        delete old;
    edit->installEventFilter(new KeyFilter(edit, kind));
}

void pressOnEnter(QAbstractButton* button) {
    if (button) button->installEventFilter(new EnterPresses(button));
}
