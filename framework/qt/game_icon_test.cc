#include "framework/qt/game_icon.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "framework/qt/program_window.h"
#include "framework/qt/test_application.h"

namespace qt_hooks {
namespace {

const int kSizes[] = {16, 32, 48, 64, 128, 256};

class GameIconTest : public testing::Test {
 protected:
  QApplication& app_ = qttest::Application();
};

TEST_F(GameIconTest, HoldsEverySize) {
  QIcon icon = GameIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : kSizes) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    QImage drawn = icon.pixmap(size, size).toImage();
    EXPECT_EQ(drawn.size(), QSize(size, size));
    // Something is drawn: the tile's corner is clear, its middle is not.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(drawn.pixel(size / 2, size / 2)), 255) << size;
  }
}

class IconWindow : public ProgramWindow {
 public:
  IconWindow() : ProgramWindow("Icon", QSize(100, 50)) {}
  void Load() override {}
  void Unload() override {}
};

TEST_F(GameIconTest, EveryProgramWindowCarriesIt) {
  IconWindow window;
  ASSERT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(window.windowIcon().availableSizes(), GameIcon().availableSizes());
}

TEST_F(GameIconTest, DesktopEntryNamesNameTheInstalledEntries) {
  struct Case {
    const char* app;
    const char* entry;
  };
  const Case cases[] = {{"Vorrik", "org.vorrik.Vorrik"},
                        {"Vorrik Combat", "org.vorrik.Vorrik.Combat"},
                        {"Vorrik City", "org.vorrik.Vorrik.City"},
                        {" Vorrik City ", "org.vorrik.Vorrik.City"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopEntryName(c.app), c.entry) << c.app;
    EXPECT_TRUE(QFile::exists(QString(VORRIK_PACKAGING_DIR "/%1.desktop").arg(c.entry))) << c.entry;
  }
}

// The PNG sizes are rendered from the SVG by packaging/icons/render: a changed SVG whose PNGs
// were not rendered again shows here. Renderers differ a little at the edges, so the test
// allows a small mean difference.
TEST_F(GameIconTest, PngsAreTheSvgRendered) {
  QTemporaryDir rendered;
  ASSERT_TRUE(rendered.isValid());
  const QString icons = VORRIK_PACKAGING_DIR "/icons/";
  for (int size : kSizes) {
    const QString out = rendered.filePath(QString("%1.png").arg(size));
    QProcess rsvg;
    rsvg.start("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size),
                                icons + "org.vorrik.Vorrik.svg", "-o", out});
    ASSERT_TRUE(rsvg.waitForFinished(30000)) << "rsvg-convert (Debian librsvg2-bin) did not run";
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    QImage fresh = QImage(out).convertToFormat(QImage::Format_ARGB32);
    QImage kept =
        QImage(icons + QString("vorrik-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(kept.size(), QSize(size, size));
    ASSERT_EQ(fresh.size(), kept.size());
    double difference = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        QRgb a = fresh.pixel(x, y);
        QRgb b = kept.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
      }
    }
    EXPECT_LT(difference / (size * size * 4), 2.0) << "vorrik-" << size << ".png";
  }
}

}  // namespace
}  // namespace qt_hooks
