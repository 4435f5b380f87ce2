/*
 * Tests the message helpers in msg, runGuarded and guarded, the scripted test service and the Qt
 * service that shows real dialogs. While a ScriptedMessageService object exists, the helpers reach
 * it: it records every box and dialog as a Shown entry and answers questions from queues filled
 * beforehand, with gtest failures for a question nothing answers or an answer nothing used. With
 * none in place, MessageService::instance() declines every question. The Qt tests queue a
 * zero-delay timer before the blocking call; it fires inside the dialog's modal loop, reads what
 * the dialog shows and closes it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "dberror.h"
#include "messageservice.h"
#include "qtmessageservice.h"
#include "scriptedmessageservice.h"
#include "silentabort.h"

namespace {

using Shown = ScriptedMessageService::Shown;

// Every helper shows one box with only an OK button; plain takes applicationTitle() as caption and
// shows no icon.
TEST(MessageHelpers, ShowCaptionTextIconAndButtons) {
    ScriptedMessageService messages;
    msg::info(QStringLiteral("提示"), QStringLiteral("i"));
    msg::error(QStringLiteral("错误"), QStringLiteral("e"));
    msg::warning(QStringLiteral("警告"), QStringLiteral("w"));
    msg::plain(QStringLiteral("p"));
    msg::bare(QStringLiteral("标题"), QStringLiteral("b"));

    const struct {
        QString caption;
        QString text;
        MsgIcon icon;
    } expected[] = {
        {QStringLiteral("提示"), QStringLiteral("i"), MsgIcon::Information},
        {QStringLiteral("错误"), QStringLiteral("e"), MsgIcon::Error},
        {QStringLiteral("警告"), QStringLiteral("w"), MsgIcon::Warning},
        {applicationTitle(), QStringLiteral("p"), MsgIcon::None},
        {QStringLiteral("标题"), QStringLiteral("b"), MsgIcon::None},
    };
    // Asserted first so the loop never indexes past what was recorded.
    ASSERT_EQ(messages.shown().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Shown& s = messages.shown().at(static_cast<qsizetype>(i));
        EXPECT_EQ(s.kind, Shown::Message) << i;
        EXPECT_EQ(s.caption, expected[i].caption) << i;
        EXPECT_EQ(s.text, expected[i].text) << i;
        EXPECT_EQ(s.icon, expected[i].icon) << i;
        EXPECT_EQ(s.buttons, MsgButtons::Ok) << i;
    }
    // Fixes the exact program title that plain and runGuarded put in the caption.
    EXPECT_EQ(applicationTitle(), QString::fromUtf8("泓岱增值税专用发票抵扣联信息企业采集方式系统"));
}

// Answers are used in queue order, one per question: q1 gets Ok, q2 Cancel, q3 Yes, q4 No;
// okCancel is true only on Ok and yesNo only on Yes.
TEST(MessageHelpers, QuestionsAnswerTrueOnlyOnOkOrYes) {
    ScriptedMessageService messages;
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Cancel);
    messages.answer(MsgAnswer::Yes);
    messages.answer(MsgAnswer::No);
    EXPECT_TRUE(msg::okCancel(QStringLiteral("c"), QStringLiteral("q1")));
    EXPECT_FALSE(msg::okCancel(QStringLiteral("c"), QStringLiteral("q2"), MsgIcon::Warning));
    EXPECT_TRUE(msg::yesNo(QStringLiteral("c"), QStringLiteral("q3")));
    EXPECT_FALSE(msg::yesNo(QStringLiteral("c"), QStringLiteral("q4"), MsgIcon::Information));

    EXPECT_EQ(messages.texts(), (QStringList{"q1", "q2", "q3", "q4"}));
    EXPECT_EQ(messages.shown().at(0).buttons, MsgButtons::OkCancel);
    // Questions show MsgIcon::Question unless an icon is given, which then replaces it.
    EXPECT_EQ(messages.shown().at(0).icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown().at(1).icon, MsgIcon::Warning);
    EXPECT_EQ(messages.shown().at(2).buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
}

// No scripted service exists in this test, so every call reaches the fallback instance.
TEST(MessageHelpers, WithoutAnInstalledServiceQuestionsAreDeclined) {
    // The fallback must let the code go on as if the operator had cancelled.
    EXPECT_FALSE(msg::okCancel(QStringLiteral("c"), QStringLiteral("fallback question")));
    EXPECT_FALSE(msg::yesNo(QStringLiteral("c"), QStringLiteral("fallback question")));
    EXPECT_FALSE(MessageService::instance().inputBox(QStringLiteral("c"), QStringLiteral("p"), {}, false));
    EXPECT_TRUE(MessageService::instance().openFileName(QStringLiteral("c"), {}, {}).isEmpty());
}

// Each unscripted prompt reports a nonfatal failure naming its caption or text, yet still returns
// the declining result and is recorded.
TEST(ScriptedMessages, UnansweredQuestionsAndDialogsFailTheTest) {
    ScriptedMessageService messages;
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(msg::okCancel(QStringLiteral("c"), QStringLiteral("not scripted"))),
                            "not scripted");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(msg::yesNo(QStringLiteral("c"), QStringLiteral("not scripted"))), "c");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_FALSE(messages.inputBox(QStringLiteral("c"), QStringLiteral("prompt"), {}, false).has_value()),
        "prompt");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(messages.folderName(QStringLiteral("choose"), {}), QString()), "choose");
    // All four prompts are recorded, the folder dialog last.
    EXPECT_EQ(messages.shown().size(), 4);
    EXPECT_EQ(messages.last().kind, Shown::Folder);
}

// Leftover answers are reported when the service is destroyed, so each object must live and die
// inside the block that EXPECT_NONFATAL_FAILURE watches.
TEST(ScriptedMessages, AnswersLeftUnusedFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService messages;
            messages.answer(MsgAnswer::Yes);
        },
        "unused");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService messages;
            messages.answerPath(QStringLiteral("/tmp/x"));
        },
        "unused");
}

// Inputs and paths have queues of their own; a queued std::nullopt stands for a cancelled input
// box, an empty path for no file chosen, and open and save dialogs draw from the same path queue.
TEST(ScriptedMessages, InputsAndPathsComeFromTheirQueues) {
    ScriptedMessageService messages;
    messages.answerInput(QStringLiteral("typed"));
    messages.answerInput(std::nullopt);
    messages.answerPath(QStringLiteral("/a.txt"));
    messages.answerPath(QString());
    EXPECT_EQ(messages.inputBox(QStringLiteral("c"), QStringLiteral("p1"), {}, true), QStringLiteral("typed"));
    EXPECT_EQ(messages.inputBox(QStringLiteral("c"), QStringLiteral("p2"), {}, false), std::nullopt);
    EXPECT_EQ(messages.openFileName(QStringLiteral("open"), {}, {}), QStringLiteral("/a.txt"));
    EXPECT_EQ(messages.saveFileName(QStringLiteral("save"), {}, {}), QString());
    // Input boxes and file dialogs are recorded too, so index 1 is the second input box.
    EXPECT_EQ(messages.shown().at(1).text, QStringLiteral("p2"));
    EXPECT_EQ(messages.shown().at(2).kind, Shown::OpenFile);
    EXPECT_EQ(messages.last().kind, Shown::SaveFile);
    EXPECT_EQ(messages.last().caption, QStringLiteral("save"));
    // After clear(), last() on the empty record gives a default entry of kind Message with empty
    // text instead of failing.
    messages.clear();
    EXPECT_EQ(messages.last().kind, Shown::Message);
    EXPECT_TRUE(messages.last().text.isEmpty());
}

// runGuarded returns true when the callable finishes and false when anything escapes it;
// SilentAbort shows nothing, other exceptions show an error box under the program title.
TEST(RunGuarded, SwallowsSilentAbortAndShowsOtherExceptions) {
    ScriptedMessageService messages;
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_FALSE(runGuarded([] { abortSilently(); }));
    EXPECT_TRUE(messages.shown().isEmpty());

    EXPECT_FALSE(runGuarded([] { throw DbError(QStringLiteral("数据库打不开")); }));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, applicationTitle());
    EXPECT_EQ(messages.last().text, QStringLiteral("数据库打不开"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);

    EXPECT_FALSE(runGuarded([] { throw 42; }));
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // An exception of unknown type still gets some text, not an empty box.
    EXPECT_FALSE(messages.last().text.isEmpty());
}

// click adds step and aborts once the total passes 1: the first call returns, the second throws.
struct Handler {
    int calls = 0;
    void click(int step) {
        calls += step;
        if (calls > 1) abortSilently();
    }
};

// guarded binds object and member into a callable that runs under runGuarded; calls reaching 6
// shows the body ran before the abort, which is swallowed with no box.
TEST(RunGuarded, GuardedWrapsAMemberFunctionForConnect) {
    ScriptedMessageService messages;
    Handler handler;
    auto slot = guarded(&handler, &Handler::click);
    slot(1);
    slot(5);  // throws SilentAbort, which must not escape
    EXPECT_EQ(handler.calls, 6);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The production service: once the dialog is up, presses the button with the given text, and
// reports what the dialog showed.
struct DialogPress {
    // Text of the button to click.
    QString pressed;
    // Every button's text, in the order the box gives them.
    QStringList buttonTexts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString defaultButton;
    // The box's width when the timer fires, with the box already up.
    int width = 0;

    // Must be called just before the blocking message() call: the timer fires in the modal loop,
    // records the box's state, then clicks the matching button, which closes the box and lets
    // message() return. With no modal box active it records nothing.
    void arm(const QString& buttonText) {
        pressed = buttonText;
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            icon = box->icon();
            title = box->windowTitle();
            width = box->width();
            if (box->defaultButton()) defaultButton = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons()) {
                buttonTexts.append(b->text());
                if (b->text() == pressed) b->click();
            }
        });
    }
};

// Each case checks the Chinese labels, the clicked button's answer, the icon and that
// defaultAnswer picks the default button.
TEST(QtMessages, ShowsChineseButtonsAndMapsTheClickedOne) {
    QtMessageService service;
    const struct {
        MsgButtons buttons;
        MsgIcon icon;
        QString press;
        MsgAnswer expected;
        QStringList texts;
        QMessageBox::Icon boxIcon;
        MsgAnswer defaultAnswer;
        QString defaultButton;
    } cases[] = {
        {MsgButtons::Ok, MsgIcon::Error, "确定", MsgAnswer::Ok, {"确定"}, QMessageBox::Critical, MsgAnswer::Ok, "确定"},
        {MsgButtons::OkCancel,
         MsgIcon::Question,
         "确定",
         MsgAnswer::Ok,
         {"确定", "取消"},
         QMessageBox::Question,
         MsgAnswer::Ok,
         "确定"},
        {MsgButtons::OkCancel,
         MsgIcon::Warning,
         "取消",
         MsgAnswer::Cancel,
         {"确定", "取消"},
         QMessageBox::Warning,
         MsgAnswer::Cancel,
         "取消"},
        {MsgButtons::YesNo,
         MsgIcon::Information,
         "是",
         MsgAnswer::Yes,
         {"是", "否"},
         QMessageBox::Information,
         MsgAnswer::Yes,
         "是"},
        {MsgButtons::YesNo, MsgIcon::None, "否", MsgAnswer::No, {"是", "否"}, QMessageBox::NoIcon, MsgAnswer::No, "否"},
    };
    for (const auto& c : cases) {
        DialogPress press;
        press.arm(c.press);
        // message() blocks until the armed timer clicks the button given in press.
        EXPECT_EQ(service.message(QStringLiteral("标题"), QStringLiteral("正文"), c.icon, c.buttons, c.defaultAnswer),
                  c.expected)
            << c.press.toStdString();
        // The default follows defaultAnswer, even when that is Cancel or No.
        EXPECT_EQ(press.defaultButton, c.defaultButton);
        QStringList texts = press.buttonTexts;
        // Both lists are sorted, so only the set of labels counts, not their order in the box.
        texts.sort();
        QStringList expectedTexts = c.texts;
        expectedTexts.sort();
        EXPECT_EQ(texts, expectedTexts);
        // Error shows as QMessageBox::Critical; the other icons map by name, and None to NoIcon.
        EXPECT_EQ(press.icon, c.boxIcon);
        EXPECT_EQ(press.title, QStringLiteral("标题"));
    }
}

// A window manager cuts a caption that its title bar cannot hold ("数… 新", "导…EL"). A box is at least
// as wide as its caption in a bold title font beside the room that Openbox's default theme takes for
// the window's icon and three buttons: about 110 pixels, measured on its title bars. A box without a
// caption (册页维护's 调换 question) gets the program's name, the long program title, in its title bar.
TEST(QtMessages, ABoxIsWideEnoughForItsWholeCaption) {
    // Named as the program names itself at start.
    const QString testName = QCoreApplication::applicationName();
    // A box with an empty caption falls back on the application name in its title bar, so the name
    // is set to the program title as the program does at start.
    QCoreApplication::setApplicationName(applicationTitle());
    QtMessageService service;
    const struct {
        const char* caption;
        const char* text;
        MsgIcon icon;
    } cases[] = {
        {"新建机构", "新增机构成功", MsgIcon::Information},
        {"新建机构", "企业名称为空", MsgIcon::Error},
        {"数据更新", "数据成功更新", MsgIcon::Information},
        {"导出为EXCEL", "文件成功导出", MsgIcon::Information},
        {"扫描识别", "共扫描12张", MsgIcon::None},
        {"提示", "是", MsgIcon::None},
        {"", "是否把  2026120001\r发票号码为  00000001    \r\r调换到  2026120002\r发票号码为  00000002    ",
         MsgIcon::Question},
    };
    // The title bar is measured in the style's MDI title bar font, made bold.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        // What the window manager is handed for the title bar (seen with xprop under Openbox).
        const QString titleBar = caption.isEmpty() ? applicationTitle() : caption;
        DialogPress press;
        press.arm(QStringLiteral("确定"));
        service.message(caption, QString::fromUtf8(c.text), c.icon, MsgButtons::Ok, MsgAnswer::Ok);
        // The box's own window title stays the caption, even when empty; only the title bar falls
        // back.
        EXPECT_EQ(press.title, caption);
        EXPECT_GE(press.width, QFontMetrics(titleFont).horizontalAdvance(titleBar) + 110)
            << titleBar.toStdString() << " " << c.text;
    }
    // The test program's own name is restored for the tests that follow.
    QCoreApplication::setApplicationName(testName);
}

// With true as last argument the box echoes as a password; accepting returns the text set in the
// dialog, replacing "init", and rejecting returns std::nullopt.
TEST(QtMessages, InputBoxReturnsTheTextOrNothingWhenCancelled) {
    QtMessageService service;
    for (const bool accept : {true, false}) {
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        // Queued before the blocking inputBox call, like DialogPress.arm, so it fires inside the
        // dialog's loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            echo = dialog->textEchoMode();
            dialog->setTextValue(QStringLiteral("输入"));
            accept ? dialog->accept() : dialog->reject();
        });
        const auto result = service.inputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("init"), true);
        EXPECT_EQ(echo, QLineEdit::Password);
        EXPECT_EQ(result, accept ? std::optional<QString>(QStringLiteral("输入")) : std::nullopt);
    }
}

}  // namespace
