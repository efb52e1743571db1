// The About box: its texts, the system line and the memory figure, and when each is filled in.
#include <sys/utsname.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include "ui/app_identity.h"
#include "ui/system_info.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

// Whether a picture has anything drawn on it: some pixel that is not fully transparent.
bool IsDrawn(const QImage& image) {
  // A null image has no rows, so a picture that failed to load counts as not drawn.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > 0) return true;
  return false;
}

// The search covers the whole tree below the dialog, so labels on the tab pages are found too. The
// dialog must have a label of that name.
QString LabelText(QWidget* dialog, const char* name) {
  return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

// Plants a marker text, so that a later reading tells whether the box has written the label again.
void SetLabelText(QWidget* dialog, const char* name, const QString& text) {
  dialog->findChild<QLabel*>(QString::fromLatin1(name))->setText(text);
}

}  // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without the
// ending runs once for each row.
class TestAboutBox : public QObject {
  Q_OBJECT

 private slots:
  void systemLineFormat_data();
  void systemLineFormat();
  void memoryFigureFormat_data();
  void memoryFigureFormat();
  void showsTitleSystemAndMemory();
  void systemLineIsFixedMemoryIsRefreshedAtEachShowing();
  void iconHasBothSizesAndShowsInTheBox();
};

void TestAboutBox::systemLineFormat_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<uint>("major");
  QTest::addColumn<uint>("minor");
  QTest::addColumn<QString>("expected");
  // The minor number is padded to at least two digits and not cut: 1 becomes 01, 10 stays 10 and
  // 123 stays 123.
  QTest::newRow("minor below 10") << "Linux" << 6u << 1u << "Linux, Version 6.01";
  QTest::newRow("minor 0") << "Linux" << 5u << 0u << "Linux, Version 5.00";
  QTest::newRow("two-digit minor") << "Windows 95" << 4u << 10u << "Windows 95, Version 4.10";
  QTest::newRow("three-digit minor") << "Linux" << 2u << 123u << "Linux, Version 2.123";
}

void TestAboutBox::systemLineFormat() {
  // The names and types fetched must match the columns added in the _data slot.
  QFETCH(QString, name);
  QFETCH(uint, major);
  QFETCH(uint, minor);
  QFETCH(QString, expected);
  QCOMPARE(FormatSystemLine(name, major, minor), expected);
}

void TestAboutBox::memoryFigureFormat_data() {
  QTest::addColumn<quint64>("bytes");
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("expected");
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // 536346624 / 1024 is exactly 523776. The next row adds 1023, one byte short of another
  // kilobyte, and must give the same figure.
  QTest::newRow("comma separator") << quint64{536346624} << english << "523,776 KB";
  QTest::newRow("remainder discarded") << quint64{536346624 + 1023} << english << "523,776 KB";
  QTest::newRow("below one kilobyte") << quint64{1023} << english << "0 KB";
  QTest::newRow("4 GiB, beyond 32 bits") << quint64{4294967296} << english << "4,194,304 KB";
  QTest::newRow("64 GiB") << quint64{68719476736} << english << "67,108,864 KB";
  QTest::newRow("dot separator") << quint64{536346624} << QLocale(QLocale::German, QLocale::Germany)
                                 << "523.776 KB";
  // Qt's C locale leaves group separators out by default, so the formatter has to ask for them.
  QTest::newRow("C locale keeps a separator") << quint64{536346624} << QLocale::c() << "523,776 KB";
}

void TestAboutBox::memoryFigureFormat() {
  QFETCH(quint64, bytes);
  QFETCH(QLocale, locale);
  QFETCH(QString, expected);
  QCOMPARE(FormatMemoryFigure(bytes, locale), expected);
}

