// An ACL engine without the entries of the other features, and numbered entries to fill it with.
#pragma once

#include "tests/support/acl.h"
#include "tests/support/log.h"
#include "tests/support/switch.h"

// The two bruna models differ in their blocks, phases and templates.
inline const std::vector<Board> EACH_ACL_CHIP = {
    {"X1A", SIM_BOARD_REFERENCE}, {"X2A"}, {"X3A", SIM_BOARD_REFERENCE}, {"X3B"}};

// Gives a test an ACL engine on a running switch with the entry table of each protocol emptied. A
// number alone then settles an entry: key(), frame(), fields() and the inner VLAN set by add() all
// derive from it. A lookup of frame(proto, number) can therefore be checked for having hit exactly
// that entry, which is what matches() does.
class EmptyAcl : public SwitchOn {
protected:
    static constexpr u32 RSV = KEL_ACL_PROTO_RSV, MAC = KEL_ACL_PROTO_USER_MAC, IPV4 = KEL_ACL_PROTO_USER_IPV4,
                         IPV6 = KEL_ACL_PROTO_USER_IPV6, QOS = KEL_ACL_PROTO_QOS_ADV, RATE = KEL_ACL_PROTO_RATE_VLAN,
                         IPSG = KEL_ACL_PROTO_IPSG, REMARK = KEL_ACL_PROTO_VOICE_REMARK;
    // The chip index of an entry divided by this gives the block it lies in.
    static constexpr u32 BLOCK = QON_PIE_BLOCK_SIZE;

    // Entries are in the order of their numbers, except those of RSV and IPSG, which have none.
    void SetUp() override
    {
        constexpr kel_acl_cb_t unordered{};
        // Returns 1 when the new entry has the smaller number, so entry 0 added after entry 1 is
        // placed in front of it.
        constexpr kel_acl_cb_t by_number{[](const kel_acl_entry_t *entry, const kel_acl_entry_t *stored) -> i32 {
            return entry->key.as<u32>() < stored->key.as<u32>();
        }};

        // A fatal failure in the base only returns from the base, so without the wrapper this
        // would go on with a switch that did not start.
        ASSERT_NO_FATAL_FAILURE(SwitchOn::SetUp());
        // Each table is emptied before its callbacks change, so by_number does not have to compare
        // keys that another feature made.
        for (u32 proto = 0; proto < KEL_ACL_PROTO_END; proto++) {
            for (const kel_acl_entry_t &entry : acl_entries(proto))
                ASSERT_EQ(kel_acl_entry_del(proto, &entry.key), SYS_ERR_OK);
            kel_acl_cb_register(proto, proto == RSV || proto == IPSG ? &unordered : &by_number);
        }
        system_ready();
        system_log();
    }

    static bool vardo() { return sim_board.family() == SIM_FAMILY_VARDO; }
    static bool selko() { return sim_board.family() == SIM_FAMILY_SELKO; }
    static bool bruna() { return sim_board.family() == SIM_FAMILY_BRUNA; }

    static kel_acl_entryKey_t key(u32 number) { return kel_acl_entryKey_t::of(number); }

    // The one frame that an entry matches.
    static sim_acl_frame_t frame(u32 proto, u32 number)
    {
        // Number 1000 is 0x03E8 and splits into 3 and 0xE8. Numbers have to stay below 65536:
        // higher bits are lost here and would run into the protocol's byte of dip.
        u8 high = number >> 8, low = number;

        return {.port = chip_port(3),
                .smac = {{2, 0, 0, u8(proto), high, low}},
                .ethertype = u16(proto == IPV6 ? 0x86DD : 0x0800),
                .dip = 1u << 24 | proto << 16 | number,
                .sip6 = {{0x20, u8(proto), high, low}},
                .dip6 = {{0x30, u8(proto), high, low}}};
    }

