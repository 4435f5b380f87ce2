#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <stdexcept>

// Raised by TImgEdit::DisplayImage when the file named by Image cannot be shown.
class ImageDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page-image view of the review, manual entry and correction windows (placed on them as
// OCRImage). Shows a BMP or TIFF file at one screen pixel per image pixel; the scroll position is
// the image point at the view's top-left corner and never leaves the image.
class TImgEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImgEdit(QWidget* parent = nullptr);

    // Full path of the image to show; empty or a single blank means no image.
    QString Image() const { return m_image; }
    void setImage(const QString& path) { m_image = path; }

    // True while an image is shown.
    bool ImageDisplayed() const { return !m_picture.isNull(); }

    int ScrollPositionX() const;
    int ScrollPositionY() const;

    // Loads the file named by Image and shows it from its top-left corner. With no image named the
    // view is emptied. Throws ImageDisplayError (the view emptied) when the file cannot be read.
    void DisplayImage();
    // Empties the view.
    void ClearImage();
    // Moves the view by a signed amount of image pixels: direction 0 vertically, 2 horizontally;
    // the position stops at the image's edges.
    void ScrollImage(qint16 direction, qint32 amount);

    // Size of the image shown (empty when none).
    QSize imageSize() const { return m_picture.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollRanges();

    QString m_image;
    QImage m_picture;
};
