#pragma once

#include <cstdint>

// One way of ordering a job's reads: the phases it runs over the job's rescue map, each
// phase a pass of the one PassDriver. A new strategy adds phases, never a driver of its own.
class PhaseOrder {
public:
    virtual ~PhaseOrder() = default;

    // The passes the job expects to run, for the host's display.
    virtual int PassTotal() const = 0;

    // Runs every phase that has work; false when the job was stopped.
    virtual bool Run() = 0;

    // After Run: bytes the order left unread on purpose (the rest of a job told to stop after
    // the files). They are not lost: a later job may read them.
    virtual std::int64_t BytesLeftUnread() const { return 0; }
};
