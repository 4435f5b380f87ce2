// The sign-in: choosing the enterprise, the operator check with its shared attempt counter, what the
// login leaves in the data module and the system database, set.ini, and leaving without signing in.
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>

#include "Unit_mdi.h"
#include "formchecks.h"
#include "loginfixture.h"
#include "loginservice.h"

namespace {

// Drives the login window through LoginFixture, which supplies the window, the data module dm, the
// scripted message service and helpers. The helpers add enterprises and operators, sign in and
// read the system database. Each test seeds enterprises, opens the window and signs in. It then
// reads what the sign-in left: dm's flags, user and settings fields, the window's result and
// visibility, the messages shown, and the rows of qvsys and pass. Tests that sign in successfully
// twice call disconnectAll between the two. The two tax ids are the seeded enterprises the tests
// choose between.
const QString firstId = QStringLiteral("110101123456789");
const QString secondId = QStringLiteral("330100123456789");

using Kind = ScriptedMessageService::Shown;

class LoginTest : public LoginFixture {
protected:
    // The state of a login that ended without success: the window is hidden, its result is not
    // Accepted and dm->LoginOk is false.
    void expectEnded() {
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(window->result(), QDialog::Accepted);
        EXPECT_FALSE(dm->LoginOk);
    }
    // Only the last message is checked, and it must be an error under the login window's caption.
    void expectLastError(const QString& text) {
        const auto shown = messages.last();
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.caption, QStringLiteral("系统登录"));
        EXPECT_EQ(shown.icon, MsgIcon::Error);
    }
};

TEST_F(LoginTest, OperatorCodeAndPasswordAreMatchedWithoutRegardToCase) {
    // The name is stored with spaces around it; the main window receives it trimmed.
    addEnterprise(firstId, QStringLiteral("  第一企业 "));
    addOperator(firstId, QStringLiteral("Clerk"), QStringLiteral("录入员"), QStringLiteral("SECRET"));
    Tfrm_mdi mainWindow;  // receives the enterprise name

    openLogin();
    // The code typed in upper case still finds the stored admin operator.
    signIn(QStringLiteral("ADMIN"), QStringLiteral("804917"));
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dm->LoginOk);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(dm->UserCode, QStringLiteral("admin"));  // as the table has it
    // The admin operator gets the administrator and settings rights.
    EXPECT_TRUE(dm->IsAdmin);
    EXPECT_TRUE(dm->PowerSysconf);
    EXPECT_EQ(dm->CurNsdjh, firstId);
    EXPECT_EQ(mainWindow.EnterpriseName, QStringLiteral("第一企业"));
    // After a successful sign-in the data module's connection and its operator dataset are open.
    EXPECT_TRUE(dm->ADOConnection1->isOpen());
    EXPECT_TRUE(dm->ds_user->isActive());

    // A password set in upper case, typed in lower case; the code in another case than stored.
    dm->disconnectAll();
    // LoginOk is reset so that the second sign-in has to set it again.
    dm->LoginOk = false;
    openLogin();
    signIn(QStringLiteral("clerk"), QStringLiteral("secret"));
    EXPECT_TRUE(dm->LoginOk);
    EXPECT_EQ(dm->UserCode, QStringLiteral("Clerk"));
    EXPECT_EQ(dm->UserName, QStringLiteral("录入员"));
    // The clerk has the query and edit rights only, without scan or settings.
    EXPECT_FALSE(dm->IsAdmin);
    EXPECT_TRUE(dm->PowerQuery);
    EXPECT_TRUE(dm->PowerEdit);
    EXPECT_FALSE(dm->PowerScan);
    EXPECT_FALSE(dm->PowerSysconf);
}

// Unknown codes and wrong passwords share one counter, which starts at 1 and is at 3 after two
// failures, so the third failure of either kind ends the program.
TEST_F(LoginTest, ThirdFailureOfEitherKindEndsTheProgram) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    signIn(QStringLiteral("nobody"), QStringLiteral("804917"));
    signIn(QStringLiteral("ghost"), QStringLiteral("804917"));
    // After two failures the window is still open for another try.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->LoginTries, 3);
    // The third failure shows only the end message, not the wrong-password text of its own.
    signIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("没有这个用户"), QStringLiteral("没有这个用户"),
                                             QStringLiteral("系统结束")}));
    expectLastError(QStringLiteral("系统结束"));
    expectEnded();
}

