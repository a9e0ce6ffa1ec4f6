// The operations on one sound channel ("sound" ID WORD), and its creation. Each
// reads its parameters and drives the channel's media player; reads give the
// values in the units scripts use (volume 0 to 1000 as the player's hundredths of a
// decibel, balance -1000 to 1000, rate with 250 as normal speed, milliseconds).
#include <algorithm>
#include <memory>

#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "media/MediaState.h"
#include "media/SoundCommand.h"
#include "package/ScriptPath.h"

namespace media {

using lang::Engine;
using lang::Result;

namespace {

// The channel the statement names (word 2, checked to be in use).
TfMedia& Channel(Engine& e) {
  MediaState& state = Media(e);
  return *state.channels[static_cast<size_t>(state.current)];
}

// Seconds as whole milliseconds, cut toward zero.
Result Milliseconds(double seconds) { return lang::IntegerResult(static_cast<int64_t>(seconds * 1000.0)); }

Result Close(Engine& e) {
  MediaState& state = Media(e);
  state.channels[static_cast<size_t>(state.current)].reset();
  return std::nullopt;
}

Result Play(Engine& e) {
  TfMedia& c = Channel(e);
  if (c.PlayState() == 2) c.Stop();
  c.autoStart = true;
  if (lang::Given(e, 1))
    c.Open(package::PathParam(e, 1));  // plays, as AutoStart is on
  else
    c.Play();
  c.playsDone = 0;
  return std::nullopt;
}

Result Load(Engine& e) {
  TfMedia& c = Channel(e);
  c.autoStart = false;
  c.Open(package::PathParam(e, 1));
  c.autoStart = true;
  c.playsDone = 0;
  return std::nullopt;
}

Result Stop(Engine& e) {
  TfMedia& c = Channel(e);
  // The stop ends the repetition: the channel reports "finished".
  c.playsDone = c.repeatCount;
  c.Stop();
  return std::nullopt;
}

Result Pause(Engine& e) {
  Channel(e).Pause();
  return std::nullopt;
}

Result Mute(Engine& e) {
  Channel(e).SetMute(lang::FlagParam(e, 1));
  return std::nullopt;
}

// Set to 500 a channel reads 1500: the read is 1000 - Volume / 10 of the stored
// hundredths of a decibel, whatever was set.
Result Volume(Engine& e) {
  TfMedia& c = Channel(e);
  if (!lang::Given(e, 1)) return lang::IntegerResult(1000 - c.volume() / 10);
  const int64_t volume = int64_t{lang::IntParam(e, 1, 500)} * 10 - 10000;
  c.SetVolume(static_cast<int>(std::clamp<int64_t>(volume, -10000, 0)));
  return std::nullopt;
}

Result Balance(Engine& e) {
  TfMedia& c = Channel(e);
  if (!lang::Given(e, 1)) return lang::IntegerResult(c.balance / 10);
  c.balance = static_cast<int>(std::clamp<int64_t>(int64_t{lang::IntParam(e, 1, 0)} * 10, -10000, 10000));
  return std::nullopt;
}

Result Rate(Engine& e) {
  TfMedia& c = Channel(e);
  if (!lang::Given(e, 1)) return lang::IntegerResult(static_cast<int64_t>(c.rate() * 250.0));
  c.SetRate(std::max(lang::IntParam(e, 1, 250), 1) * 0.004);
  return std::nullopt;
}

Result Selection(Engine& e) {
  TfMedia& c = Channel(e);
  int32_t start = lang::IntParam(e, 1, -1), end = lang::IntParam(e, 2, -1);
  if (start >= 0) start /= 1000;
  if (end >= 0) end /= 1000;
  if (start > end) end = start + 10;
  c.selectionStart = start;
  c.selectionEnd = end;
  return std::nullopt;
}

Result Position(Engine& e) {
  TfMedia& c = Channel(e);
  if (!lang::Given(e, 1)) return Milliseconds(c.CurrentPosition());
  c.SetCurrentPosition(std::max(lang::IntParam(e, 1), 0) / 1000.0);
  return std::nullopt;
}

Result Length(Engine& e) { return Milliseconds(Channel(e).Duration()); }

Result Status(Engine& e) {
  static constexpr const char* kTexts[] = {"Ready", "Paused", "Playing"};
  const int state = Channel(e).PlayState();
  return std::string(state >= 0 && state <= 2 ? kTexts[state] : "Undefined");
}

Result Repeat(Engine& e) {
  TfMedia& c = Channel(e);
  const int32_t count = lang::IntParam(e, 1);
  c.repeatCount = count == 0 ? kEndlessRepeat : count;
  c.playsDone = 0;
  return std::nullopt;
}

Result ErrorDescription(Engine& e) { return Channel(e).errorDescription(); }
Result ErrorCode(Engine& e) { return lang::IntegerResult(Media(e).lastErrorCode); }

constexpr lang::SubCommand kErrorWords[] = {
    {"description", ErrorDescription},  // the channel's last error, as the player put it
    {"code", ErrorCode},                // the last media error of any channel
};

Result Error(Engine& e) {
  const lang::SubCommand* row = lang::FindRow(kErrorWords, e.record.word(4));
  if (row) return row->handler(e);
  lang::ReportScriptError(e, kUnknownKeyword);
  return std::nullopt;
}

constexpr lang::SubCommand kChannelWords[] = {
    {"close", Close},          // stop, and free the slot
    {"play", Play},            // p1: media to open first
    {"load", Load},            // p1: media, opened without playing
    {"stop", Stop},            // ends the repetition with "finished"
    {"pause", Pause},
    {"mute", Mute},            // p1 flag
    {"volume", Volume},        // p1 0 to 1000, or the volume
    {"balance", Balance},      // p1 -1000 to 1000, or the balance
    {"rate", Rate},            // p1 with 250 normal speed, or the rate
    {"selection", Selection},  // p1, p2 milliseconds (whole seconds kept)
    {"position", Position},    // p1 milliseconds, or the position
    {"length", Length},        // milliseconds
    {"status", Status},        // "Ready", "Paused", "Playing"
    {"repeat", Repeat},        // p1 plays, 0 endless
    {"error", Error},          // "description" or "code"
};

}  // namespace

Result CreateChannel(Engine& e) {
  MediaState& state = Media(e);
  auto free = std::find(state.channels.begin(), state.channels.end(), nullptr);
  if (free == state.channels.end()) {
    lang::ReportScriptError(e, kUnknownKeyword);
    return std::nullopt;
  }
  const int channel = static_cast<int>(free - state.channels.begin());
  *free = std::make_unique<TfMedia>(e, channel);
  if (lang::Given(e, 1)) {
    (*free)->autoStart = false;
    (*free)->Open(package::PathParam(e, 1));
  }
  return lang::IntegerResult(channel);
}

Result RunChannelOperation(Engine& e, int channel) {
  Media(e).current = channel;
  const lang::SubCommand* row = lang::FindRow(kChannelWords, e.record.word(3));
  if (row) return row->handler(e);
  lang::ReportScriptError(e, kUnknownKeyword);
  return std::nullopt;
}

}  // namespace media
