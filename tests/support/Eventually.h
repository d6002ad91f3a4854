#pragma once

#include <chrono>
#include <thread>

namespace Kofafm::test {

/// Waits, in real time, for another thread or process to make `holds()` true. False if it never does.
template <class Condition>
bool eventually(Condition holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace Kofafm::test
