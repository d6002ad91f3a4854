#pragma once

#include <chrono>

#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm {

inline constexpr int kUsualTries = 3;

/// Calls `attempt` until it answers true, a second apart; false when no try is left.
template <class Attempt>
bool tryASecondApart(Attempt attempt, int tries = kUsualTries) {
    while (!attempt()) {
        if (--tries < 1) {
            return false;
        }
        Clock::instance().sleep(std::chrono::seconds(1));
    }
    return true;
}

}  // namespace Kofafm
