// Qt's file dialog as the program shows it, on a machine set to LANG=C: its titles, buttons, the
// type names of folders and files and the dates of files all in Chinese. A program of its own,
// because the locale is read from the environment before the application object exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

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

}  // namespace

int main(int argc, char** argv) {
    // The machine of an operator who never chose a language.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "C");
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(name);
    useChineseLocale();
    QApplication app(argc, argv);
    if (!installChineseTranslation(app)) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
