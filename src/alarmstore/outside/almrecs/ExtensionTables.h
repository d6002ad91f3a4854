#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kofafm {

/// The address of an extension parameter.
struct ExtIndex {
    unsigned first;
    unsigned second;

    auto operator<=>(const ExtIndex&) const = default;
};

/// Values by index. Records are copied often, so an empty table is one null pointer.
template <class T>
class SparseTable {
public:
    struct Entry {
        ExtIndex index;
        T value;
    };

    SparseTable() = default;
    SparseTable(const SparseTable& other)
        : m_entries(other.m_entries ? std::make_unique<std::vector<Entry>>(*other.m_entries) : nullptr) {}
    SparseTable(SparseTable&&) noexcept = default;
    SparseTable& operator=(SparseTable other) noexcept {
        m_entries.swap(other.m_entries);
        return *this;
    }

    /// In the order in which they were first set.
    std::span<const Entry> entries() const {
        return m_entries ? std::span<const Entry>(*m_entries) : std::span<const Entry>();
    }

    const T* find(ExtIndex index) const {
        for (const Entry& entry : entries()) {
            if (entry.index == index) {
                return &entry.value;
            }
        }
        return nullptr;
    }

    void set(ExtIndex index, T value) {
        if (!m_entries) {
            m_entries = std::make_unique<std::vector<Entry>>();
        }
        for (Entry& entry : *m_entries) {
            if (entry.index == index) {
                entry.value = std::move(value);
                return;
            }
        }
        m_entries->push_back({index, std::move(value)});
    }

private:
    std::unique_ptr<std::vector<Entry>> m_entries;
};

/// A record's integer extension parameters.
///
/// The start of row 0 holds the attributes that every alarm has (see ExtParam). They lie in the record
/// itself as long as they fit in 32 bits; wider values and all other parameters lie in a sparse table.
class QZFMIntSeqSeq {
public:
    static constexpr unsigned kOwnAttributes = 22;
    static constexpr bool isOwnAttribute(ExtIndex index) {
        return index.first == 0 && index.second < kOwnAttributes;
    }

    QZFMIntSeqSeq() { m_own.fill(kNotHere); }

    long getValue(unsigned first, unsigned second, long absent) const {
        if (isOwnAttribute({first, second}) && m_own[second] != kNotHere) {
            return static_cast<long>(m_own[second]);
        }
        const long* value = m_others.find({first, second});
        return value != nullptr ? *value : absent;
    }

    void setValue(unsigned first, unsigned second, long value) {
        if (isOwnAttribute({first, second})) {
            const bool fits = value >= 0 && static_cast<unsigned long>(value) < kNotHere;
            m_own[second] = fits ? static_cast<std::uint32_t>(value) : kNotHere;
            if (fits) {
                return;
            }
        }
        m_others.set({first, second}, value);
    }

    /// Calls `visit(index, value)` for each parameter that is not one of the record's own attributes.
    template <class Visit>
    void forEachParameter(Visit visit) const {
        for (const auto& [index, value] : m_others.entries()) {
            if (!isOwnAttribute(index)) {
                visit(index, value);
            }
        }
    }

private:
    static constexpr std::uint32_t kNotHere = std::numeric_limits<std::uint32_t>::max();

    std::array<std::uint32_t, kOwnAttributes> m_own;
    SparseTable<long> m_others;
};

/// A record's text extension parameters. The start of row 0 holds the record's own rarely used texts.
class QZFMStrSeqSeq {
public:
    static constexpr unsigned kOwnAttributes = 4;
    static constexpr bool isOwnAttribute(ExtIndex index) {
        return index.first == 0 && index.second < kOwnAttributes;
    }

    /// The text is good until the table is next changed.
    const char* getValue(unsigned first, unsigned second, const char* absent) const {
        const std::string* value = m_values.find({first, second});
        return value != nullptr ? value->c_str() : absent;
    }

    /// The whole text, NUL bytes included; empty when it was never set.
    std::string_view text(ExtIndex index) const {
        const std::string* value = m_values.find(index);
        return value != nullptr ? std::string_view(*value) : std::string_view("");
    }

    void setValue(unsigned first, unsigned second, std::string_view value) {
        const ExtIndex index{first, second};
        if (!value.empty() || !isOwnAttribute(index) || m_values.find(index) != nullptr) {
            m_values.set(index, std::string(value));
        }
    }

    /// Calls `visit(index, value)` for each parameter that is not one of the record's own attributes.
    template <class Visit>
    void forEachParameter(Visit visit) const {
        for (const auto& [index, value] : m_values.entries()) {
            if (!isOwnAttribute(index)) {
                visit(index, value);
            }
        }
    }

private:
    SparseTable<std::string> m_values;
};

}  // namespace Kofafm
