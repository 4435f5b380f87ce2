// Enterprises before sign-in: the new-enterprise form, registering and renaming, deleting with the
// branch-management password, and changing that password.
#include <QDir>
#include <QLabel>
#include <QTest>

#include "Unit_jg.h"
#include "Unit_msgbox.h"
#include "loginfixture.h"
#include "operatorinput.h"
#include "readall.h"

namespace {

const QString firstId = QStringLiteral("110101123456789");
const QString secondId = QStringLiteral("330100123456789");

// ---- the new-enterprise form

class NewEnterpriseDialogTest : public LoginFixture {};

// Each case sets both fields directly and presses OK. Whether the case is refused or accepted,
// both fields must afterwards hold their trimmed text.
TEST_F(NewEnterpriseDialogTest, ChecksTheTrimmedEntries) {
    const struct {
        const char* nsdjh;
        const char* qymc;
        // The focus field names the line edit that must hold focus after a refusal.
        const char* refusal;  // nullptr: accepted
        const char* focus;
    } cases[] = {
        {"", "企业", "纳税登记号为空", "edit_nsdjh"},
        {"   ", "企业", "纳税登记号为空", "edit_nsdjh"},
        {"1101011234567890", "企业", "纳税登记号位数不正确，正确为15位，17位，18位或者20位", "edit_nsdjh"},
        {"1101011234567890123", "企业", "纳税登记号位数不正确，正确为15位，17位，18位或者20位", "edit_nsdjh"},
        {" 110101123456789 ", " 企业 ", nullptr, nullptr},
        {"11010112345678901", "企业", nullptr, nullptr},
        {"110101123456789012", "企业", nullptr, nullptr},
        {"11010112345678901234", "企业", nullptr, nullptr},
        {"110101123456789", "   ", "企业名称为空", "Edit_qymc"},
    };
    // The cases map out the length rule. Ids of 15, 17, 18 and 20 characters pass, while 16 and 19
    // are refused. " 110101123456789 " trims to 15 characters and passes. "   " trims to empty, so
    // it is refused as empty rather than as the wrong length.
    for (const auto& c : cases) {
        const std::string label = std::string(c.nsdjh) + " / " + c.qymc;
        // Both outputs are seeded with "stale". This lets a refusal be seen clearing NewNsdjh to
        // an empty string, and an acceptance be seen overwriting both.
        dm->NewNsdjh = QStringLiteral("stale");
        dm->NewQymc = QStringLiteral("stale");
        // Cleared per case so that the size check counts only this case's refusal.
        messages.clear();
        // A fresh dialog per case keeps text and focus from carrying over between cases.
        Tfrm_new_jg dialog;
        dialog.show();
        auto* nsdjh = childNamed<QLineEdit>(&dialog, "edit_nsdjh");
        auto* qymc = childNamed<QLineEdit>(&dialog, "Edit_qymc");
        nsdjh->setText(QString::fromUtf8(c.nsdjh));  // bypasses the key filter: blanks get in
        qymc->setText(QString::fromUtf8(c.qymc));
        childNamed<QPushButton>(&dialog, "RzBitBtn_ok")->click();
        EXPECT_EQ(nsdjh->text(), QString::fromUtf8(c.nsdjh).trimmed()) << label;
        EXPECT_EQ(qymc->text(), QString::fromUtf8(c.qymc).trimmed()) << label;
        if (c.refusal) {
            // This is an ASSERT inside a loop, so a failure here ends the whole test, not just
            // this case.
            ASSERT_EQ(messages.shown().size(), 1) << label;
            EXPECT_EQ(messages.last().text, QString::fromUtf8(c.refusal)) << label;
            EXPECT_EQ(messages.last().caption, QStringLiteral("新建机构"));
            EXPECT_EQ(messages.last().icon, MsgIcon::Error);
            EXPECT_TRUE(dialog.isVisible()) << label;
            // Focus goes to the offending field: edit_nsdjh for the id cases, Edit_qymc for the
            // blank name.
            EXPECT_EQ(dialog.focusWidget(), childNamed<QWidget>(&dialog, c.focus)) << label;
            EXPECT_EQ(dm->NewNsdjh, QString()) << label;
        } else {
            EXPECT_TRUE(messages.shown().isEmpty()) << label;
            EXPECT_FALSE(dialog.isVisible()) << label;
            // NewNsdjh equals the trimmed field, so the 17-, 18- and 20-character ids arrive
            // unchanged.
            EXPECT_EQ(dm->NewNsdjh, nsdjh->text()) << label;
            // Every accepted case uses the same name, with or without blanks around it. The stored
            // name is therefore the trimmed one.
            EXPECT_EQ(dm->NewQymc, QStringLiteral("企业")) << label;
        }
    }
}

TEST_F(NewEnterpriseDialogTest, TaxIdTakesDigitsAndUpperCaseLettersOnly) {
    Tfrm_new_jg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新建分支机构"));
    auto* nsdjh = childNamed<QLineEdit>(&dialog, "edit_nsdjh");
    EXPECT_EQ(nsdjh->maxLength(), 20);
    EXPECT_TRUE(nsdjh->font().bold());
    EXPECT_EQ(childNamed<QLineEdit>(&dialog, "Edit_qymc")->maxLength(), 50);
    // The dash and the blank are dropped and the lower-case x becomes X. That leaves 4 + 2 + 8
    // digits plus X, which is 15 characters.
    QTest::keyClicks(nsdjh, QStringLiteral("1101-01 12345678x"));
    EXPECT_EQ(nsdjh->text(), QStringLiteral("11010112345678X"));
    pasteInto(nsdjh, QStringLiteral("ab c"));  // a paste with a blank is refused whole
    EXPECT_EQ(nsdjh->text(), QStringLiteral("11010112345678X"));

    // Enter in the name goes to OK; leaving registers nothing.
    auto* qymc = childNamed<QLineEdit>(&dialog, "Edit_qymc");
    QTest::keyClicks(qymc, QStringLiteral("Name"));
    // Return in the name field only moves focus to OK. The dialog stays open, so nothing is
    // registered yet.
    QTest::keyClick(qymc, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), childNamed<QWidget>(&dialog, "RzBitBtn_ok"));
    EXPECT_TRUE(dialog.isVisible());
    // Seeded so the close button can be seen clearing NewNsdjh, which tells the caller that
    // nothing was registered.
    dm->NewNsdjh = QStringLiteral("stale");
    childNamed<QPushButton>(&dialog, "RzBitBtn_close")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dm->NewNsdjh, QString());

    // Shown again, it starts empty.
    dialog.show();
    // Reopening the same dialog object must clear the text typed before it was closed.
    EXPECT_EQ(nsdjh->text(), QString());
    EXPECT_EQ(qymc->text(), QString());
}

