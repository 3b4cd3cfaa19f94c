/*
 * Checks how pictures become stored photos: base64 JPEG text, the longer side at most 480 pixels,
 * transparent parts white and orientation tags applied. Test pictures are drawn in code, mostly
 * half red and half blue, so that size, direction and colour can be read back from the decoded
 * result. The pickPhotoBase64 tests put a FakeDialogs in front of the same shrinking, with
 * failures surfacing as PhotoError.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include "core/platform/photo.h"
#include "support/fake_dialogs.h"
#include "korvan/testing/run_task.h"

namespace {

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Bytes that do not decode leave a null image, whose 0 x 0 size fails the size checks.
QImage stored(const QString& base64) {
  QImage image;
  image.loadFromData(QByteArray::fromBase64(base64.toLatin1()), "JPEG");
  return image;
}

// A picture whose left half is red and right half blue.
QImage halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The temporary painter ends with this statement, so painting is finished before the image is
  // returned. At width 1 the red part is 1 / 2 = 0 wide and the picture is all blue.
  QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
  return image;
}

// A JPEG carrying an orientation tag, as cameras write it: 6 = turn 90° clockwise to show.
QByteArray jpegWithOrientation(const QImage& image, quint8 orientation) {
  QByteArray jpeg = encoded(image, "JPEG");
  // The length of 34 counts its own 2 bytes, 6 for the Exif header, 8 for the TIFF header, 2 for
  // the entry count, 12 for the entry and 4 for the next-IFD offset, but not the 2 marker bytes.
  const char exif[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,  // APP1, length 34
                       'I', 'I', 42, 0, 8, 0, 0, 0,                      // little-endian TIFF, IFD at 8
                       1, 0,                                             // one entry
                       0x12, 0x01, 3, 0, 1, 0, 0, 0, char(orientation), 0, 0, 0,  // Orientation, SHORT
                       0, 0, 0, 0};                                      // no next IFD
  // A JPEG opens with a two-byte start marker, and the Exif segment has to follow directly after
  // it.
  jpeg.insert(2, exif, sizeof exif);
  return jpeg;
}

// QCoro 0.8's waitFor never returns when the task throws; catch inside a coroutine.
QCoro::Task<QString> pickFailure() {
  try {
    co_await pickPhotoBase64();
  } catch (const PhotoError& error) {
    co_return QString::fromUtf8(error.what());
  }
  // An empty string means that nothing was thrown, whether a photo was picked or the dialog
  // cancelled.
  co_return QString();
}

// JPEG is lossy, so colours come back slightly off; a margin of 40 per channel absorbs that and
// still keeps red, blue, white and black apart.
bool near(QColor actual, QColor expected) {
  return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40 &&
         std::abs(actual.blue() - expected.blue()) < 40;
}

TEST(StoredPhotoSize, ShrinksTheLongerSideTo480NeverGrowsNeverVanishes) {
  // The longer side sets the scale: 3000 * 480 / 4000 = 360.
  EXPECT_EQ(storedPhotoSize({4000, 3000}), QSize(480, 360));
  EXPECT_EQ(storedPhotoSize({3000, 4000}), QSize(360, 480));
  EXPECT_EQ(storedPhotoSize({300, 200}), QSize(300, 200));
  EXPECT_EQ(storedPhotoSize({480, 480}), QSize(480, 480));
  // Scaled alone, the short side would be 480 / 5000, about 0.1 pixel; it is held at 1 so that the
  // picture keeps an area.
  EXPECT_EQ(storedPhotoSize({1, 5000}), QSize(1, 480));
  EXPECT_EQ(storedPhotoSize({5000, 1}), QSize(480, 1));
  EXPECT_EQ(storedPhotoSize({1, 1}), QSize(1, 1));
}

TEST(ShrinkPhoto, WideTallAndTinyPicturesGetTheirStoredSizes) {
  struct Case {
    QByteArray bytes;
    QSize size;
  };
  const Case cases[] = {
      {encoded(halves(4000, 3000), "JPEG"), {480, 360}},
      {encoded(halves(1, 5000), "PNG"), {1, 480}},
      {encoded(halves(300, 200), "PNG"), {300, 200}},
      {encoded(halves(2, 2), "BMP"), {2, 2}},
  };
  for (const auto& row : cases) {
    const QImage image = stored(shrinkPhoto(row.bytes));
    EXPECT_EQ(image.size(), row.size);
  }
  const QImage wide = stored(shrinkPhoto(cases[0].bytes));
  // The stored picture is 480 wide with its colour border at 240, so x = 10 and x = 470 lie well
  // clear of the blur around it.
  EXPECT_TRUE(near(wide.pixelColor(10, 180), Qt::red));
  EXPECT_TRUE(near(wide.pixelColor(470, 180), Qt::blue));
}

TEST(ShrinkPhoto, TransparentPartsBecomeWhiteNotBlack) {
  QImage image(64, 64, QImage::Format_ARGB32);
  // Qt::transparent is black with zero alpha and JPEG has no alpha channel, so merely dropping the
  // alpha would turn these pixels black.
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(0, 0, 32, 64, Qt::red);
  const QImage result = stored(shrinkPhoto(encoded(image, "PNG")));
  EXPECT_TRUE(near(result.pixelColor(50, 32), Qt::white));
  EXPECT_TRUE(near(result.pixelColor(10, 32), Qt::red));
}

TEST(ShrinkPhoto, OrientationTagTurnsThePictureUpright) {
  // 40 x 20, red left: turned clockwise it stands 20 x 40 with red on top.
  const QImage small = stored(shrinkPhoto(jpegWithOrientation(halves(40, 20), 6)));
  EXPECT_EQ(small.size(), QSize(20, 40));
  EXPECT_TRUE(near(small.pixelColor(10, 5), Qt::red));
  EXPECT_TRUE(near(small.pixelColor(10, 35), Qt::blue));

  // Turning and shrinking together: 960 x 480 stands upright as 480 x 960, then halves to 240 x
  // 480.
  const QImage large = stored(shrinkPhoto(jpegWithOrientation(halves(960, 480), 6)));
  EXPECT_EQ(large.size(), QSize(240, 480));
  EXPECT_TRUE(near(large.pixelColor(120, 20), Qt::red));
}

TEST(ShrinkPhoto, BytesThatAreNoPictureFailWithTheDecodersReason) {
  try {
    shrinkPhoto(QByteArray("certainly not an image"));
    FAIL() << "no error";
  } catch (const PhotoError& error) {
    EXPECT_STRNE(error.what(), "");
  }
  EXPECT_THROW(shrinkPhoto(QByteArray()), PhotoError);
}

TEST(DecodedPhoto, TheRunsMapDecodesOnceTheDialogDecodesAnew) {
  const QString photo = shrinkPhoto(encoded(halves(30, 20), "PNG"));
  const QImage first = decodedPhoto(photo);
  const QImage second = decodedPhoto(photo);
  ASSERT_FALSE(first.isNull());
  // Copies of a QImage share a cacheKey and a fresh decode gets a new one, so equal keys prove
  // that the second call reused the first image.
  EXPECT_EQ(first.cacheKey(), second.cacheKey());
  EXPECT_NE(decodePhoto(photo).cacheKey(), first.cacheKey());
  // Unlike shrinkPhoto, decodedPhoto answers input it cannot decode with a null image instead of
  // throwing.
  EXPECT_TRUE(decodedPhoto(QString()).isNull());
  EXPECT_TRUE(decodedPhoto(QStringLiteral("bm90IGEgcGljdHVyZQ==")).isNull());
}

TEST(PickPhoto, CancelGivesNothingAPickedFileComesBackShrunk) {
  FakeDialogs dialogs;
  EXPECT_FALSE(korvan::testing::run(pickPhotoBase64()).has_value());
  EXPECT_EQ(dialogs.lastMethod, QStringLiteral("open"));
  EXPECT_EQ(dialogs.lastArguments.value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
  // This holds for a quality of 0 and for none sent, as toInteger() falls back to 0.
  EXPECT_EQ(dialogs.lastArguments.value(QStringLiteral("quality")).toInteger(), 0);

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("shirt.png"));
  ASSERT_TRUE(halves(1200, 600).save(path));
  dialogs.answer = path;
  const auto photo = korvan::testing::run(pickPhotoBase64());
  ASSERT_TRUE(photo.has_value());
  EXPECT_EQ(stored(*photo).size(), QSize(480, 240));
}

TEST(PickPhoto, UnreadableFileOrDialogErrorFails) {
  FakeDialogs dialogs;
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("notes.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text");
  // Closing flushes the text to disk; until then the picker could find the file empty.
  file.close();
  dialogs.answer = path;
  EXPECT_FALSE(korvan::testing::run(pickFailure()).isEmpty());
  // The answer from before is still set, so this also shows that a dialog error wins over it.
  dialogs.errorMessage = QStringLiteral("No visible window shows the view");
  EXPECT_EQ(korvan::testing::run(pickFailure()), QStringLiteral("No visible window shows the view"));
}

}  // namespace
