// The operators window: rights, the administrator's protections, the own password, adding,
// renaming and deleting operators with their log rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "Unit_mdi.h"
#include "Unit_user.h"
#include "clock.h"
#include "datamodule.h"
#include "operators.h"
#include "register_admin.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using signedin::taxId;
// The refusal every maintenance button and every operators:: service gives to an operator who is
// not the administrator. Sharing one constant lets the window path and the direct service path be
// checked against the same string.
const QString notAdminText = QStringLiteral("只有系统管理员才能维护操作员和设置权限！");

// Each test gets its own program folder and signs in through signedin::signIn. The tests rely on
// that sign-in being the "admin" row, whose password is 804917. After SetUp, qv_user holds exactly
// two rows, "admin" and "op1", which is why several tests expect a count of 2.
class OperatorsTest : public ::testing::Test {
protected:
    // An ASSERT failing here stops SetUp, and gtest then skips the test body. op1 gets f_scan,
    // f_query, f_rest and f_delAll set, and every other right keeps its column default; the tests
    // read f_edit and f_print as 0. The password goes in through EncodePassword, so tests check it
    // only through VerifyPassword, never as plain text.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        // An ordinary operator with some rights, restore among them.
        dm->ADOConnection1->exec(
            QStringLiteral("INSERT INTO qv_user (f_user, f_name, f_password, f_scan, f_query, f_rest, f_delAll) "
                           "VALUES ('op1', '王五', ?, 1, 1, 1, 1)"),
            {TDataModule1::EncodePassword(QStringLiteral("op1pw"))});
    }
    // The window is released first, while the data module it was opened against still exists.
    // Clock::reset then keeps one test's clock setting from carrying into the next.
    void TearDown() override {
        window.reset();
        dm.reset();
        Clock::reset();
    }

    // Changes only the in-memory sign-in fields of the data module, not the database. Tests call
    // it before open().
    void signIn(const QString& code, bool admin) {
        dm->UserCode = code;
        dm->IsAdmin = admin;
    }
    // Replaces any earlier window. Reopening makes the new list read the table as it is now.
    void open() { window = std::make_unique<Tfrm_user>(); }
    // Makes the operator of that code the list's current row.
    void select(const QString& code) { ASSERT_TRUE(window->list()->locate(QStringLiteral("f_user"), code)); }

    // Searches the whole window tree by object name. EXPECT rather than ASSERT means a missing
    // name is reported together with that name, and the caller then receives nullptr.
    template <typename T = QPushButton>
    T* control(const QString& name) {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // click() runs the connected slots before returning, so any message a slot shows is already
    // recorded in `messages` when press returns.
    void press(const QString& name) { control<QAbstractButton>(name)->click(); }
    // setText replaces the text as a whole, as if the user had typed it all. It fires textChanged
    // but not textEdited or editingFinished.
    void type(const QString& edit, const QString& text) { control<QLineEdit>(edit)->setText(text); }
    // The index values used by the tests are: 0 for the list, 1 for the own-password page, 2 for
    // the rights page, and 3 for the add/rename page.
    int page() { return control<QStackedWidget>(QStringLiteral("PageControl1"))->currentIndex(); }

    // The log lives behind the second connection, ADOConnection_rizi. Ordering by rowid returns
    // rows in the order they were written, and only the context text is compared.
    QStringList logRows() {
        QStringList rows;
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT context FROM rizi ORDER BY rowid"));
        while (q.next()) rows << q.value(0).toString();
        return rows;
    }
    // The field name is spliced into the SQL text, so it must be a real column name written in the
    // test; the code is bound as a parameter. If no row matches, the result is an invalid
    // QVariant, which the delete test relies on.
    QVariant column(const QString& code, const QString& field) {
        return dm->ADOConnection1->scalar(QStringLiteral("SELECT %1 FROM qv_user WHERE f_user = ?").arg(field), {code});
    }
    int operatorCount() { return dm->ADOConnection1->scalar(QStringLiteral("SELECT COUNT(*) FROM qv_user")).toInt(); }

    // Requires exactly one message since the last messages.clear(), so loops clear before each
    // action. On a count mismatch, the ASSERT prints every shown text joined by '|' and returns
    // from this helper only.
    void expectMessage(const QString& text, MsgIcon icon) {
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
        EXPECT_EQ(messages.last().text, text);
        EXPECT_EQ(messages.last().icon, icon);
    }

    // Declared before dm, so the folder outlives the data module opened inside it.
    TestProgramFolder folder;
    // Records each message the window shows and hands back the answers queued with answer() or
    // answerInput().
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_user> window;
};

