// The browser's share of the application's input filter: keys and clicks that
// would let a user step outside the application (reload, new windows, printing,
// finding, context menus) never reach the page, Tab and Ctrl+R type four spaces
// in a text area, and Ctrl+C/Ctrl+X copy the page selection as plain text.
#pragma once
#include "lang/Engine.h"

namespace browser::webengine {

class TfBrowser;

// Watches the input of the browser's page widgets (made and replaced by the
// browser engine as pages load) for as long as the form lives.
void WatchBrowserInput(lang::Engine& engine, TfBrowser& form);

}  // namespace browser::webengine
