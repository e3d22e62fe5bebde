// A circular, doubly linked list of nodes that hold their own links, `prev` and `next`.
// Its owner serialises the calls.
#pragma once

#include "plat/common/sys_atomic.h"

template <typename Node, Node *Node::*Prev = &Node::prev, Node *Node::*Next = &Node::next> struct sys_ring {
    Node *head;

    // Needs no lock.
    bool empty() const { return sys_read_once(head) == nullptr; }

    Node *tail() const { return head ? head->*Prev : nullptr; }

    // Links `node` in front of `successor`, or at the tail for null.
    void insert(Node *node, Node *successor = nullptr)
    {
        if (empty()) {
            node->*Prev = node->*Next = node;
        } else {
            node->*Next = successor ? successor : head;
            node->*Prev = node->*Next->*Prev;
            node->*Prev->*Next = node->*Next->*Prev = node;
        }
        if (successor == head)
            sys_write_once(head, node);
    }

    void remove(Node *node)
    {
        node->*Prev->*Next = node->*Next;
        node->*Next->*Prev = node->*Prev;
        if (node == head)
            sys_write_once(head, node->*Next == node ? nullptr : node->*Next);
    }

    template <typename Test> Node *find(Test test) const
    {
        for (Node &node : *this)
            if (test(node))
                return &node;
        return nullptr;
    }

    // Null beyond the tail.
    Node *at(u32 index) const
    {
        return find([&](const Node &) { return index-- == 0; });
    }

    u32 count() const
    {
        u32 total = 0;
        for (cursor at = begin(); at != end(); ++at)
            total++;
        return total;
    }

    // The list must not change while it is walked.
    struct cursor {
        Node *head;
        Node *node;

        Node &operator*() const { return *node; }
        void operator++() { node = node->*Next == head ? nullptr : node->*Next; }
        bool operator==(const cursor &) const = default;
    };

    cursor begin() const { return {head, head}; }
    cursor end() const { return {head, nullptr}; }
};
