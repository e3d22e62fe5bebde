// The ACL entries of the voice VLAN, judged by what the chip does to frames.
#include "plat/kel/vlan/kel_vlan.h"
#include "tests/support/acl.h"
#include "tests/support/log.h"
#include "tests/support/switch.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr u16 VID = 100;
// The two addresses differ only in the lowest bit of the second byte, 0x12 against 0x13, so an
// entry that tells phone from computer has to compare that bit.
constexpr sys_mac_t PHONE = {0x02, 0x12, 0x3F, 1, 2, 3}, COMPUTER = {0x02, 0x13, 0x3F, 1, 2, 3};

class VoiceVlan : public SwitchOn {
protected:
    kel_vlan_voice_entry_t entry = voice_entry(VID);

    static bool selko() { return sim_board.family() == SIM_FAMILY_SELKO; }

    // Looks one frame up and spells out what would happen to it, in the fixed order copy,
    // priority, remark. A frame that no rule matches gets an empty action and so an empty string:
    // "" in the tests means left alone.
    static std::string effect_on(u32 lport, const sys_mac_t &smac, u16 vid = VID, u8 tagged = 1)
    {
        const sim_acl_frame_t frame{.port = chip_port(lport), .smac = smac, .vid = vid, .tagged = tagged};
        std::string effect;

        auto add = [&](u32 proto) {
            const qon_acl_action_t action = acl_lookup(frame, proto).value_or(sim_acl_hit_t{}).action;

            // Forwarding alone does not tell a copy from a drop, so the engine's record is asked
            // for the kind. The dereference relies on the first condition: after a miss,
            // forwarding is not enabled.
            if (action.forward.enable && acl_hit(frame, proto)->action.has(KEL_ACL_ACTION_COPY2CPU))
                effect += action.vardo.skipVlanFilter || action.bypass.enable ? "copy past the filter;" : "copy;";
            if (action.priority.enable)
                effect += "priority " + std::to_string(action.priority.value) + ';';
            for (const qon_acl_step_t &remark : {action.remark, action.bruna.outerRemark})
                if (remark.enable)
                    effect += "remark " + std::to_string(remark.value) + ';';
        };

        add(KEL_ACL_PROTO_VOICE_VLAN);
        // On this family the remark is looked up under a protocol of its own. Coming second, it
        // completes "priority 6;remark 5;", the same text that a single lookup gives elsewhere.
        if (selko())
            add(KEL_ACL_PROTO_VOICE_REMARK);
        return effect;
    }

    static std::vector<u16> keys(u32 proto)
    {
        std::vector<u16> numbers;
        for (const kel_acl_entry_t &stored : acl_entries(proto))
            numbers.push_back(stored.key.as<u16>());
        return numbers;
    }

    void set_all()
    {
        EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_set(&entry), SYS_ERR_OK);
        EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_set(3, &entry), SYS_ERR_OK);
        EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(3, &entry), SYS_ERR_OK);
    }

    // The member entry names trunk 0, the CoS entries trunk 1.
    void name_trunks()
    {
        static_trunk(0, {3, 4});
        static_trunk(1, {7, 8});
        // The masks name the trunk, not ports 3 and 4, so the ports that the chip must match
        // change with the membership while the entry stays the same.
        entry.mbrPortmask = ports({trunk(0)});
        entry.cosSrcPortmask = entry.cosAllPortmask = ports({trunk(1)});
    }

    // Each trunk gains a member and loses one: only the new members are acted on.
    static void expect_new_members_followed()
    {
        // No entry is set again here, so a changed effect can come only from the trunk change
        // itself. It expects name_trunks() and set_all() to have run: trunk 0 goes from ports 3
        // and 4 to 4 and 5, trunk 1 from 7 and 8 to 8 and 9.
        static_trunk(0, {4, 5});
        static_trunk(1, {8, 9});
        const struct {
            u32 lport;
            sys_mac_t smac;
            const char *effect;
        } cases[] = {
            {5, PHONE, "copy past the filter;"},   {3, PHONE, ""}, {9, PHONE, "priority 6;remark 5;"},
            {9, COMPUTER, "priority 6;remark 5;"}, {7, PHONE, ""}, {7, COMPUTER, ""},
        };
        for (auto [lport, smac, effect] : cases)
            EXPECT_EQ(effect_on(lport, smac), effect) << "port " << lport << (smac == PHONE ? " phone" : " computer");
    }

    static void delete_all()
    {
        EXPECT_EQ(kel_vlan_voice_entry_del(3), SYS_ERR_OK);
        EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_del(3), SYS_ERR_OK);
        EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_del(), SYS_ERR_OK);
        EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_VLAN), IsEmpty());
        // No call above names the remark entries, so they have to go along with the voice entries
        // that needed them.
        if (selko()) {
            EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_REMARK), IsEmpty());
        }
    }
};

