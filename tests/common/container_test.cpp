#include <map>
#include <random>

#include "os/console.h"
#include "plat/common/sys_avl.h"
#include "plat/common/sys_endian.h"
#include "plat/common/sys_sll.h"
#include "tests/support/library.h"

namespace {

class Avl : public Library {
protected:
    static constexpr u32 CAPACITY = 200;

    // A big-endian key sorts as a number under the default comparison. The value shares its place with the free link.
    struct Record {
        be32 key;
        u32 value;
    };

    void SetUp() override
    {
        Library::SetUp();
        ASSERT_EQ(sys_avl_tree_create(SYS_COMP_NOTIF, &tree, nodes.data(), records.data(), CAPACITY, sizeof(Record),
                                      sizeof(be32)),
                  SYS_ERR_OK);
    }

    static int checked_height(const sys_avl_node_t *node)
    {
        if (!node)
            return 0;

        int left = checked_height(node->link[0]), right = checked_height(node->link[1]);
        EXPECT_EQ(int(node->balance), right - left);
        EXPECT_LE(std::abs(right - left), 1);
        return 1 + std::max(left, right);
    }

    void insert(u32 key, u32 value)
    {
        const Record item{key, value};
        const void *stored = sys_avl_tree_searchEntry(&tree, &item, SYS_AVL_EQUAL);
        const void *refusal = stored ? stored : reference.size() == CAPACITY ? &item : nullptr;

        EXPECT_EQ(sys_avl_tree_insertEntry(&tree, &item), refusal);
        if (!refusal)
            reference[key] = value;
    }

    void expect_found(be32 key, u32 mode, std::map<u32, u32>::iterator expected)
    {
        auto *record = static_cast<Record *>(sys_avl_tree_searchEntry(&tree, &key, mode));

        ASSERT_EQ(record != nullptr, expected != reference.end()) << u32(key) << " in mode " << mode;
        if (record) {
            EXPECT_EQ(u32(record->key), expected->first);
            EXPECT_EQ(record->value, expected->second);
        }
    }

    sys_avl_tree_t tree;
    std::vector<sys_avl_node_t> nodes{CAPACITY};
    std::vector<Record> records{CAPACITY};
    std::map<u32, u32> reference;
};

TEST_F(Avl, AgreesWithAMapWhileItFillsUpAndDrains)
{
    constexpr u32 KEYS = 300, PHASE = 3000;
    std::mt19937 random(1);
    bool wasFull = false, wasEmptied = false;

    for (u32 step = 0; step < 6 * PHASE && !HasFailure(); step++) {
        const u32 insertsInTen[] = {9, 5, 0};
        be32 key = u32(random() % KEYS);

        if (random() % 10 < insertsInTen[step / PHASE % 3])
            insert(key, step);
        else
            EXPECT_EQ(sys_avl_tree_deleteEntry(&tree, &key) != nullptr, reference.erase(key) == 1);

        checked_height(tree.sentinel.link[0]);
        EXPECT_EQ(sys_avl_tree_count(&tree), reference.size());
        wasFull |= reference.size() == CAPACITY;
        wasEmptied |= wasFull && reference.empty();

        u32 probe = random() % KEYS;
        expect_found(probe, SYS_AVL_EQUAL, reference.find(probe));
        expect_found(probe, SYS_AVL_NEXT, reference.upper_bound(probe));
        expect_found(probe, SYS_AVL_CEILING, reference.lower_bound(probe));
        expect_found(probe, 0, reference.end());
    }
    EXPECT_TRUE(wasEmptied);
}

TEST_F(Avl, PurgeFreesTheWholePool)
{
    for (u32 round = 0; round < 2; round++) {
        for (u32 key = 0; key <= CAPACITY; key++)
            insert(key, round);
        EXPECT_EQ(sys_avl_tree_count(&tree), CAPACITY);

        EXPECT_EQ(sys_avl_tree_purge(&tree, CAPACITY), SYS_ERR_OK);
        reference.clear();
        expect_found(0, SYS_AVL_CEILING, reference.end());
    }
}

class Sll : public Library {
protected:
    static std::vector<sys_sll_node_t *> walk(const sys_sll_t *list)
    {
        std::vector<sys_sll_node_t *> nodes;
        for (auto *node = sys_sll_node_get_first(list); node; node = sys_sll_node_get_next(list, node))
            nodes.push_back(node);
        return nodes;
    }
};

TEST_F(Sll, AnyNodeCanBeMovedToTheTail)
{
    sys_sll_t *list = sys_sll_create(SYS_COMP_STP);
    std::vector<sys_sll_node_t *> expected;

    for (u32 length = 1; length <= 3; length++) {
        expected.push_back(sys_sll_node_new(SYS_COMP_STP));
        ASSERT_EQ(sys_sll_node_add(list, expected.back()), SYS_ERR_OK);

        for (u32 position = 0; position < length; position++) {
            sys_sll_node_t *node = expected[position];

            EXPECT_EQ(sys_sll_node_delete(list, node), SYS_ERR_OK);
            EXPECT_EQ(sys_sll_node_delete(list, node), SYS_ERR_ENTRY_NOT_FOUND);
            EXPECT_EQ(sys_sll_node_add(list, node), SYS_ERR_OK);
            std::erase(expected, node);
            expected.push_back(node);
            ASSERT_EQ(list->tail->next, nullptr);
            EXPECT_EQ(walk(list), expected);
            EXPECT_EQ(list->count, length);
        }
    }

    char dump[128];
    expected[0]->data = list;
    snprintf(dump, sizeof(dump), "List 0x%x count 3 (STP)\n----------------------------\n[0] data: 0x%x\n[1] ",
             os_pointer_hash(list), os_pointer_hash(list));
    sys_sll_dump(list);
    EXPECT_THAT(kernel_log(), HasSubstr(dump));

    EXPECT_EQ(sys_sll_node_purge(list), SYS_ERR_OK);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(sys_sll_destroy(list), SYS_ERR_OK);
}

TEST_F(Sll, WhatIsNotAListIsLeftAlone)
{
    sys_sll_node_t node{};
    sys_sll_t stranger{.head = &node, .tail = &node};

    EXPECT_EQ(sys_sll_create(SYS_COMP_FIRST), nullptr);
    EXPECT_EQ(sys_sll_create(SYS_COMP_LAST), nullptr);
    EXPECT_EQ(sys_sll_node_add(&stranger, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(sys_sll_node_add(&stranger, &node), SYS_ERR_INPUT);
    EXPECT_EQ(sys_sll_node_delete(&stranger, &node), SYS_ERR_INPUT);
    EXPECT_EQ(sys_sll_node_purge(&stranger), SYS_ERR_INPUT);
    EXPECT_EQ(sys_sll_destroy(&stranger), SYS_ERR_INPUT);
    EXPECT_THAT(walk(&stranger), testing::IsEmpty());
}

} // namespace
