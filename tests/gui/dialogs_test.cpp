// Descriptor-driven dialogs and message boxes as real Qt dialogs: what they
// show, how they react to clicks and keys, and a picture of each.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_platform.h"
#include "test_texts.h"

using namespace velk;

namespace {

// Text numbers and their strings for the framework. The "No. " text joins kind and number in
// captions such as "Error No. 212". The long disk-full texts make the message box wrap, and the
// "&" in the question must appear as it stands.
test::MapTexts dialogTexts() {
  return {{8000, u"Error"},
          {8010, u"Question"},
          {8020, u"Warning"},
          {8040, u"No. "},
          {8100, u"OK"},
          {8101, u"Cancel"},
          {8102, u"Yes"},
          {8103, u"No"},
          {8104, u"Help"},
          {8105, u"Apply"},
          {8300, u"^abcdefgh"},
          {9000, u"Line properties"},
          {9001, u"&Name:"},
          {9002, u"First departure:"},
          {9003, u"Track kind:"},
          {9004, u"Depots:"},
          {9005, u"Direction"},
          {9006, u"Both ways"},
          {9007, u"One way"},
          {9008, u"Show in the overview"},
          {9009, u"Log passing trains"},
          {9010, u"Symbol"},
          {9011, u"Colour:"},
          {9012, u"Red"},
          {9013, u"Green"},
          {9014, u"Blue"},
          {9015, u"Options"},
          {11119, u"The disk is full. The layout was not saved; the previous file is unchanged."},
          {11121,
           u"The disk is full. The layout could not be written to \"/home/user/layouts/harbour.nt3\". "
           u"The previous file is unchanged and the layout is still open: free some space or choose "
           u"another folder, then save again."},
          {11120, u"Save the changes to the layout \"Harbour & Ring\" before closing?"}};
}

// Colours of a light, calm colour table.
class Palette : public ColourLookup {
 public:
  // Numbers not listed give mid grey; 72 and 73 are the colours of value displays, which the test
  // checks.
  uint32_t colour(int n) const override {
    switch (n) {
      case 0: return 0xEFEFEF;
      case 8: return 0x202020;
      case 9: return 0xEFEFEF;
      case 10: return 0x000000;
      case 11: return 0xFFFFFF;
      case 16: return 0x000000;
      case 18: return 0xFFFFFF;
      case 72: return 0x003070;
      case 73: return 0xF6F0D8;
      default: return 0x808080;
    }
  }
};

// Draws a symbol as a coloured tile with a track line, so pictures show.
class TilePainter : public SymbolPainter {
 public:
  // Each symbol is a 24-pixel tile, 2 pixels in from x and y and raised by heightOffset, coloured
  // by word % 4, with a dark band on rows 10 to 13 as its track; pixels outside the picture are
  // skipped.
  void paintSymbol(PaintRequest& t, int x, int y, uint32_t word, int, uint8_t, int heightOffset) override {
    uint32_t colours[] = {0xFF2E7D32, 0xFF1565C0, 0xFFC62828, 0xFF6A1B9A};
    uint32_t c = colours[word % 4];
    int size = 24;
    y -= heightOffset;
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        int px = x + i + 2, py = y + j + 2;
        if (px < 0 || py < 0 || px >= t.width || py >= t.height) continue;
        bool track = j >= size / 2 - 2 && j <= size / 2 + 1;
        (*t.pixels)[static_cast<size_t>(py) * t.width + px] = track ? 0xFF303030 : c;
      }
  }
  // Each 4 by 4 block of pixels shows one bit, numbered (j / 4) * 4 + i / 4; for example, pixel i
  // = 5, j = 9 shows bit 9.
  void paintOverviewSquare(PaintRequest& t, int x, int y, int size, uint32_t bits) override {
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        bool on = ((bits >> ((j / 4) * 4 + i / 4)) & 1) != 0;
        (*t.pixels)[static_cast<size_t>(y + j) * t.width + x + i] = on ? 0xFF1565C0 : 0xFFD0D8E0;
      }
  }
  uint32_t selectionColour() const override { return 0x99C2F0; }
};

