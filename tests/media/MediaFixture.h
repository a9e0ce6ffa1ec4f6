// Fixture of the sound tests: the host fixture with the media plugin found where the
// build puts it, short media files written by the tests themselves (WAV here; OGG, FLAC,
// MP3 and a video file through GStreamer's command-line tool), and a wait on the loop
// for the events handlers note.
#pragma once
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/HostFixture.h"
#include "lang/Bytes.h"

namespace mediatest {

namespace fs = std::filesystem;

// A mono 16-bit PCM WAV file of `milliseconds` of a quiet tone at 8000 Hz.
inline void WriteWav(const fs::path& file, int milliseconds) {
  const uint32_t samples = static_cast<uint32_t>(milliseconds) * 8;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
  out << "RIFF";
  u32(36 + samples * 2);
  out << "WAVEfmt ";
  u32(16);
  u16(1);          // PCM
  u16(1);          // mono
  u32(8000);       // samples a second
  u32(8000 * 2);   // bytes a second
  u16(2);          // bytes a frame
  u16(16);         // bits a sample
  out << "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 8) % 2 ? 600 : -600));
}

// A media file made by GStreamer's gst-launch-1.0 from a pipeline whose last element
// is written "filesink location=FILE"; false when the tool or an element is missing.
inline bool Encode(const fs::path& file, std::string pipeline) {
  pipeline.replace(pipeline.find("FILE"), 4, "'" + file.string() + "'");
  const std::string command = "gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && fs::exists(file) && fs::file_size(file) > 0;
}

class MediaTest : public hosttest::HostTest {
 protected:
  MediaTest() {
    ::setenv("RAZIVORIZ_PLUGIN_DIR", RAZ_PLUGIN_DIR, 1);
    folder = fs::temp_directory_path() / ("raz-media-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~MediaTest() override { fs::remove_all(folder); }

  std::string File(const std::string& name) const { return (folder / name).string(); }

  // Runs the loop until the notes hold `note` (as a whole note) or `milliseconds`
  // passed; the notes seen so far.
  std::string WaitForNote(const std::string& note, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!HasNote(note) && clock.elapsed() < milliseconds)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return JoinedNotes();
  }

  // Runs the loop for `milliseconds`.
  void Spin(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }

  bool HasNote(const std::string& note) {
    for (const std::string& seen : engine.State<hosttest::NoteLog>().notes)
      if (seen == note) return true;
    return false;
  }

  std::string JoinedNotes() {
    std::string joined;
    for (const std::string& note : engine.State<hosttest::NoteLog>().notes) joined += (joined.empty() ? "" : ",") + note;
    return joined;
  }

  // The message of the last script error, or "" (and forgets it).
  std::string TakeError() {
    std::string& last = engine.state.lastError;
    const std::string sep = lang::bytes::kErrorSep;
    size_t first = last.find(sep), second = first == std::string::npos ? first : last.find(sep, first + sep.size());
    size_t third = second == std::string::npos ? second : last.find(sep, second + sep.size());
    std::string message = third == std::string::npos ? "" : last.substr(second + sep.size(), third - second - sep.size());
    last.clear();
    return message;
  }

  // Handlers noting the channel events by their last word.
  static std::vector<std::string> EventNotes() {
    return {"event.sound:channel:loaded", "note.loaded", "event.end",
            "event.sound:channel:endloop", "note.endloop", "event.end",
            "event.sound:channel:finished", "note.finished", "event.end",
            "event.sound:channel:error", "note.error", "event.end"};
  }

  fs::path folder;
};

}  // namespace mediatest