// Enter walks each form to its OK button, and the next Enter presses it: the keyboard alone fills
// them in.
TEST_F(NewEnterpriseDialogTest, EnterOnTheOkButtonPressesIt) {
    {
        Tfrm_new_jg dialog;
        dialog.show();
        // The id is typed key by key so that it passes through the key filter, while the name is
        // set directly.
        QTest::keyClicks(childNamed<QLineEdit>(&dialog, "edit_nsdjh"), QStringLiteral("110101123456789"));
        auto* qymc = childNamed<QLineEdit>(&dialog, "Edit_qymc");
        qymc->setText(QStringLiteral("企业"));
        QTest::keyClick(qymc, Qt::Key_Return);
        // After the first Return, focus is on OK. The second Return is sent to whatever holds
        // focus, and it accepts the dialog.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dm->NewNsdjh, QStringLiteral("110101123456789"));
    }
    {
        // Tfrm_msgbox is built with the mode string "new" and an empty second argument. The only
        // field used here is Edit2.
        Tfrm_msgbox dialog(QStringLiteral("new"), {});
        dialog.show();
        auto* password = childNamed<QLineEdit>(&dialog, "Edit2");
        QTest::keyClicks(password, QStringLiteral("abc"));
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), childNamed<QWidget>(&dialog, "RzBitBtn_ok"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.PassOk);
        // PassMode holds the entry exactly as typed, still lower case. The later tests show that
        // only the stored password is upper-cased.
        EXPECT_EQ(dialog.PassMode, QStringLiteral("abc"));
    }
}

// ---- registering, renaming, deleting

