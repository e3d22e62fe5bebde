// A singly-linked list of opaque pointers. Its owner serialises the calls.
#pragma once

#include <tov/error.h>

struct sys_sll_node_t {
    sys_sll_node_t *next;
    void *data;
};

struct sys_sll_t {
    u32 magic;
    u32 count;
    u32 component;
    sys_sll_node_t *head;
    sys_sll_node_t *tail;
};

// Null without memory, or for a component that is not a real one.
sys_sll_t *sys_sll_create(u32 component);
// Frees the head alone: purge first.
sys_err_t sys_sll_destroy(sys_sll_t *list);

sys_sll_node_t *sys_sll_node_new(u32 component);
// At the tail.
sys_err_t sys_sll_node_add(sys_sll_t *list, sys_sll_node_t *node);
// Unlinks the node; the caller frees it.
sys_err_t sys_sll_node_delete(sys_sll_t *list, sys_sll_node_t *node);
// Frees every node, as the list's component, but not what the nodes point to.
sys_err_t sys_sll_node_purge(sys_sll_t *list);

sys_sll_node_t *sys_sll_node_get_first(const sys_sll_t *list);
// The first node for null.
sys_sll_node_t *sys_sll_node_get_next(const sys_sll_t *list, const sys_sll_node_t *node);

// To the kernel log.
void sys_sll_dump(const sys_sll_t *list);