// Template 900 is the one runSimple and run open below; its control ids are the ones the
// descriptors fill in. Ids 1, 2 and 100 are the OK, Cancel and Help buttons the tests click.
DialogTemplate lineTemplate() {
  return TemplateBuilder(900, 300, 196)
      .frame(1030, 7, 4, 286, 70)
      .label(190, 15, 18, 70, 10)
      .edit(140, 88, 16, 120)
      .label(191, 15, 34, 70, 10)
      .edit(141, 88, 32, 40)
      .spin(291, 129, 32, 10, 12)
      .label(192, 15, 50, 70, 10)
      .dropList(600, 88, 48, 60, 14, kStyleOwnerDraw)
      .label(193, 216, 16, 70, 10)
      .listBox(500, 216, 27, 70, 40, kStyleTabStops)
      .frame(1031, 7, 78, 140, 80)
      .radioButton(400, 15, 92, 120, 10, kStyleGroupStart)
      .radioButton(401, 15, 104, 120, 10)
      .checkBox(402, 15, 124, 128)
      .checkBox(403, 15, 138, 128)
      .label(194, 156, 84, 60, 10)
      .picture(700, 156, 96, 24, 24)
      .spin(340, 181, 96, 10, 24)
      .label(195, 216, 84, 70, 10)
      .comboBox(610, 216, 96, 70)
      .label(150, 156, 128, 130, 12)
      .button(100, 7, 172, 50, 14, kStyleButtonRow)
      .defaultButton(1, 187, 172, 50, 14, kStyleButtonRow)
      .button(2, 243, 172, 50, 14, kStyleButtonRow)
      .build();
}

QString shotDir() {
  // VELK_SHOT_DIR in the environment takes precedence over the build-time directory, and the
  // directory is created if it does not exist.
  QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  return dir;
}

void shoot(QWidget* w, const QString& name) { QVERIFY(w->grab().save(shotDir() + "/" + name + ".png")); }

// Runs a check on a shown dialog; when it failed, the dialog is closed so
// the test ends instead of waiting in the modal loop.
std::function<void(QWidget*)> checked(std::function<void(QWidget*)> check) {
  // The close is queued with a zero-delay timer, so done(2), the Cancel id, runs from the event
  // loop after the handler has returned.
  return [check](QWidget* dlg) {
    check(dlg);
    if (QTest::currentTestFailed()) QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });
  };
}