class EnterpriseTest : public LoginFixture {
protected:
    // The operator fills in the new-enterprise form with the keyboard and presses OK.
    void registerEnterprise(const QString& nsdjh, const QString& qymc) {
        // The handler is queued before the click because the form only appears as a result of that
        // click. The id is typed with keys, so the filter upper-cases it, while the name is set
        // directly.
        onNextDialog([nsdjh, qymc](QDialog& dialog) {
            QTest::keyClicks(childNamed<QLineEdit>(&dialog, "edit_nsdjh"), nsdjh);
            childNamed<QLineEdit>(&dialog, "Edit_qymc")->setText(qymc);
            childNamed<QPushButton>(&dialog, "RzBitBtn_ok")->click();
        });
        click("RzBitBtn_new");
    }
    // Answers the deletion question with OK and types the branch password.
    void deleteCurrent(const QString& password) {
        // The answer is queued first because the confirmation question comes before the password
        // form.
        messages.answer(MsgAnswer::Ok);
        onNextDialog([password](QDialog& dialog) {
            childNamed<QLineEdit>(&dialog, "Edit2")->setText(password);
            childNamed<QPushButton>(&dialog, "RzBitBtn_ok")->click();
        });
        click("RzBitBtn_del");
    }
    // Inserts a 'marker' row into qv_user. A later check can then tell whether this very file
    // survived or was replaced by a fresh one.
    void markDataFile(const QString& fileName) {
        ASSERT_TRUE(
            makeSqliteFile(fileName, {QStringLiteral("INSERT INTO qv_user (f_user, f_name) VALUES ('marker', 'm')")}));
    }
    // True only when exactly one marker row exists in the file.
    bool marked(const QString& fileName) {
        return sqliteScalar(fileName, QStringLiteral("SELECT count(*) FROM qv_user WHERE f_user = 'marker'")).toInt() ==
               1;
    }
    // SQLite's = on text is case-sensitive, so an id ending in a and one ending in A are counted
    // apart.
    int rows(const QString& nsdjh) const {
        return systemValue(QStringLiteral("SELECT count(*) FROM qvsys WHERE nsdjh = '%1'").arg(nsdjh)).toInt();
    }
    // The nsdjh of the enterprise the login window's list currently points at.
    QString current() const { return window->service().enterprises()->text(QStringLiteral("nsdjh")); }
    void expectLast(const QString& caption, const QString& text, MsgIcon icon) {
        const auto shown = messages.last();
        EXPECT_EQ(shown.caption, caption);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.icon, icon);
    }
};

TEST_F(EnterpriseTest, RegistersWithDefaultsAndFilesBeforeSayingSo) {
    addEnterprise(secondId, QStringLiteral("已有企业"));
    openLogin();
    // The message must not come before the row and both files are there.
    QString expectedId = QStringLiteral("11010112345678X");  // upper-cased as typed
    // completeWhenTold is cleared for good if any success message arrives before the row, the data
    // file and the log file all exist. told counts the success messages.
    bool completeWhenTold = true;
    int told = 0;
    // onMessage runs while the message is being shown, so the checks inside it see the state at
    // the moment the operator is told.
    messages.onMessage = [&](const ScriptedMessageService::Shown& shown) {
        if (shown.text != QStringLiteral("新增机构成功")) return;
        ++told;
        completeWhenTold = completeWhenTold && rows(expectedId) == 1 && QFile::exists(dataFile(expectedId)) &&
                           QFile::exists(logFile(expectedId));
    };
    // Typed with a lower-case x, but the row and file checks in the handler use the upper-case
    // expectedId.
    registerEnterprise(QStringLiteral("11010112345678x"), QStringLiteral("新企业"));
    const QString newId = expectedId;
    expectLast(QStringLiteral("新建机构"), QStringLiteral("新增机构成功"), MsgIcon::Information);
    EXPECT_TRUE(completeWhenTold);
    EXPECT_EQ(told, 1);

    // The columns are joined with '|' so that one comparison covers them all. coalesce turns a
    // null f_key_path into the text null so the join does not collapse to null.
    const QString select = QStringLiteral(
        "SELECT qymc || '|' || f_scan_type || '|' || f_cs_date || '|' || f_back || '|' || f_back_date || '|' || "
        "f_begin || '|' || f_fpdm || '|' || f_scan_para || '|' || f_threshold || '|' || f_Brightness || '|' || "
        "f_Contrast || '|' || f_picture || '|' || coalesce(f_key_path, 'null') FROM qvsys WHERE nsdjh = '%1'");
    // f_picture is the fixture folder path followed by image, with no separator added by the test.
    EXPECT_EQ(systemValue(select.arg(newId)).toString(),
              QStringLiteral("新企业|1|01|30|2026-01-31 00:00:00|0|0|1|128|0|0|") + folder.path() +
                  QStringLiteral("image|null"));
    // The fresh data file starts with exactly one qv_user row, and the fresh log file starts with
    // an empty rizi table.
    EXPECT_EQ(sqliteScalar(dataFile(newId), QStringLiteral("SELECT count(*) FROM qv_user")).toInt(), 1);
    EXPECT_EQ(sqliteScalar(logFile(newId), QStringLiteral("SELECT count(*) FROM rizi")).toInt(), 0);
    EXPECT_EQ(current(), newId);
    // Two rows: the enterprise added before openLogin plus the new one.
    EXPECT_EQ(window->service().enterprises()->recordCount(), 2);

    // Without an image folder the picture path stays empty; the message still comes last.
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("image"))).removeRecursively());
    // Switched before registering so that the handler checks the second id's row and files.
    expectedId = firstId;
    registerEnterprise(firstId, QStringLiteral("第三企业"));
    EXPECT_TRUE(completeWhenTold);
    EXPECT_EQ(told, 2);
    // With the image folder gone, f_picture is SQL NULL, not an empty string.
    EXPECT_TRUE(systemValue(QStringLiteral("SELECT f_picture FROM qvsys WHERE nsdjh = '%1'").arg(firstId)).isNull());
    EXPECT_EQ(current(), firstId);

    // The new enterprise can be signed in to at once.
    signIn(QStringLiteral("admin"), QStringLiteral("804917"));
    EXPECT_TRUE(dm->LoginOk);
    EXPECT_EQ(dm->CurNsdjh, firstId);
}

