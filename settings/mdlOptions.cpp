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
    options.RescueMap = true;
    // It fails fewer reads than the plain passes on every kind of damage measured, and
    // loses the same bytes; a settings file from before keeps its own choice.
    options.SkipDamaged = true;
    options.FilesFirst = false;
    options.FilesOnly = false;
    options.GiveUpAfter = 0;
    options.OutageLimit = 0;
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
    options.RescueMap = LoadBoolean("RescueMap", options.RescueMap);
    options.SkipDamaged = LoadBoolean("SkipDamaged", options.SkipDamaged);
    options.FilesFirst = LoadBoolean("FilesFirst", options.FilesFirst);
    options.FilesOnly = LoadBoolean("FilesOnly", options.FilesOnly);
    options.GiveUpAfter = LoadNumber("GiveUpAfter", options.GiveUpAfter);
    options.OutageLimit = LoadNumber("OutageLimit", options.OutageLimit);
}

// One replacement of the store for the whole set, so that a crash leaves either the old set
// or the new one, never a mix. An option is one line here.
void SaveOptions() {
    const OptionSet& options = Options();
    SetRegistryValues(OptionsKey,
                      RegistryValueList()
                          .Long("LocaleID", options.LocaleID)
                          .String("FileFrom", options.FileFrom)
                          .String("FileTo", options.FileTo)
                          .Long("Details", StoredBoolean(options.Details))
                          .Long("MaxListBoxCount", options.MaxListBoxCount)
                          .Long("FlushingWrite", StoredBoolean(options.FlushingWrite))
                          .Long("EmptyDestination", StoredBoolean(options.EmptyDestination))
                          .Long("RescueMap", StoredBoolean(options.RescueMap))
                          .Long("SkipDamaged", StoredBoolean(options.SkipDamaged))
                          .Long("FilesFirst", StoredBoolean(options.FilesFirst))
                          .Long("FilesOnly", StoredBoolean(options.FilesOnly))
                          .Long("GiveUpAfter", options.GiveUpAfter)
                          .Long("OutageLimit", options.OutageLimit));
}
