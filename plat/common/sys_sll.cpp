#include "plat/common/sys_sll.h"

#include "os/console.h"
#include "plat/common/sys_memory.h"
#include "plat/common/sys_util.h"

namespace {

constexpr u32 MAGIC = 0xDEADBEEF;

sys_err_t _sys_sll_check(const sys_sll_t *list)
{
    if (!list)
        return SYS_ERR_NULL_POINTER;
    return list->magic == MAGIC ? SYS_ERR_OK : SYS_ERR_INPUT;
}

sys_err_t _sys_sll_check(const sys_sll_t *list, const sys_sll_node_t *node)
{
    return node ? _sys_sll_check(list) : SYS_ERR_NULL_POINTER;
}

} // namespace

sys_sll_t *sys_sll_create(u32 component)
{
    if (!sys_comp_is_real(component))
        return nullptr;

    auto *list = sys_alloc<sys_sll_t>(sys_comp_t(component));
    if (list)
        *list = {.magic = MAGIC, .component = component};
    else
        os_printk("sys_sll_init: allocate memory failed.\n");
    return list;
}

sys_err_t sys_sll_destroy(sys_sll_t *list)
{
    if (sys_err_t err = _sys_sll_check(list))
        return err;

    sys_free(sys_comp_t(list->component), list);
    return SYS_ERR_OK;
}

sys_sll_node_t *sys_sll_node_new(u32 component)
{
    return sys_alloc<sys_sll_node_t>(sys_comp_t(component));
}

sys_err_t sys_sll_node_add(sys_sll_t *list, sys_sll_node_t *node)
{
    if (sys_err_t err = _sys_sll_check(list, node))
        return err;

    (list->tail ? list->tail->next : list->head) = node;
    list->tail = node;
    list->count++;
    return SYS_ERR_OK;
}

sys_err_t sys_sll_node_delete(sys_sll_t *list, sys_sll_node_t *node)
{
    if (sys_err_t err = _sys_sll_check(list, node))
        return err;

    sys_sll_node_t *previous = nullptr;
    for (sys_sll_node_t *at = list->head; at != node; previous = at, at = at->next)
        if (!at)
            return SYS_ERR_ENTRY_NOT_FOUND;

    (previous ? previous->next : list->head) = node->next;
    if (list->tail == node)
        list->tail = previous;
    list->count--;
    // Added again, the node must not bring its old successors along.
    node->next = nullptr;
    return SYS_ERR_OK;
}

sys_err_t sys_sll_node_purge(sys_sll_t *list)
{
    if (sys_err_t err = _sys_sll_check(list))
        return err;

    while (sys_sll_node_t *node = list->head) {
        sys_sll_node_delete(list, node);
        sys_free(sys_comp_t(list->component), node);
    }
    return SYS_ERR_OK;
}

sys_sll_node_t *sys_sll_node_get_first(const sys_sll_t *list)
{
    return sys_sll_node_get_next(list, nullptr);
}

sys_sll_node_t *sys_sll_node_get_next(const sys_sll_t *list, const sys_sll_node_t *node)
{
    if (_sys_sll_check(list) != SYS_ERR_OK)
        return nullptr;
    return node ? node->next : list->head;
}

void sys_sll_dump(const sys_sll_t *list)
{
    if (_sys_sll_check(list) != SYS_ERR_OK)
        return;

    os_printk("List 0x%x count %u (%s)\n", os_pointer_hash(list), list->count, _componentName[list->component]);
    os_printk("----------------------------\n");

    u32 index = 0;
    for (const sys_sll_node_t *node = list->head; node; node = node->next)
        os_printk("[%u] data: 0x%x\n", index++, os_pointer_hash(node->data));
    os_printk("\n");
}