// Each case spoils one thing and then registers. Exactly one error message must follow, with no
// row, data file or log file left for the id.
TEST_F(EnterpriseTest, AFailedRegistrationLeavesNothingBehind) {
    struct Case {
        const char* label;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"log template missing", [&] { QFile::remove(folder.file(QStringLiteral("mfcbuildb.dll"))); }},
        {"row refused",
         [&] {
             // Adds a trigger to the system database that aborts every insert into qvsys, so the
             // row insert fails.
             ASSERT_TRUE(makeSqliteFile(systemDb(), {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON qvsys "
                                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")}));
         }},
    };
    for (const Case& c : cases) {
        // Spoils are never undone, so the second case also runs with mfcbuildb.dll removed.
        c.spoil();
        openLogin();
        messages.clear();
        registerEnterprise(firstId, QStringLiteral("新企业"));
        ASSERT_EQ(messages.shown().size(), 1) << c.label;
        EXPECT_EQ(messages.last().caption, QStringLiteral("新建机构")) << c.label;
        EXPECT_EQ(messages.last().icon, MsgIcon::Error) << c.label;
        EXPECT_NE(messages.last().text, QStringLiteral("新增机构成功")) << c.label;
        EXPECT_EQ(rows(firstId), 0) << c.label;
        EXPECT_FALSE(QFile::exists(dataFile(firstId))) << c.label;
        EXPECT_FALSE(QFile::exists(logFile(firstId))) << c.label;
    }
}

TEST_F(EnterpriseTest, ExistingFilesAreNeverReplaced) {
    // The data file is copied from mfcbuild.dll and then marked before the enterprise is
    // registered.
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), dataFile(firstId)));
    markDataFile(dataFile(firstId));
    openLogin();
    registerEnterprise(firstId, QStringLiteral("新企业"));
    expectLast(QStringLiteral("新建机构"), QStringLiteral("新增机构成功"), MsgIcon::Information);
    // The marker is still there, so the existing data file was kept. The missing log file was
    // still created.
    EXPECT_TRUE(marked(dataFile(firstId)));
    EXPECT_TRUE(QFile::exists(logFile(firstId)));
}

