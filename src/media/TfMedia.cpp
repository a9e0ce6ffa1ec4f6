// One sound channel on the media player (see TfMedia.h).
#include "media/TfMedia.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <cstdlib>

#include "media/MediaState.h"

namespace media {

TfMedia::TfMedia(lang::Engine& engine, int channel) : engine_(engine), channel_(channel) {
  MP.setAudioOutput(&output_);
  ApplyGain();
  // A stop is handled once the statement that caused it is over, as the control's
  // notifications arrive through the message loop: a "play" on a playing channel
  // counts the play it interrupts after it has set the count back.
  connect(&MP, &QMediaPlayer::playbackStateChanged, this, &TfMedia::StateChanged, Qt::QueuedConnection);
  connect(&MP, &QMediaPlayer::mediaStatusChanged, this, &TfMedia::StatusChanged);
  connect(&MP, &QMediaPlayer::errorOccurred, this, &TfMedia::Failed);
  connect(&MP, &QMediaPlayer::positionChanged, this, &TfMedia::PositionChanged);
}

TfMedia::~TfMedia() {
  // The channel goes without events: nothing of it may reach the script any more.
  disconnect(&MP, nullptr, this, nullptr);
  MP.stop();
}

int TfMedia::PlayState() const {
  switch (MP.playbackState()) {
    case QMediaPlayer::PlayingState: return 2;
    case QMediaPlayer::PausedState: return 1;
    case QMediaPlayer::StoppedState: return 0;
  }
  return 0;
}

void TfMedia::Open(const std::string& file) {
  failed_ = false;
  errorDescription_.clear();
  const QString name = QString::fromStdString(file).left(300);
  QUrl url;
  if (name.contains(QLatin1String("://")))
    url = QUrl(name);
  else if (!name.isEmpty())
    url = QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
  // The same file opened again is loaded again, with its "loaded" event.
  if (url == MP.source()) MP.setSource(QUrl());
  loadPending_ = !url.isEmpty();
  MP.setSource(url);
  if (autoStart && loadPending_) Play();
}

void TfMedia::Play() {
  if (failed_ || MP.source().isEmpty()) return;
  const bool fromStop = MP.playbackState() == QMediaPlayer::StoppedState;
  MP.play();
  // A play from the stop begins at the selection's start.
  if (fromStop && selectionStart >= 0) pendingSeek_ = static_cast<qint64>(selectionStart * 1000);
  ApplyPending();
}

void TfMedia::ApplyPending() {
  // GStreamer loses a seek or a rate given while the media is still loading or a play
  // is still starting: they wait until the media is loaded and at rest, or buffered
  // for the play.
  const QMediaPlayer::MediaStatus status = MP.mediaStatus();
  const bool playing = MP.playbackState() != QMediaPlayer::StoppedState;
  if (status != QMediaPlayer::BufferedMedia && (playing || status != QMediaPlayer::LoadedMedia)) return;
  if (ratePending_) {
    ratePending_ = false;
    MP.setPlaybackRate(rate_);
  }
  if (pendingSeek_ >= 0) {
    MP.setPosition(pendingSeek_);
    pendingSeek_ = -1;
  }
}

void TfMedia::Stop() {
  pendingSeek_ = -1;
  MP.stop();
}

void TfMedia::Pause() {
  if (failed_ || MP.source().isEmpty()) return;
  MP.pause();
}

void TfMedia::SetMute(bool mute) { output_.setMuted(mute); }

void TfMedia::SetVolume(int volume) {
  volume_ = volume;
  ApplyGain();
}

void TfMedia::SetRate(double rate) {
  rate_ = rate;
  ratePending_ = true;
  ApplyPending();
}

double TfMedia::CurrentPosition() const {
  return static_cast<double>(pendingSeek_ >= 0 ? pendingSeek_ : MP.position()) / 1000.0;
}

void TfMedia::SetCurrentPosition(double seconds) {
  pendingSeek_ = static_cast<qint64>(seconds * 1000.0);
  ApplyPending();
}

double TfMedia::Duration() const { return static_cast<double>(MP.duration()) / 1000.0; }

void TfMedia::ApplyGain() {
  // Hundredths of a decibel to a linear gain; the lowest volume is silence.
  const double gain = volume_ <= -10000 ? 0.0 : std::pow(10.0, volume_ / 2000.0);
  output_.setVolume(static_cast<float>(gain * OutputGain(Media(engine_))));
}

void TfMedia::StateChanged(QMediaPlayer::PlaybackState state) {
  // A channel whose media failed has told the script so; its stop is no play.
  if (state != QMediaPlayer::StoppedState || failed_) return;
  ++playsDone;
  if (playsDone < repeatCount) {
    Play();
    Raise("sound:channel:endloop");
  } else {
    playsDone = 0;
    Raise("sound:channel:finished");
  }
}

void TfMedia::StatusChanged(QMediaPlayer::MediaStatus status) {
  ApplyPending();
  switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
      if (!loadPending_) return;
      loadPending_ = false;
      Raise("sound:channel:loaded");
      return;
    default:
      return;
  }
}

void TfMedia::Failed(QMediaPlayer::Error error, const QString& description) {
  if (error == QMediaPlayer::NoError) return;
  Media(engine_).lastErrorCode = std::abs(static_cast<int32_t>(error));
  errorDescription_ = description.toStdString();
  // The backend may report one failure in several steps: the script hears of it once
  // per opened media.
  if (failed_) return;
  failed_ = true;
  loadPending_ = false;
  if (MP.playbackState() != QMediaPlayer::StoppedState) MP.stop();
  Raise("sound:channel:error");
}

void TfMedia::PositionChanged(qint64 milliseconds) {
  // The end of the selection ends the play as the end of the media would.
  if (selectionEnd >= 0 && MP.playbackState() == QMediaPlayer::PlayingState &&
      milliseconds >= static_cast<qint64>(selectionEnd * 1000))
    MP.stop();
}

void TfMedia::Raise(const char* event) { PostChannelEvent(engine_, event, channel_); }

}  // namespace media
