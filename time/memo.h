// SPDX-License-Identifier: MIT
// A slot of a table that every thread shares, taken for one lookup.
#pragma once

#include <atomic>

namespace valdrin {

// Takes the slot whose flag is busy, unless another thread holds it: a
// thread that finds it taken goes without the table and works the answer
// out anew, so that no thread ever waits and no answer depends on the
// table. The flag orders the slot's data between the threads that take it.
class memo_slot {
public:
    explicit memo_slot(std::atomic<bool> &busy)
        : busy_(busy), held_(!busy.exchange(true, std::memory_order_acquire)) { }
    ~memo_slot()
    {
        if (held_)
            busy_.store(false, std::memory_order_release);
    }
    memo_slot(const memo_slot &) = delete;
    memo_slot &operator=(const memo_slot &) = delete;
    bool held() const { return held_; }

private:
    std::atomic<bool> &busy_;
    bool held_;
};

} // namespace valdrin