RUN_ON(VoiceVlan, EACH_FAMILY);

TEST_P(VoiceVlan, EachEntryActsOnItsOwnFramesOnly)
{
    set_all();
    EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_VLAN), ElementsAre(6, 7, 32));

    EXPECT_EQ(effect_on(1, PHONE), "copy past the filter;");
    EXPECT_EQ(effect_on(2, PHONE), "priority 6;remark 5;");
    EXPECT_EQ(effect_on(25, COMPUTER), "priority 6;remark 5;");
    // Each frame departs in one respect from one that an entry acts on: untagged, another source
    // address, another port, or the next VLAN.
    EXPECT_THAT((std::array{effect_on(1, PHONE, VID, 0), effect_on(1, COMPUTER), effect_on(2, COMPUTER),
                            effect_on(3, PHONE), effect_on(2, PHONE, VID + 1), effect_on(25, PHONE, VID + 1)}),
                testing::Each(""));
    delete_all();
}

TEST_P(VoiceVlan, SettingEntriesAgainWithoutTheRemarkEndsIt)
{
    set_all();
    entry.remarkEnable = SYS_DISABLED;
    set_all();

    EXPECT_EQ(effect_on(2, PHONE), "priority 6;");
    EXPECT_EQ(effect_on(25, COMPUTER), "priority 6;");
    if (selko()) {
        // An entry under key 7 stays in the remark protocol, yet the two lookups above found no
        // remark, so its presence alone does not mean that frames are remarked.
        EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_REMARK), ElementsAre(7));
    }
    delete_all();
}

TEST_P(VoiceVlan, EntriesThatNameATrunkFollowItsMembers)
{
    name_trunks();
    set_all();

    expect_new_members_followed();
    delete_all();
    static_trunk(0, {4});
    EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_VLAN), IsEmpty());
}

TEST_P(VoiceVlan, EntriesThatARefusedSetLeftInTheChipFollowTheirTrunks)
{
    name_trunks();
    set_all();
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // three would have different types and could not share one list.
    for (auto setAgain : {+[](const kel_vlan_voice_entry_t &e) { return kel_vlan_voice_chip_mbrEntry_set(3, &e); },
                          +[](const kel_vlan_voice_entry_t &e) { return kel_vlan_voice_chip_cosSrcEntry_set(3, &e); },
                          +[](const kel_vlan_voice_entry_t &e) { return kel_vlan_voice_chip_cosAllEntry_set(&e); }}) {
        fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(setAgain(entry), SYS_ERR_TIMEOUT);
    }
    EXPECT_THAT(keys(KEL_ACL_PROTO_VOICE_VLAN), ElementsAre(6, 7, 32)) << "the engine keeps them";

    expect_new_members_followed();
    delete_all();
}

// A member goes by its trunk, which has no entry, whether its own entry came before the join or while it was a
// member; once it has left, by the entries that name it.
TEST_P(VoiceVlan, PortThatEntriesNameIsActedOnOnlyWhileInNoTrunk)
{
    const struct {
        const char *leave;
        bool lacp;
        std::initializer_list<u32> left; // the members that the trunk keeps
    } ways[] = {
        {"static removal", false, {6}},
        {"static delete", false, {}},
        {"LACP removal", true, {6}},
        {"LACP delete", true, {}},
    };
    // Here the masks name the ports themselves. Port 6 is in none of them: it is the member that
    // can stay behind in the trunk, and its effect is empty in both expected results.
    entry.mbrPortmask = ports({3});
    entry.cosSrcPortmask = ports({4});
    entry.cosAllPortmask = ports({5});
    auto effects = [] {
        return std::array{effect_on(3, PHONE), effect_on(4, PHONE), effect_on(5, COMPUTER), effect_on(6, COMPUTER)};
    };
    const std::array<std::string, 4> none{},
        own{"copy past the filter;", "priority 6;remark 5;", "priority 6;remark 5;", ""};

    for (const auto &way : ways) {
        for (bool setWhileMember : {false, true}) {
            SCOPED_TRACE(std::string(way.leave) + (setWhileMember ? ", entries set while members" : ""));
            auto form = [&](std::initializer_list<u32> members) {
                way.lacp ? lacp_trunk(0, members) : static_trunk(0, members);
                if (way.lacp)
                    for (u32 lport : members)
                        lacp_join(0, lport);
            };
            if (!setWhileMember)
                set_all();
            form({3, 4, 5, 6});
            if (setWhileMember)
                set_all();
            EXPECT_EQ(effects(), none);

            // Nothing is set between the leave and the check, so the entries have to start
            // matching ports 3, 4 and 5 on the leave alone, even when they were set while those
            // ports were members.
            form(way.left);
            EXPECT_EQ(effects(), own);
            delete_all();
            form({});
        }
    }
}