// "admin" sorts before "op1", so row 0 is admin. Column 0 holds the code and column 1 the name,
// and there are 13 headers: code, name, then eleven rights.
TEST_F(OperatorsTest, OpensOnTheListOrderedByCode) {
    open();
    EXPECT_EQ(page(), 0);
    auto* grid = control<QTableView>(QStringLiteral("DBGridEh1"));
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("admin"));
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("王五"));
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        titles << grid->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"操作员代码", "操作员名称", "是否可扫描", "是否可查询", "是否可编辑", "是否可导出",
                                   "是否可导入", "是否可打印", "是否可备份", "是否可手动录入", "是否可恢复",
                                   "是否可删除", "是否可参数设置"}));
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Ctrl+F on the grid asks for a text through answerInput and searches from the row after the
// current one. "王" matches op1 by its name. From op1, "ADM" wraps round to admin, matching
// regardless of case. "nobody" reports a not-found message and leaves admin as the current row.
TEST_F(OperatorsTest, GridFindMovesToTheNextRowHoldingTheText) {
    open();
    auto* grid = control<QTableView>(QStringLiteral("DBGridEh1"));
    window->show();
    grid->setFocus();
    messages.answerInput(QStringLiteral("王"));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->list()->text(QStringLiteral("f_user")), QStringLiteral("op1"));
    messages.answerInput(QStringLiteral("ADM"));  // case does not count; the search wraps round
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->list()->text(QStringLiteral("f_user")), QStringLiteral("admin"));
    messages.answerInput(QStringLiteral("nobody"));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到“nobody”"));
    EXPECT_EQ(window->list()->text(QStringLiteral("f_user")), QStringLiteral("admin"));
}

// Worked case: op1 starts with scan, query, rest and delAll. The test clears scan and ticks print,
// sdlr and sysconf. After saving, exactly query, print, sdlr, sysconf, rest and delAll are 1. The
// hidden restore box and f_delAll keep their stored values.
TEST_F(OperatorsTest, RightsRoundTripKeepsTheRestoreRight) {
    open();
    select(QStringLiteral("op1"));
    press(QStringLiteral("RzToolButton_power_set"));
    ASSERT_EQ(page(), 2);
    // The boxes show the stored rights; the restore box carries its value but is never shown.
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_scan"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_query"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("CheckBox_print"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_rest"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_rest"))->isHidden());

    control<QCheckBox>(QStringLiteral("CheckBox_scan"))->setChecked(false);
    for (const char* box : {"CheckBox_print", "CheckBox_sdlr", "CheckBox_sysconf"})
        control<QCheckBox>(QLatin1String(box))->setChecked(true);
    press(QStringLiteral("Btn_ok"));

    expectMessage(QStringLiteral("修改用户权限成功！"), MsgIcon::Information);
    EXPECT_EQ(page(), 0);
    // The expected set after the save: scan went 1→0; print, sdlr and sysconf went 0→1; query,
    // rest and delAll stayed 1.
    const QStringList on{"f_query", "f_print", "f_sdlr", "f_sysconf", "f_rest", "f_delAll"};
    for (const char* field : {"f_scan", "f_query", "f_edit", "f_out", "f_in", "f_print", "f_back", "f_sdlr", "f_rest",
                              "f_sysconf", "f_delAll"})
        EXPECT_EQ(column(QStringLiteral("op1"), QLatin1String(field)).toInt(),
                  on.contains(QLatin1String(field)) ? 1 : 0)
            << field;
    // The rights log row names the operator by name, 王五, not by code.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("修改了王五的权限")});

    // Opening the page again shows what was saved.
    select(QStringLiteral("op1"));
    // The current row is selected again before reopening the page, so the boxes are reloaded from
    // the saved row.
    press(QStringLiteral("RzToolButton_power_set"));
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("CheckBox_scan"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_sysconf"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("CheckBox_rest"))->isChecked());
    press(QStringLiteral("btn_cancle2"));
    EXPECT_EQ(page(), 0);
}

