// The data module: connections for an enterprise, the operation log, the registry values and the
// couplings that keep the query, correction and import windows in step with the current rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

#include "clock.h"
#include "datamodule.h"
#include "datamodulecouplings.h"
#include "registry.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using signedin::taxId;

// Each test gets a fresh program folder holding the enterprise's files and a data module rooted
// there, signed in as admin for taxId. SetUp does not connect, so each test calls
// connectEnterprise itself, and a test can act on the module before it is connected.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(signedin::copyEnterpriseFiles(folder));
        dm = std::make_unique<TDataModule1>(folder.path());
        dm->AppPath = folder.path();
        dm->CurNsdjh = taxId;
        dm->UserCode = QStringLiteral("admin");
    }
    // Clock::reset undoes a fixed time a test set with Clock::setFixed, so it does not carry over
    // into the next test.
    void TearDown() override {
        dm.reset();
        Clock::reset();
    }

    // fphm is the last eight characters of sy: for sy 2611000101A01010 it is 01A01010, the number
    // the staged row in the import test carries. kprq defaults to 2026-11-03, the date the
    // correction window's picker is checked against.
    void addInvoice(const QString& sy, const QString& mw, double sl,
                    const QString& kprq = QStringLiteral("2026-11-03 00:00:00")) {
        dm->ADOConnection1->exec(
            QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, mw, sl, kprq, jg, jhjje, jhjse, xfdjh) "
                           "VALUES ('1100000000', ?, ?, ?, ?, ?, '06', 100.5, 17, '310101987654321')"),
            {sy.right(8), sy, mw, sl, kprq});
    }

    TestProgramFolder folder;
    // Records every message the module shows. Several tests expect it to stay empty.
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
};

TEST_F(DataModuleTest, ConnectsTheEnterpriseAndOpensItsDataSets) {
    ASSERT_NO_THROW(dm->connectEnterprise());
    EXPECT_TRUE(dm->ADOConnection1->isOpen());
    EXPECT_TRUE(dm->ADOConnection_rizi->isOpen());
    EXPECT_TRUE(dm->ADOConnection3->isOpen());
    for (DataSet* set : {dm->ds_user, dm->dd_dktemp, dm->dd_dktemp2, dm->dd_dktemp4, dm->dd_jgmc, dm->dd_dkdatain,
                         dm->dd_charinfo, dm->dd_jiaquan, dm->dd_region, dm->dd_rizi})
        EXPECT_TRUE(set->isActive()) << set->name().toStdString();
    // The admin row is looked up with f_user ADMIN, although UserCode is admin. The password is
    // checked through VerifyPassword against the stored f_password, not compared as text.
    EXPECT_TRUE(dm->ds_user->locate(QStringLiteral("f_user"), QStringLiteral("ADMIN")));
    EXPECT_TRUE(
        TDataModule1::VerifyPassword(QStringLiteral("804917"), dm->ds_user->text(QStringLiteral("f_password"))));
    // Connecting also points the global DataModule1 at this module.
    EXPECT_EQ(DataModule1, dm.get());
}

TEST_F(DataModuleTest, MissingOrUnsafeEnterpriseFilesAreRefused) {
    dm->CurNsdjh = QStringLiteral("999999999999999");
    // An unknown tax id throws rather than creating an empty data file. A relative path given as
    // the id is refused the same way.
    EXPECT_THROW(dm->connectEnterprise(), DbError);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("data/999999999999999.dat"))));
    dm->CurNsdjh = QStringLiteral("../Mfcqv");
    EXPECT_THROW(dm->connectEnterprise(), DbError);
}

TEST_F(DataModuleTest, InvoiceDataSetsShowTheResultName) {
    dm->connectEnterprise();
    addInvoice(QStringLiteral("2611000101A01010"), QString(84, QLatin1Char('1')), 17);
    dm->dd_dktemp->requery();
    // Invoices are inserted with jg 06. The data set shows the matching result name under jgmc,
    // not the code.
    EXPECT_EQ(dm->dd_dktemp->text(QStringLiteral("jgmc")), QStringLiteral("待认证"));
}

