/*
 * Copies each text into an arena and keeps its address, size and hash in a deque by number, while
 * a hash table leads from a text back to its number. A text is stored before its number enters the
 * table, because indexing reads the stored hash. The arena cannot free a single text, so replace()
 * and keepBelow() build a fresh object and move it over this one.
 */
#include "alarmstore/outside/faultbase/NumberedTexts.h"

#include <bit>
#include <functional>

namespace Kofafm {

namespace {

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
    return numberOf(text, hashOf(text));
}

long NumberedTexts::numberOf(std::string_view text, std::uint32_t hash) const {
    // The mask wraps the search round the table, and it ends because at least half of the slots
    // are free. Equal texts are entered in ascending order, so the lowest number is met first.
    for (std::size_t place = hash;; ++place) {
        const Slot& slot = m_slots[place & (m_slots.size() - 1)];
        if (slot.number == kNone || (slot.hash == hash && textOf(slot.number) == text)) {
            return slot.number;
        }
    }
}

long NumberedTexts::add(std::string_view text) {
    const std::uint32_t hash = hashOf(text);
    if (const long number = numberOf(text, hash); number != kNone) {
        return number;
    }
    append({nextNumber(), text}, hash);
    return nextNumber() - 1;
}

void NumberedTexts::append(const NumberedText& entry) {
    append(entry, hashOf(entry.text));
}

void NumberedTexts::append(const NumberedText& entry, std::uint32_t hash) {
    auto* bytes = static_cast<char*>(m_bytes->allocate(entry.text.size(), alignof(char)));
    entry.text.copy(bytes, entry.text.size());
    m_texts.resize(entry.number - 1);
    m_texts.push_back({bytes, static_cast<std::uint32_t>(entry.text.size()), hash});
    // Gaps count too. With 8 slots a fourth number still fits, but a fifth makes 10 > 8 and the
    // table grows to 16.
    if (m_texts.size() * kSlotsPerText > m_slots.size()) {
        indexAll();
    } else {
        index(entry.number);
    }
}

// Numbers 1, 2 and 5 cut at 4 leave 1 and 2, and nextNumber() is 3: a gap at the end is not
// carried over.
void NumberedTexts::keepBelow(long end) {
    m_texts.resize(end - 1);
    replace({});
}

void NumberedTexts::replace(std::span<const NumberedText> entries) {
    NumberedTexts replaced;
    auto entry = entries.begin();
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

void NumberedTexts::indexAll() {
    m_slots.assign(std::bit_ceil(m_texts.size() * kSlotsPerText), {});
    for (long number = 1; number < nextNumber(); ++number) {
        if (m_texts[number - 1].bytes != nullptr) {
            index(number);
        }
    }
}

}  // namespace Kofafm
