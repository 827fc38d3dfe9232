// The background picture dialog and the font dialog as Qt dialogs (with a
// picture of each), and the system font dialog of the Qt backend: sample
// lines drawn in the program's fonts, fixed-pitch faces only when asked,
// Help, and sizes kept within the limits.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "program/commands/background_dialog.h"
#include "program/commands/font_dialog.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_fonts.h"
#include "program/qt/qt_platform.h"
#include "test_texts.h"

using namespace velk;

namespace {

QString shotDir() {
  QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  return dir;
}

// Runs `act` on the font dialog once it is shown.
void onFontDialog(std::function<void(QFontDialog*)> act) {
  // Polls every 50 ms and schedules itself again until a font dialog is the active modal widget;
  // it keeps polling if none ever appears.
  QTimer::singleShot(50, [act] {
    auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    if (!d) {
      onFontDialog(act);
      return;
    }
    act(d);
  });
}

}  // namespace

class ViewSettingsDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Each test gets a new platform and dialog framework, so hooks and state from one test do not
    // reach the next.
    platform = std::make_unique<QtPlatform>();
    framework = std::make_unique<DialogFramework>(*platform, texts);
  }
  void cleanup() {
    // The hook is cleared while the platform still exists; the framework goes before the platform
    // it was built on.
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = nullptr;
    framework.reset();
    platform.reset();
  }

  void fontsConvert() {
    // The values trace as follows: -13 gives a pixel size of 13, 700 gives bold and the 1 at index
    // 3 gives italic. Converting back must give the same spec.
    const FontSpec font{u"DejaVu Sans Mono", {-13, 0, 700, 1, 0, 0}};
    const QFont f = qtFont(font);
    QCOMPARE(f.family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(f.pixelSize(), 13);
    QCOMPARE(f.weight(), QFont::Bold);
    QVERIFY(f.italic());
    QCOMPARE(fontSpecOf(f), font);
  }

  void backgroundDialogShowsThePicture() {
    Messages messages(*framework);
    Options options;
    GeneralSettings layout;
    layout.flags |= kFlagBackground;
    std::u16string name = u"/home/user/layouts/harbour map.bmp";
    BackgroundPicture picture;
    picture.width = 2048;
    picture.height = 1536;
    // A 2048 x 1536 picture of one grey value; only its size matters for the labels checked below.
    picture.pixels.assign(size_t(2048) * 1536, 0x808080);
    BackgroundDialogContext ctx{*framework, messages, layout, name, options, picture, {}, {}, {}};
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = [](QWidget* dlg) {
      auto* size = dlg->findChild<QLabel*>(QStringLiteral("c%1").arg(kCtlBgSize));
      QVERIFY(size);
      QCOMPARE(size->text(), QStringLiteral("2048 x 1536 ?@F11832"));
      auto* memory = dlg->findChild<QLabel*>(QStringLiteral("c%1").arg(kCtlBgMemory));
      QVERIFY(memory);
      QCOMPARE(memory->text(), QStringLiteral("12.00"));
      QVERIFY(dlg->grab().save(shotDir() + "/background_dialog.png"));
      // Result 2 closes the dialog without applying anything, so the layout must stay unchanged.
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
    const BackgroundDialogResult r = runBackgroundDialog(ctx);
    QVERIFY(!r.layoutChanged);
  }

  void sampleLinesUseTheirFonts() {
    Options options;
    // Only font 1 is set, so the sample line at kCtlFontSample + 1 must be drawn in it, at 16
    // pixels from the -16 size value.
    options.fonts[1] = FontSetting{u"DejaVu Serif", {-16, 0, 700, 0, 0, 0}};
    FontDialogContext ctx{*framework, options, platform->fonts(), {}};
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = [](QWidget* dlg) {
      auto* sample = dlg->findChild<QLabel*>(QStringLiteral("c%1").arg(kCtlFontSample + 1));
      QVERIFY(sample);
      QCOMPARE(sample->font().family(), QStringLiteral("DejaVu Serif"));
      QCOMPARE(sample->font().pixelSize(), 16);
      QVERIFY(sample->text().endsWith(QString::fromUtf16(kFontSampleText)));
      QVERIFY(dlg->grab().save(shotDir() + "/font_dialog.png"));
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
    };
    // Closing with result 2 makes runFontDialog report false.
    QVERIFY(!runFontDialog(ctx));
  }

  void chooserLimitsSizesAndFilters() {
    FontChooser& chooser = platform->fonts();
    std::vector<int> help;
    chooser.onHelp = [&](int topic) { help.push_back(topic); };
    bool monospacedOnly = false;
    onFontDialog([&](QFontDialog* d) {
      monospacedOnly = d->testOption(QFontDialog::MonospacedFonts);
      // The Help button is found by the object name "help"; if it is missing, no topic is recorded
      // and the check on help below fails.
      auto* helpButton = d->findChild<QPushButton*>(QStringLiteral("help"));
      if (helpButton) helpButton->click();
      QFont big = d->currentFont();
      // Twenty points lies above the upper limit passed to chooseFont, so the result shows the
      // clamping.
      big.setPointSize(20);
      d->setCurrentFont(big);
      QVERIFY(d->grab().save(shotDir() + "/font_chooser.png"));
      d->accept();
    });
    const FontSpec current{u"DejaVu Sans Mono", {-11, 0, 400, 0, 0, 0}};
    // The true asks for fixed-pitch faces only, 4 and 14 are the size limits, and 43036 is the
    // help topic passed to onHelp. The 20 points chosen come back as 14.
    const std::optional<FontSpec> chosen = chooser.chooseFont(current, true, 4, 14, 43036);
    QVERIFY(chosen.has_value());
    QVERIFY(monospacedOnly);
    QCOMPARE(help, std::vector<int>{43036});
    QCOMPARE(fontPoints(*chosen), 14);
    // Started on the current font's own style: upright and normal.
    QCOMPARE(chosen->face, std::u16string(u"DejaVu Sans Mono"));
    QCOMPARE(chosen->values[2], 400);
    QCOMPARE(chosen->values[3], 0);

    onFontDialog([&](QFontDialog* d) {
      monospacedOnly = d->testOption(QFontDialog::MonospacedFonts);
      d->reject();
    });
    // A rejected dialog gives no font, and false leaves the fixed-pitch filter off.
    QVERIFY(!chooser.chooseFont(current, false, 4, 14, 43036).has_value());
    QVERIFY(!monospacedOnly);
  }

 private:
  // The texts the dialog framework reads its captions and labels from.
  test::MapTexts texts;
  std::unique_ptr<QtPlatform> platform;
  std::unique_ptr<DialogFramework> framework;
};

QTEST_MAIN(ViewSettingsDialogsTest)
#include "view_settings_dialogs_test.moc"
