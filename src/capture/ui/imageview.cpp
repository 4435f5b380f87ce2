/*
 * Shows one page image in a scroll area. DisplayImage loads the named file into m_picture,
 * updateScrollRanges turns the image and viewport sizes into scroll bar ranges, and paintEvent
 * draws the image shifted by the scroll bar values. Loads and resizes recompute the ranges.
 */
#include "imageview.h"

#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TImgEdit::TImgEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("OCRImage"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollRanges();
}

int TImgEdit::ScrollPositionX() const {
    return horizontalScrollBar()->value();
}

int TImgEdit::ScrollPositionY() const {
    return verticalScrollBar()->value();
}

void TImgEdit::DisplayImage() {
    if (m_image.isEmpty() || m_image == QLatin1String(" ")) {
        ClearImage();
        return;
    }
    QImageReader reader(m_image);
    // Scanned pages are large; the reader's default allocation limit is too small for an A4 page
    // at a high resolution in 24 bits.
    reader.setAllocationLimit(1024);
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        ClearImage();
        throw ImageDisplayError(
            QStringLiteral("无法显示图像文件 %1：%2").arg(m_image, reader.errorString()).toStdString());
    }
    m_picture = std::move(loaded);
    updateScrollRanges();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TImgEdit::ClearImage() {
    m_picture = QImage();
    updateScrollRanges();
    viewport()->update();
}

void TImgEdit::ScrollImage(qint16 direction, qint32 amount) {
    QScrollBar* bar = nullptr;
    if (direction == 0) bar = verticalScrollBar();
    if (direction == 2) bar = horizontalScrollBar();
    // Any direction other than 0 or 2 leaves the view unchanged.
    if (!bar) return;
    // The scroll bar clamps to its range, which ends where the image's far edge meets the view's.
    const qint64 target = qint64(bar->value()) + amount;
    bar->setValue(int(std::clamp<qint64>(target, bar->minimum(), bar->maximum())));
    viewport()->update();
}

void TImgEdit::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().dark());
    if (m_picture.isNull()) return;
    // Drawing at the negated scroll position puts image point (x, y) at the viewport's top-left
    // corner.
    painter.drawImage(QPoint(-ScrollPositionX(), -ScrollPositionY()), m_picture);
}

void TImgEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

// A 2480 pixel wide image in an 800 pixel view gives a horizontal range of 0 to 1680; an image
// narrower than the view gives 0 to 0.
void TImgEdit::updateScrollRanges() {
    const QSize view = viewport()->size();
    const QSize image = m_picture.size();
    horizontalScrollBar()->setRange(0, qMax(0, image.width() - view.width()));
    verticalScrollBar()->setRange(0, qMax(0, image.height() - view.height()));
    horizontalScrollBar()->setPageStep(qMax(1, view.width()));
    verticalScrollBar()->setPageStep(qMax(1, view.height()));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}
