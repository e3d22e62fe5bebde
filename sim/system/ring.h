#pragma once

#include <tov/types.h>

// The latest N records of a stream. They are numbered from 0 in the order of writing.
template <typename Record, u32 N> struct sim_ring {
    Record records[N];
    u32 first; // the oldest that is still held
    u32 end;

    // Makes room for one more, which is left as the slot's last user had it.
    Record &push()
    {
        if (end - first == N)
            first++;
        return records[end++ % N];
    }

    Record &operator[](u32 sequence) { return records[sequence % N]; }
    bool holds(u32 sequence) const { return sequence - first < end - first; }
    u32 size() const { return end - first; }

    // Takes the oldest; false when there is none.
    bool pop(Record *record)
    {
        if (size() == 0)
            return false;
        *record = records[first++ % N];
        return true;
    }
};
