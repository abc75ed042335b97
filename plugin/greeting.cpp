/*
 * Once a connection is established, sends the greeting as a private text to the user's own client
 * id. It logs a fixed text and stops if that id is not known, or if the send fails.
 */
#include "plugin/greeting.h"

#include "dice/fixed_texts.h"

namespace talorvex {

void greetOnConnect(ConnectionId connectionId, int newStatus, HostApi& host) {
    if (newStatus != kConnectionEstablished) {
        return;
    }
    ClientId myID = 0;
    if (host.getOwnClientId(connectionId, &myID) != 0) {
        host.log(fixed_texts::kGreetingOwnIdNotKnown, connectionId);
        return;
    }
    if (host.sendPrivateText(connectionId, kGreeting, myID) != 0) {
        host.log(fixed_texts::kPrivateSendFailed, connectionId);
    }
}

}  // namespace talorvex