// With op1 signed in as a non-administrator, each of the four buttons warns with notAdminText and
// stays on the list. No row and no log entry changes.
TEST_F(OperatorsTest, OnlyTheAdministratorMaintainsOperators) {
    signIn(QStringLiteral("op1"), false);
    open();
    select(QStringLiteral("op1"));
    for (const char* button : {"RzToolButton_add", "RzToolButton_mod", "RzToolButton_power_set", "RzToolButton_del"}) {
        SCOPED_TRACE(button);
        messages.clear();
        press(QLatin1String(button));
        expectMessage(notAdminText, MsgIcon::Warning);
        EXPECT_EQ(page(), 0);
    }
    EXPECT_EQ(operatorCount(), 2);
    EXPECT_TRUE(logRows().isEmpty());

    // The same refusals hold when the services are reached without the window's buttons.
    Connection& conn = *dm->ADOConnection1;
    // An Actor built from the same code and non-admin flag that signIn set on the window.
    const operators::Actor op{QStringLiteral("op1"), false};
    // deleteOperator is aimed at "admin" here. It still answers with notAdminText rather than the
    // admin-protection text, so the non-administrator refusal is reached first.
    const operators::Outcome outcomes[] = {
        operators::addOperator(conn, op, QStringLiteral("op9"), QStringLiteral("x"), QStringLiteral("pw")),
        operators::renameOperator(conn, op, QStringLiteral("op1"), QStringLiteral("x")),
        operators::saveRights(conn, op, QStringLiteral("op1"), QStringLiteral("王五"),
                              operators::Rights{true, true, true}),
        operators::deleteOperator(conn, op, QStringLiteral("admin"), QStringLiteral("系统管理员")),
    };
    for (const operators::Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.kind, operators::Outcome::Refused);
        EXPECT_EQ(outcome.text, notAdminText);
    }
    EXPECT_EQ(operatorCount(), 2);
    EXPECT_EQ(column(QStringLiteral("op1"), QStringLiteral("f_name")).toString(), QStringLiteral("王五"));
    // f_edit stays 0 although Rights{true, true, true} was passed, so saveRights wrote nothing.
    EXPECT_EQ(column(QStringLiteral("op1"), QStringLiteral("f_edit")).toInt(), 0);
    EXPECT_TRUE(logRows().isEmpty());
}

