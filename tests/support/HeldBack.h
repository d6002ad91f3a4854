#pragma once

#include <future>

#include "support/Eventually.h"

namespace Kofafm::test {

/// Makes `call` on another thread, again and again, until it does not return. Answers that waiting call, or
/// no future if all of them returned.
template <class Call>
std::future<void> heldBack(Call call) {
    std::future<void> attempt;
    const bool waits = eventually([&] {
        attempt = std::async(std::launch::async, call);
        return attempt.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    });
    return waits ? std::move(attempt) : std::future<void>();
}

}  // namespace Kofafm::test
