#pragma once

#include <cerrno>

// Errors after which no read of a source can succeed any more, as opposed to a sector that
// could not be read: the drive was unplugged (ENODEV, ENXIO) or its medium taken out
// (ENOMEDIUM).
inline bool MeansSourceGone(int error) {
    return error == ENODEV || error == ENXIO || error == ENOMEDIUM;
}
