/*
 * Checks the sample photos the sandbox writes for the client's picture picker: their file names in
 * order, their decoded sizes once the orientation tag is applied, and that the nearly blank one is
 * almost flat in colour.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/imaging/ImageDecoding.h"
#include "sandbox/Sandbox.h"

namespace tovrin::sandbox {
namespace {

// A file that cannot be opened yields a null image of size 0 by 0, so a missing picture fails its
// size check instead of crashing.
QImage decoded(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? imaging::imageWithData(file.readAll()) : QImage();
}

// The pictures the client's in-window picker offers against the sandbox.
TEST(SandboxPicturesTest, FiveDrawnPhotosOfEveryShapeDecodeUpright) {
    QTemporaryDir folder;
    ASSERT_TRUE(Sandbox::writePictures(folder.filePath("pictures")));
    const QDir pictures(folder.filePath("pictures"));
    // The list is sorted by name, and the numeric prefixes fix the order the picker shows.
    EXPECT_EQ(pictures.entryList(QDir::Files, QDir::Name),
              (QStringList{"1 Portrait.jpg", "2 Landscape.jpg", "3 Tall.jpg", "4 Sideways.jpg",
                           "5 Nearly blank.jpg"}));
    EXPECT_EQ(decoded(pictures.filePath("1 Portrait.jpg")).size(), QSize(1200, 1600));
    EXPECT_EQ(decoded(pictures.filePath("2 Landscape.jpg")).size(), QSize(1600, 1200));
    EXPECT_EQ(decoded(pictures.filePath("3 Tall.jpg")).size(), QSize(600, 1800));
    // Stored on its side; its tag turns it upright.
    EXPECT_EQ(decoded(pictures.filePath("4 Sideways.jpg")).size(), QSize(960, 1280));
    const QImage blank = decoded(pictures.filePath("5 Nearly blank.jpg"));
    ASSERT_FALSE(blank.isNull());
    // The red channel may differ by at most 2 between two far-apart pixels, which leaves room for
    // JPEG noise.
    EXPECT_LE(std::abs(blank.pixelColor(10, 10).red() - blank.pixelColor(600, 600).red()), 2);
}

}  // namespace
}  // namespace tovrin::sandbox
