#pragma once

#include <cstdint>
#include <tsk/libtsk.h>

// True when the volume at offset carries a UDF volume recognition sequence (a beginning
// descriptor followed by an NSR descriptor), as DVDs and Blu-ray discs do.
bool HasUdf(TSK_IMG_INFO& image, std::int64_t offset);
