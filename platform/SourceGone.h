#pragma once

#include <cerrno>

// Errors after which no read of a source can succeed until it is opened again, as opposed to
// a sector that could not be read: the drive was unplugged (ENODEV, ENXIO), its medium taken
// out (ENOMEDIUM), the transport under it went away (ENOTCONN: a network or FUSE server that
// died; ESHUTDOWN), or the descriptor was revoked under the program (EBADF).
inline bool MeansSourceGone(int error) {
    return error == ENODEV || error == ENXIO || error == ENOMEDIUM || error == ENOTCONN ||
           error == ESHUTDOWN || error == EBADF;
}