TEST_F(DataModuleTest, WriteRiziAppendsTheOperatorMomentAndSentence) {
    dm->connectEnterprise();
    Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
    WriteRizi(QStringLiteral("登录系统"));
    QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT \"user\", \"date\", context FROM rizi"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("admin"));
    // The time of day is written with hyphens, 09-05-07, not colons.
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2026-12-01 09-05-07"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("登录系统"));
    EXPECT_FALSE(q.next());
}

// There are three writes: the first comes before any connection and the second has a UserCode too
// long for its column. Only the third lands, no message is shown, and dd_rizi ends in Browse, so a
// failed post does not block later rows.
TEST_F(DataModuleTest, WriteRiziLosesRowsSilentlyWhenTheyCannotBeWritten) {
    WriteRizi(QStringLiteral("before sign-in"));  // log file not open
    dm->connectEnterprise();
    dm->UserCode = QString(30, QLatin1Char('u'));  // longer than the column: the post fails
    WriteRizi(QStringLiteral("too long"));
    dm->UserCode = QStringLiteral("admin");
    WriteRizi(QStringLiteral("after"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(dm->ADOConnection_rizi->scalar(QStringLiteral("SELECT group_concat(context) FROM rizi")).toString(),
              QStringLiteral("after"));
    EXPECT_EQ(dm->dd_rizi->state(), DataSet::State::Browse);
}

TEST_F(DataModuleTest, RegistryValuesForTheScannerLibraries) {
    Registry registry(folder.file(Registry::defaultFileName()));
    const QString hklm = QStringLiteral("HKEY_LOCAL_MACHINE");
    ASSERT_TRUE(registry.openKey(hklm, QStringLiteral("Software\\Velquor Information\\DOU"), false));
    // SYSTEM DIRECTORY is already the program folder before anything in this test writes to the
    // registry.
    EXPECT_EQ(registry.readString(QStringLiteral("SYSTEM DIRECTORY")), folder.path());
    // The scanner key is never created by us.
    EXPECT_FALSE(registry.keyExists(hklm, QStringLiteral("Software\\Scanner Information\\USB")));

    // A scanner key is created here with another MANUFACTURER. WriteScanReg must overwrite that
    // value, not only fill in a missing key.
    ASSERT_TRUE(registry.openKey(hklm, QStringLiteral("Software\\Scanner Information\\USB"), true));
    registry.writeString(QStringLiteral("MANUFACTURER"), QStringLiteral("Other"));
    dm->WriteScanReg();
    Registry reread(folder.file(Registry::defaultFileName()));
    // Reopened with a leading backslash, the path still reaches the key written above.
    ASSERT_TRUE(reread.openKey(hklm, QStringLiteral("\\Software\\Scanner Information\\USB"), false));
    EXPECT_EQ(reread.readString(QStringLiteral("MANUFACTURER")), QStringLiteral("Zuvudur"));
}

TEST_F(DataModuleTest, DeleteFolderRemovesEverythingInIt) {
    const QString path = folder.file(QStringLiteral("scan"));
    QDir().mkpath(path + QStringLiteral("/inner"));
    QFile f(path + QStringLiteral("/inner/page.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    DeleteFolder(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    // A second call on a missing folder must neither throw nor show anything.
    DeleteFolder(path);  // already gone: nothing happens
}

// Stand-ins for the windows the couplings serve, with the controls they write.
struct FakeWindow {
    // The object names are the only link between these widgets and the couplings. The window's
    // name and each control's name must match the real windows' names.
    explicit FakeWindow(const char* name) { widget.setObjectName(QLatin1String(name)); }
    template <typename W>
    W* add(const char* name) {
        // Parented to widget, so the controls are deleted with the FakeWindow.
        auto* w = new W(&widget);
        w->setObjectName(QLatin1String(name));
        return w;
    }
    QWidget widget;
};

TEST_F(DataModuleTest, CorrectionWindowCipherLinesFollowTheCipherLength) {
    dm->connectEnterprise();
    DataModuleCouplings couplings(dm.get());
    FakeWindow edit("frm_edit");
    QLineEdit* lines[] = {edit.add<QLineEdit>("Edit_mw1"), edit.add<QLineEdit>("Edit_mw2"),
                          edit.add<QLineEdit>("Edit_mw3"), edit.add<QLineEdit>("Edit_mw4")};
    auto* picker = edit.add<QDateTimeEdit>("DTP1");
    auto* rates = edit.add<QComboBox>("dbe_sl");
    rates->addItems(
        {QStringLiteral("17"), QStringLiteral("13"), QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("6")});

    // Cycles through 16 distinct characters, so each slice of the text is told apart from its
    // neighbours.
    auto cipher = [](int length) {
        QString text;
        for (int i = 0; i < length; ++i) text += QLatin1Char("0123456789<>+-*/"[i % 16]);
        return text;
    };
    struct Case {
        int length;
        int width;
    };
    // Lengths on each side of the bounds: 84 splits by 21, 85 and 108 split by 27, 109 and 112
    // split by 28. For example, 85 characters give lines of 27, 27, 27 and 4.
    const Case cases[] = {{84, 21}, {85, 27}, {108, 27}, {109, 28}, {112, 28}};
    int n = 0;
    for (const Case& c : cases)
        addInvoice(QStringLiteral("26110001%1A01010").arg(++n, 2, 10, QLatin1Char('0')), cipher(c.length), 17);
    dm->dd_dktemp->requery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QString mw = cipher(c.length);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i]->text(), mw.mid(i * c.width, c.width));
        dm->dd_dktemp->next();
    }
    // Back on the first row, the picker shows that row's kprq, the default 2026-11-03.
    dm->dd_dktemp->first();
    EXPECT_EQ(picker->date(), QDate(2026, 11, 3));
}

TEST_F(DataModuleTest, CorrectionWindowRateFollowsEveryListedRate) {
    dm->connectEnterprise();
    DataModuleCouplings couplings(dm.get());
    FakeWindow edit("frm_edit");
    auto* rates = edit.add<QComboBox>("dbe_sl");
    rates->addItems({QStringLiteral("17"), QStringLiteral("13"), QStringLiteral("11"), QStringLiteral("10"),
                     QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3")});
    // A rate off the list (16) leaves the previous row's selection.
    const double stored[] = {13, 11, 10, 5, 3, 16, 17};
    const char* shown[] = {"13", "11", "10", "5", "3", "3", "17"};
    int n = 0;
    for (double rate : stored)
        addInvoice(QStringLiteral("26110001%1A01010").arg(++n, 2, 10, QLatin1Char('0')), QString(), rate);
    dm->dd_dktemp->requery();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rates->currentText(), QLatin1String(shown[i])) << "stored rate " << stored[i];
        dm->dd_dktemp->next();
    }
}

TEST_F(DataModuleTest, QueryWindowLabelsShowPeriodVolumeAndPage) {
    dm->connectEnterprise();
    DataModuleCouplings couplings(dm.get());
    FakeWindow query("frm_query");
    const char* names[] = {"lbl_year", "lbl_month", "lbl_day", "lbl_che", "lbl_page"};
    QLabel* labels[5];
    for (int i = 0; i < 5; ++i) labels[i] = query.add<QLabel>(names[i]);
    addInvoice(QStringLiteral("2611012324A01010"), QString(), 17);
    dm->dd_dktemp->requery();
    // With sy 2611012324A01010 the labels read year 26, month 11, day 01, volume 0123 and page 24.
    const char* expected[] = {"26", "11", "01", "0123", "24"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(labels[i]->text(), QLatin1String(expected[i])) << names[i];
}

TEST_F(DataModuleTest, ImportWindowComparesTheStoredInvoiceWithTheStagedResult) {
    dm->connectEnterprise();
    DataModuleCouplings couplings(dm.get());
    const QString mw = QString(21, QLatin1Char('1')) + QString(21, QLatin1Char('2')) + QString(21, QLatin1Char('3')) +
                       QString(21, QLatin1Char('4'));
    addInvoice(QStringLiteral("2611000101A01010"), mw, 17);
    addInvoice(QStringLiteral("2611000102A01010"), mw, 17, QStringLiteral("2026-10-09 00:00:00"));
    // Staged: the first invoice with another amount and third cipher line, then one that matches nothing.
    dm->ADOConnection1->exec(
        QStringLiteral("INSERT INTO dkdatain (sy, fpdm, fphm, jhjje, jhjse, xfdjh, kprq, mw) VALUES "
                       "('2611000101a01010', '1100000000', '01A01010', 99, 17, '310101987654321', "
                       "'2026-11-03 00:00:00', ?), "
                       "('2611999999A01010', '1', '2', 0, 0, '', '2026-01-01 00:00:00', '')"),
        {mw.left(42) + QString(21, QLatin1Char('9')) + mw.right(21)});
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET fphm = substr(sy, 9)"));
    dm->dd_dktemp2->requery();
    // The values shown belong to the first invoice, not this current second row with kprq
    // 2026-10-09. So the stored invoice is found from the staged row, not from dd_dktemp2's
    // position.
    dm->dd_dktemp2->last();  // on the second invoice before the import window looks

    FakeWindow import("frm_DataIn");
    auto* kprq = import.add<QLineEdit>("edit_kprq");
    auto* label = import.add<QLabel>("Label9");
    auto* amount = import.add<QLineEdit>("DBje1");
    auto* tax = import.add<QLineEdit>("DBse1");
    auto* line3 = import.add<QLineEdit>("Edit_mw3");
    auto* line4 = import.add<QLineEdit>("Edit_mw4");
    import.widget.setProperty("RowEdited", true);
    dm->dd_dkdatain->requery();
    dm->dd_dkdatain->first();

    // Red marks a stored value that differs from the staged one, and blue one that agrees. The
    // stored amount 100.50 against a staged 99 is red. The third cipher line shows the stored 3s
    // against the staged 9s, so it is red.
    const QColor red(255, 0, 0), blue(39, 64, 150);
    // The stored kprq is shown as yyyy/MM/dd.
    EXPECT_EQ(kprq->text(), QStringLiteral("2026/11/03"));
    // Volume 0001 and page 01 are taken from the invoice's sy, 2611000101A01010.
    EXPECT_EQ(label->text(), QStringLiteral("请到第0001册、第01页查看原始发票"));
    EXPECT_EQ(amount->text(), QStringLiteral("100.50"));
    EXPECT_EQ(amount->palette().color(QPalette::Text), red);
    // The tax shows "17.00" against a staged 17: the same amount, whatever the texts.
    EXPECT_EQ(tax->text(), QStringLiteral("17.00"));
    EXPECT_EQ(tax->palette().color(QPalette::Text), blue);
    EXPECT_EQ(line3->text(), QString(21, QLatin1Char('3')));
    EXPECT_EQ(line3->palette().color(QPalette::Text), red);
    EXPECT_EQ(line4->palette().color(QPalette::Text), blue);
    EXPECT_EQ(kprq->palette().color(QPalette::Text), blue);
    EXPECT_FALSE(import.widget.property("RowEdited").toBool());

    // This staged row's sy matches no stored invoice, so the first row's values must be cleared,
    // not left shown.
    dm->dd_dkdatain->next();  // matches no stored invoice: nothing of the first stays shown
    EXPECT_EQ(label->text(), QStringLiteral("请拿原始发票进行对比"));
    for (QLineEdit* field : {kprq, amount, tax, line3, line4}) EXPECT_EQ(field->text(), QString());
}

// With no window present, moving through dd_dktemp and dd_dkdatain must show nothing. The closed
// dd_dktemp2 must not be reopened by the couplings.
TEST_F(DataModuleTest, CouplingsDoNothingWithoutTheirWindows) {
    dm->connectEnterprise();
    DataModuleCouplings couplings(dm.get());
    addInvoice(QStringLiteral("2611000101A01010"), QString(84, QLatin1Char('1')), 17);
    dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dkdatain (sy) VALUES ('2611000101A01010')"));
    dm->dd_dktemp2->close();
    dm->dd_dktemp->requery();
    dm->dd_dkdatain->requery();
    EXPECT_FALSE(dm->dd_dktemp2->isActive());
    EXPECT_TRUE(messages.shown().isEmpty());
}

}  // namespace
