#include "plugin/greeting.h"

namespace talorvex {

void greetOnConnect(ConnectionId connectionId, int newStatus, HostApi& host) {
    if (newStatus != kConnectionEstablished) {
        return;
    }
    ClientId myID = 0;
    if (host.getOwnClientId(connectionId, &myID) != 0) {
        host.log("Error querying client ID", connectionId);
        return;
    }
    if (host.sendPrivateText(connectionId, kGreeting, myID) != 0) {
        host.log("Error requesting send text message", connectionId);
    }
}

}  // namespace talorvex
