// razivoriz: runs a package. Usage: razivoriz PACKAGE.qel [/norestart]
#include "engine/Startup.h"

int main(int argc, char** argv) { return engine::RunEngine(argc, argv); }