TEST_F(EnterpriseTest, RegisteringAnExistingIdRenamesItWhenConfirmed) {
    addEnterprise(firstId, QStringLiteral("旧名"));
    addEnterprise(secondId, QStringLiteral("别的"));
    markDataFile(dataFile(firstId));
    openLogin();

    // With No, the names must stay as they were: group_concat still lists the old name and the
    // other enterprise.
    messages.answer(MsgAnswer::No);
    registerEnterprise(firstId, QStringLiteral("新名"));
    const auto asked = messages.last();
    EXPECT_EQ(asked.caption, QStringLiteral("新建机构"));
    EXPECT_EQ(asked.text, QStringLiteral("机构已经存在，将重新注册机构"));
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::None);
    EXPECT_EQ(systemValue(QStringLiteral("SELECT group_concat(qymc) FROM qvsys")).toString(),
              QStringLiteral("旧名,别的"));

    // Registered again: the picture folder is set as for a new enterprise, and nothing claims a new one.
    messages.clear();
    messages.answer(MsgAnswer::Yes);
    registerEnterprise(firstId, QStringLiteral("新名"));
    // Size 1 means the Yes/No question is the only message on the Yes path.
    ASSERT_EQ(messages.shown().size(), 1);
    expectLast(QStringLiteral("新建机构"), QStringLiteral("机构已经存在，将重新注册机构"), MsgIcon::None);
    EXPECT_EQ(systemValue(QStringLiteral("SELECT group_concat(qymc) FROM qvsys")).toString(),
              QStringLiteral("新名,别的"));
    // Even on a rename, f_picture is reset to the fixture folder path plus image.
    EXPECT_EQ(systemValue(QStringLiteral("SELECT f_picture FROM qvsys WHERE nsdjh = '%1'").arg(firstId)).toString(),
              folder.path() + QStringLiteral("image"));
    // The marker survives, so renaming keeps the data file.
    EXPECT_TRUE(marked(dataFile(firstId)));
    EXPECT_EQ(current(), firstId);
}

TEST_F(EnterpriseTest, RenamingAnIdStoredInLowerCaseTakesItsFilesAlong) {
    // Written by the old program, whose file names ignored case; here the files must follow the id.
    const QString legacy = QStringLiteral("11010112345678a");
    // The key filter turns the stored id's trailing a into A. So rows(typed) finds a row only if
    // the stored id itself was rewritten.
    const QString typed = QStringLiteral("11010112345678A");
    addEnterprise(legacy, QStringLiteral("旧名"));
    markDataFile(dataFile(legacy));
    openLogin();
    messages.answer(MsgAnswer::Yes);
    registerEnterprise(legacy, QStringLiteral("新名"));
    expectLast(QStringLiteral("新建机构"), QStringLiteral("机构已经存在，将重新注册机构"), MsgIcon::None);
    EXPECT_EQ(rows(typed), 1);
    // A single row remains in qvsys, and it holds the upper-case id.
    EXPECT_EQ(systemValue(QStringLiteral("SELECT nsdjh FROM qvsys")).toString(), typed);
    EXPECT_TRUE(marked(dataFile(typed)));
    EXPECT_TRUE(QFile::exists(logFile(typed)));
    // The marker is found under the upper-case name and the lower-case data file is gone, so the
    // file was moved rather than copied.
    EXPECT_FALSE(QFile::exists(dataFile(legacy)));
}

TEST_F(EnterpriseTest, DeletesFilesAndRowWithTheBranchPassword) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    addEnterprise(secondId, QStringLiteral("第二企业"));
    openLogin();
    ASSERT_TRUE(window->Edit2Exit());  // the login's own connection stands on the data file
    messages.answer(MsgAnswer::Ok);
    // Only Label2 and Edit2 show on the password form. Edit1 and Edit3 are used by the change form
    // below.
    onNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请输入密码"));
        EXPECT_EQ(childNamed<QLabel>(&dialog, "Label2")->text(), QStringLiteral("请输入密码"));
        for (const char* hidden : {"Label1", "Edit1", "Label3", "Edit3"})
            EXPECT_FALSE(childNamed<QWidget>(&dialog, hidden)->isVisible()) << hidden;
        childNamed<QLineEdit>(&dialog, "Edit2")->setText(QStringLiteral("804917"));
        childNamed<QPushButton>(&dialog, "RzBitBtn_ok")->click();
    });
    click("RzBitBtn_del");
    // The question comes first and the success report last. Both texts end with a blank and are
    // matched exactly.
    const auto asked = messages.shown().first();
    EXPECT_EQ(asked.caption, QStringLiteral("提示"));
    EXPECT_EQ(asked.text, QStringLiteral("是否删除此机构 "));
    EXPECT_EQ(asked.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    expectLast(QStringLiteral("删除分支机构"), QStringLiteral("分支机构已成功删除 "), MsgIcon::Information);
    EXPECT_EQ(rows(firstId), 0);
    EXPECT_FALSE(QFile::exists(dataFile(firstId)));
    EXPECT_FALSE(QFile::exists(logFile(firstId)));
    EXPECT_EQ(rows(secondId), 1);
    EXPECT_TRUE(QFile::exists(dataFile(secondId)));
    EXPECT_EQ(window->service().enterprises()->recordCount(), 1);
    // After deletion, the list moves to the enterprise that remains.
    EXPECT_EQ(current(), secondId);
}