// A set that moves an entry from one trunk to another and is refused leaves it following the trunk whose members
// the chip matches: the old one when the new ports were refused, the new one when only something after them was.
TEST_P(VoiceVlan, EntryThatARefusedSetMovedToAnotherTrunkFollowsTheOneThatItMatches)
{
    const struct {
        const char *refused;
        const char *call;
        u32 actedOn; // the new member of the trunk that it matches
    } cases[] = {
        {"ports", "qon_acl_ruleEntryField_write", 5},
        {"action", "qon_acl_ruleAction_set", 9},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused);
        static_trunk(0, {3, 4});
        static_trunk(1, {7, 8});
        entry.mbrPortmask = ports({trunk(0)});
        EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(3, &entry), SYS_ERR_OK);

        // The set moves the entry from ports 3 and 4 to 7 and 8. Refused at the ports, the chip
        // keeps 3 and 4, and port 5 is the new member to follow; refused at the action, it already
        // has 7 and 8, and port 9 is.
        entry.mbrPortmask = ports({trunk(1)});
        fail(c.call, {.code = QON_ERR_TIMEOUT});
        EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(3, &entry), SYS_ERR_TIMEOUT);

        static_trunk(0, {4, 5});
        static_trunk(1, {8, 9});
        for (u32 lport : {3, 5, 7, 9})
            EXPECT_EQ(effect_on(lport, PHONE), lport == c.actedOn ? "copy past the filter;" : "") << "port " << lport;
        EXPECT_EQ(kel_vlan_voice_entry_del(3), SYS_ERR_OK);
    }
}

// The other entries of a trunk follow a join that one of them cannot.
TEST_P(VoiceVlan, EntryThatCannotFollowAJoinLeavesTheOthersFollowing)
{
    static_trunk(0, {3});
    entry.mbrPortmask = entry.cosAllPortmask = ports({trunk(0)});
    EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(3, &entry), SYS_ERR_OK);
    EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_set(&entry), SYS_ERR_OK);

    fail("qon_acl_ruleEntryField_write", {.code = QON_ERR_TIMEOUT}); // the member entry's, the first
    static_trunk(0, {3, 5});
    // A computer's frame is used because the member entry acts on phones only, so this effect can
    // come only from the CoS entry.
    EXPECT_EQ(effect_on(5, COMPUTER), "priority 6;remark 5;");
}

TEST_P(VoiceVlan, FailuresReachTheSystemLog)
{
    system_ready();
    EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_set(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(kel_vlan_voice_chip_cosAllEntry_set(nullptr), SYS_ERR_NULL_POINTER);

    fail("qon_acl_ruleAction_set", {.code = QON_ERR_TIMEOUT});
    EXPECT_EQ(kel_vlan_voice_chip_cosSrcEntry_set(0, &entry), SYS_ERR_TIMEOUT);
    // Four calls have failed by now, but exactly one message is expected.
    EXPECT_THAT(system_log("VOICE"), ElementsAre(HasSubstr("VOICE_CONFIG_FAIL")));

    kel_acl_entryAction_t action{};
    kel_acl_entryField_t fields{};
    // Adds entries under ever new keys until one is refused, which leaves no room for the voice
    // entry set below.
    for (kel_acl_entryKey_t key{};
         kel_acl_entry_add(KEL_ACL_PROTO_USER_MAC, &key, &action, &fields, SYS_DISABLED) == SYS_ERR_OK;)
        key.words[0]++;

    EXPECT_EQ(kel_vlan_voice_chip_mbrEntry_set(0, &entry), SYS_ERR_ACL_BLOCK_FULL);
    // The earlier message is not expected again, so a reading of the log has to yield only what
    // came after the one before.
    EXPECT_THAT(system_log("VOICE"), ElementsAre(HasSubstr("VOICE_RESOURCE_LACK")));
}

} // namespace
