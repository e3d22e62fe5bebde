// A list of callbacks that only grows, so that it can be run in any context without a lock.
#pragma once

#include "plat/common/sys.h"

// Nodes are linked at the tail and are not moved or freed until clear() runs, so a walk in
// progress stays valid.
template <typename Argument> class board_callbacks {
public:
    using callback_t = sys_err_t (*)(Argument);

    sys_err_t append(callback_t callback)
    {
        node_t *node = sys_alloc<node_t>(SYS_COMP_BOARD);
        if (!node)
            return SYS_ERR_NULL_POINTER;

        // Set before the node is linked, as a concurrent run() may call it at once.
        node->callback = callback;
        node_t **link = &head_;
        // A failed exchange leaves the node found there in next, so the walk moves to that node's
        // link and expects null again. With two nodes in the list, the third try succeeds.
        for (node_t *next = nullptr;
             !__atomic_compare_exchange_n(link, &next, node, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE); next = nullptr)
            link = &next->next;

        sys_undo_method<&board_callbacks::clear>(SYS_UNDO_RELEASE, undo_, this);
        return SYS_ERR_OK;
    }

    void run(Argument argument) const
    {
        for (const node_t *node = sys_read_published(head_); node; node = sys_read_published(node->next))
            node->callback(argument);
    }

private:
    struct node_t {
        callback_t callback;
        node_t *next;
    };

    void clear()
    {
        while (node_t *node = head_) {
            head_ = node->next;
            sys_free(SYS_COMP_BOARD, node);
        }
    }

    node_t *head_ = nullptr;
    sys_undo_t undo_{};
};
