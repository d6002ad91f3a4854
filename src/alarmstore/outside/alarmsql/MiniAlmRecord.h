#pragma once

#include <list>
#include <string>

namespace Kofafmdb {

/// One column of an alarm. The value of the other kind is 0 or empty.
struct MiniAlmAttr_t {
    std::string name;
    long intValue = 0;
    std::string strValue;

    bool operator==(const MiniAlmAttr_t&) const = default;
};

/// Chosen columns of one alarm.
struct MiniAlmRecord {
    long Csn = 0;
    std::list<MiniAlmAttr_t> attrs;
};

}  // namespace Kofafmdb
