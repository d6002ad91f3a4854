/*
 * Stores texts under numbers that start at 1 and finds either from the other. m_texts is ordered
 * by number and points to the copied bytes; m_slots is a hash table with linear probing that leads
 * from a text to its number. Appending must go by rising numbers, and replace builds a whole new
 * object.
 */
#include "outside/faultbase/NumberedTexts.h"

#include <bit>
#include <functional>

namespace Kofafm {

namespace {

// Keeps the table at most half full, so probing always meets a free slot and ends.
constexpr std::size_t kSlotsPerText = 2;

std::uint32_t hashOf(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
}

}  // namespace

std::string_view NumberedTexts::textOf(long number) const {
    if (number < 1 || number >= nextNumber()) {
        return {};
    }
    const Text& text = m_texts[number - 1];
    return {text.bytes, text.size};
}

long NumberedTexts::numberOf(std::string_view text) const {
    const std::uint32_t hash = hashOf(text);
    for (std::size_t place = hash;; ++place) {
        // The size is a power of two, so the mask wraps around: with 8 slots, hash 13 tries 5, 6,
        // 7, then 0.
        const Slot& slot = m_slots[place & (m_slots.size() - 1)];
        if (slot.number == kNone || (slot.hash == hash && textOf(slot.number) == text)) {
            return slot.number;
        }
    }
}

void NumberedTexts::reserve(std::size_t count) {
    if (count * kSlotsPerText <= m_slots.size()) {
        return;
    }
    // Five texts get 16 slots. Places depend on the size, so everything is indexed again.
    m_slots.assign(std::bit_ceil(count * kSlotsPerText), {});
    for (long number = 1; number < nextNumber(); ++number) {
        if (m_texts[number - 1].bytes != nullptr) {
            index(number);
        }
    }
}

void NumberedTexts::append(const NumberedText& entry) {
    reserve(entry.number);
    auto* bytes = static_cast<char*>(m_bytes->allocate(entry.text.size(), alignof(char)));
    entry.text.copy(bytes, entry.text.size());
    // Skipped numbers become gaps with null bytes.
    m_texts.resize(entry.number - 1);
    m_texts.push_back({bytes, static_cast<std::uint32_t>(entry.text.size()), hashOf(entry.text)});
    index(entry.number);
}

void NumberedTexts::replace(std::span<const NumberedText> entries) {
    NumberedTexts replaced;
    replaced.reserve(m_texts.size());
    auto entry = entries.begin();
    // Walks both in step, so `entries` must be sorted by number.
    for (long number = 1; number < nextNumber(); ++number) {
        if (entry != entries.end() && entry->number == number) {
            replaced.append(*entry++);
        } else if (m_texts[number - 1].bytes != nullptr) {
            replaced.append({number, textOf(number)});
        }
    }
    *this = std::move(replaced);
}

void NumberedTexts::index(long number) {
    const std::uint32_t hash = m_texts[number - 1].hash;
    for (std::size_t place = hash;; ++place) {
        if (Slot& slot = m_slots[place & (m_slots.size() - 1)]; slot.number == kNone) {
            slot = {hash, static_cast<std::uint32_t>(number)};
            return;
        }
    }
}

}  // namespace Kofafm
