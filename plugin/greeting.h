// When a connection comes up, the module opens the user's private dice
// rolling area by sending the greeting from the user to the user.
#pragma once

#include "dice/host_api.h"

namespace talorvex {

inline constexpr const char* kGreeting = "This is your private dice rolling area.";

void greetOnConnect(ConnectionId connectionId, int newStatus, HostApi& host);

}  // namespace talorvex
