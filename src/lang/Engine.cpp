// The engine context, the default host and the per-handler work buffers.
#include "lang/Engine.h"

#include <time.h>

namespace lang {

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

Engine::Engine(Host* host) : host_(host ? host : &DefaultHost()) {
  workBuffers_.emplace_back();
  workBuffer_ = &workBuffers_.front();
  random.Seed(static_cast<uint64_t>(::time(nullptr)));
}

RunnerScope::RunnerScope(Engine& engine) : engine_(engine), saved_(engine.workBuffer_) {
  ++engine_.runnerDepth_;
  if (engine_.runnerDepth_ >= engine_.workBuffers_.size()) engine_.workBuffers_.emplace_back();
  engine_.workBuffer_ = &engine_.workBuffers_[engine_.runnerDepth_];
}

RunnerScope::~RunnerScope() {
  --engine_.runnerDepth_;
  engine_.workBuffer_ = saved_;
}

}  // namespace lang
