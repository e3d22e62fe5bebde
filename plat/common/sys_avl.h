// A balanced search tree over two pools that the caller provides. It stores copies of fixed-size records,
// each of which begins with its key. It neither allocates nor locks.
#pragma once

#include <tov/error.h>

// Negative when the key sorts before the record. Must read only the key part of either.
using sys_avl_compare_t = int (*)(const void *key, const void *record, u32 keySize);

struct [[gnu::packed]] sys_avl_node_t {
    i8 balance; // height of the right subtree minus that of the left
    u8 dir;     // the side that the latest insertion took from here
    sys_avl_node_t *link[2];
    void *record;
};
SYS_ASSERT_LAYOUT_32(sizeof(sys_avl_node_t) == 14);

struct sys_avl_tree_t {
    u32 linkOffset; // of the word that chains a free record to the next
    u32 recordSize;
    u32 keySize;
    u32 count;
    u32 component;
    sys_avl_node_t sentinel;   // its left link is the root
    sys_avl_compare_t compare; // null for memcmp
    sys_avl_node_t *freeNodes;
    sys_avl_node_t *nodeArea;
    u8 *freeRecords;
    u8 *recordArea;
};

enum sys_avl_search_t : u32 {
    SYS_AVL_EQUAL = 1,
    SYS_AVL_NEXT = 2, // the smallest greater key
    SYS_AVL_CEILING = SYS_AVL_EQUAL | SYS_AVL_NEXT,
};

// Both areas hold `capacity` elements. A record is at least four bytes.
sys_err_t sys_avl_tree_create(u32 component, sys_avl_tree_t *tree, void *nodeArea, void *recordArea, u32 capacity,
                              u32 recordSize, u32 keySize);
// The header and the areas remain the caller's to free.
sys_err_t sys_avl_tree_delete(sys_avl_tree_t *tree);
sys_err_t sys_avl_tree_compFunc_set(sys_avl_tree_t *tree, sys_avl_compare_t compare);
sys_err_t sys_avl_tree_purge(sys_avl_tree_t *tree, u32 capacity);
u32 sys_avl_tree_count(const sys_avl_tree_t *tree);

void *sys_avl_tree_searchEntry(const sys_avl_tree_t *tree, const void *key, u32 mode);
// Null when the item was stored. Otherwise the record that has its key, or the item itself when the pool is full.
const void *sys_avl_tree_insertEntry(sys_avl_tree_t *tree, const void *item);
// Null when no record has the key. Otherwise the address of the record, whose contents are gone.
void *sys_avl_tree_deleteEntry(sys_avl_tree_t *tree, const void *key);
