#include "engine/FailureReason.h"

#include "engine/StringIds.h"

#include <cerrno>
#include <cstring>

FailureReason ReasonFor(int error) {
    switch (error) {
    case 0:
        return {};
    case ENOENT:
    case ENOTDIR:
        return {StringId::ReasonNotFound, {}};
    case EACCES:
    case EPERM:
        return {StringId::ReasonNotPermitted, {}};
    case EBUSY:
    case ETXTBSY:
        return {StringId::ReasonBusy, {}};
    case EROFS:
        return {StringId::ReasonReadOnly, {}};
    case ENOSPC:
    case EDQUOT:
        return {StringId::ReasonNoSpace, {}};
    default: {
        // The GNU strerror_r, which may answer with a text of its own instead of the buffer.
        char buffer[128] = {};
        return {0, ::strerror_r(error, buffer, sizeof buffer)};
    }
    }
}
