// Plug-in event callbacks. No plug-in loads yet.
#include "Callbacks.h"

void CCallbacks::ConsoleInput(const char*, const char*) {}
