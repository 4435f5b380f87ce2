// Key filters of the entry fields: what typing, pasting and dropping may put into a field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "keyfilters.h"
#include "operatorinput.h"

namespace {

struct FilterCase {
    const char* label;
    FieldKind kind;
    int maxLength;
    const char* start;     // text already in the field (set around the filter)
    const char* inserted;  // typed, pasted or dropped at the end
    const char* expected;  // what the field then holds
};

// Typing goes character by character: a refused key is dropped and the rest still arrive.
const FilterCase typingCases[] = {
    {"digits keep digits", FieldKind::Digits, 0, "", "2024a-01/15", "20240115"},
    {"digits stop at the length", FieldKind::Digits, 4, "", "123456", "1234"},
    {"tax id upper-cases letters", FieldKind::TaxId, 20, "", "11010a-bc 9z", "11010ABC9Z"},
    {"tax id refuses punctuation", FieldKind::TaxId, 0, "", "1_2+3.", "123"},
    {"tax id stops at the length", FieldKind::TaxId, 5, "", "abcdefg", "ABCDE"},
    {"capital tax id drops lower case", FieldKind::CapitalTaxId, 20, "", "11a0B-z9", "110B9"},
    {"amount one point", FieldKind::Amount, 0, "", "12.3.4", "12.34"},
    {"amount two decimals", FieldKind::Amount, 0, "", "12.345", "12.34"},
    {"amount leading minus only", FieldKind::Amount, 0, "", "-1-2,5", "-125"},
    {"amount any decimals", FieldKind::AmountAnyDecimals, 0, "", "0.12345.6", "0.123456"},
    {"cipher characters", FieldKind::CipherLine, 0, "", "12<>+-*/ab=9", "12<>+-*/9"},
};

// Paste and drop insert the whole text at once: any stray character refuses all of it.
const FilterCase insertCases[] = {
    {"digits whole paste", FieldKind::Digits, 0, "1", "234", "1234"},
    {"digits stray character", FieldKind::Digits, 0, "1", "23x4", "1"},
    {"digits cut at the length", FieldKind::Digits, 4, "12", "345", "1234"},  // as the field's own limit does
    {"tax id upper-cased", FieldKind::TaxId, 20, "1101", "01abc", "110101ABC"},
    {"tax id with a blank", FieldKind::TaxId, 20, "", "1101 01", ""},
    {"tax id non-ASCII letter", FieldKind::TaxId, 20, "12", "é", "12"},
    {"capital tax id whole paste", FieldKind::CapitalTaxId, 20, "1101", "08ABC", "110108ABC"},
    {"capital tax id lower case", FieldKind::CapitalTaxId, 20, "1101", "08abc", "1101"},
    {"amount valid", FieldKind::Amount, 0, "-", "1234.50", "-1234.50"},
    {"amount second point", FieldKind::Amount, 0, "1.5", ".2", "1.5"},
    {"amount three decimals", FieldKind::Amount, 0, "1.", "234", "1."},
    {"amount minus inside", FieldKind::Amount, 0, "12", "-3", "12"},
    {"amount any decimals long", FieldKind::AmountAnyDecimals, 0, "1.", "23456", "1.23456"},
    {"cipher line", FieldKind::CipherLine, 0, "", "<<0*/+-9>", "<<0*/+-9>"},
    {"cipher line with a letter", FieldKind::CipherLine, 0, "", "<<0a", ""},
};

std::string describe(const FilterCase& c) {
    return std::string(c.label) + " (inserting \"" + c.inserted + "\")";
}

TEST(KeyFilterTest, TypingDropsRefusedKeys) {
    for (const FilterCase& c : typingCases) {
        QLineEdit edit;
        setKeyFilter(&edit, c.kind, c.maxLength);
        edit.show();
        QTest::keyClicks(&edit, QString::fromUtf8(c.inserted));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << describe(c);
    }
}

void paste(QLineEdit& edit, const QString& text) {
    pasteInto(&edit, text);
}

// Drops the text at the end of the field, as a drag from another program does: it enters, moves
// and drops.
void drop(QLineEdit& edit, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint end(edit.width() - 2, edit.height() / 2);
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
    QDropEvent event(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &event);
}

TEST(KeyFilterTest, PasteAndDropAreHeldToTheSameCharacters) {
    for (const FilterCase& c : insertCases) {
        for (const bool dropped : {false, true}) {
            QLineEdit edit;
            setKeyFilter(&edit, c.kind, c.maxLength);
            edit.resize(400, 30);
            edit.show();
            edit.setText(QString::fromUtf8(c.start));
            edit.end(false);
            dropped ? drop(edit, QString::fromUtf8(c.inserted)) : paste(edit, QString::fromUtf8(c.inserted));
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << describe(c) << (dropped ? " dropped" : " pasted");
        }
    }
}

// A recognizer may fill a field with characters no key could type ("1,2" read from a smudged
// amount). Those stay for the operator to see, and the field still takes only its own keys.
TEST(KeyFilterTest, AFieldHoldingRefusedCharactersStillRefusesThemFromTheOperator) {
    const FilterCase cases[] = {
        {"amount with a comma", FieldKind::Amount, 0, "1,2", "xy5", "1,25"},
        {"amount with a second point", FieldKind::AmountAnyDecimals, 0, "1.2.3", ".4", "1.2.34"},
        {"amount past two decimals", FieldKind::Amount, 0, "1.234", "5", "1.234"},
        {"digits with a letter", FieldKind::Digits, 0, "12a", "b3-", "12a3"},
        {"tax id with a blank", FieldKind::TaxId, 0, "1101 0", "a_1", "1101 0A1"},
        {"cipher with a letter", FieldKind::CipherLine, 0, "<<a", "b>9", "<<a>9"},
    };
    for (const FilterCase& c : cases) {
        QLineEdit edit;
        setKeyFilter(&edit, c.kind, c.maxLength);
        edit.show();
        edit.setText(QString::fromUtf8(c.start));
        edit.end(false);
        QTest::keyClicks(&edit, QString::fromUtf8(c.inserted));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << describe(c);
        // Nor does a paste with a refused character get in.
        paste(edit, QStringLiteral("9_"));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << describe(c) << " then pasting";
    }
}

TEST(KeyFilterTest, AmountKeysBeforeThePointOfAnOverlongAmountStillCount) {
    QLineEdit edit;
    setKeyFilter(&edit, FieldKind::Amount);
    edit.show();
    edit.setText(QStringLiteral("1.234"));  // as recognized
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("9-"));
    EXPECT_EQ(edit.text(), QStringLiteral("91.234"));
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), QStringLiteral("-91.234"));
}

