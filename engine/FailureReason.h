#pragma once

#include <string>

// Why the system refused an open, a write or a save, as the user is told on a line of its
// own: a text of the program's own (a string id) for the reasons people meet most and can act
// on, else the system's own words.
struct FailureReason {
    int stringId = 0;       // 0: none of the program's own texts
    std::string systemText; // the system's words, where stringId is 0; empty: no reason known

    bool Known() const { return stringId != 0 || !systemText.empty(); }
};

// The reason for errno error; none for 0.
FailureReason ReasonFor(int error);
