// The Hunspell module's entry point: the dictionary reader for HunspellModule.
#include "Platform/Text/Hunspell/HunspellDictionary.h"
#include "Platform/Text/HunspellModule.h"

extern "C" __attribute__((visibility("default"))) bool
tamsel_hunspell_back_end(platform::HunspellModule::BackEnd* backEnd) {
    if (backEnd == nullptr) {
        return false;
    }
    backEnd->open = platform::HunspellDictionary::open;
    return true;
}
