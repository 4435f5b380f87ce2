// Deleting selected rows from the query list: only invoices the tax authority has not certified
// go, with their own goods lines, all or nothing, each logged once the deletion holds.
#include "invoicefile.h"
#include "querydeletion.h"

using namespace query;

namespace {

// Four selected rows numbered 00000001 to 00000004 under code, one per result code, each with two
// goods lines. selected keeps the ids that add returns, in that order.
class QueryDeletionTest : public InvoiceFileTest {
protected:
    void SetUp() override {
        InvoiceFileTest::SetUp();
        // Rows with 00 and 01 are skipped as certified; rows with 02 and 06 can be deleted, as the
        // first test shows.
        const char* codes[] = {"00", "01", "02", "06"};
        for (int i = 0; i < 4; ++i) {
            const QString number = QStringLiteral("0000000%1").arg(i + 1);
            selected << add({.fphm = number, .sy = QStringLiteral("2612000101A0101%1").arg(i), .jg = codes[i]});
            addGoods(code, number, 1, QStringLiteral("货物%1").arg(i + 1));
            addGoods(code, number, 2, QStringLiteral("服务%1").arg(i + 1));
        }
        // Not selected: one awaiting certification, one of another code with a selected number.
        add({.fphm = "00000005", .sy = "2612000102A01010", .jg = "06"});
        // This row has the same number as a selected row but sits under otherCode, with its own
        // goods line. Deleting invoices and their goods must therefore match code and number
        // together.
        add({.fphm = "00000003", .fpdm = otherCode, .sy = "2612000102A01011", .jg = "06"});
        addGoods(otherCode, QStringLiteral("00000003"), 1, QStringLiteral("别家的货物"));
    }

    // Invoices are listed as code/number and ordered so that lists compare directly.
    QStringList storedInvoices() {
        return column(QStringLiteral("SELECT fpdm || '/' || fphm FROM dktemp ORDER BY fpdm, fphm"));
    }
    QStringList storedGoods() {
        return column(QStringLiteral("SELECT GoodsName FROM BarCodeInvDetail ORDER BY fpdm, fphm, GoodsIndex"));
    }

    const QString code = QStringLiteral("1100261130");
    const QString otherCode = QStringLiteral("3100261140");
    QVector<qint64> selected;
    QStringList logged;
    // Collects each log context, so tests can check what was logged and in which order.
    LogWriter log = [this](const QString& context) { logged << context; };
};

// Only 00000003 (02) and 00000004 (06) go, with their four goods lines. The unselected 06 row and
// otherCode's 00000003 stay. Each log context is 删除记录 followed by the code and then the number.
TEST_F(QueryDeletionTest, AMixedSelectionLosesOnlyItsUncertifiedInvoicesAndTheirGoods) {
    messages.answer(MsgAnswer::Ok);
    const DeletionResult result = deleteSelected(conn, selected, log);

    EXPECT_EQ(result.deleted, 2);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_FALSE(result.failed());
    EXPECT_EQ(storedInvoices(),
              (QStringList{code + "/00000001", code + "/00000002", code + "/00000005", otherCode + "/00000003"}));
    EXPECT_EQ(storedGoods(), (QStringList{"货物1", "服务1", "货物2", "服务2", "别家的货物"}));
    EXPECT_EQ(logged, (QStringList{"删除记录" + code + "00000003", "删除记录" + code + "00000004"}));
    ASSERT_EQ(messages.shown().size(), 1);
    const auto& question = messages.shown().first();
    EXPECT_EQ(question.caption, QStringLiteral("数据删除"));
    EXPECT_EQ(question.text, QStringLiteral("数据将不可恢复，确定要删除选中数据？"));
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(question.defaultAnswer, MsgAnswer::Cancel);
}

// Cancel on the question and an empty selection both leave every row in place and write no log.
TEST_F(QueryDeletionTest, CancelOrAnEmptySelectionDeletesNothing) {
    const QStringList invoices = storedInvoices();
    messages.answer(MsgAnswer::Cancel);
    EXPECT_EQ(deleteSelected(conn, selected, log).deleted, 0);
    messages.answer(MsgAnswer::Ok);
    EXPECT_EQ(deleteSelected(conn, {}, log).deleted, 0);
    EXPECT_EQ(storedInvoices(), invoices);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(messages.shown().size(), 2);
}

// The trigger aborts the delete of 00000004 after 00000003 has gone. The result must report
// failure with 0 deleted, the tables as before and no log. The error box carries both its own
// sentence and the trigger's message, and no transaction is left open.
TEST_F(QueryDeletionTest, AFailureKeepsTheWholeSelectionAndSaysSo) {
    // The second deletable invoice cannot go; the first must come back with its goods lines.
    conn.exec(
        QStringLiteral("CREATE TRIGGER held BEFORE DELETE ON dktemp WHEN old.fphm = '00000004' "
                       "BEGIN SELECT RAISE(ABORT, '记录被占用'); END"));
    const QStringList invoices = storedInvoices();
    const QStringList goods = storedGoods();
    messages.answer(MsgAnswer::Ok);
    const DeletionResult result = deleteSelected(conn, selected, log);

    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(storedInvoices(), invoices);
    EXPECT_EQ(storedGoods(), goods);
    EXPECT_TRUE(logged.isEmpty());
    const auto shown = messages.last();
    EXPECT_EQ(shown.caption, QStringLiteral("数据删除"));
    EXPECT_EQ(shown.icon, MsgIcon::Error);
    EXPECT_TRUE(shown.text.contains(QStringLiteral("所选记录均未删除"))) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("记录被占用"))) << shown.text.toStdString();
    EXPECT_FALSE(conn.inTransaction());
}

}  // namespace