TEST_F(LoginTest, WrongPasswordsCountTooAndARightOneBeforeTheThirdSignsIn) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    // A wrong password shows its own error and counts as an attempt.
    signIn(QStringLiteral("admin"), QStringLiteral("1"));
    expectLastError(QStringLiteral("密码不对，请再试一次"));
    signIn(QString(), QStringLiteral("804917"));  // an empty code is not an attempt
    expectLastError(QStringLiteral("用户代码为空"));
    // Only the wrong password and this unknown code counted, so the counter is at 3 and one
    // attempt remains.
    signIn(QStringLiteral("nobody"), QStringLiteral("804917"));
    EXPECT_EQ(window->LoginTries, 3);
    // A right sign-in on that last attempt is accepted.
    signIn(QStringLiteral("admin"), QStringLiteral("804917"));
    EXPECT_TRUE(dm->LoginOk);
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(LoginTest, EnterMovesFromTheCodeAndSignsInFromThePassword) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    type("Edit2", QStringLiteral("admin"));
    QTest::keyClicks(control<QLineEdit>("MaskEdit1"), QStringLiteral("804917"));
    // Return in the password field signs in; processEvents lets any handling posted by the key
    // press run before LoginOk is read.
    QTest::keyClick(control<QLineEdit>("MaskEdit1"), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dm->LoginOk);
}

TEST_F(LoginTest, FirstSignInMarksTheEnterpriseBegunAndTheLastUsedIsRemembered) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    // The second enterprise is created with its begin flag at 0.
    addEnterprise(secondId, QStringLiteral("第二企业"), true, QStringLiteral("0"));
    setLastEnterprise(secondId.toLower());  // found without regard to case

    openLogin();
    // The window opens on the remembered enterprise, which is row 1 of the grid.
    EXPECT_EQ(window->service().enterprises()->text(QStringLiteral("nsdjh")), secondId);
    EXPECT_EQ(control<QTableView>("DBGrid1")->currentIndex().row(), 1);
    signIn(QStringLiteral("admin"), QStringLiteral("804917"));
    ASSERT_TRUE(dm->LoginOk);
    EXPECT_EQ(dm->CurNsdjh, secondId);
    EXPECT_EQ(dm->BeginFlag, QStringLiteral("0"));  // the session still knows it is the first
    // The system database has the flag at 1 already for the enterprise signed into, and the first
    // enterprise's flag is 1 as well.
    EXPECT_EQ(systemValue(QStringLiteral("SELECT f_begin FROM qvsys WHERE nsdjh = '%1'").arg(secondId)).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(systemValue(QStringLiteral("SELECT f_begin FROM qvsys WHERE nsdjh = '%1'").arg(firstId)).toString(),
              QStringLiteral("1"));
    // pass.f_pos holds the tax id as the list stores it, not the lower-case text that was set as
    // the last enterprise.
    EXPECT_EQ(systemValue(QStringLiteral("SELECT f_pos FROM pass")).toString(), secondId);

    // Moving in the grid chooses the other enterprise for the next start.
    dm->disconnectAll();
    openLogin();
    // Choosing row 0 before signing in changes both the session's enterprise and the remembered
    // one.
    control<QTableView>("DBGrid1")->setCurrentIndex(control<QTableView>("DBGrid1")->model()->index(0, 0));
    signIn(QStringLiteral("admin"), QStringLiteral("804917"));
    EXPECT_EQ(dm->CurNsdjh, firstId);
    EXPECT_EQ(systemValue(QStringLiteral("SELECT f_pos FROM pass")).toString(), firstId);
}

