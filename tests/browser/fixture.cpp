// Set before the tests' application is made: the browser plugin draws pages with
// contexts shared with the application's (the engine asks for them the same way),
// and the plugin is loaded from the build's plugin folder.
#include <QCoreApplication>

namespace {

const bool kPrepared = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("RAZIVORIZ_PLUGIN_DIR", RAZ_BROWSER_PLUGIN_DIR);
  return true;
}();

}  // namespace
