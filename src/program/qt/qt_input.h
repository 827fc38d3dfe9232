// Tells whether user input arrived since the last question, as the pacer
// needs it to interrupt long simulation bursts.
#pragma once

namespace velk {

// Installs an application-wide event filter (once).
void installInputWatch();
// True when key, mouse or paint input arrived since the last call.
bool takeInputPending();

}  // namespace velk