TEST_F(LoginTest, SettingsOfTheEnterpriseReachTheLoginContext) {
    addEnterprise(firstId, QStringLiteral("第一企业"), true, QStringLiteral("1"), QStringLiteral("5"));
    // The settings are written into qvsys directly, so the values seen in dm can only come from
    // the login reading them.
    ASSERT_TRUE(
        makeSqliteFile(systemDb(), {QStringLiteral("UPDATE qvsys SET f_picture = '/pics', f_key_path = '/key', "
                                                   "f_out_type = '2', f_bian = 3, f_back = 'x7', f_Contrast = 4, "
                                                   "f_Brightness = -2")}));
    addOperator(firstId, QStringLiteral("Clerk"), QStringLiteral("录入员"), QStringLiteral("SECRET"));
    openLogin();
    type("Edit2", QStringLiteral("CLERK"));
    // No sign-in happens in this test, so every value below is set by opening the window or
    // leaving the code field, which finds the operator without regard to case.
    EXPECT_TRUE(window->Edit2Exit());
    EXPECT_EQ(control<QLabel>("Label3")->text(), QStringLiteral("录入员"));
    EXPECT_EQ(dm->CurQymc, QStringLiteral("第一企业"));
    // AppPath is the program folder the fixture made.
    EXPECT_EQ(dm->AppPath, folder.path());
    EXPECT_EQ(dm->PicturePath, QStringLiteral("/pics"));
    EXPECT_EQ(dm->KeyPath, QStringLiteral("/key"));
    EXPECT_EQ(dm->OutType, QStringLiteral("2"));
    EXPECT_EQ(dm->ScanType, QStringLiteral("1"));
    EXPECT_EQ(dm->Bian, 3);
    EXPECT_EQ(dm->BackDays, QStringLiteral("x7"));  // not a number: kept as text, the reminder decides
    EXPECT_EQ(dm->BackDate, QDate(2025, 12, 20));
    EXPECT_TRUE(dm->CheckFpdm);
    EXPECT_EQ(dm->ScanThreshold, 140);
    EXPECT_EQ(dm->ScanContrast, 4);
    EXPECT_EQ(dm->ScanBrightness, -2);
    EXPECT_EQ(dm->ScanPara, QStringLiteral("1"));
    EXPECT_EQ(dm->CsMonth, QStringLiteral("2026/02/"));  // today is 2026-01-31
    EXPECT_EQ(dm->CsDate, QDate(2026, 2, 5));

    // An unknown code clears the operator name shown.
    type("Edit2", QStringLiteral("nobody"));
    window->Edit2Exit();
    EXPECT_EQ(control<QLabel>("Label3")->text(), QString());
}

// nextMonth gives the month after the date as yyyy/MM/ and crosses the year after December;
// certificationDate puts a day into such a month text.
TEST(LoginDatesTest, CertificationMonthAndDay) {
    EXPECT_EQ(login::nextMonth(QDate(2026, 1, 31)), QStringLiteral("2026/02/"));
    EXPECT_EQ(login::nextMonth(QDate(2026, 12, 1)), QStringLiteral("2027/01/"));
    EXPECT_EQ(login::nextMonth(QDate(2026, 2, 28)), QStringLiteral("2026/03/"));
    // Days of one or two digits, with a leading zero or space, give a date. A day February 2026
    // lacks, zero, empty text, letters, three digits or a negative number gives an invalid date.
    const struct {
        const char* day;
        QDate expected;
    } days[] = {
        {"01", QDate(2026, 2, 1)},
        {"1", QDate(2026, 2, 1)},
        {"28", QDate(2026, 2, 28)},
        {" 9", QDate(2026, 2, 9)},
        {"30", QDate()},  // February has none
        {"0", QDate()},
        {"", QDate()},
        {"ab", QDate()},
        {"123", QDate()},
        {"-1", QDate()},
    };
    for (const auto& c : days)
        EXPECT_EQ(login::certificationDate(QStringLiteral("2026/02/"), QLatin1String(c.day)), c.expected) << c.day;
    // A month text not in the yyyy/MM/ form gives an invalid date whatever the day.
    EXPECT_FALSE(login::certificationDate(QStringLiteral("garbage"), QStringLiteral("01")).isValid());
}

TEST_F(LoginTest, WithoutSetIniTheCodeStartsEmptyAndNoFileIsMade) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    // RegionCode is set to a marker first so the test can tell whether opening the window wrote
    // it.
    dm->RegionCode = QStringLiteral("stale");
    openLogin();
    EXPECT_EQ(control<QLineEdit>("Edit2")->text(), QString());
    EXPECT_EQ(dm->RegionCode, QStringLiteral("stale"));  // only set.ini sets it
    signIn(QStringLiteral("admin"), QStringLiteral("804917"));
    ASSERT_TRUE(dm->LoginOk);
    // Signing in without set.ini does not create one.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("set.ini"))));
}

