// A quicksort of our own, because the keys may change under it: user space writes the area they lie in.
// Every scan is bounded by position, so inconsistent comparisons cost the order and nothing else.
#include <algorithm>
#include <cstring>

#include "plat/common/sys_l2.h"

namespace {

constexpr u32 SELECTION_MAX = 8; // a part this short is not partitioned
constexpr u32 STACK_DEPTH = 30;  // enough for any count, as the shorter part goes first
constexpr u32 KEY_SIZE = offsetof(kel_l2_macEntry_t, mac) + sizeof(sys_mac_t);

struct part_t {
    u32 first;
    u32 end;

    u32 size() const { return end - first; }
};

struct elements_t {
    u8 *base;
    u32 width;
    u32 mode;
    u32 order;

    u8 *at(u32 position) const { return base + size_t(position) * width; }

    // False for an index that stands for no entry.
    bool key_get(u32 position, kel_l2_macEntry_t &key) const
    {
        const void *record = at(position);

        if (mode == SYS_L2_SORT_INDEXES) {
            u32 index;
            memcpy(&index, record, sizeof(index));
            record = sys_l2_dbEntry_ret(index);
        }
        if (record)
            memcpy(&key, record, KEY_SIZE);
        return record != nullptr;
    }

    int compare(u32 a, u32 b) const
    {
        kel_l2_macEntry_t left, right;
        bool hasLeft = key_get(a, left), hasRight = key_get(b, right);

        if (order > SYS_L2_SORT_BY_VID)
            return 0;
        if (!hasLeft || !hasRight)
            return hasRight - hasLeft;

        int byMac = memcmp(&left.mac, &right.mac, sizeof(left.mac));
        int byVid = (left.vid > right.vid) - (left.vid < right.vid);
        if (order == SYS_L2_SORT_BY_MAC)
            return byMac ? byMac : byVid;
        return byVid ? byVid : byMac;
    }

    void swap(u32 a, u32 b) const
    {
        if (a != b)
            std::swap_ranges(at(a), at(a) + width, at(b));
    }
};

void _sys_l2_selection_sort(const elements_t &elements, part_t part)
{
    for (; part.size() > 1; part.end--) {
        u32 largest = part.first;

        for (u32 i = part.first + 1; i < part.end; i++)
            if (elements.compare(i, largest) > 0)
                largest = i;
        elements.swap(largest, part.end - 1);
    }
}

// Puts the middle element in its final place and returns what remains to be sorted on either side.
std::pair<part_t, part_t> _sys_l2_partition(const elements_t &elements, part_t part)
{
    u32 pivot = part.first, low = part.first, high = part.end;

    elements.swap(part.first + part.size() / 2, pivot);
    for (;;) {
        do
            low++;
        while (low < part.end && elements.compare(low, pivot) <= 0);
        do
            high--;
        while (high > pivot && elements.compare(high, pivot) >= 0);

        if (high < low)
            break;
        elements.swap(low, high);
    }
    elements.swap(pivot, high);
    return {{part.first, high}, {low, part.end}};
}

} // namespace

void sys_l2_qsort(void *base, u32 count, u32 width, u32 mode, u32 order)
{
    if (width < (mode == SYS_L2_SORT_INDEXES ? sizeof(u32) : KEY_SIZE))
        return;

    const elements_t elements{static_cast<u8 *>(base), width, mode, order};
    part_t waiting[STACK_DEPTH];
    u32 depth = 0;

    waiting[depth++] = {0, count};
    while (depth > 0) {
        part_t part = waiting[--depth];

        while (part.size() > SELECTION_MAX) {
            auto [lower, upper] = _sys_l2_partition(elements, part);
            bool lowerFirst = lower.size() < upper.size();

            waiting[depth++] = lowerFirst ? upper : lower;
            part = lowerFirst ? lower : upper;
        }
        _sys_l2_selection_sort(elements, part);
    }
}
