#include "settings/mdlOptions.h"

#include "lang/mdlLang.h"
#include "settings/mdlRegistry.h"

namespace {

constexpr std::int32_t TextBufferSize = 4096;

std::int32_t StoredBoolean(bool value) {
    return value ? -1 : 0;
}

std::int32_t LoadNumber(const char* name, std::int32_t current) {
    return GetRegistryLong(OptionsKey, name, current, false);
}

bool LoadBoolean(const char* name, bool current) {
    return LoadNumber(name, StoredBoolean(current)) != 0;
}

std::string LoadText(const char* name, const std::string& current) {
    return GetRegistryString(OptionsKey, name, current, false, TextBufferSize);
}

} // namespace

OptionSet& Options() {
    static OptionSet options;
    return options;
}

void SetDefaultOptions() {
    OptionSet& options = Options();
    options.LocaleID = Language().CurrentLocaleID();
    options.FileFrom.clear();
    options.FileTo.clear();
    options.MaxListBoxCount = 500;
    options.Details = true;
    options.FlushingWrite = false;
    options.EmptyDestination = true;
}

void LoadOptions() {
    OptionSet& options = Options();
    options.LocaleID = LoadNumber("LocaleID", options.LocaleID);
    options.FileFrom = LoadText("FileFrom", options.FileFrom);
    options.FileTo = LoadText("FileTo", options.FileTo);
    options.Details = LoadBoolean("Details", options.Details);
    options.MaxListBoxCount = LoadNumber("MaxListBoxCount", options.MaxListBoxCount);
    options.FlushingWrite = LoadBoolean("FlushingWrite", options.FlushingWrite);
    options.EmptyDestination = LoadBoolean("EmptyDestination", options.EmptyDestination);
}

void SaveOptions() {
    const OptionSet& options = Options();
    SetRegistryLong(OptionsKey, "LocaleID", options.LocaleID);
    SetRegistryString(OptionsKey, "FileFrom", options.FileFrom);
    SetRegistryString(OptionsKey, "FileTo", options.FileTo);
    SetRegistryLong(OptionsKey, "Details", StoredBoolean(options.Details));
    SetRegistryLong(OptionsKey, "MaxListBoxCount", options.MaxListBoxCount);
    SetRegistryLong(OptionsKey, "FlushingWrite", StoredBoolean(options.FlushingWrite));
    SetRegistryLong(OptionsKey, "EmptyDestination", StoredBoolean(options.EmptyDestination));
}