TEST_F(EnterpriseTest, DeletionStopsWithoutChangeWhenRefused) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    // Checked after each refusal: the row, both files and the list count must all be unchanged.
    const auto intact = [&](const char* label) {
        EXPECT_EQ(rows(firstId), 1) << label;
        EXPECT_TRUE(QFile::exists(dataFile(firstId))) << label;
        EXPECT_TRUE(QFile::exists(logFile(firstId))) << label;
        EXPECT_EQ(window->service().enterprises()->recordCount(), 1) << label;
    };

    messages.answer(MsgAnswer::Cancel);
    click("RzBitBtn_del");
    // Cancel stops before any dialog is run.
    EXPECT_EQ(dialogsRun, 0);
    intact("question cancelled");

    messages.answer(MsgAnswer::Ok);
    onNextDialog([](QDialog&) {});  // left by the title bar
    click("RzBitBtn_del");
    // The last message is still the question, so leaving the password form shows no error.
    EXPECT_EQ(messages.last().text, QStringLiteral("是否删除此机构 "));
    intact("password dialog left");

    deleteCurrent(QStringLiteral("wrong"));
    expectLast(QStringLiteral("分支机构删除"), QStringLiteral("密码错误"), MsgIcon::Error);
    intact("wrong password");

    // A data file that cannot be removed (here: a folder in its place) keeps the row.
    ASSERT_TRUE(QFile::remove(dataFile(firstId)));
    ASSERT_TRUE(QDir().mkpath(dataFile(firstId) + QStringLiteral("/inside")));
    deleteCurrent(QStringLiteral("804917"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("分支机构删除"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // The error names the data file. The row stays and the log file stays, which shows the data
    // file is attempted first.
    EXPECT_TRUE(messages.last().text.contains(firstId + QStringLiteral(".dat"))) << messages.last().text.toStdString();
    EXPECT_EQ(rows(firstId), 1);
    EXPECT_TRUE(QFile::exists(logFile(firstId)));
}

// The log file is the second to go: a log file that cannot be removed must not cost the data file.
TEST_F(EnterpriseTest, DeletionIsAllOrNothingWhenTheLogFileCannotGo) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    // The data file's bytes are kept so they can be compared after the failed deletion.
    const QByteArray invoices = readAll(dataFile(firstId));
    ASSERT_TRUE(QFile::exists(dataFile(firstId)));
    ASSERT_FALSE(invoices.isEmpty());
    ASSERT_TRUE(QFile::remove(logFile(firstId)));
    ASSERT_TRUE(QDir().mkpath(logFile(firstId) + QStringLiteral("/inside")));
    // The folder listing is compared afterwards, so no file may be added, removed or renamed
    // beside the data file.
    const QStringList before = QDir(QFileInfo(dataFile(firstId)).path()).entryList(QDir::AllEntries | QDir::Hidden);

    deleteCurrent(QStringLiteral("804917"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("分支机构删除"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // The message names the log file, whose name is the id followed by b.dat.
    EXPECT_TRUE(messages.last().text.contains(firstId + QStringLiteral("b.dat")) &&
                messages.last().text.contains(QStringLiteral("没有删除")))
        << messages.last().text.toStdString();
    EXPECT_EQ(rows(firstId), 1);
    QFile kept(dataFile(firstId));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), invoices);
    EXPECT_EQ(QDir(QFileInfo(dataFile(firstId)).path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

// ---- the branch-management password

class PasswordTest : public EnterpriseTest {
protected:
    // Fills the change form; returns whether the form was still open after OK.
    void changePassword(const QString& old, const QString& fresh, const QString& confirm, bool* stayedOpen = nullptr) {
        // The [=] capture copies the stayedOpen pointer. It is written only after OK is clicked,
        // while the handler still has the dialog.
        onNextDialog([=](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("密码修改"));
            childNamed<QLineEdit>(&dialog, "Edit1")->setText(old);
            childNamed<QLineEdit>(&dialog, "Edit2")->setText(fresh);
            childNamed<QLineEdit>(&dialog, "Edit3")->setText(confirm);
            childNamed<QPushButton>(&dialog, "RzBitBtn_ok")->click();
            // Still visible after OK means the form refused the entry.
            if (stayedOpen) *stayedOpen = dialog.isVisible();
        });
        click("RzBitBtn_changePwd");
    }
    QString storedPassword() const { return systemValue(QStringLiteral("SELECT f_pass FROM pass")).toString(); }
};

// The cases cover a wrong old password, an empty old password, an empty new password, and a
// confirmation that differs from the new one only in letter case.
TEST_F(PasswordTest, ChangeIsRefusedUntilTheFormIsRight) {
    openLogin();
    const QString before = storedPassword();
    const struct {
        const char* old;
        const char* fresh;
        const char* confirm;
        const char* refusal;
    } cases[] = {
        {"wrong", "abc", "abc", "旧密码错误"},
        {"", "abc", "abc", "旧密码错误"},
        {"804917", "", "", "新密码不能为空"},
        {"804917", "abc", "ABC", "新密码不一致"},  // the confirmation must match as typed
    };
    for (const auto& c : cases) {
        messages.clear();
        bool stayedOpen = false;
        // QLatin1String is enough here because every case string is ASCII.
        changePassword(QLatin1String(c.old), QLatin1String(c.fresh), QLatin1String(c.confirm), &stayedOpen);
        EXPECT_TRUE(stayedOpen) << c.refusal;
        ASSERT_EQ(messages.shown().size(), 1) << c.refusal;
        const auto shown = messages.last();
        EXPECT_EQ(shown.text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(shown.caption, QStringLiteral("密码修改"));
        EXPECT_EQ(shown.icon, MsgIcon::None);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        // PassOk stays false after every refusal, and the stored password is unchanged.
        EXPECT_FALSE(window->PassOk);
        EXPECT_EQ(storedPassword(), before) << c.refusal;
    }
}

TEST_F(PasswordTest, NewPasswordIsStoredUpperCasedAndGuardsDeletion) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    addEnterprise(secondId, QStringLiteral("第二企业"));
    openLogin();
    changePassword(QStringLiteral("804917"), QStringLiteral("abc"), QStringLiteral("abc"));
    expectLast(QStringLiteral("密码修改"), QStringLiteral("密码修改成功"), MsgIcon::Information);
    // VerifyPassword accepts ABC and rejects the old password. Yet the stored value does not
    // contain ABC, so the password is not kept verbatim.
    EXPECT_TRUE(TDataModule1::VerifyPassword(QStringLiteral("ABC"), storedPassword()));
    EXPECT_FALSE(TDataModule1::VerifyPassword(QStringLiteral("804917"), storedPassword()));
    EXPECT_FALSE(storedPassword().contains(QStringLiteral("ABC")));

    // The old password no longer deletes anything.
    deleteCurrent(QStringLiteral("804917"));
    expectLast(QStringLiteral("分支机构删除"), QStringLiteral("密码错误"), MsgIcon::Error);
    // ABC deletes the first enterprise, and lower-case abc then deletes the second. After both,
    // qvsys is empty.
    deleteCurrent(QStringLiteral("ABC"));
    expectLast(QStringLiteral("删除分支机构"), QStringLiteral("分支机构已成功删除 "), MsgIcon::Information);
    deleteCurrent(QStringLiteral("abc"));
    expectLast(QStringLiteral("删除分支机构"), QStringLiteral("分支机构已成功删除 "), MsgIcon::Information);
    EXPECT_EQ(systemValue(QStringLiteral("SELECT count(*) FROM qvsys")).toInt(), 0);

    // The old password must be the new one now; the form left by its button changes nothing.
    const QString stored = storedPassword();
    // Closing the change form with its close button leaves PassOk false and PassMode empty.
    onNextDialog([](QDialog& dialog) { childNamed<QPushButton>(&dialog, "RzBitBtn_close")->click(); });
    click("RzBitBtn_changePwd");
    EXPECT_FALSE(window->PassOk);
    EXPECT_EQ(window->PassMode, QString());
    // The lower-case abc is accepted as the old password. The new one, x, is also stored
    // upper-cased.
    changePassword(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("x"));
    expectLast(QStringLiteral("密码修改"), QStringLiteral("密码修改成功"), MsgIcon::Information);
    // The stored value changes from the one saved before this second change.
    EXPECT_NE(storedPassword(), stored);
}

}  // namespace