TEST(KeyFilterTest, TheEditMenusPasteGoesThroughTheFilter) {
    QLineEdit edit;
    setKeyFilter(&edit, FieldKind::Digits);
    edit.show();
    edit.setText(QStringLiteral("12"));
    edit.end(false);
    for (const auto& [clip, expected] : {std::pair{"3x", "12"}, std::pair{"34", "1234"}}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(clip));
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&edit, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* pasteAction = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste")) pasteAction = action;
        ASSERT_TRUE(pasteAction);
        pasteAction->trigger();
        menu->close();
        EXPECT_EQ(edit.text(), QString::fromLatin1(expected)) << clip;
    }
}

TEST(KeyFilterTest, FilteredTextStillSendsReturnPressed) {
    // The forms move on with Enter; a half-typed amount must not swallow it.
    QLineEdit edit;
    setKeyFilter(&edit, FieldKind::Amount);
    edit.show();
    int presses = 0;
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++presses; });
    QTest::keyClicks(&edit, QStringLiteral("12."));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
}

TEST(KeyFilterTest, MaxLengthAlsoLimitsTheFieldAndAFilterCanBeReplaced) {
    QLineEdit edit;
    setKeyFilter(&edit, FieldKind::Digits, 6);
    EXPECT_EQ(edit.maxLength(), 6);
    setKeyFilter(&edit, FieldKind::TaxId, 6);
    edit.show();
    paste(edit, QStringLiteral("ab12"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB12"));
    QTest::keyClicks(&edit, QStringLiteral("c-3"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB12C3"));
}

// The forms move the focus to their OK button with Enter; the next Enter must press it, as a held
// key must not press it again and a disabled button not at all.
TEST(KeyFilterTest, EnterPressesTheFocusedButton) {
    const struct {
        const char* label;
        Qt::Key key;
        bool autoRepeat;
        bool enabled;
        int clicks;
    } cases[] = {
        {"return", Qt::Key_Return, false, true, 1},
        {"keypad enter", Qt::Key_Enter, false, true, 1},
        {"held key repeating", Qt::Key_Return, true, true, 0},
        {"disabled button", Qt::Key_Return, false, false, 0},
    };
    for (const auto& c : cases) {
        QPushButton button;
        button.setAutoDefault(false);
        button.setEnabled(c.enabled);
        pressOnEnter(&button);
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), c.autoRepeat);
        QApplication::sendEvent(&button, &press);
        EXPECT_EQ(clicks, c.clicks) << c.label;
        EXPECT_TRUE(press.isAccepted()) << c.label << ": Enter must not travel on to the form";
    }
}

}  // namespace
