// Options > Train options on the desktop, in English and German: every
// text is shown whole, the fields show the options, and what is typed
// reaches the options and the clock on OK.
#define QT_NO_KEYWORDS  // the core uses "slots" as a name
#include "program/commands/train_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_desktop.h"

using namespace velk;

namespace {

using test::Desktop;
using test::kProgramDir;
using test::shoot;

// Looks up a control of the dialog by the object name "c" followed by its number, e.g. "c1" for
// the OK button; returns null when no child has that name.
template <typename T>
T* control(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("c%1").arg(id));
}

// The texts of the labels and boxes that do not fit their controls.
QStringList cutTexts(QWidget* dlg) {
  QStringList cut;
  for (QLabel* l : dlg->findChildren<QLabel*>()) {
    // The '&' mnemonic marks are taken out first, since they are not drawn and would make a
    // fitting text look too wide.
    const QString text = QString(l->text()).remove('&');
    // A label counts as cut when its text is wider in its own font than the room inside its frame;
    // hidden and empty labels are skipped.
    if (l->isVisible() && !text.isEmpty() && l->fontMetrics().horizontalAdvance(text) > l->contentsRect().width())
      cut << text;
  }
  for (QCheckBox* b : dlg->findChildren<QCheckBox*>())
    if (b->isVisible() && b->sizeHint().width() > b->width()) cut << b->text();
  return cut;
}

}  // namespace

class TrainOptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The whole test case is skipped, not failed, when any of these program files is missing.
  void initTestCase() {
    for (const char* f : {"velk.fm1", "velk.fx1", "velk.fw1", "velk.fzg", "velk.lng", "velk_de.lng"})
      if (!QFileInfo::exists(kProgramDir + "/" + f)) QSKIP("the program directory has not been built");
  }

  void dialogShowsAndApplies_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString("/LE");
    QTest::newRow("German") << QString("/LD");
  }
  void dialogShowsAndApplies() {
    QFETCH(QString, language);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each row starts from its own options file in a fresh temporary folder, so earlier rows
    // cannot change what the fields show.
    Desktop d(dir.path() + "/velk.ini");
    QVERIFY(d.start({"/Q", "/STOP", language}));
    d.program.options.setRaw("ZugTxte", u"1");
    d.program.options.setRaw("ZugTxteZei", u"8");
    bool shown = false;
    d.host().onShown = [&](QWidget* dlg) {
      shown = true;
      // Closing with result 2 on the next event-loop turn ends the modal dialog, so the command
      // returns instead of waiting.
      auto fail = [&] { QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); }); };
      const QStringList cut = cutTexts(dlg);
      if (!cut.isEmpty()) {
        QWARN(qPrintable("cut: " + cut.join(" | ")));
        QVERIFY2(false, "texts are cut");
      }
      // With the raw options set above, the label line box must be ticked, the overview box clear,
      // the length "8" and the brake factor its value of 450.
      if (!control<QCheckBox>(dlg, kCtlTrainLabelLine)->isChecked() ||
          control<QCheckBox>(dlg, kCtlTrainLabelOverview)->isChecked() ||
          control<QLineEdit>(dlg, kCtlTrainLabelLength)->text() != "8" ||
          control<QLineEdit>(dlg, kCtlTrainBrakeFactor)->text() != "450") {
        fail();
        QVERIFY2(false, "the fields do not show the options");
      }
      shoot(dlg, "train_options_" + QString(language).remove('/'));
      control<QCheckBox>(dlg, kCtlTrainLabelOverview)->click();
      QLineEdit* brake = control<QLineEdit>(dlg, kCtlTrainBrakeFactor);
      brake->selectAll();
      QTest::keyClicks(brake, "1200");
      // Button 1 is OK; it must come last, after the overview box is ticked and 1200 typed over
      // the selected brake factor.
      control<QPushButton>(dlg, 1)->click();
    };
    // Command 397 runs the dialog synchronously, so the onShown hook above has run by the time it
    // returns.
    QVERIFY(d.program.commandEnabled(397));
    QVERIFY(d.program.command(397));
    QVERIFY(shown);
    // Ticking the overview box turns the raw value "1" into "21"; the brake factor must reach both
    // the options and the clock.
    QCOMPARE(d.program.options.raw("ZugTxte"), std::u16string(u"21"));
    QCOMPARE(d.program.options.brakeFactor, 1200);
    QCOMPARE(d.program.clock.get_brake_factor(), 1200);
  }
};

QTEST_MAIN(TrainOptionsTest)
#include "train_options_test.moc"
