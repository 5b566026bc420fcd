#pragma once

#include <cstddef>
#include <vector>

#include "platform/large_pages.h"

namespace kalvo {

// A hash index of values whose keys live elsewhere (in the rows they stand for): each slot
// holds a key's hash and a value, and the caller tells whether a value's key is the one looked
// for. Slots sit side by side in one array and are probed in turn, so that a lookup in a
// table of hundreds of thousands of names mostly costs one cache miss, and no key text is
// copied, freed or hashed again when an entry moves. `Empty` is a value never stored.
template<typename Value, Value Empty> class HashSlots final {
public:
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Makes room for this many entries, so that filling the table grows nothing.
    void reserve(std::size_t count)
    {
        std::size_t capacity = MinimumCapacity;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    // The value whose key `matches` tells apart among those of this hash, or Empty.
    template<typename Matches> Value find(std::size_t hash, const Matches& matches) const
    {
        const Value* found = const_cast<HashSlots*>(this)->lookup(hash, matches);
        return found ? *found : Empty;
    }

    // Brings the slot where a lookup of this hash begins into the cache, so that a caller
    // that knows its next keys early does not wait on memory when it looks them up.
    void prefetch(std::size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & mask()]);
    }

    // The stored value of a matching key, to be changed in place (its key must stay the
    // same), or nullptr.
    template<typename Matches> Value* lookup(std::size_t hash, const Matches& matches)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            Slot& slot = m_slots[i];
            if (slot.value == Empty)
                return nullptr;
            if (slot.hash == hash && matches(slot.value))
                return &slot.value;
        }
    }

    // The stored value of a matching key, or `value` stored under `hash` when there is none
    // (then the result is a reference to the new entry and `added` is true).
    template<typename Matches>
    Value& findOrAdd(std::size_t hash, const Matches& matches, Value value, bool& added)
    {
        if (2 * (m_size + 1) > m_slots.size())
            rehash(m_slots.empty() ? MinimumCapacity : 2 * m_slots.size());
        std::size_t i = hash & mask();
        for (;; i = (i + 1) & mask()) {
            Slot& slot = m_slots[i];
            if (slot.value == Empty)
                break;
            if (slot.hash == hash && matches(slot.value)) {
                added = false;
                return slot.value;
            }
        }
        added = true;
        ++m_size;
        m_slots[i] = {hash, value};
        return m_slots[i].value;
    }

    // Removes the entry of a matching key; false when there is none.
    template<typename Matches> bool remove(std::size_t hash, const Matches& matches)
    {
        if (m_slots.empty())
            return false;
        std::size_t i = hash & mask();
        for (;; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.value == Empty)
                return false;
            if (slot.hash == hash && matches(slot.value))
                break;
        }
        // Entries after the gap move back into it where their probe started at or before it,
        // so that every entry stays reachable without marks for removed ones.
        for (std::size_t next = (i + 1) & mask();; next = (next + 1) & mask()) {
            const Slot& moving = m_slots[next];
            if (moving.value == Empty)
                break;
            const std::size_t home = moving.hash & mask();
            if (((next - home) & mask()) >= ((next - i) & mask())) {
                m_slots[i] = moving;
                i = next;
            }
        }
        m_slots[i] = {0, Empty};
        --m_size;
        return true;
    }

private:
    struct Slot final {
        std::size_t hash = 0;
        Value value = Empty;
    };

    static constexpr std::size_t MinimumCapacity = 16;

    std::size_t mask() const { return m_slots.size() - 1; }

    void rehash(std::size_t capacity)
    {
        Slots old(capacity);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.value == Empty)
                continue;
            std::size_t i = slot.hash & mask();
            while (m_slots[i].value != Empty)
                i = (i + 1) & mask();
            m_slots[i] = slot;
        }
    }

    // A table of a million entries is read at random: large pages spare it most misses of
    // the address cache.
    using Slots = std::vector<Slot, LargePageAllocator<Slot>>;
    Slots m_slots;
    std::size_t m_size = 0;
};

} // namespace kalvo
