// What the store of time ranges shares with their evaluation.
#pragma once

#include "plat/common/sys.h"
#include "plat/common/sys_sched.h"

#define SCHED_INFO(...) SYS_DBG(SYS_COMP_TIME, SYS_DBG_INFO, __VA_ARGS__)
#define SCHED_TRACE(...) SYS_DBG(SYS_COMP_TIME, SYS_DBG_DETAIL, __VA_ARGS__)

// A circular, doubly linked list of nodes that hold their own links.
template <typename Node> struct sched_ring {
    Node *head;

    // Needs no lock.
    bool empty() const { return sys_read_once(head) == nullptr; }

    // Links `node` in front of `successor`, or at the tail for null.
    void insert(Node *node, Node *successor = nullptr)
    {
        if (empty()) {
            node->prev = node->next = node;
        } else {
            node->next = successor ? successor : head;
            node->prev = node->next->prev;
            node->prev->next = node->next->prev = node;
        }
        if (successor == head)
            sys_write_once(head, node);
    }

    void remove(Node *node)
    {
        if (node->next == node) {
            SCHED_TRACE("del node %p. List become NULL\n", node);
            sys_write_once(head, nullptr);
            return;
        }

        SCHED_TRACE("del node %p\n", node);
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (node == head) {
            SCHED_TRACE("move head to next\n");
            sys_write_once(head, node->next);
        }
    }

    template <typename Test> Node *find(Test test) const
    {
        for (Node &node : *this)
            if (test(node))
                return &node;
        return nullptr;
    }

    struct cursor {
        Node *head;
        Node *node;

        Node &operator*() const { return *node; }
        void operator++() { node = node->next == head ? nullptr : node->next; }
        bool operator==(const cursor &) const = default;
    };

    cursor begin() const { return {head, head}; }
    cursor end() const { return {head, nullptr}; }
};

struct sched_entry_t;

struct sched_rec_t : sched_rec_view_t {
    sched_entry_t *entry;
    sched_rec_t *prev;
    sched_rec_t *next;
};
SYS_ASSERT_LAYOUT_32(sizeof(sched_rec_t) == 64);

struct sched_entry_t : sched_entry_view_t {
    sched_entry_t *prev;
    sched_entry_t *next;
    sched_ring<sched_rec_t> tsRecHead; // in the order of adding
};
SYS_ASSERT_LAYOUT_32(sizeof(sched_entry_t) == 72);

extern sys_mutex sched_mutex;
extern sched_ring<sched_entry_t> gTSInuseHead; // in the order of the names

// Computes a record's minutes of the week from its definition.
void sched_rec_derive(sched_rec_view_t &record);

void _sched_timer_thread();
