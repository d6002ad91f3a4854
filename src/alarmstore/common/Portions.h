#pragma once

#include <cstddef>
#include <iterator>

#include "alarmstore/common/StatusCodes.h"

namespace Kofafm {

/// How many alarms or ids go to the database in one statement.
inline constexpr std::size_t kPortionSize = 1000;

/// Hands `items` to `action` in order, in containers of type Portion that hold at most kPortionSize.
/// Stops at the first answer that is not FM_SUCCESS, and answers it.
template <class Portion, class Items, class Action>
long forEachPortion(const Items& items, Action action) {
    for (auto first = items.begin(); first != items.end();) {
        const auto last = std::ranges::next(first, kPortionSize, items.end());
        if (const long status = action(Portion(first, last)); status != FM_SUCCESS) {
            return status;
        }
        first = last;
    }
    return FM_SUCCESS;
}

}  // namespace Kofafm
