#pragma once

#include <cstdlib>
#include <iostream>
#include <random>
#include <string_view>

namespace Kofafm::test {

/// The seed of a random test, printed so that ALARMSTORE_SEED can repeat the run.
inline unsigned testSeed() {
    const char* const given = std::getenv("ALARMSTORE_SEED");
    const unsigned seed = given != nullptr ? std::strtoul(given, nullptr, 10) : std::random_device()();
    std::cout << "ALARMSTORE_SEED=" << seed << std::endl;
    return seed;
}

/// How much work a random test does: ALARMSTORE_LONG=1 asks for its long form.
inline long testLength(long shortForm, long longForm) {
    const char* const given = std::getenv("ALARMSTORE_LONG");
    return given != nullptr && std::string_view(given) == "1" ? longForm : shortForm;
}

}  // namespace Kofafm::test
