#pragma once

#include "filesystems/CopyFilesOut.h"

// Copies everything without asking: a name the target has already is left alone.
class SkipExisting final : public CopyOutHost {
public:
    Existing AskExisting(const std::string&, bool& sameForAll) override {
        sameForAll = true;
        return Existing::Skip;
    }
    bool Progress(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override { return true; }
};
