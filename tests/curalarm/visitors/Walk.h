#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "alarmstore/curalarm/Callbacks.h"

namespace Kofafm::test {

/// Shows the alarms to a visitor that must never end the walk.
template <class Visitor>
void walk(Visitor&& visitor, const std::vector<AlmRecord_t>& alarms) {
    for (const AlmRecord_t& alarm : alarms) {
        EXPECT_TRUE(visitor.process(alarm));
    }
}

}  // namespace Kofafm::test
