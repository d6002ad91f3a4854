#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {

/// For how many alarms a table sets memory aside at start-up: the maximum, unless that is huge. Fresh pages
/// cost more than all else that a fault needs, and a storm is the wrong time to ask the system for them.
inline std::size_t roomForAlarms() {
    constexpr long kMostSetAside = 1'000'000;
    long maxCurrentAlarms = 0;
    CKofaSettingOP::instance()->getCurAlmMaxRecordNum(maxCurrentAlarms);
    return static_cast<std::size_t>(std::clamp(maxCurrentAlarms, 0L, kMostSetAside));
}

/// The memory of a table's nodes, which it keeps for as long as it lives. Its owner guards it, and destroys
/// every node that it made.
template <class Node>
class NodePool {
public:
    void addRoom(std::size_t nodes) {
        Slot* slots = m_slabs.emplace_back(new Slot[nodes]).get();
        while (nodes > 0) {
            giveBack(&slots[--nodes]);
        }
    }

    Node* make(Node node) {
        if (m_free == nullptr) {
            addRoom(kGrowth);
        }
        return std::construct_at(&std::exchange(m_free, m_free->nextFree)->node, std::move(node));
    }

    void destroy(Node* node) {
        std::destroy_at(node);
        giveBack(reinterpret_cast<Slot*>(node));
    }

private:
    static constexpr std::size_t kGrowth = 32;

    union Slot {
        Slot() {}
        ~Slot() {}

        Slot* nextFree;
        Node node;
    };

    void giveBack(Slot* slot) { slot->nextFree = std::exchange(m_free, slot); }

    std::vector<std::unique_ptr<Slot[]>> m_slabs;
    Slot* m_free = nullptr;
};

}  // namespace Kofafm