TEST_F(LoginTest, SetIniGivesTheCodeAndRegionAndKeepsTheLastCode) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    // A file with the login user and the region gives both. A file with neither, even one of bytes
    // that are no valid settings text, gives the code admin and an empty region, unlike a missing
    // file.
    const struct {
        const char* content;
        const char* code;
        const char* region;
    } cases[] = {
        {"[loginuser]\nuser=clerk\n[Region]\nRegion=3301\n", "clerk", "3301"},
        {"; only a comment\n", "admin", ""},
        {"\xff\xfe garbage = [ \x01\n[Region\nuser\n", "admin", ""},
    };
    for (const auto& c : cases) {
        QFile ini(folder.file(QStringLiteral("set.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.content);
        ini.close();
        // The marker is reset for each case so every case shows the region comes from its own
        // file.
        dm->RegionCode = QStringLiteral("stale");
        openLogin();
        EXPECT_EQ(control<QLineEdit>("Edit2")->text(), QLatin1String(c.code)) << c.content;
        EXPECT_EQ(dm->RegionCode, QLatin1String(c.region)) << c.content;
    }

    // After signing in with the code typed as ADMIN, set.ini keeps that text rather than the
    // stored admin.
    signIn(QStringLiteral("ADMIN"), QStringLiteral("804917"));
    ASSERT_TRUE(dm->LoginOk);
    EXPECT_EQ(login::readSettings(folder.path()).user, QStringLiteral("ADMIN"));
}

TEST_F(LoginTest, AnEnterpriseWithoutUsableDataFileIsReportedAndTheWindowStays) {
    // A tax id holding a parent-folder step; it gets the same not-found message as a missing file.
    const QString unsafe = QStringLiteral("../Mfcqv");
    // These enterprises are added without a data file; the second then gets text in its file's
    // place.
    addEnterprise(firstId, QStringLiteral("缺文件"), false);
    addEnterprise(secondId, QStringLiteral("坏文件"), false);
    {
        QFile broken(dataFile(secondId));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("this is no database, only some text that is long enough to be read");
    }
    addEnterprise(unsafe, QStringLiteral("危险"), false);
    openLogin();
    for (int row = 0; row < 3; ++row) {
        // The tax id is read from the list for each row, so the expected message names that row's
        // enterprise.
        const QString taxId = window->service().enterprises()->textAt(row, QStringLiteral("nsdjh"));
        // LoginOk is set true first so that the failed sign-in has to clear it.
        dm->LoginOk = true;
        messages.clear();
        control<QTableView>("DBGrid1")->setCurrentIndex(control<QTableView>("DBGrid1")->model()->index(row, 0));
        signIn(QStringLiteral("admin"), QStringLiteral("804917"));
        // Once by the grid's move, once by the sign-in: never past it.
        ASSERT_FALSE(messages.shown().isEmpty()) << taxId.toStdString();
        // A file that is there and is no database is damaged, not missing.
        if (taxId == secondId) {
            EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("数据文件 ") + dataFile(secondId) +
                                                        QStringLiteral(" 已损坏")))
                << messages.last().text.toStdString();
            EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        } else {
            expectLastError(QStringLiteral("找不到纳税登记号") + taxId + QStringLiteral("的数据文件"));
        }
        EXPECT_FALSE(dm->LoginOk);
        EXPECT_TRUE(window->isVisible());
        // These failures are not counted as attempts: LoginTries stays at 1 for all three rows.
        EXPECT_EQ(window->LoginTries, 1);
    }
    EXPECT_FALSE(QFile::exists(dataFile(firstId)));  // never created by trying
}

