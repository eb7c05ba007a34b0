// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The positions the solver has searched: a hash set that answers whether a
// position kept covers one asked about. Its own header so that it can be
// tested alone; nothing outside the solver uses it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace positions {

using Mask = std::uint64_t; // a bit per card code

struct Key {
    Mask board;            // the cards on the board
    Mask marked;           // the marked cards
    std::uint32_t bottoms; // the four bottom cards, 52 for an empty column, as
                           // one number below 53^4, the first column highest
    int dealt;             // the deals made
    int bare;              // the columns laid bare, a bit each, while the stock
                           // lasts (they only hold back a deal)
};

// A table of slots that starts out all zero bytes. Large ones come straight
// from the system, which hands out zeroed pages as they are first touched
// (on Linux in huge pages, as the look-ups land anywhere in the table).
template <typename T> class ZeroedTable
{
public:
    explicit ZeroedTable(std::size_t n) : m_size(n), m_bytes(n * sizeof(T))
    {
#if defined(__linux__)
        if (m_bytes >= Large) {
            void *p =
                mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, m_bytes, MADV_HUGEPAGE);
            m_data = static_cast<T *>(p);
            return;
        }
#endif
        m_data = static_cast<T *>(std::calloc(n, sizeof(T)));
        if (!m_data && n > 0)
            throw std::bad_alloc();
    }
    ~ZeroedTable()
    {
#if defined(__linux__)
        if (m_bytes >= Large) {
            munmap(m_data, m_bytes);
            return;
        }
#endif
        std::free(m_data);
    }
    ZeroedTable(const ZeroedTable &) = delete;
    ZeroedTable &operator=(const ZeroedTable &) = delete;
    void swap(ZeroedTable &other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_bytes, other.m_bytes);
    }
    // Makes the table n slots long, keeping what it holds, the slots added
    // zero, without copying: only for one that came from the system, and
    // only on Linux. False when it cannot.
    bool growInPlace(std::size_t n)
    {
#if defined(__linux__)
        if (m_bytes >= Large && n > m_size) {
            void *p = mremap(m_data, m_bytes, n * sizeof(T), MREMAP_MAYMOVE);
            if (p == MAP_FAILED)
                return false;
            m_data = static_cast<T *>(p);
            m_size = n;
            m_bytes = n * sizeof(T);
            madvise(p, m_bytes, MADV_HUGEPAGE);
            return true;
        }
#endif
        (void)n;
        return false;
    }
    std::size_t size() const
    {
        return m_size;
    }
    T &operator[](std::size_t i)
    {
        return m_data[i];
    }
    const T &operator[](std::size_t i) const
    {
        return m_data[i];
    }
    const T *begin() const
    {
        return m_data;
    }
    const T *end() const
    {
        return m_data + m_size;
    }

private:
    static constexpr std::size_t Large = std::size_t(4) << 20;
    T *m_data = nullptr;
    std::size_t m_size, m_bytes;
};

// The positions kept, a slot each: its cards, deals and bottoms, and its
// marks with the columns laid bare. Open addressing with linear probing and
// no deletions, so the positions with the same cards, deals and bottoms all
// lie in the run of slots that starts where they hash, and a look-up walks
// that run to its first free slot. Grows at three quarters full.
//
// The table is most of the search's memory, so a slot packs a position into
// 16 bytes: the aces are left out of the cards (an ace never leaves the
// board, so the deals made tell which lie on it) and out of the marks
// (nothing beats an ace).
class PositionSet
{
public:
    PositionSet() : m_slots(std::size_t(1) << FirstBits) {}

    // A position with the same cards, bottoms and deals, every mark of this
    // one and no column laid bare that is not laid bare in this one was kept.
    bool covers(const Key &key) const
    {
        const Slot wanted = pack(key);
        for (std::size_t i = slotOf(wanted);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[i];
            if (slot.marks == 0)
                return false;
            if (slot.cards == wanted.cards && (slot.marks ^ wanted.marks) >> 52 == 0) {
                const std::uint64_t kept = slot.marks & Marks, asked = wanted.marks & Marks;
                // Every mark asked for is kept, and no column kept bare is not asked bare.
                if (((asked & ~kept & ~Bare) | (kept & ~asked & Bare)) == 0)
                    return true;
            }
        }
    }

