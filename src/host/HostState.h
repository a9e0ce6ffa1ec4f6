// The process-wide state of the engine host: what start-up learnt about the running
// package, the settings scripts choose, and the flags of the orderly stop.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lang/Engine.h"
#include "platform/Clock.h"
#include "platform/InstanceRegistry.h"

namespace host {

class IdleLoop;
class QelTimer;

inline constexpr char kEngineVersion[] = "301";
inline constexpr char kSemaphoreName[] = "sem_dedozeved";

struct HostState : lang::SubsystemState {
  // The command line as the process got it (argument 0 the engine itself).
  std::vector<std::string> arguments;
  std::string packagePath;      // as given, or derived from the engine's own path
  std::string packagePathCopy;  // the same, for restart and the app command
  std::string packageBaseName;  // file name without its extension
  std::string workingFolder;    // ends with "/"; the current directory while running
  std::string packageId;        // identifiers of the running package
  std::string familyId;         // the running family identifier

  bool keepWorkingFolder = false;  // set by "app" "close" with p1 "1"
  bool hidden = false;             // "system" "_hidden"
  bool showInTaskbar = false;      // "system" "_showintaskbar"
  bool cancelClose = false;        // "cancelclose" of the window and app commands
  bool shutdownDone = false;       // the orderly stop passed its point of no return
  bool booster = false;            // "app" "booster": idle processing keeps the loop busy
  bool mediaPlayerPresent = true;  // the media library can be loaded on demand
  int platformId = 2;              // NT family
  std::string objectVersion;       // at most 19 characters
  std::string title;               // the application title (task bar, message boxes)

  int64_t startCounter = 0;        // high-resolution counter at start-up ("time" "tick")
  int64_t counterFrequency = platform::kCounterFrequency;
  uint32_t chronoStart = 0;        // "time" "chrono" "start"
  int lastGlobalKeyCode = 0;       // virtual-key code of the latest key down or up seen

  // Registrations of this process: engine, package and family names.
  std::vector<std::unique_ptr<platform::InstanceRegistration>> registrations;

  IdleLoop* idle = nullptr;        // installed by start-up (or a test)
  QelTimer* poll = nullptr;
};

inline HostState& State(lang::Engine& engine) { return engine.State<HostState>(); }

}  // namespace host
