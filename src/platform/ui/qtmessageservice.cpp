#include "qtmessageservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTreeView>
#include <algorithm>

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// A message of many lines, such as a list of index keys, would make the box taller than the screen
// and put its buttons out of reach; laying out a label of a quarter of a million lines also takes
// seconds. Such a text is shown whole in a scrollable area that fits the screen.
bool needsScrolling(const QString& text) {
    constexpr qsizetype maxLines = 20;
    constexpr qsizetype maxCharacters = 2000;
    if (text.size() > maxCharacters) return true;
    qsizetype lines = 0;
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n') ++lines;
    return lines > maxLines;
}

void showScrollable(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid) return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    auto* area = new QPlainTextEdit(&box);
    area->setObjectName(QStringLiteral("messageText"));
    area->setReadOnly(true);
    area->setFrameShape(QFrame::NoFrame);
    // The old program's messages break their lines with a carriage return alone.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    area->setPlainText(lines);
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    area->setFixedSize(qMin(480, available.width() * 2 / 3), qMin(360, available.height() / 2));
    label->hide();
    grid->removeWidget(label);
    grid->addWidget(area, row, column, rowSpan, columnSpan);
}

// The window manager draws a box's caption in its title bar, beside the window's icon and buttons,
// and cuts a caption that does not fit there. Qt sizes a message box for its text and leaves only 50
// pixels beside the caption, so the short answers ("数据成功更新") come in boxes that show "数… 新".
// The title bar's font is the window manager's, not ours: the caption is measured in bold at the
// program's title font, which title bars seldom exceed, and 120 pixels are added for the icon, three
// buttons and the paddings between them (Openbox's default theme needs about 110 beside the caption).
// A box without a caption is not shown without a title: Qt hands the window manager the program's
// display name instead, the long program title, and that is what has to fit.
void fitCaption(QMessageBox& box, const QString& boxCaption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QString caption = boxCaption.isEmpty() ? QGuiApplication::applicationDisplayName() : boxCaption;
    if (!grid || caption.isEmpty()) return;
    constexpr int titleBarDecoration = 120;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QMargins margins = grid->contentsMargins();
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(caption) + titleBarDecoration - margins.left() - margins.right();
    // An item without height across the first row: the box's layout can be no narrower than it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1, grid->columnCount());
}

// Qt's own file dialog opens at its size hint, in which the columns of name, size, type and date
// do not fit side by side: it opens this large instead, or as large as the screen allows. A native
// dialog of the desktop keeps its own size and columns.
constexpr QSize fileDialogSize(1000, 600);

// Qt's own dialog sizes its detail columns for English texts; the Chinese size, type and date are
// wider and come out cut. Each folder, once read, sizes the columns to what they show, and the name
// takes whatever room of the view is left.
void fitColumnsOnceRead(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = qobject_cast<QFileSystemModel*>(tree ? tree->model() : nullptr);
    if (!files) return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, tree, [tree] {
        int others = 0;
        for (int column = 1; column < tree->header()->count(); ++column) {
            tree->resizeColumnToContents(column);
            others += tree->columnWidth(column);
        }
        tree->resizeColumnToContents(0);
        tree->setColumnWidth(0, std::max(tree->columnWidth(0), tree->viewport()->width() - others));
    });
}

QString runFileDialog(QFileDialog& dialog) {
    const QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : fileDialogSize;
    dialog.resize(fileDialogSize.boundedTo(room));
    fitColumnsOnceRead(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace

MsgAnswer QtMessageService::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                    MsgAnswer defaultAnswer) {
    const bool scrolling = needsScrolling(text);
    QMessageBox box(boxIcon(icon), caption, scrolling ? QString() : text, QMessageBox::NoButton, dialogParent());
    if (scrolling) showScrollable(box, text);
    fitCaption(box, caption);
    // The operators know the Chinese button texts of the old program, whatever the system language.
    switch (buttons) {
        case MsgButtons::Ok: {
            QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.setEscapeButton(ok);
            box.exec();
            return MsgAnswer::Ok;
        }
        case MsgButtons::OkCancel: {
            QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            box.setDefaultButton(defaultAnswer == MsgAnswer::Cancel ? cancel : ok);
            box.setEscapeButton(cancel);
            box.exec();
            return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
        }
        case MsgButtons::YesNo: {
            QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
            box.setDefaultButton(defaultAnswer == MsgAnswer::No ? no : yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? MsgAnswer::Yes : MsgAnswer::No;
        }
    }
    return MsgAnswer::Cancel;
}

std::optional<QString> QtMessageService::inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                                  bool password) {
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

QString QtMessageService::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    QFileDialog dialog(dialogParent(), caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

QString QtMessageService::saveFileName(const QString& caption, const QString& folder, const QString& filter) {
    QFileDialog dialog(dialogParent(), caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Callers that replace a file ask their own question first; the dialog must not ask again.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog);
}

QString QtMessageService::folderName(const QString& caption, const QString& folder) {
    QFileDialog dialog(dialogParent(), caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}
