#pragma once

#include <string>
#include <vector>

namespace Kofafm::test {

struct HostileValue {
    std::string text;
    std::string shown;  ///< As it stands in a line of the trace or of a dump.
};

/// Values that come from outside, such as an element's FDN, against what a line must make of them.
inline std::vector<HostileValue> hostileValues() {
    using namespace std::string_literals;
    return {
        {"NE=1\n2024-05-01T10:00:00.000Z 4242 error [88] 9021\t",
         "NE=1\\n2024-05-01T10:00:00.000Z 4242 error [88] 9021\\t"},
        {"NE=1\rNE=2", "NE=1\\rNE=2"},
        {"\x1b[2K\x1b[31mNE=1\x1b[0m", "\\x1b[2K\\x1b[31mNE=1\\x1b[0m"},
        {"nul\0bell\adel\x7f"s, "nul\\x00bell\\x07del\\x7f"},
        {"next line\xc2\x85"
         "csi\xc2\x9b",
         "next line\\xc2\\x85csi\\xc2\\x9b"},
        {"\xff\xfe latin-1 \xe9", "\\xff\\xfe latin-1 \\xe9"},
        {"overlong \xc0\xaf \xe0\x80\xaf surrogate \xed\xa0\x80 beyond \xf4\x90\x80\x80",
         "overlong \\xc0\\xaf \\xe0\\x80\\xaf surrogate \\xed\\xa0\\x80 beyond \\xf4\\x90\\x80\\x80"},
        {"cut \xe2\x82 short \xf0\x9f\x98", "cut \\xe2\\x82 short \\xf0\\x9f\\x98"},
        {"C:\\new\\x41", "C:\\\\new\\\\x41"},
        {"Z\xc3\xbcrich/\xe5\x8c\x97\xe4\xba\xac/\xe2\x82\xac/\xf0\x9f\x98\x80/\xf4\x8f\xbf\xbf",
         "Z\xc3\xbcrich/\xe5\x8c\x97\xe4\xba\xac/\xe2\x82\xac/\xf0\x9f\x98\x80/\xf4\x8f\xbf\xbf"},
        {"{} %s %n 100%", "{} %s %n 100%"},
    };
}

}  // namespace Kofafm::test