    // Where an entry has several chip rules, the fields are spread over them.
    static kel_acl_entryField_t fields(u32 proto, u32 number)
    {
        // Taken from the frame itself, so that entry and frame cannot drift apart. The IPv6 masks
        // cover the four leading bytes, which are the ones frame() fills.
        sim_acl_frame_t wanted = frame(proto, number);
        kel_acl_entryField_t match{.smac = wanted.smac,
                                   .smacMask = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                   .sip6 = wanted.sip6,
                                   .dip6 = wanted.dip6,
                                   .sip6Mask = {{0xFF, 0xFF, 0xFF, 0xFF}},
                                   .dip6Mask = {{0xFF, 0xFF, 0xFF, 0xFF}},
                                   .dip = wanted.dip,
                                   .dipMask = ~0u};

        // All values are filled in above; the selection decides which of them the entry asks for.
        if (proto == IPV6)
            match.select(KEL_ACL_FIELD_IPV6, KEL_ACL_FIELD_SIP, KEL_ACL_FIELD_DIP);
        else if (proto == QOS || proto == RSV)
            match.select(KEL_ACL_FIELD_SMAC, KEL_ACL_FIELD_DIP);
        else
            match.select(proto == IPV4 ? KEL_ACL_FIELD_DIP : KEL_ACL_FIELD_SMAC);
        return match;
    }

    // By default the entry asks for a meter of its own. Passing the id of a meter in use shares
    // that one, as in metered(0, shared).
    static kel_acl_entryAction_t metered(u16 rate = 100, u16 rateIdx = KEL_ACL_RATE_NEW)
    {
        return {.rateIdx = rateIdx,
                .rate = rate,
                .meter = {.type = QON_METER_TYPE_DLB, .lb0Rate = rate, .lb1Rate = rate},
                .actionMask = KEL_ACL_ACTION_RATE_LIMIT};
    }

    // The entry marks its frames with its number as their inner VLAN.
    static sys_err_t add(u32 proto, u32 number, kel_acl_entryAction_t action = {})
    {
        return add(proto, number, fields(proto, number), action);
    }

    static sys_err_t add(u32 proto, u32 number, const kel_acl_entryField_t &match, kel_acl_entryAction_t action,
                         u32 enable = SYS_ENABLED)
    {
        kel_acl_entryKey_t name = key(number);

        // Added to the caller's flags, which stay as they are; a cvid set by the caller is
        // overwritten.
        action.actionMask |= KEL_ACL_ACTION_CVID;
        action.cvid = number;
        return kel_acl_entry_add(proto, &name, &action, &match, enable);
    }

    static sys_err_t del(u32 proto, u32 number)
    {
        kel_acl_entryKey_t name = key(number);
        return kel_acl_entry_del(proto, &name);
    }

    // With 128 entries to a block, fill(MAC, BLOCK - 1, 1) adds 1 to 127. A failed add ends the
    // fill but not the test that called it.
    static void fill(u32 proto, u32 count, u32 first = 0, u32 step = 1)
    {
        for (u32 i = 0; i < count; i++)
            ASSERT_EQ(add(proto, first + i * step), SYS_ERR_OK) << "protocol " << proto << " entry " << i;
    }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failure the
    // caller gets the zeroed action.
    static kel_acl_entryAction_t stored_action(u32 proto, u32 number)
    {
        kel_acl_entryKey_t name = key(number);
        kel_acl_entryAction_t action{};

        EXPECT_EQ(kel_acl_entryAction_get(proto, &name, &action), SYS_ERR_OK);
        return action;
    }

    // Whether the entry's frame gets the entry's action, and the receive path finds that action by the hit index.
    static bool matches(u32 proto, u32 number)
    {
        std::optional<sim_acl_hit_t> hit = acl_lookup(frame(proto, number), proto);
        kel_acl_entryAction_t action;
        // Stays in force until the return, so the search by index below runs in atomic context
        // while the lookup above does not.
        os_host::AtomicContext receiving;

        // The order matters: action is uninitialised until the search by index has succeeded.
        return hit && hit->action.innerVlan.value == number &&
               kel_acl_entryAction_byIdx_get(hit->index, &action) == SYS_ERR_OK && action.cvid == number;
    }

    // Keeps the order of the stored table, so tests can check the sorting as well as the contents.
    static std::vector<u32> numbers(u32 proto)
    {
        std::vector<u32> found;

        for (const kel_acl_entry_t &entry : acl_entries(proto))
            found.push_back(entry.key.as<u32>());
        return found;
    }

    // Counts free entries by default, or free meters when given kel_acl_typeMeterAvailable_get.
    static u32 available(u32 proto, sys_err_t (*get)(u32, u32 *) = kel_acl_typeAvailable_get)
    {
        u32 count = 0;

        EXPECT_EQ(get(proto, &count), SYS_ERR_OK);
        return count;
    }
};
