#include "plat/common/sys_avl.h"

#include <cstring>

#include "plat/common/sys_check.h"

namespace {

constexpr u8 LEFT = 0, RIGHT = 1;
constexpr u32 MAX_HEIGHT = 32;

// Free records are chained by their offsets in the area, which fit the link word whatever the size of a pointer.
constexpr u32 NO_RECORD = ~0u;

// The way from the sentinel down to a node.
struct avl_path_t {
    sys_avl_node_t *node[MAX_HEIGHT];
    u8 side[MAX_HEIGHT];
    u32 depth = 0;

    void push(sys_avl_node_t *from, u8 towards)
    {
        node[depth] = from;
        side[depth++] = towards;
    }

    // Makes `child` the node that follows step `step`.
    void attach(u32 step, sys_avl_node_t *child) const { node[step]->link[side[step]] = child; }
};

constexpr i8 _sys_avl_lean(u8 side)
{
    return side == LEFT ? -1 : 1;
}

int _sys_avl_compare(const sys_avl_tree_t *tree, const void *key, const sys_avl_node_t *node)
{
    return tree->compare ? tree->compare(key, node->record, tree->keySize) : memcmp(key, node->record, tree->keySize);
}

void _sys_avl_pool_put(sys_avl_tree_t *tree, sys_avl_node_t *node, u8 *record)
{
    u32 next = tree->freeRecords ? u32(tree->freeRecords - tree->recordArea) : NO_RECORD;

    memcpy(record + tree->linkOffset, &next, sizeof(next));
    tree->freeRecords = record;

    *node = {};
    node->link[RIGHT] = tree->freeNodes;
    tree->freeNodes = node;
}

// A leaf that holds a copy of the item.
sys_avl_node_t *_sys_avl_pool_take(sys_avl_tree_t *tree, const void *item)
{
    sys_avl_node_t *node = tree->freeNodes;
    u8 *record = tree->freeRecords;
    u32 next;

    memcpy(&next, record + tree->linkOffset, sizeof(next));
    tree->freeRecords = next == NO_RECORD ? nullptr : tree->recordArea + next;
    tree->freeNodes = node->link[RIGHT];

    *node = {};
    node->record = memcpy(record, item, tree->recordSize);
    return node;
}

// Lifts the child on one side above `top` and returns it. The balances are the caller's to set.
sys_avl_node_t *_sys_avl_rotate(sys_avl_node_t *top, u8 side)
{
    sys_avl_node_t *child = top->link[side];

    top->link[side] = child->link[!side];
    child->link[!side] = top;
    return child;
}

// Repairs a subtree that is two levels higher on one side, and returns its new root.
// That root is in balance exactly when the subtree has become lower.
sys_avl_node_t *_sys_avl_rebalance(sys_avl_node_t *top, u8 side)
{
    sys_avl_node_t *child = top->link[side];
    i8 lean = _sys_avl_lean(side);

    if (child->balance != -lean) {
        child->balance -= lean;
        top->balance = -child->balance;
        return _sys_avl_rotate(top, side);
    }

    sys_avl_node_t *pivot = _sys_avl_rotate(child, !side);
    top->link[side] = pivot;
    top->balance = pivot->balance == lean ? -lean : 0;
    child->balance = pivot->balance == -lean ? lean : 0;
    pivot->balance = 0;
    return _sys_avl_rotate(top, side);
}

// Takes out the node at the end of the path, and extends the path to where a subtree has lost height.
void _sys_avl_unlink(avl_path_t &path, sys_avl_node_t *node)
{
    u32 parent = path.depth - 1;
    sys_avl_node_t *successor = node->link[RIGHT];

    if (!successor) {
        path.attach(parent, node->link[LEFT]);
        return;
    }

    path.push(node, RIGHT);
    for (; successor->link[LEFT]; successor = successor->link[LEFT])
        path.push(successor, LEFT);
    path.attach(path.depth - 1, successor->link[RIGHT]);

    successor->link[LEFT] = node->link[LEFT];
    successor->link[RIGHT] = node->link[RIGHT];
    successor->balance = node->balance;
    path.node[parent + 1] = successor;
    path.attach(parent, successor);
}

void _sys_avl_retrace(const avl_path_t &path)
{
    for (u32 step = path.depth - 1; step > 0; step--) {
        sys_avl_node_t *node = path.node[step];
        u8 higher = !path.side[step];

        if (node->balance == _sys_avl_lean(higher)) {
            node = _sys_avl_rebalance(node, higher);
            path.attach(step - 1, node);
        } else {
            node->balance += _sys_avl_lean(higher);
        }
        if (node->balance != 0)
            return;
    }
}

} // namespace

