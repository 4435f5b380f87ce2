// The operation log viewer: the rows of a range of days, every row, and how it opens and closes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>

#include "Unit_mdi.h"
#include "Unit_rizi.h"
#include "childwindows.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "register_admin.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using signedin::taxId;

// Each test begins signed in over its own program folder with five log rows around 12 December,
// and builds the viewer itself, so it can first change the log table.
class LogViewerTest : public ::testing::Test {
protected:
    // The ASSERTs end the test at once if the folder or the sign-in failed, since every later step
    // goes through dm.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        // The edges of 12 December, in the order they were logged.
        for (const char* moment : {"2026-12-12 23-59-59", "2026-12-11 23-59-59", "2026-12-12 00-00-00",
                                   "2026-12-13 00-00-00", "2026-12-12 10-30-00"})
            log(QLatin1String(moment));
    }
    // The viewer is freed before the data module, and Clock is reset so each test starts from its
    // default.
    void TearDown() override {
        viewer.reset();
        dm.reset();
        Clock::reset();
    }

    // Inserts straight into the rizi table as admin. The moment, with dashes in its time part, is
    // the same text the grid shows back, so tests compare plain texts.
    void log(const QString& moment) {
        dm->ADOConnection_rizi->exec(
            QStringLiteral("INSERT INTO rizi (\"user\", \"date\", context) VALUES ('admin', ?, ?)"),
            {moment, QStringLiteral("行为 ") + moment});
    }
    // The time column of the grid, top to bottom.
    QStringList shownMoments() {
        // Column 1 is the time column, as the header checks in OpensEmptyOnToday confirm.
        QAbstractItemModel* model = viewer->findChild<QTableView*>(QStringLiteral("cxGrid1"))->model();
        QStringList moments;
        for (int row = 0; row < model->rowCount(); ++row) moments << model->index(row, 1).data().toString();
        return moments;
    }
    // Only sets the pickers; the grid changes when a query button is pressed afterwards.
    void pickDays(const QDate& from, const QDate& to) {
        viewer->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"))->setDate(from);
        viewer->findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"))->setDate(to);
    }
    void press(const char* button) { viewer->findChild<QPushButton*>(QLatin1String(button))->click(); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_rizi> viewer;
};

// dd_rizi is closed first to show that the viewer opens it again. Both pickers start on 12
// December 2026, the date the tests take as today, and no rows show before a query.
TEST_F(LogViewerTest, OpensEmptyOnToday) {
    dm->dd_rizi->close();
    viewer = std::make_unique<Tfrm_rizi>();
    EXPECT_TRUE(shownMoments().isEmpty());
    EXPECT_EQ(viewer->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"))->date(), QDate(2026, 12, 12));
    EXPECT_EQ(viewer->findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"))->date(), QDate(2026, 12, 12));
    // The shared log table is open again, so the actions of this session are logged.
    EXPECT_TRUE(dm->dd_rizi->isActive());
    QAbstractItemModel* model = viewer->findChild<QTableView*>(QStringLiteral("cxGrid1"))->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("操作员"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("时间"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("内容"));
}

// Rows keep the order they were logged in and are not sorted by time. A reversed range gives the
// same rows as the ordered one. The all button shows all five rows, even right after the last pick
// found none, and no message appears along the way.
TEST_F(LogViewerTest, ShowsTheChosenDaysOrEverything) {
    struct Case {
        QDate from, to;
        QStringList moments;
    };
    const Case cases[] = {
        // One day: its first and last second are in, the next midnight is out.
        {QDate(2026, 12, 12),
         QDate(2026, 12, 12),
         {"2026-12-12 23-59-59", "2026-12-12 00-00-00", "2026-12-12 10-30-00"}},
        {QDate(2026, 12, 11),
         QDate(2026, 12, 12),
         {"2026-12-12 23-59-59", "2026-12-11 23-59-59", "2026-12-12 00-00-00", "2026-12-12 10-30-00"}},
        {QDate(2026, 12, 13), QDate(2026, 12, 31), {"2026-12-13 00-00-00"}},
        // Days picked the wrong way round are the same days.
        {QDate(2026, 12, 12),
         QDate(2026, 12, 11),
         {"2026-12-12 23-59-59", "2026-12-11 23-59-59", "2026-12-12 00-00-00", "2026-12-12 10-30-00"}},
        // The last day the picker offers: no bound past it cuts the rows off.
        {QDate(2026, 12, 13), QDate(9999, 12, 31), {"2026-12-13 00-00-00"}},
        {QDate(2027, 1, 1), QDate(2027, 1, 1), {}},
    };
    viewer = std::make_unique<Tfrm_rizi>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " .. " + c.to.toString(Qt::ISODate).toStdString());
        pickDays(c.from, c.to);
        press("RzBitBtn_find");
        EXPECT_EQ(shownMoments(), c.moments);
    }
    press("RzBitBtn_all");
    EXPECT_EQ(shownMoments().size(), 5);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A row written by WriteRizi shows only once the query runs again. It falls on today, so the
// second query finds the three seeded rows of 12 December plus the new one.
TEST_F(LogViewerTest, RowsLoggedMeanwhileAppearWithTheNextQuery) {
    viewer = std::make_unique<Tfrm_rizi>();
    press("RzBitBtn_find");
    ASSERT_EQ(shownMoments().size(), 3);
    WriteRizi(QStringLiteral("登录系统"));
    EXPECT_EQ(shownMoments().size(), 3);
    press("RzBitBtn_find");
    EXPECT_EQ(shownMoments().size(), 4);
    EXPECT_TRUE(shownMoments().contains(QStringLiteral("2026-12-12 10-30-00")));
}

// Messages from opening the main window are cleared before the check. frm_rizi reads false only
// after the deferred delete has run, and only then is the caption MainTitle again. mw is freed
// inside the test, before the fixture frees dm.
TEST_F(LogViewerTest, CaptionFollowsTheViewerInTheMainWindow) {
    registerAdminWindows();
    dm->LoginOk = true;
    dm->BeginFlag = QStringLiteral("1");
    dm->BackDate = Clock::today();
    dm->BackDays = QStringLiteral("30");
    auto mw = signedin::showMainWindow();
    messages.clear();

    const ChildWindowEntry* entry = registeredChildWindow(QStringLiteral("frm_rizi"));
    ASSERT_NE(entry, nullptr);
    mw->addChild(entry->create(), entry->marginWidth, entry->marginHeight);
    ASSERT_TRUE(frm_rizi);
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle + QStringLiteral("   -->日志"));
    frm_rizi->findChild<QPushButton*>(QStringLiteral("RzBitBtn_close"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_rizi);
    EXPECT_TRUE(mw->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle);
    mw.reset();
}

}  // namespace