// Controls are found by the object name "c" followed by their id, for example "c140" for id 140;
// an id that is not there gives null.
template <typename T>
T* control(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("c%1").arg(id));
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, so every test starts with a fresh platform and
  // framework, and help requests are collected in helpTopics.
  void init() {
    platform = std::make_unique<QtPlatform>();
    framework = std::make_unique<DialogFramework>(*platform, texts);
    framework->setColours(&palette);
    framework->setPainter(&painter);
    framework->onHelp = [this](int topic) { helpTopics.push_back(topic); };
    helpTopics.clear();
  }
  // The onShown handler is cleared so that a handler capturing one test's locals cannot fire
  // later, and the framework is destroyed before the platform it was built on.
  void cleanup() {
    host().onShown = nullptr;
    framework.reset();
    platform.reset();
  }

  void everyKindOfControl() {
    framework->templates().add(lineTemplate());
    // The name has leading spaces and is given kEditTrimLeading, so the field shows it trimmed.
    // The limit of 13 appears as a maximum length of 12.
    std::u16string name = u"  Harbour line", departure = u"20", colourText;
    std::u16string value = u"12 trains, 3 depots";
    std::vector<std::u16string> depots = {u"west yard\t4", u"  Central\t12", u"East\t2", u"harbour\t6"};
    uint32_t symbols[] = {0x0101, 0x0202, 0x0303, 0x0404, 0x0505};
    // The colour combo shows these text numbers as its entries and starts on entry 2, "Blue".
    uint32_t colourNames[] = {9012, 9013, 9014};
    uint32_t tiles[] = {0, 1, 2, 3};
    Descriptor d;
    d.caption(9000, 42100, 140)
        .label(1030, 9015)
        .label(190, 9001)
        .edit(140, &name, 13, kEditTrimLeading)
        .label(191, 9002)
        .edit(141, &departure, 3, kEditStepKinds, kStepHour, kStepHour)
        .label(192, 9003)
        .combo(600, nullptr, 0, kComboSymbols, symbols, 5, 1)
        .label(193, 9004)
        .list(500, &depots, kListSorted)
        .label(1031, 9005)
        .radio(400, 9006, kStateChecked)
        .radio(401, 9007, 0)
        .check(402, 9008, kStateChecked)
        .check(403, 9009, kStateDisabled)
        .label(194, 9010)
        .chooser(700, 0, 0, 0, 4, 9, 2, tiles, kPaintFramed, 194)
        .label(195, 9011)
        .combo(610, &colourText, 20, kComboTextNumbers, colourNames, 3, 2)
        .labelLiteral(150, &value)
        .ok()
        .cancel()
        .help();

    // This handler runs while the modal dialog is shown: it checks what the dialog displays,
    // changes fields and then presses OK.
    host().onShown = checked([&](QWidget* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("Line properties"));
      QCOMPARE(control<QGroupBox>(dlg, 1030)->title(), QStringLiteral("Options"));
      QCOMPARE(control<QLabel>(dlg, 190)->text(), QStringLiteral("&Name:"));
      QCOMPARE(control<QLabel>(dlg, 190)->buddy(), control<QWidget>(dlg, 140));  // Alt+N focuses the name
      QCOMPARE(control<QLineEdit>(dlg, 140)->text(), QStringLiteral("Harbour line"));
      QCOMPARE(control<QLineEdit>(dlg, 140)->maxLength(), 12);
      // The list was built with kListSorted, so the entries appear in order and not in the order
      // given.
      QCOMPARE(control<QListWidget>(dlg, 500)->item(0)->text(), QStringLiteral("  Central\t12"));
      QCOMPARE(control<QListWidget>(dlg, 500)->item(3)->text(), QStringLiteral("west yard\t4"));
      QCOMPARE(control<QComboBox>(dlg, 600)->currentIndex(), 1);
      QCOMPARE(control<QComboBox>(dlg, 610)->currentText(), QStringLiteral("Blue"));
      QVERIFY(control<QRadioButton>(dlg, 400)->isChecked());
      QVERIFY(control<QCheckBox>(dlg, 402)->isChecked());
      QVERIFY(!control<QCheckBox>(dlg, 403)->isEnabled());
      QCOMPARE(control<QPushButton>(dlg, 1)->text(), QStringLiteral("OK"));
      QVERIFY(control<QPushButton>(dlg, 1)->isDefault());
      // Value displays (140..189) use colours 72 on 73.
      QCOMPARE(control<QLabel>(dlg, 150)->palette().color(QPalette::Window), QColor(0xF6F0D8));
      shoot(dlg, "dialog_every_control");

      // Page Up in the hour field steps to 23 at most; the spin's down arrow goes back one.
      auto* hour = control<QLineEdit>(dlg, 141);
      // With the cursor at the end of the field, Page Up under kStepHour stops at 23.
      hour->setFocus();
      hour->setCursorPosition(2);
      QTest::keyClick(hour, Qt::Key_PageUp);
      QCOMPARE(hour->text(), QStringLiteral("23"));
      // The second tool button of spin 291 is its down arrow.
      control<QWidget>(dlg, 291)->findChildren<QToolButton*>().at(1)->click();
      QCOMPARE(hour->text(), QStringLiteral("22"));
      // The chooser starts clamped at its last entry and pages with wrap-around.
      control<QWidget>(dlg, 340)->findChildren<QToolButton*>().at(1)->click();
      control<QLineEdit>(dlg, 140)->setText(QStringLiteral("  Ring line"));
      control<QRadioButton>(dlg, 401)->click();
      QVERIFY(!control<QRadioButton>(dlg, 400)->isChecked());
      control<QCheckBox>(dlg, 402)->click();
      control<QComboBox>(dlg, 610)->setCurrentIndex(0);
      control<QPushButton>(dlg, 1)->click();
    });
    // Pressing OK ends the dialog with kDialogOk and writes the fields back into name, departure
    // and the descriptor's states.
    QCOMPARE(framework->runSimple(DialogOwner::Default, 900, d), kDialogOk);
    QCOMPARE(name, u"Ring line");
    QCOMPARE(departure, u"22");
    // States read 0 for off and 1 for on; 403 was disabled and stays at 2.
    QCOMPARE(d.state(400), 0);
    QCOMPARE(d.state(401), 1);
    QCOMPARE(d.state(402), 0);
    QCOMPARE(d.state(403), 2);
    QCOMPARE(d.selected(610), 0);
    QCOMPARE(colourText, u"Red");
    QCOMPARE(d.selected(700), 3);
  }

  // kind 0 is an error, 1 a warning and 2 a question. button is the id clicked to close the box (1
  // OK, 2 Cancel, 6 Yes, 7 No), and result is the expected answer. kQuestionNoNumber drops "No. 1"
  // from the caption.
  void messageBoxes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shot");
    QTest::newRow("error") << 0 << 0u << 1 << int(kDialogOk) << QString("Error No. 212") << QString("message_error");
    QTest::newRow("warning") << 1 << 0u << 1 << int(kDialogOk) << QString("Warning No. 211")
                             << QString("message_warning");
    QTest::newRow("question") << 2 << 0u << 6 << int(kAnswerYes) << QString("Question No. 1")
                              << QString("message_question");
    QTest::newRow("question, cancel") << 2 << unsigned(kQuestionCancel) << 2 << int(kAnswerOther)
                                      << QString("Question No. 1") << QString("message_question_cancel");
    QTest::newRow("question, no number") << 2 << unsigned(kQuestionNoNumber) << 7 << int(kAnswerNo)
                                         << QString("Question") << QString("message_question_no_number");
  }

  void messageBoxes() {
    QFETCH(int, kind);
    QFETCH(unsigned, flags);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(QString, caption);
    QFETCH(QString, shot);
    Messages messages(*framework);
    bool question = kind == 2;
    host().onShown = checked([&](QWidget* dlg) {
      QCOMPARE(dlg->windowTitle(), caption);
      auto* icon = control<QLabel>(dlg, kMessageIconControl);
      QVERIFY(icon && !icon->pixmap().isNull());
      // Questions use text 11120, which starts with "Save"; the other kinds use the disk-full
      // texts.
      QVERIFY(control<QLabel>(dlg, kMessageTextControl)->text().startsWith(question ? "Save" : "The disk"));
      QVERIFY(!control<QLabel>(dlg, kMessageTextControl)->buddy());  // an '&' in a message stays as it is
      QCOMPARE(control<QPushButton>(dlg, 100)->text(), QStringLiteral("Help"));
      if (question) {
        QCOMPARE(control<QPushButton>(dlg, 6)->text(), QStringLiteral("Yes"));
        QCOMPARE(control<QPushButton>(dlg, 7)->text(), QStringLiteral("No"));
        // The Cancel button is shown only when kQuestionCancel is set.
        QCOMPARE(control<QPushButton>(dlg, 2)->isVisible(), bool(flags & kQuestionCancel));
        // The visible buttons end at the same right margin.
        QWidget* last = (flags & kQuestionCancel) ? control<QWidget>(dlg, 2) : control<QWidget>(dlg, 7);
        QVERIFY(last->geometry().right() > dlg->width() - 30);
      } else {
        QVERIFY(control<QPushButton>(dlg, 1)->isDefault());
      }
      // The long message wraps inside the box and pushes the buttons down.
      auto* text = control<QLabel>(dlg, kMessageTextControl);
      QVERIFY(text->geometry().bottom() < control<QWidget>(dlg, 100)->geometry().top());
      shoot(dlg, shot);
      // Help is pressed first and does not close the box; the chosen button then ends it.
      control<QPushButton>(dlg, 100)->click();
      control<QPushButton>(dlg, button)->click();
    });
    // Errors and warnings give no answer that is checked here, so got starts at kDialogOk to match
    // their result column.
    int got = kDialogOk;
    if (kind == 0)
      messages.error(212, 11119);
    else if (kind == 1)
      messages.warning(211, 11121);
    else
      got = messages.question(1, 11120, flags);
    QCOMPARE(got, result);
    // Help opens topic 50000 plus the message number; error 212, for example, asks for topic
    // 50212.
    QCOMPARE(helpTopics, std::vector<int>{50000 + (kind == 0 ? 212 : kind == 1 ? 211 : 1)});
  }

  void keysReachTheProcedure() {
    Messages messages(*framework);
    host().onShown = checked([&](QWidget* dlg) {
      QWidget* focus = dlg->focusWidget();
      QVERIFY(focus);
      // F1 asks for help on message 33, and Escape then closes the box without an answer.
      QTest::keyClick(focus, Qt::Key_F1);
      QTest::keyClick(focus, Qt::Key_Escape);
    });
    QCOMPARE(messages.question(33, 11120), kAnswerOther);  // closed: neither yes nor no
    QCOMPARE(helpTopics, std::vector<int>{50033});

    // A key the focused field leaves alone reaches the procedure once, as 1026.
    framework->templates().add(lineTemplate());
    struct Recorder : SimpleDialog {
      using SimpleDialog::SimpleDialog;
      // Each key message is recorded before the normal handling, so the test sees exactly what
      // reached the procedure.
      bool onKey(DialogControls& c, int message, int key) override {
        keys.push_back({message, key});
        return SimpleDialog::onKey(c, message, key);
      }
      std::vector<std::pair<int, int>> keys;
    };
    std::u16string name = u"Ring line";
    Descriptor d;
    d.caption(9000, 0, 140).edit(140, &name, 13, 0).ok().cancel();
    Recorder recorder(*framework, d);
    host().onShown = checked([&](QWidget* dlg) {
      QTest::keyClick(control<QLineEdit>(dlg, 140), Qt::Key_F5);
      QTest::keyClick(control<QLineEdit>(dlg, 140), Qt::Key_Up);
      // Cancel ends the dialog, so run returns kDialogCancel.
      control<QPushButton>(dlg, 2)->click();
    });
    QCOMPARE(framework->run(DialogOwner::Default, 900, &recorder), kDialogCancel);
    // F5 arrived with message 1026 and Up with message 1027, each exactly once.
    QCOMPARE(recorder.keys, (std::vector<std::pair<int, int>>{{1026, 0x74}, {1027, 0x26}}));

    // Enter presses the default button.
    host().onShown = checked([&](QWidget* dlg) { QTest::keyClick(control<QPushButton>(dlg, 6), Qt::Key_Return); });
    QCOMPARE(messages.question(34, 11120), kAnswerYes);
  }

  void nestedBoxIsOwnedByTheDialog() {
    framework->templates().add(lineTemplate());
    Messages messages(*framework);
    QWidget* outer = nullptr;
    QWidget* boxParent = nullptr;
    host().onShown = checked([&](QWidget* dlg) {
      // On the first call the outer dialog is shown: the warning opened from here calls this
      // handler again for the box, and only after the box returns does the outer dialog get its
      // Cancel.
      if (!outer) {
        outer = dlg;
        messages.warning(5, 11119);
        control<QPushButton>(dlg, 2)->click();
      } else {
        // While the box is shown, its parent widget is recorded and the framework reports a depth
        // of 1.
        boxParent = dlg->parentWidget();
        QCOMPARE(framework->depth(), 1);
        control<QPushButton>(dlg, 1)->click();
      }
    });
    Descriptor d;
    d.caption(9000, 0, -1).ok().cancel().help();
    QCOMPARE(framework->runSimple(DialogOwner::Default, 900, d), kDialogCancel);
    QCOMPARE(boxParent, outer);
  }

 private:
  // onShown lives on the Qt dialog host, which the test reaches through the platform.
  QtDialogHost& host() { return static_cast<QtDialogHost&>(platform->dialogs()); }

  // The texts, colours and painter are members of the test object, so they outlive each framework,
  // which cleanup destroys first.
  test::MapTexts texts = dialogTexts();
  Palette palette;
  TilePainter painter;
  std::unique_ptr<QtPlatform> platform;
  std::unique_ptr<DialogFramework> framework;
  std::vector<int> helpTopics;
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
