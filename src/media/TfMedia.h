// One sound channel: a hidden object owning the media player `MP` (a QMediaPlayer with
// its audio output) that the channel operations drive, and that turns the player's
// notifications into the channel's script events. Values keep the units scripts see
// through the channel operations: volume in hundredths of a decibel (-10000 to 0),
// balance -10000 (left) to 10000 (right), rate as a factor of normal speed, times and
// the selection in seconds.
#pragma once
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <cstdint>
#include <string>

#include "lang/Engine.h"

namespace media {

class TfMedia : public QObject {
 public:
  TfMedia(lang::Engine& engine, int channel);
  ~TfMedia() override;

  // PlayState of the control: 0 stopped, 1 paused, 2 playing.
  int PlayState() const;
  // Opens a media file (a path of this system, or a URL with "://"); plays it at
  // once when AutoStart is on. Empty closes the media.
  void Open(const std::string& file);
  void Play();
  void Stop();
  void Pause();

  bool autoStart = true;
  void SetMute(bool mute);
  int volume() const { return volume_; }
  void SetVolume(int volume);
  int balance = 0;  // kept and read back; the output has no per-side gain
  double rate() const { return rate_; }
  void SetRate(double rate);
  double selectionStart = -1;  // seconds; negative: from the start of the media
  double selectionEnd = -1;    // seconds; negative: to the end of the media
  double CurrentPosition() const;
  void SetCurrentPosition(double seconds);
  double Duration() const;
  const std::string& errorDescription() const { return errorDescription_; }

  // How many times a play runs before "finished", and the plays done since the last
  // "play", "load" or "repeat".
  int32_t repeatCount = 1;
  int64_t playsDone = 0;

  // Re-applies the engine's output volume to this channel.
  void ApplyGain();

 private:
  void StateChanged(QMediaPlayer::PlaybackState state);
  void StatusChanged(QMediaPlayer::MediaStatus status);
  void Failed(QMediaPlayer::Error error, const QString& description);
  void PositionChanged(qint64 milliseconds);
  void Raise(const char* event);
  void ApplyPending();

  lang::Engine& engine_;
  int channel_;
  QAudioOutput output_;
  QMediaPlayer MP;
  int volume_ = 0;
  double rate_ = 1.0;
  std::string errorDescription_;
  bool loadPending_ = false;  // "loaded" not yet raised for the open media
  qint64 pendingSeek_ = -1;   // milliseconds to seek to once the media settles, or -1
  bool ratePending_ = false;  // the rate waits for the media to settle
  bool failed_ = false;       // the open media raised its error: nothing plays until the next open
};

}  // namespace media
