#pragma once

// Hands the language core the busy pointer: while it works on the interface thread (writing
// the language template), the hourglass shows over the whole screen, and pending window
// events run as the work starts and as it ends.
void InstallBusyPointer();
