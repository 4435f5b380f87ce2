// The page-image view: BMP and TIFF pages at one pixel per pixel, and a scroll position that stays
// on the image however far a jump asks it to go.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include "imageview.h"

namespace {

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        view.resize(400, 300);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
    }

    // A page with a distinct pixel in its bottom-right corner, saved in the given format.
    QString writePage(const QString& name, const char* format, QImage::Format pixels, QSize size = {1500, 1000}) {
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setPixel(size.width() - 1, size.height() - 1, qRgb(0, 0, 0));
        page = page.convertToFormat(pixels);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(page.save(path, format)) << name.toStdString();
        return path;
    }

    void jumpTo(int x, int y) {
        view.ScrollImage(0, y - view.ScrollPositionY());
        view.ScrollImage(2, x - view.ScrollPositionX());
    }

    QTemporaryDir dir;
    TImgEdit view;
};

TEST_F(ImageViewTest, ShowsBmpAndTiffPagesAtTheirOwnSize) {
    struct Case {
        const char* name;
        const char* format;
        QImage::Format pixels;
    };
    const Case cases[] = {
        {"page24.bmp", "BMP", QImage::Format_RGB888},
        {"page1.bmp", "BMP", QImage::Format_Mono},
        {"page.tif", "TIFF", QImage::Format_RGB888},
        {"page1.tif", "TIFF", QImage::Format_Mono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setImage(writePage(QString::fromLatin1(c.name), c.format, c.pixels));
        ASSERT_NO_THROW(view.DisplayImage());
        EXPECT_TRUE(view.ImageDisplayed());
        EXPECT_EQ(view.imageSize(), QSize(1500, 1000));
        EXPECT_EQ(view.ScrollPositionX(), 0);
        EXPECT_EQ(view.ScrollPositionY(), 0);
        // One image pixel to one view pixel: the far edge lies one view width before the image's end.
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 1500 - view.viewport()->width());
        EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000 - view.viewport()->height());
    }
}

TEST_F(ImageViewTest, JumpsLandOnThePointAndStopAtTheEdges) {
    view.setImage(writePage(QStringLiteral("page.bmp"), "BMP", QImage::Format_RGB888));
    view.DisplayImage();
    const int maxX = 1500 - view.viewport()->width();
    const int maxY = 1000 - view.viewport()->height();
    struct Case {
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {261, 202, 261, 202},      // an ordinary field
        {1374, 95, maxX, 95},      // beyond the right edge
        {111, 0, 111, 0},          //
        {261, 925, 261, maxY},     // beyond the bottom edge
        {-50, -10, 0, 0},          // before the top-left corner
        {5000, 5000, maxX, maxY},  //
        {50, 450, 50, 450},
    };
    for (const Case& c : cases) {
        jumpTo(c.x, c.y);
        EXPECT_EQ(view.ScrollPositionX(), c.expectedX) << c.x << "," << c.y;
        EXPECT_EQ(view.ScrollPositionY(), c.expectedY) << c.x << "," << c.y;
    }
    // Amounts far outside the integer range of a position still end at an edge.
    view.ScrollImage(2, std::numeric_limits<qint32>::max());
    view.ScrollImage(0, std::numeric_limits<qint32>::min());
    EXPECT_EQ(view.ScrollPositionX(), maxX);
    EXPECT_EQ(view.ScrollPositionY(), 0);
    // Other directions move nothing.
    view.ScrollImage(1, 100);
    view.ScrollImage(3, -100);
    EXPECT_EQ(view.ScrollPositionX(), maxX);
    EXPECT_EQ(view.ScrollPositionY(), 0);
}

TEST_F(ImageViewTest, APageSmallerThanTheViewDoesNotScroll) {
    view.setImage(writePage(QStringLiteral("small.bmp"), "BMP", QImage::Format_RGB888, {200, 100}));
    view.DisplayImage();
    view.ScrollImage(0, 50);
    view.ScrollImage(2, 50);
    EXPECT_EQ(view.ScrollPositionX(), 0);
    EXPECT_EQ(view.ScrollPositionY(), 0);
}

TEST_F(ImageViewTest, ClearingAndMissingImages) {
    view.setImage(writePage(QStringLiteral("page.bmp"), "BMP", QImage::Format_RGB888));
    view.DisplayImage();
    view.ScrollImage(0, 300);
    view.ClearImage();
    EXPECT_FALSE(view.ImageDisplayed());
    EXPECT_EQ(view.ScrollPositionY(), 0);

    // Empty or a single blank names no image: the view is emptied, nothing is raised.
    for (const QString& none : {QString(), QStringLiteral(" ")}) {
        view.setImage(writePage(QStringLiteral("page.bmp"), "BMP", QImage::Format_RGB888));
        view.DisplayImage();
        view.setImage(none);
        EXPECT_NO_THROW(view.DisplayImage());
        EXPECT_FALSE(view.ImageDisplayed());
    }

    // A file that is gone or is no image raises, and the view is left empty.
    view.setImage(writePage(QStringLiteral("page.bmp"), "BMP", QImage::Format_RGB888));
    view.DisplayImage();
    view.setImage(dir.filePath(QStringLiteral("gone.bmp")));
    EXPECT_THROW(view.DisplayImage(), ImageDisplayError);
    EXPECT_FALSE(view.ImageDisplayed());
    QFile junk(dir.filePath(QStringLiteral("junk.tif")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    view.setImage(junk.fileName());
    EXPECT_THROW(view.DisplayImage(), ImageDisplayError);
}

TEST_F(ImageViewTest, ResizingKeepsThePositionOnTheImage) {
    view.setImage(writePage(QStringLiteral("page.bmp"), "BMP", QImage::Format_RGB888));
    view.DisplayImage();
    jumpTo(5000, 5000);
    view.resize(800, 600);
    EXPECT_EQ(view.ScrollPositionX(), 1500 - view.viewport()->width());
    EXPECT_EQ(view.ScrollPositionY(), 1000 - view.viewport()->height());
}

}  // namespace
