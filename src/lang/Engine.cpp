// The engine context, the default host and the per-handler work buffers.
#include "lang/Engine.h"

#include <time.h>

namespace lang {

// Milliseconds of the monotonic clock, cut to 32 bits, so the count wraps after about 49.7 days.
uint32_t Host::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void Host::RequestTerminate(Engine& engine) { engine.state.terminating = true; }

Host& DefaultHost() {
  static Host host;
  return host;
}

// A null host means the shared default host. The first runner buffers become the work buffer at
// depth 0, and the seed is the wall-clock second, so engines made in the same second get the same
// seed.
Engine::Engine(Host* host) : host_(host ? host : &DefaultHost()) {
  AddRunnerBuffers();
  workBuffer_ = workBuffers_.front().get();
  random.Seed(static_cast<uint64_t>(::time(nullptr)));
}

void Engine::AddRunnerBuffers() { workBuffers_.push_back(std::make_unique<RunnerBuffers>()); }

namespace {

void ReleaseIfBig(std::string& text) {
  // Swapping with an empty string gives the capacity back, which clear() would keep.
  if (text.capacity() > FreeStatementBytes()) std::string().swap(text);
}

}  // namespace

void Engine::ReleaseBigTexts(RunnerBuffers& buffers) {
  buffers.bigTexts = false;
  ReleaseIfBig(buffers.work);
  for (std::string& text : buffers.scratch) ReleaseIfBig(text);
  if (buffers.params)
    for (auto& set : *buffers.params)
      for (std::string& text : set) ReleaseIfBig(text);
  for (std::string& text : record.params) ReleaseIfBig(text);
}

}  // namespace lang