    // Keeps a position that no position kept covers.
    void insert(const Key &key)
    {
        if (4 * (m_count + 1) > 3 * m_slots.size())
            grow();
        place(pack(key));
        ++m_count;
    }

    std::size_t size() const { return m_count; }

    // The most positions a set can keep while its table stays within
    // `bytes`: three quarters of the largest table that fits, as the table
    // doubles when one more would fill it past that (and none below the
    // table it starts with).
    static constexpr std::uint64_t capacityWithin(std::uint64_t bytes)
    {
        std::uint64_t table = std::uint64_t(1) << FirstBits;
        while (2 * table * sizeof(Slot) <= bytes)
            table *= 2;
        return table / 4 * 3;
    }

    // Gives the table's memory back; the count stays, and nothing may be
    // looked up or kept after this.
    void release()
    {
        ZeroedTable<Slot> none(0);
        none.swap(m_slots);
    }

private:
    // `cards`: the cards but the aces (48 bits), the deals made (4 bits),
    // the bottoms' low 12 bits. `marks`: the marks (48 bits), the columns
    // laid bare (4 bits), the bottoms' high 11 bits, and a top bit that
    // tells a slot in use from a free one, all zero.
    struct Slot {
        std::uint64_t cards, marks;
    };
    static constexpr std::uint64_t Marks = (std::uint64_t(1) << 52) - 1; // with the bare columns
    static constexpr std::uint64_t Bare = std::uint64_t(0xF) << 48;
    static constexpr std::uint64_t Used = std::uint64_t(1) << 63;

    static Slot pack(const Key &key)
    {
        constexpr Mask NonAces = ((Mask(1) << 52) - 1) & ~Mask(0xF); // codes 0..3 the aces
        const std::uint64_t deals = std::uint64_t(key.dealt), bare = std::uint64_t(key.bare);
        const std::uint64_t bottoms = key.bottoms;
        return {(key.board & NonAces) >> 4 | deals << 48 | (bottoms & 0xFFF) << 52,
                (key.marked & NonAces) >> 4 | bare << 48 | (bottoms >> 12) << 52 | Used};
    }

    void place(const Slot &slot)
    {
        std::size_t i = slotOf(slot);
        while (m_slots[i].marks != 0)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }

    // Where the positions with the slot's cards, deals and bottoms begin:
    // the top bits of a hash, so that a slot's place in the table doubled is
    // twice its place now, or one more.
    std::size_t slotOf(const Slot &slot) const
    {
        std::uint64_t h = slot.cards * 0x9E3779B97F4A7C15u;
        h ^= slot.marks >> 52;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9u;
        h ^= h >> 32;
        return std::size_t(h >> m_shift);
    }

    // Doubles the table. A large one grows where it lies, so the old and
    // the new never take memory at once: the slots are taken from the top
    // down and each put where its doubled place says, above every slot not
    // yet taken, so no run of slots still to be walked is broken. The few
    // that would land at or below where they lay, or run past the end, and
    // the run that wraps round to the start, are put back at the end.
    void grow()
    {
        const std::size_t n = m_slots.size();
        const bool inPlace = m_slots.growInPlace(2 * n);
        --m_shift;
        if (!inPlace) {
            ZeroedTable<Slot> old(2 * n);
            old.swap(m_slots);
            for (const Slot &slot : old) {
                if (slot.marks != 0)
                    place(slot);
            }
            return;
        }
        std::vector<Slot> later;
        for (std::size_t i = 0; i < n && m_slots[i].marks != 0; ++i) {
            later.push_back(m_slots[i]);
            m_slots[i] = {};
        }
        for (std::size_t i = n; i-- > 0;) {
            const Slot slot = m_slots[i];
            if (slot.marks == 0)
                continue;
            m_slots[i] = {};
            std::size_t j = slotOf(slot);
            if (j <= i) {
                later.push_back(slot);
                continue;
            }
            while (j < 2 * n && m_slots[j].marks != 0)
                ++j;
            if (j == 2 * n)
                later.push_back(slot);
            else
                m_slots[j] = slot;
        }
        for (const Slot &slot : later)
            place(slot);
    }

    static constexpr int FirstBits = 16; // a table of 2^16 slots to start with
    ZeroedTable<Slot> m_slots;
    int m_shift = 64 - FirstBits; // 64 less the bits of a slot's number
    std::size_t m_count = 0;
};

} // namespace positions
