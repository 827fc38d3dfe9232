#include "program/qt/qt_sound_player.h"

#include <QMetaObject>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "program/qt/qt_text.h"

namespace velk {

namespace {
// More effects than this at once would only make noise and cost devices.
constexpr int kMaxPlaying = 32;
}  // namespace

QtSoundPlayer::QtSoundPlayer() = default;

void QtSoundPlayer::play(const SoundCue& cue) {
  if (playing_ >= kMaxPlaying) return;
  auto* effect = new QSoundEffect(this);
  ++playing_;
  auto started = std::make_shared<bool>(false);
  auto done = std::make_shared<bool>(false);
  auto finish = [this, effect, done] {
    if (*done) return;
    *done = true;
    --playing_;
    effect->deleteLater();
  };
  // Freed when it stops after playing, or when the file or device fails.
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish, started] {
    if (effect->isPlaying())
      *started = true;
    else if (*started)
      finish();
  });
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
    if (effect->status() == QSoundEffect::Error) finish();
  });
  // Without an audio device an effect may neither play nor fail: it is
  // freed at the latest a little after the sound's length.
  QTimer::singleShot(std::max(cue.length, 0) + 3000, effect, finish);
  effect->setSource(QUrl::fromLocalFile(qs(cue.path)));
  effect->play();
}

void QtSoundPlayer::post(std::function<void()> deliver) {
  QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
}

}  // namespace velk
