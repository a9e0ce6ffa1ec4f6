// razivoriz: runs a package. Usage: razivoriz PACKAGE.qel [/norestart]
#include "host/Startup.h"

int main(int argc, char** argv) { return host::RunEngine(argc, argv); }
