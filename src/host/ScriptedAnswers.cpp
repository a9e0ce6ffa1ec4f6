// Scripted answers for a run without a display (see ScriptedAnswers.h).
#include "host/ScriptedAnswers.h"

#include <QGuiApplication>
#include <cstdlib>
#include <map>

namespace host {

std::optional<std::string> NextScriptedAnswer(const char* variable, char separator) {
  static std::map<std::string, size_t> taken;  // answers used, per variable
  const char* list = std::getenv(variable);
  if (!list) return std::nullopt;
  const std::string text = list;
  size_t& used = taken[variable];
  size_t start = 0;
  for (size_t i = 0; i < used; ++i) {
    start = text.find(separator, start);
    if (start == std::string::npos) return std::nullopt;
    ++start;
  }
  // An empty list holds no answer; a list ending in a separator ends with an empty one.
  if (text.empty()) return std::nullopt;
  if (start > text.size()) return std::nullopt;
  const size_t end = text.find(separator, start);
  ++used;
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace host