// One damaged page opens fine and reads as blank cells until the page is needed; the sign-in checks
// both files and refuses with the file named, while the operator may still choose another enterprise.
TEST_F(LoginTest, ADamagedPageInTheDataOrLogFileStopsTheSignIn) {
    struct Case {
        QString taxId;
        bool logFile;
    };
    const Case cases[] = {{firstId, false}, {secondId, true}};
    for (const Case& c : cases) {
        addEnterprise(c.taxId, QStringLiteral("企业") + c.taxId);
        // The first enterprise gets its data file damaged, the second its log file, and the rows
        // go into a table of that file.
        const QString damaged = c.logFile ? logFile(c.taxId) : dataFile(c.taxId);
        const QString table = c.logFile ? QStringLiteral("rizi (context)") : QStringLiteral("dktemp (mw)");
        // 3000 rows of 200 characters fill many 4096-byte pages, so the damaged page holds rows
        // only.
        ASSERT_TRUE(makeSqliteFile(damaged, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                            "FROM n WHERE i < 3000) INSERT INTO %1 SELECT "
                                                            "printf('%0200d', i) FROM n")
                                                 .arg(table)}));
        // The second page from the end: a page of those rows, far from the header and the operators.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Guards the page arithmetic: the file must be longer than 40 pages.
        ASSERT_GT(file.size(), 40 * 4096);
        ASSERT_TRUE(file.seek(file.size() - 2 * 4096));
        // One whole page is overwritten with a fixed byte, and the file's size stays the same.
        file.write(QByteArray(4096, '\x5a'));
    }
    openLogin();
    QTableView* grid = control<QTableView>("DBGrid1");
    for (const Case& c : cases) {
        const QString damaged = c.logFile ? logFile(c.taxId) : dataFile(c.taxId);
        SCOPED_TRACE(damaged.toStdString());
        const qint64 size = QFileInfo(damaged).size();
        // Selects the grid row of this case's enterprise.
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            if (window->service().enterprises()->textAt(row, QStringLiteral("nsdjh")) == c.taxId)
                grid->setCurrentIndex(grid->model()->index(row, 0));
        }
        messages.clear();
        signIn(QStringLiteral("admin"), QStringLiteral("804917"));
        ASSERT_FALSE(messages.shown().isEmpty());
        const QString text = messages.last().text;
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        // The error names the damaged file and carries both expected texts.
        EXPECT_TRUE(text.contains(damaged) && text.contains(QStringLiteral("已损坏")) &&
                    text.contains(QStringLiteral("还原")))
            << text.toStdString();
        // The message must not carry the not-found text.
        EXPECT_FALSE(text.contains(QStringLiteral("找不到")));
        EXPECT_FALSE(dm->LoginOk);
        EXPECT_TRUE(window->isVisible());
        // The refused sign-in does not change the damaged file's size.
        EXPECT_EQ(QFileInfo(damaged).size(), size);
    }
}

TEST_F(LoginTest, BookkeepingWaitsUntilTheDataModuleIsConnected) {
    addEnterprise(firstId, QStringLiteral("第一企业"), true, QStringLiteral("0"));
    struct Case {
        const char* label;
        std::function<void()> spoil;
        QString message;
    };
    // Each spoil stays done, so the second case runs with the first case's file still removed.
    const Case cases[] = {
        {"region database missing", [&] { QFile::remove(folder.file(QStringLiteral("mfcdou.dll"))); },
         QStringLiteral("找不到区域编码文件")},
        {"log file missing", [&] { QFile::remove(logFile(firstId)); },
         QStringLiteral("找不到纳税登记号") + firstId + QStringLiteral("的数据文件")},
    };
    for (const Case& c : cases) {
        c.spoil();
        // Messages are cleared so that the last one belongs to this case.
        messages.clear();
        openLogin();
        signIn(QStringLiteral("admin"), QStringLiteral("804917"));
        expectLastError(c.message);
        expectEnded();
        // When the sign-in fails this way the connection is closed, and neither the begin flag nor
        // the remembered enterprise has been written.
        EXPECT_FALSE(dm->ADOConnection1->isOpen()) << c.label;
        EXPECT_EQ(systemValue(QStringLiteral("SELECT f_begin FROM qvsys")).toString(), QStringLiteral("0")) << c.label;
        EXPECT_EQ(systemValue(QStringLiteral("SELECT f_pos FROM pass")).toString(), QString()) << c.label;
    }
}