// checkDeletion and checkRightsChange recognise the administrator whatever the letter case:
// "admin", "ADMIN" and "Admin" all get the protection text.
TEST_F(OperatorsTest, AdministratorCanBeRenamedButNeitherDeletedNorGivenRights) {
    for (const char* code : {"admin", "ADMIN", "Admin"}) {
        SCOPED_TRACE(code);
        const operators::Actor admin{QStringLiteral("admin"), true};
        EXPECT_EQ(operators::checkDeletion(admin, QLatin1String(code)).text, QStringLiteral("管理员不能删除！"));
        EXPECT_EQ(operators::checkRightsChange(admin, QLatin1String(code)).text,
                  QStringLiteral("不能修改管理员的权限！"));
    }

    open();
    select(QStringLiteral("admin"));
    // expectMessage demands exactly one message, which proves the refusal comes without any
    // confirmation question.
    press(QStringLiteral("RzToolButton_del"));  // no question is asked
    expectMessage(QStringLiteral("管理员不能删除！"), MsgIcon::Warning);
    messages.clear();
    press(QStringLiteral("RzToolButton_power_set"));
    expectMessage(QStringLiteral("不能修改管理员的权限！"), MsgIcon::Warning);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(operatorCount(), 2);

    messages.clear();
    // Renaming the administrator is allowed. The code field is filled with "admin" and made
    // read-only, and only the name is taken.
    press(QStringLiteral("RzToolButton_mod"));
    EXPECT_TRUE(control<QLineEdit>(QStringLiteral("Edit_code"))->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Edit_code"))->text(), QStringLiteral("admin"));
    type(QStringLiteral("Edit_name"), QStringLiteral("主管"));
    press(QStringLiteral("BitBtn11"));
    expectMessage(QStringLiteral("修改操作员成功！"), MsgIcon::Information);
    EXPECT_EQ(column(QStringLiteral("admin"), QStringLiteral("f_name")).toString(), QStringLiteral("主管"));
    // The rename log row uses the operator's code followed by the new name.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("修改了admin的操作员名称为：主管")});
}

// Every refusal uses the Error icon, keeps page 1, and leaves the typed new password in its field.
// Blanks-only input counts as empty, as "   " shows. Outer blanks are ignored in the comparison
// but inner ones count: " abc" and "ab c" still differ after trimming.
TEST_F(OperatorsTest, OwnPasswordRefusals) {
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        const char* refusal;
    };
    const Case cases[] = {
        {"804917", "", "", "新密码不能为空，请重新输入！"},
        {"804917", "   ", "   ", "新密码不能为空，请重新输入！"},
        {"", "abc", "abc", "旧密码输入错误，请重新输入！"},
        {"804918", "abc", "abc", "旧密码输入错误，请重新输入！"},
        {"804917", "abc", "abd", "新密码两次输入不一致，请重新输入！"},
        {"804917", " abc", "ab c", "新密码两次输入不一致，请重新输入！"},
    };
    open();
    // The encoded value before the attempts, so the final check proves that no refused attempt
    // wrote anything.
    const QString before = column(QStringLiteral("admin"), QStringLiteral("f_password")).toString();
    press(QStringLiteral("RzToolButton_password"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        messages.clear();
        type(QStringLiteral("Edit_oldpassword"), QString::fromUtf8(c.oldPassword));
        type(QStringLiteral("Edit_newpassword"), QString::fromUtf8(c.newPassword));
        type(QStringLiteral("Edit_confirmpassword"), QString::fromUtf8(c.confirmation));
        press(QStringLiteral("BitBtn3"));
        expectMessage(QString::fromUtf8(c.refusal), MsgIcon::Error);
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(control<QLineEdit>(QStringLiteral("Edit_newpassword"))->text(), QString::fromUtf8(c.newPassword));
    }
    EXPECT_EQ(column(QStringLiteral("admin"), QStringLiteral("f_password")).toString(), before);
    EXPECT_TRUE(logRows().isEmpty());
}

// With op1 signed in and the admin row selected, the change goes to op1, not to the selected row.
// The old password typed as "OP1PW" is accepted for the stored "op1pw".
TEST_F(OperatorsTest, EveryOperatorChangesHisOwnPasswordAsTyped) {
    signIn(QStringLiteral("op1"), false);
    open();
    select(QStringLiteral("admin"));  // the current row does not matter: it is always the signed-in operator
    press(QStringLiteral("RzToolButton_password"));
    for (const char* edit : {"Edit_oldpassword", "Edit_newpassword", "Edit_confirmpassword"}) {
        EXPECT_EQ(control<QLineEdit>(QLatin1String(edit))->echoMode(), QLineEdit::Password);
        EXPECT_EQ(control<QLineEdit>(QLatin1String(edit))->maxLength(), 15);
    }
    type(QStringLiteral("Edit_oldpassword"), QStringLiteral("OP1PW"));
    // The two are compared without their outer blanks; the new one is stored as typed.
    type(QStringLiteral("Edit_newpassword"), QStringLiteral("new pw "));
    type(QStringLiteral("Edit_confirmpassword"), QStringLiteral("new pw"));
    press(QStringLiteral("BitBtn3"));

    expectMessage(QStringLiteral("密码修改成功！"), MsgIcon::Information);
    EXPECT_EQ(page(), 0);
    const QString stored = column(QStringLiteral("op1"), QStringLiteral("f_password")).toString();
    EXPECT_TRUE(TDataModule1::VerifyPassword(QStringLiteral("new pw "), stored));
    EXPECT_FALSE(TDataModule1::VerifyPassword(QStringLiteral("new pw"), stored));
    // The stored value does not contain the typed text, so it was stored encoded, not as plain
    // text.
    EXPECT_FALSE(stored.contains(QLatin1String("new")));
    EXPECT_TRUE(TDataModule1::VerifyPassword(QStringLiteral("804917"),
                                             column(QStringLiteral("admin"), QStringLiteral("f_password")).toString()));
    // The password log row is the bare text, with no operator code or name in it.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("修改了密码")});
}

// Adding shows page 3 under the add title. The code field accepts 10 characters and the password
// field 15.
TEST_F(OperatorsTest, AddsAnOperatorWithDefaultRights) {
    open();
    press(QStringLiteral("RzToolButton_add"));
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(control<QGroupBox>(QStringLiteral("GroupBox3"))->title(), QStringLiteral("增加新用户"));
    // No longer than the sign-in takes them, or the operator could never sign in.
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Edit_code"))->maxLength(), 10);
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Edit_password"))->maxLength(), 15);
    // "  op2 " is stored as "op2", since the lookup by "op2" finds it. " pw" keeps its leading
    // blank, since VerifyPassword accepts " pw".
    type(QStringLiteral("Edit_code"), QStringLiteral("  op2 "));
    type(QStringLiteral("Edit_password"), QStringLiteral(" pw"));
    type(QStringLiteral("Edit_name"), QStringLiteral("张三"));
    press(QStringLiteral("BitBtn11"));

    expectMessage(QStringLiteral("新增用户成功！"), MsgIcon::Information);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(column(QStringLiteral("op2"), QStringLiteral("f_name")).toString(), QStringLiteral("张三"));
    EXPECT_TRUE(TDataModule1::VerifyPassword(QStringLiteral(" pw"),
                                             column(QStringLiteral("op2"), QStringLiteral("f_password")).toString()));
    // A new operator starts with every right checked here at 0.
    EXPECT_EQ(column(QStringLiteral("op2"), QStringLiteral("f_scan")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("op2"), QStringLiteral("f_sysconf")).toInt(), 0);
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("增加用户：张三")});
    // The list reloads after the insert, going from two records to three.
    EXPECT_EQ(window->list()->recordCount(), 3);
}

