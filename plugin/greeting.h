// When a connection comes up, the module opens the user's private dice
// rolling area by sending the greeting from the user to the user.
#pragma once

#include "plugin/host_api.h"

namespace talorvex {

inline constexpr int kConnectionEstablished = 4;
inline constexpr const char* kGreeting = "This is your private dice rolling area.";

void greetOnConnect(ConnectionId connectionId, int newStatus, HostApi& host);

}  // namespace talorvex
