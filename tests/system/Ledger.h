#pragma once

#include <set>
#include <span>
#include <vector>

#include "system/Load.h"

namespace Kofafm::test {

/// What the library has promised, and the check of the database against it.
class Ledger {
public:
    /// Takes note of facts of which a store has covered the first `covered`. No log id may be raised twice.
    void add(std::span<const Fact> facts, std::size_t covered);

    /// With the library running and drained: no alarm is stored twice, every covered one is stored with its
    /// clear and acknowledgement, and the registry leads to every history row by log id and by time.
    void expectKept() const;

    std::size_t promisedAlarms() const;

private:
    std::set<long> m_raised;
    std::vector<Fact> m_promises;
};

}  // namespace Kofafm::test
