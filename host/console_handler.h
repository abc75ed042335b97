// The console's Ctrl-C handler of the terminal host (Windows only): what
// SetConsoleCtrlHandler is given. Declared here so that the Windows suite can
// call it as the console would.
#pragma once

#include <windows.h>

namespace talorvex::host {

// The console calls this on a thread of its own, with the event's code, and
// keeps calling it for every Ctrl-C: unlike a C runtime's signal handler it
// is never reset. TRUE when the program deals with the event itself; FALSE
// lets the system's way (ending the program) follow.
BOOL WINAPI onConsoleEvent(DWORD event);

}  // namespace talorvex::host
