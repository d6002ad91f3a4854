#include "outside/faultbase/NumberedTexts.h"

#include <bit>
#include <functional>

namespace Kofafm {

namespace {

constexpr std::size_t kSlotsPerText = 2;

std::uint32_t hashOf(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
}

std::unique_ptr<char[]> terminatedCopy(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    text.copy(copy.get(), text.size());
    return copy;
}

}  // namespace

std::string_view NumberedTexts::textOf(long number) const {
    return number >= 1 && number < nextNumber() && m_texts[number - 1] ? m_texts[number - 1].get() : "";
}

long NumberedTexts::numberOf(std::string_view text) const {
    const std::uint32_t hash = hashOf(text);
    for (std::size_t place = hash;; ++place) {
        const Slot& slot = m_slots[place & (m_slots.size() - 1)];
        if (slot.number == kNone || (slot.hash == hash && textOf(slot.number) == text)) {
            return slot.number;
        }
    }
}

void NumberedTexts::append(const NumberedText& entry) {
    m_texts.resize(entry.number);
    m_texts.back() = terminatedCopy(entry.text);
    if (m_texts.size() * kSlotsPerText > m_slots.size()) {
        indexAll();
    } else {
        index(entry.number);
    }
}

void NumberedTexts::replace(std::span<const NumberedText> entries) {
    for (const NumberedText& entry : entries) {
        m_texts[entry.number - 1] = terminatedCopy(entry.text);
    }
    indexAll();
}

void NumberedTexts::index(long number) {
    const std::uint32_t hash = hashOf(textOf(number));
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
        if (m_texts[number - 1]) {
            index(number);
        }
    }
}

}  // namespace Kofafm
