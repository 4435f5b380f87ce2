// Qt's file dialog as the program shows it, on a machine set to LANG=C with a screen of 1280 by 800:
// its titles, buttons, the type names of folders and files and the dates of files all in Chinese, and
// its columns in full. A program of its own, because the locale is read from the environment and the
// screen from the platform's settings before the application object exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "offscreenscreens.h"
#include "qtmessageservice.h"
#include "translation.h"

namespace {

struct Shown {
    QStringList titles;
    QMap<QString, QStringList> rows;  // name: size, type, date
    QString lookIn;
    QStringList buttons;
};

void read(QFileDialog* dialog, Shown& shown) {
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* model = tree->model();
    // The folder is read in the background.
    for (int i = 0; i < 500 && model->rowCount(tree->rootIndex()) < 2; ++i) QTest::qWait(20);
    for (int c = 0; c < model->columnCount(); ++c) shown.titles << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r) {
        QStringList cells;
        for (int c = 1; c < model->columnCount(); ++c) cells << model->index(r, c, tree->rootIndex()).data().toString();
        shown.rows.insert(model->index(r, 0, tree->rootIndex()).data().toString(), cells);
    }
    if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))) shown.lookIn = label->text();
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
        for (QPushButton* button : box->findChildren<QPushButton*>()) shown.buttons << button->text();
}

TEST(FileDialog, SpeaksChineseThroughoutUnderACLocale) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("备份")));
    QFile file(folder.filePath(QStringLiteral("清单.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(500, 'a'));
    ASSERT_TRUE(file.flush());
    const QDateTime written(QDate(2026, 11, 20), QTime(9, 5));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog shown";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        read(dialog, shown);
        dialog->reject();
    });
    QtMessageService service;
    EXPECT_EQ(service.openFileName(QStringLiteral("打开"), folder.path(), QString()), QString());

    EXPECT_EQ(shown.titles, (QStringList{"名称", "体积", "类型", "修改日期"}));
    ASSERT_TRUE(shown.rows.contains(QStringLiteral("备份")));
    ASSERT_TRUE(shown.rows.contains(QStringLiteral("清单.txt")));
    EXPECT_EQ(shown.rows.value(QStringLiteral("备份")).value(1), QStringLiteral("文件夹"));
    const QStringList text = shown.rows.value(QStringLiteral("清单.txt"));
    EXPECT_EQ(text.value(2), QStringLiteral("2026/11/20 09:05"));
    // The size's unit and the file's type, as the machine's type catalogue names it: no English word.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    EXPECT_FALSE(text.value(0).contains(word)) << text.value(0).toStdString();
    EXPECT_FALSE(text.value(1).contains(word)) << text.value(1).toStdString();
    EXPECT_EQ(shown.lookIn, QStringLiteral("查找范围："));
    // Only Qt's own formatting is Chinese: the C library, which X11 window titles go through, and
    // the helper programs keep the machine's locale, which may have no Chinese one installed.
    EXPECT_FALSE(qEnvironmentVariableIsSet("LC_ALL"));
    EXPECT_TRUE(shown.buttons.contains(QStringLiteral("取消"))) << shown.buttons.join(QLatin1Char(' ')).toStdString();
}

// What a dialog shows of its folder: its frame against the screen, and per column of the detail view
// the width against the widest text the column holds.
struct Layout {
    QRect frame;
    QRect screen;
    int viewport = 0;
    int columnsTotal = 0;
    QList<int> columnWidths;
    QList<int> textWidths;  // with the room the view gives a text: margins, and the icon before a name

    bool allInSight() const {
        if (columnsTotal > viewport || columnWidths.size() != textWidths.size()) return false;
        for (int c = 0; c < columnWidths.size(); ++c)
            if (columnWidths[c] < textWidths[c]) return false;
        return true;
    }
};

Layout measure(QFileDialog* dialog, QTreeView* tree) {
    Layout layout;
    layout.frame = dialog->frameGeometry();
    layout.screen = dialog->screen()->availableGeometry();
    layout.viewport = tree->viewport()->width();
    layout.columnsTotal = tree->header()->length();
    const QAbstractItemModel* model = tree->model();
    const QFontMetrics metrics = tree->fontMetrics();
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    for (int c = 0; c < model->columnCount(); ++c) {
        layout.columnWidths << tree->columnWidth(c);
        int widest = 0;
        for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r)
            widest = qMax(widest, metrics.horizontalAdvance(model->index(r, c, tree->rootIndex()).data().toString()));
        layout.textWidths << widest + 2 * margin + (c == 0 ? icon + margin : 0);
    }
    return layout;
}

// On a screen of 1280 by 800 every dialog opens large enough to show name, size, type and date of the
// program's files side by side, none cut, and no larger than the screen.
TEST(FileDialog, OpensLargeEnoughForItsColumnsUncut) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("备份")));
    // The names the program writes: the Excel list, a key, an export package of a tax id of 20.
    for (const char* name :
         {"增值税进项数据.xlsx", "110101123456788key.dat", "RZ0010091110108MA01ABCD2X3Y20261130235959.dat"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'a'));
    }
    QtMessageService service;
    const struct {
        const char* kind;
        int entries;
        std::function<QString()> show;
    } dialogs[] = {
        {"open", 4, [&] { return service.openFileName(QStringLiteral("打开"), folder.path(), QString()); }},
        {"save", 4, [&] { return service.saveFileName(QStringLiteral("保存"), folder.path(), QString()); }},
        {"folder", 1, [&] { return service.folderName(QStringLiteral("目录"), folder.path()); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.kind);
        Layout layout;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* tree = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!tree) {
                ADD_FAILURE() << "no file dialog with a detail view shown";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            EXPECT_TRUE(tree->isVisible()) << "the dialog does not open in its detail view";
            // The folder is read in the background, and the view settles once it is read.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) >= d.entries; }, 10000));
            (void)QTest::qWaitFor([&] { return measure(dialog, tree).allInSight(); }, 10000);
            layout = measure(dialog, tree);
            dialog->reject();
        });
        EXPECT_EQ(d.show(), QString());
        ASSERT_EQ(layout.screen.size(), QSize(1280, 800));
        EXPECT_TRUE(layout.screen.contains(layout.frame)) << layout.frame.width() << "x" << layout.frame.height();
        EXPECT_LE(layout.columnsTotal, layout.viewport);
        ASSERT_EQ(layout.columnWidths.size(), 4);
        for (int c = 0; c < 4; ++c) EXPECT_GE(layout.columnWidths[c], layout.textWidths[c]) << "column " << c;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The machine of an operator who never chose a language, with a small screen.
    QTemporaryDir platformFolder;
    if (!useOffscreenScreens(platformFolder, {QSize(1280, 800)})) return 1;
    qputenv("LANG", "C");
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(name);
    useChineseLocale();
    QApplication app(argc, argv);
    if (!installChineseTranslation(app)) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