// The duplicate check trims blanks and ignores case, so "ADMIN" and " Op1 " both clash; duplicates
// get a Warning icon. An empty code or password, blanks-only included, gets an Error icon. Every
// case stays on page 3 and writes nothing.
TEST_F(OperatorsTest, AddRefusals) {
    struct Case {
        const char* code;
        const char* password;
        const char* refusal;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"ADMIN", "pw", "此操作员代码已存在，请改用其他代码！", MsgIcon::Warning},
        {" Op1 ", "pw", "此操作员代码已存在，请改用其他代码！", MsgIcon::Warning},
        {"   ", "pw", "操作员代码不能为空！", MsgIcon::Error},
        {"op3", "  ", "密码不能为空！", MsgIcon::Error},
        {"op3", "", "密码不能为空！", MsgIcon::Error},
    };
    open();
    press(QStringLiteral("RzToolButton_add"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        messages.clear();
        type(QStringLiteral("Edit_code"), QString::fromUtf8(c.code));
        type(QStringLiteral("Edit_password"), QString::fromUtf8(c.password));
        type(QStringLiteral("Edit_name"), QStringLiteral("某人"));
        press(QStringLiteral("BitBtn11"));
        expectMessage(QString::fromUtf8(c.refusal), c.icon);
        EXPECT_EQ(page(), 3);
    }
    EXPECT_EQ(operatorCount(), 2);
    EXPECT_TRUE(logRows().isEmpty());
}