// Locate asks for text through the message service and moves to the first tax id containing it.
// The cases run in order, so a case that finds nothing leaves the row the previous case chose.
TEST_F(LoginTest, LocateFindsTheFirstTaxIdContainingTheText) {
    for (const char* id : {"110101000000001", "440300912345678", "330100123456789", "5101001234ABCDE"})
        addEnterprise(QLatin1String(id), QStringLiteral("企业"));
    openLogin();
    DataSet* list = window->service().enterprises();
    const struct {
        std::optional<QString> typed;
        const char* expected;
    } cases[] = {
        {QStringLiteral("1234"), "440300912345678"},  // the first in the list's order
        {QStringLiteral("abcd"), "5101001234ABCDE"},  // case ignored
        {QStringLiteral("%"), "5101001234ABCDE"},     // no wildcard: nothing found, nothing moves
        {std::nullopt, "5101001234ABCDE"},            // cancelled
        {QString(), "5101001234ABCDE"},
        {QStringLiteral("0100"), "110101000000001"},
    };
    for (const auto& c : cases) {
        // The scripted answer is the text the prompt returns; nullopt stands for cancelling it.
        messages.answerInput(c.typed);
        control<QMenu>("PopupMenu1")->findChild<QAction*>(QStringLiteral("N1"))->trigger();
        EXPECT_EQ(list->text(QStringLiteral("nsdjh")), QLatin1String(c.expected))
            << c.typed.value_or("(cancel)").toStdString();
        // The grid's current row follows the dataset's record.
        EXPECT_EQ(control<QTableView>("DBGrid1")->currentIndex().row(), list->recNo());
    }
    const auto asked = messages.shown().first();
    // The first message shown is the prompt, an input request with its own caption and text.
    EXPECT_EQ(asked.kind, Kind::Input);
    EXPECT_EQ(asked.caption, QStringLiteral("请输入纳税号"));
    EXPECT_EQ(asked.text, QStringLiteral("请输入纳税登记号"));
}

TEST_F(LoginTest, LeavingWithoutSigningInLeavesLoginOkFalse) {
    addEnterprise(firstId, QStringLiteral("第一企业"));
    openLogin();
    // Escape is no way out: the window stays, asks nothing and the sign-in can go on.
    QTest::keyClick(control("Edit2"), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(messages.shown().isEmpty());
    // Answering Cancel to the leave question keeps the window open.
    messages.answer(MsgAnswer::Cancel);
    click("RzBitBtn_close");
    EXPECT_TRUE(window->isVisible());
    const auto asked = messages.last();
    EXPECT_EQ(asked.caption, QStringLiteral("系统登录"));
    EXPECT_EQ(asked.text, QStringLiteral("是否退出系统"));
    EXPECT_EQ(asked.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    // Answering Ok to the same question ends the login.
    messages.answer(MsgAnswer::Ok);
    click("RzBitBtn_close");
    expectEnded();

    // By the title bar.
    openLogin();
    // LoginOk is set true before closing by the title bar, so expectEnded shows that the close
    // clears it.
    dm->LoginOk = true;
    window->close();
    expectEnded();
}

TEST_F(LoginTest, AnUnusableSystemDatabaseEndsTheProgram) {
    // Without the system database, opening the window fails: the connection error is shown and the
    // program ends before any sign-in.
    ASSERT_TRUE(QFile::remove(systemDb()));
    openLogin();
    expectLastError(QStringLiteral("数据库连接失败"));
    expectEnded();
}

TEST_F(LoginTest, TheWindowShowsItsControlsAndNoPassword) {
    openLogin();
    EXPECT_EQ(window->objectName(), QStringLiteral("Frm_login"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统"));
    auto* grid = control<QTableView>("DBGrid1");
    // The grid's first two columns are the tax id and then the enterprise name.
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("纳税登记号"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("企业名称"));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The code field takes up to 10 characters and the password field up to 15.
    EXPECT_EQ(control<QLineEdit>("Edit2")->maxLength(), 10);
    EXPECT_EQ(control<QLineEdit>("MaskEdit1")->maxLength(), 15);
    // The password field masks its text, and the tooltips name the initial user only, never the
    // password the tests sign in with.
    EXPECT_EQ(control<QLineEdit>("MaskEdit1")->echoMode(), QLineEdit::Password);
    for (const char* edit : {"Edit2", "MaskEdit1"}) {
        EXPECT_EQ(control(edit)->toolTip(), QStringLiteral("初始用户:admin"));
        EXPECT_FALSE(control(edit)->toolTip().contains(QStringLiteral("804917")));
    }
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"RzBitBtn_new", "新增(&N)"},
                   {"RzBitBtn_changePwd", "修改密码(&E)"},
                   {"RzBitBtn_del", "删除(&D)"},
                   {"RzBitBtn_login", "登陆(&O)"},
                   {"RzBitBtn_close", "退出(&E)"}};
    // Each button keeps its text with its accelerator.
    for (const auto& b : buttons) EXPECT_EQ(control<QPushButton>(b.name)->text(), QString::fromUtf8(b.text));
    // The login window keeps the frame windows' rule: no default button.
    expectButtonsPressedOnlyWhenFocused(window.get());
}

}  // namespace
