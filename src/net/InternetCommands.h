// The libraries of the internet commands: inet (HTTP and HTTPS), ftp and udp.
#pragma once
#include "lang/Engine.h"

namespace net {

void OpenInet(lang::Engine& engine);
void OpenFtp(lang::Engine& engine);
void OpenUdp(lang::Engine& engine);

}  // namespace net
