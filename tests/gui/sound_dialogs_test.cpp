// The sound point dialog and the sound options dialog as Qt dialogs (with a
// picture of each, in the program's texts), and the Qt sound player: a
// request for a wave file plays (or, without an audio device, ends
// quietly) and frees its effect; a missing file does the same.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "base/utf.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/texts/texts.h"
#include "installations/soundpoints/soundpoint_dialog.h"
#include "program/qt/qt_dialogs.h"
#include "program/qt/qt_platform.h"
#include "program/qt/qt_sound_player.h"
#include "sim/time_text.h"
#include "sound/sound_options_dialog.h"
#include "sound/sounds.h"
#include "trains/depots.h"
#include "trains/lines.h"

using namespace velk;

namespace {

// Returns the screenshot folder, from VELK_SHOT_DIR in the environment or the build-time value,
// creating it first.
QString shotDir() {
  QString dir = qEnvironmentVariable("VELK_SHOT_DIR", QStringLiteral(VELK_SHOT_DIR));
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

class SoundDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test: texts from the source tree's data folder, then a new platform, then a
  // framework built on both, so each test starts without hooks left by another.
  void init() {
    texts = std::make_unique<Texts>();
    texts->loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(VELK_SOURCE_DIR "/data/"));
    platform = std::make_unique<QtPlatform>();
    framework = std::make_unique<DialogFramework>(*platform, *texts);
  }
  // The hook is cleared and the framework dropped before the platform it was built on; texts stay
  // until the next init replaces them.
  void cleanup() {
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = nullptr;
    framework.reset();
    platform.reset();
  }

  void soundPointDialog() {
    Messages messages(*framework);
    World world(*texts);
    // Puts a symbol on the cell the dialog is run for below.
    world.grid.set(0x4000, 0x4000, 0, 130);
    InstallationHooks hooks;
    SoundPoints points(world, hooks);
    LineTable lines;
    Depots depots;
    TimeText time(*texts, &messages);
    // The contexts hold these locals, which must outlive the dialog run.
    RuleTextContext rules{*texts, time, lines, &depots, &messages, {}};
    SoundPointDialogContext ctx{*framework, messages, points, rules, {}, {}};
    // The hook saves a picture, then clicks OK on the next turn, after the dialog's loop is
    // running.
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = [](QWidget* dlg) {
      QVERIFY(dlg->grab().save(shotDir() + "/sound_point_dialog.png"));
      auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("c1"));
      QVERIFY(ok);
      QTimer::singleShot(0, ok, [ok] { ok->click(); });
    };
    // OK on the default form must create a sound point whose flags are exactly kSoundPointHorn.
    QVERIFY(runSoundPointDialog(ctx, 0x4000, 0x4000, 0));
    QVERIFY(points.at(0x4000, 0x4000, 0));
    QCOMPARE(points.at(0x4000, 0x4000, 0)->flags, uint32_t(kSoundPointHorn));
  }

  void soundOptionsDialog() {
    bool on = true;
    unsigned groups = kSoundGroupsDefault;
    // Result 2 cancels, so the call returns false and groups keep their default.
    static_cast<QtDialogHost&>(platform->dialogs()).onShown = [](QWidget* dlg) {
      QVERIFY(dlg->grab().save(shotDir() + "/sound_options_dialog.png"));
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->done(2); });  // Cancel
    };
    QVERIFY(!runSoundOptionsDialog(*framework, on, groups, {}));
    QCOMPARE(groups, unsigned(kSoundGroupsDefault));
  }

  void playerFreesItsEffects() {
    QtSoundPlayer player;
    SoundCue cue;
    cue.path = u16(VELK_PROGRAM_DIR "/sound/click.wav");
    // Both cues share this length; only the path changes.
    cue.length = 40;
    player.play(cue);
    cue.path = u"/nonexistent/none.wav";
    player.play(cue);
    // Both requests count as playing at once, the missing file as well; each ends later on its
    // own.
    QCOMPARE(player.playing(), 2);
    QElapsedTimer t;
    t.start();
    while (player.playing() > 0 && t.elapsed() < 10000) QTest::qWait(50);
    QCOMPARE(player.playing(), 0);
    bool delivered = false;
    player.post([&] { delivered = true; });
    // post queues the call on the event loop; the wait below lets it run.
    QVERIFY(!delivered);  // posted to the event loop, not run inside the caller
    QTRY_VERIFY(delivered);
  }

 private:
  std::unique_ptr<Texts> texts;
  std::unique_ptr<QtPlatform> platform;
  std::unique_ptr<DialogFramework> framework;
};

QTEST_MAIN(SoundDialogsTest)
#include "sound_dialogs_test.moc"