// Renaming prefills the current name and makes the password field read-only.
TEST_F(OperatorsTest, RenamesTheCurrentOperator) {
    open();
    select(QStringLiteral("op1"));
    press(QStringLiteral("RzToolButton_mod"));
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(control<QGroupBox>(QStringLiteral("GroupBox3"))->title(), QStringLiteral("修改用户名称"));
    EXPECT_TRUE(control<QLineEdit>(QStringLiteral("Edit_password"))->isReadOnly());
    EXPECT_FALSE(control<QLineEdit>(QStringLiteral("Edit_name"))->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Edit_name"))->text(), QStringLiteral("王五"));
    type(QStringLiteral("Edit_name"), QStringLiteral("李四"));
    press(QStringLiteral("BitBtn11"));

    expectMessage(QStringLiteral("修改操作员成功！"), MsgIcon::Information);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(column(QStringLiteral("op1"), QStringLiteral("f_name")).toString(), QStringLiteral("李四"));
    // Unlike the delete log, which uses the name, the rename log row names the operator by code.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("修改了op1的操作员名称为：李四")});

    // Adding after a rename starts from editable fields again.
    press(QStringLiteral("RzToolButton_add"));
    EXPECT_FALSE(control<QLineEdit>(QStringLiteral("Edit_code"))->isReadOnly());
    EXPECT_FALSE(control<QLineEdit>(QStringLiteral("Edit_password"))->isReadOnly());
}

TEST_F(OperatorsTest, DeletesAfterConfirmationAndLogsOnlyWhatWasDeleted) {
    open();
    select(QStringLiteral("op1"));
    // The queued Cancel answers the confirmation question. The question itself offers OK/Cancel,
    // with Cancel as the default.
    messages.answer(MsgAnswer::Cancel);
    press(QStringLiteral("RzToolButton_del"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("询问"));
    EXPECT_EQ(messages.last().text, QStringLiteral("你确定删除该用户吗？"));
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(messages.last().defaultAnswer, MsgAnswer::Cancel);
    EXPECT_EQ(messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(operatorCount(), 2);
    EXPECT_TRUE(logRows().isEmpty());

    messages.clear();
    messages.answer(MsgAnswer::Ok);
    press(QStringLiteral("RzToolButton_del"));
    // With OK answered, the question is the only message shown; no success message follows a
    // delete.
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_FALSE(column(QStringLiteral("op1"), QStringLiteral("f_user")).isValid());
    EXPECT_EQ(window->list()->recordCount(), 1);
    // The delete log row uses the deleted operator's name.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("删除了用户王五")});
}

// A statement the database refuses leaves no log row behind and keeps the page.
TEST_F(OperatorsTest, FailedChangesWriteNoLogRow) {
    // Each case installs a SQLite trigger that aborts one kind of statement on qv_user, then
    // drives the matching action through the window.
    enum Action { Add, Rename, Rights, Password, Delete };
    struct Case {
        Action action;
        const char* trigger;  // when the database refuses the statement
        const char* failure;
        int page;  // the page that stays
    };
    const Case cases[] = {
        {Add, "BEFORE INSERT", "新增用户失败，请重新操作！", 3},
        {Rename, "BEFORE UPDATE OF f_name", "修改操作员失败，请重新操作！", 3},
        {Rights, "BEFORE UPDATE OF f_scan", "修改用户权限失败，请重新操作！", 2},
        {Password, "BEFORE UPDATE OF f_password", "密码修改失败，请重新操作！", 1},
        {Delete, "BEFORE DELETE", "删除用户失败，请重新操作！", 0},
    };
    // The trigger is created and dropped within each iteration, so every case starts with a table
    // that accepts statements again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // A trigger declared "UPDATE OF col" fires whenever that column appears in the SET list,
        // even if its value does not change. So pressing Btn_ok with the boxes untouched still
        // triggers the f_scan refusal.
        dm->ADOConnection1->exec(
            QStringLiteral("CREATE TRIGGER refuse %1 ON qv_user BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(c.trigger)));
        // Reopened on every pass so the list starts from the table's current rows.
        open();
        select(QStringLiteral("op1"));
        messages.clear();
        switch (c.action) {
            case Add:
                press(QStringLiteral("RzToolButton_add"));
                type(QStringLiteral("Edit_code"), QStringLiteral("op5"));
                type(QStringLiteral("Edit_password"), QStringLiteral("pw"));
                press(QStringLiteral("BitBtn11"));
                break;
            case Rename:
                press(QStringLiteral("RzToolButton_mod"));
                type(QStringLiteral("Edit_name"), QStringLiteral("新名"));
                press(QStringLiteral("BitBtn11"));
                break;
            case Rights:
                press(QStringLiteral("RzToolButton_power_set"));
                press(QStringLiteral("Btn_ok"));
                break;
            case Password:
                press(QStringLiteral("RzToolButton_password"));
                // The signed-in admin's correct old password, so the only failure is the aborted
                // UPDATE.
                type(QStringLiteral("Edit_oldpassword"), QStringLiteral("804917"));
                type(QStringLiteral("Edit_newpassword"), QStringLiteral("x1"));
                type(QStringLiteral("Edit_confirmpassword"), QStringLiteral("x1"));
                press(QStringLiteral("BitBtn3"));
                break;
            case Delete:
                messages.answer(MsgAnswer::Ok);
                press(QStringLiteral("RzToolButton_del"));
                break;
        }
        // In the Delete case, the question comes before the failure message. The test therefore
        // checks the last message instead of demanding exactly one.
        ASSERT_FALSE(messages.shown().isEmpty());
        EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.failure));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(page(), c.page);
        EXPECT_TRUE(logRows().isEmpty());
        // Both the refused insert and the refused delete leave the count at its starting 2.
        EXPECT_EQ(operatorCount(), 2);
        dm->ADOConnection1->exec(QStringLiteral("DROP TRIGGER refuse"));
    }
}

// The table is emptied, but the sign-in fields stay in memory. With no current row, rename, rights
// and delete do nothing: no message, and the page stays 0.
TEST_F(OperatorsTest, EmptyListLeavesRowActionsInert) {
    dm->ADOConnection1->exec(QStringLiteral("DELETE FROM qv_user"));
    open();
    for (const char* button : {"RzToolButton_mod", "RzToolButton_power_set", "RzToolButton_del"}) {
        SCOPED_TRACE(button);
        press(QLatin1String(button));
        EXPECT_TRUE(messages.shown().isEmpty());
        EXPECT_EQ(page(), 0);
    }
}

TEST_F(OperatorsTest, CancelReturnsToTheListWithoutChanges) {
    open();
    select(QStringLiteral("op1"));
    // Each pair is a button that leaves the list and the cancel button on the page it opens.
    for (auto [open, cancel] :
         {std::pair{"RzToolButton_password", "btn_cancle"}, std::pair{"RzToolButton_power_set", "btn_cancle2"},
          std::pair{"RzToolButton_add", "btn_cancle3"}}) {
        SCOPED_TRACE(cancel);
        press(QLatin1String(open));
        EXPECT_NE(page(), 0);
        press(QLatin1String(cancel));
        EXPECT_EQ(page(), 0);
    }
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
}

// Inside the main window: opened by its button's name, closed by either exit button.
TEST_F(OperatorsTest, ClosesInsideTheMainWindow) {
    // Registration lets openChildWindow find the window by the name "frm_user".
    registerAdminWindows();
    dm->LoginOk = true;
    dm->BeginFlag = QStringLiteral("1");
    dm->BackDate = Clock::today();
    dm->BackDays = QStringLiteral("30");
    auto mw = signedin::showMainWindow();
    // Drops any message shown while the main window started, so later checks see only this
    // window's messages.
    messages.clear();

    for (const char* exitButton : {"RzToolButton_close", "btn_close"}) {
        SCOPED_TRACE(exitButton);
        // frm_user is a guarded pointer: data() gives the widget, and it turns false once the
        // widget is deleted.
        mw->openChildWindow(QStringLiteral("frm_user"));
        ASSERT_TRUE(frm_user);
        EXPECT_EQ(mw->childWindow(QStringLiteral("frm_user")), frm_user.data());
        // For btn_close, the password page is shown first, so the exit is taken from that page.
        if (QLatin1String(exitButton) == QLatin1String("btn_close")) frm_user->RzToolButton_passwordClick();
        frm_user->findChild<QAbstractButton*>(QLatin1String(exitButton))->click();
        // Runs pending deleteLater calls; until they run, the window still exists and frm_user
        // stays set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frm_user);
        EXPECT_TRUE(mw->mdiArea()->subWindowList().isEmpty());
        // Closing the child puts the main window's title back to MainTitle.
        EXPECT_EQ(mw->windowTitle(), mw->MainTitle);
    }
    // Released here, before TearDown releases the window and the data module.
    mw.reset();
}

}  // namespace