sys_err_t sys_avl_tree_create(u32 component, sys_avl_tree_t *tree, void *nodeArea, void *recordArea, u32 capacity,
                              u32 recordSize, u32 keySize)
{
    SYS_NULL_CHK(tree);
    SYS_NULL_CHK(nodeArea);
    SYS_NULL_CHK(recordArea);

    *tree = {};
    tree->linkOffset = recordSize - sizeof(u32);
    tree->recordSize = recordSize;
    tree->keySize = keySize;
    tree->component = component;
    tree->nodeArea = static_cast<sys_avl_node_t *>(nodeArea);
    tree->recordArea = static_cast<u8 *>(memset(recordArea, 0, capacity * recordSize));
    return sys_avl_tree_purge(tree, capacity);
}

sys_err_t sys_avl_tree_delete(sys_avl_tree_t *tree)
{
    SYS_NULL_CHK(tree);
    return SYS_ERR_OK;
}

sys_err_t sys_avl_tree_compFunc_set(sys_avl_tree_t *tree, sys_avl_compare_t compare)
{
    SYS_NULL_CHK(tree);

    tree->compare = compare;
    return SYS_ERR_OK;
}

sys_err_t sys_avl_tree_purge(sys_avl_tree_t *tree, u32 capacity)
{
    SYS_NULL_CHK(tree);

    tree->sentinel = {};
    tree->count = 0;
    tree->freeNodes = nullptr;
    tree->freeRecords = nullptr;
    for (u32 i = capacity; i-- > 0;)
        _sys_avl_pool_put(tree, &tree->nodeArea[i], tree->recordArea + i * tree->recordSize);
    return SYS_ERR_OK;
}

u32 sys_avl_tree_count(const sys_avl_tree_t *tree)
{
    SYS_PARAM_CHK_RET(tree == nullptr, 0);
    return tree->count;
}

void *sys_avl_tree_searchEntry(const sys_avl_tree_t *tree, const void *key, u32 mode)
{
    if (!tree || !key)
        return nullptr;

    void *greater = nullptr;
    for (const sys_avl_node_t *node = tree->sentinel.link[LEFT]; node;) {
        int order = _sys_avl_compare(tree, key, node);

        if (order == 0 && (mode & SYS_AVL_EQUAL))
            return node->record;
        if (order < 0)
            greater = node->record;
        node = node->link[order < 0 ? LEFT : RIGHT];
    }
    return mode & SYS_AVL_NEXT ? greater : nullptr;
}

const void *sys_avl_tree_insertEntry(sys_avl_tree_t *tree, const void *item)
{
    if (!tree || !item)
        return nullptr;

    // Only the deepest node of the path that already leans, `above`'s child, can fall out of balance.
    sys_avl_node_t *parent = &tree->sentinel, *above = parent;
    while (sys_avl_node_t *node = parent->link[parent->dir]) {
        int order = _sys_avl_compare(tree, item, node);

        if (order == 0)
            return node->record;
        if (node->balance != 0)
            above = parent;
        node->dir = order < 0 ? LEFT : RIGHT;
        parent = node;
    }
    if (!tree->freeNodes)
        return item;

    sys_avl_node_t *leaf = _sys_avl_pool_take(tree, item);
    parent->link[parent->dir] = leaf;
    tree->count++;

    sys_avl_node_t *top = above->link[above->dir];
    if (top == leaf)
        return nullptr;

    for (sys_avl_node_t *node = top->link[top->dir]; node != leaf; node = node->link[node->dir])
        node->balance = _sys_avl_lean(node->dir);
    if (top->balance == _sys_avl_lean(top->dir))
        above->link[above->dir] = _sys_avl_rebalance(top, top->dir);
    else
        top->balance += _sys_avl_lean(top->dir);
    return nullptr;
}

void *sys_avl_tree_deleteEntry(sys_avl_tree_t *tree, const void *key)
{
    if (!tree || !key)
        return nullptr;

    avl_path_t path;
    sys_avl_node_t *node = &tree->sentinel;
    for (int order = -1; order != 0; order = _sys_avl_compare(tree, key, node)) {
        u8 side = order < 0 ? LEFT : RIGHT;

        if (!node->link[side] || path.depth == MAX_HEIGHT)
            return nullptr;
        path.push(node, side);
        node = node->link[side];
    }

    _sys_avl_unlink(path, node);
    _sys_avl_retrace(path);

    auto *record = static_cast<u8 *>(memset(node->record, 0, tree->recordSize));
    _sys_avl_pool_put(tree, node, record);
    tree->count--;
    return record;
}