void TestAboutBox::showsTitleSystemAndMemory() {
  TTestProgram program;
  // Filled in while the box is open and checked after it has closed, because a failing check
  // inside the callback would return from the callback only.
  QString caption;
  QStringList texts;
  bool aboutPageCurrent = false;
  bool okIsDefault = false;
  // Neither Accepted nor Rejected, so a finished signal that did not arrive would show.
  int result = -1;
  QDialog& about = program.About();
  QObject::connect(&about, &QDialog::finished, [&](int code) { result = code; });
  QVERIFY(WithModal(
      [&] { program.Window().findChild<QAction*>(QStringLiteral("aboutAction"))->trigger(); },
      [&](QWidget* dialog) {
        caption = dialog->windowTitle();
        // The order matters, since the checks below use positions: 0 to 2 are the fixed texts, 3
        // the system line, 4 the memory caption and 5 the figure.
        for (const char* name : {"titleLabel", "versionLabel", "licenceLabel", "systemLabel",
                                 "memoryCaption", "memoryLabel"})
          texts << LabelText(dialog, name);
        auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
        aboutPageCurrent = pages->currentWidget()->objectName() == QLatin1String("aboutPage") &&
                           pages->tabText(0) == QLatin1String("About");
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
        okIsDefault = ok->isDefault() && ok->text() == QLatin1String("OK");
        // The click also ends the modal loop, which lets WithModal return.
        QTest::mouseClick(ok, Qt::LeftButton);
      }));
  QCOMPARE(result, int{QDialog::Accepted});
  QCOMPARE(caption, QStringLiteral("About Orvane 2"));
  QVERIFY(aboutPageCurrent);
  QVERIFY(okIsDefault);
  QCOMPARE(texts.mid(0, 3), (QStringList{"Orvane 2", "Version 1.0", "Freeware"}));
  QCOMPARE(texts[4], QStringLiteral("Memory available:"));

  utsname system{};
  QCOMPARE(::uname(&system), 0);
  // The last group wants two digits or more, matching the padding of the minor number.
  const QRegularExpression systemLine(QStringLiteral("^(.+), Version (\\d+)\\.(\\d{2,})$"));
  const QRegularExpressionMatch match = systemLine.match(texts[3]);
  QVERIFY2(match.hasMatch(), qPrintable(texts[3]));
  QCOMPARE(match.captured(1), QString::fromUtf8(system.sysname));
  // Converting the minor number back drops the padding: "6.01" becomes "6.1", which must begin the
  // kernel's release text.
  QVERIFY(QString::fromUtf8(system.release)
              .startsWith(match.captured(2) + '.' + QString::number(match.captured(3).toUInt())));

  QCOMPARE(texts[5], MemoryFigure());
  QVERIFY2(
      QRegularExpression(QStringLiteral("^\\d{1,3}(\\D\\d{3})* KB$")).match(texts[5]).hasMatch(),
      qPrintable(texts[5]));
  QVERIFY(TotalPhysicalMemory() > 0);
}

void TestAboutBox::systemLineIsFixedMemoryIsRefreshedAtEachShowing() {
  TTestProgram program;
  SetLabelText(&program.About(), "systemLabel", QStringLiteral("stale system"));
  SetLabelText(&program.About(), "memoryLabel", QStringLiteral("stale memory"));
  // The second round shows that the memory figure is refreshed at each showing and not just at the
  // first, since the marker is put back in between.
  for (int showing = 0; showing < 2; ++showing) {
    QString system;
    QString memory;
    QVERIFY(WithModal(
        [&] { program.Window().findChild<QAction*>(QStringLiteral("aboutAction"))->trigger(); },
        [&](QWidget* dialog) {
          system = LabelText(dialog, "systemLabel");
          memory = LabelText(dialog, "memoryLabel");
          dialog->close();
        }));
    // The planted text survives, which proves that showing the box does not write the system line.
    QCOMPARE(system, QStringLiteral("stale system"));
    QCOMPARE(memory, MemoryFigure());
    SetLabelText(&program.About(), "memoryLabel", QStringLiteral("stale memory"));
  }
}

// The icon is read from the program's resources once and shared: both of its sizes are there,
// drawn, and the About box shows it at 32 pixels.
void TestAboutBox::iconHasBothSizesAndShowsInTheBox() {
  const QIcon icon = AppIcon();
  QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
  QVERIFY(IsDrawn(icon.pixmap(48, 48).toImage()));
  QVERIFY(IsDrawn(icon.pixmap(256, 256).toImage()));
  // Copies of one QIcon share a cache key, while an icon loaded anew would get its own, so equal
  // keys show that the second call did not load it again.
  QVERIFY(AppIcon().cacheKey() == icon.cacheKey());

  TTestProgram program;
  const QPixmap shown = program.About().findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap();
  // 32 is not among the icon's own sizes, so the picture shown is a scaled one.
  QCOMPARE(shown.size(), QSize(32, 32));
  QVERIFY(IsDrawn(shown.toImage()));
}

// Creates the QApplication that the widgets need and runs the slots.
QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
