// The fixture of the VLAN tests: it records the VLAN events.
#pragma once

#include <utility>

#include "plat/common/sys_notifier.h"
#include "plat/kel/vlan/kel_vlan.h"
#include "sim/chip/vlan.h"
#include "tests/support/log.h"
#include "tests/support/trunk.h"
#include "tests/support/vlan.h"

// Tests change VLAN settings through set(), read them back through the getters, and compare the
// text that events() hands over. Events take the other way round: the notifier calls record(),
// which turns each one into a line through describe() and appends it to raised_, so the lines keep
// the order in which the events arrived.
class VlanFixture : public Switch {
protected:
    using Lines = std::vector<std::string>;
    using Argument = tov_vlan_ioctl_t;

    void SetUp() override
    {
        Switch::SetUp();
        // The mask ~0u has all bits set, so that an event describe() has no case for still shows
        // up, as "unexpected", instead of passing unnoticed.
        sys_notifier_observer_register("test", SYS_NT_VLAN, ~0u, record, SYS_NT_PRI_LOW);
    }

    // Takes the events raised since the last call.
    static Lines events() { return std::exchange(raised_, {}); }

    static sys_err_t set(tov_cmd_t cmd, u32 value) { return command(cmd, Argument{.value = value}); }
    static u32 get(tov_cmd_t cmd) { return ask(cmd, Argument{}).value; }
    // The braces fill only the first member of `port`; the rest of it starts at zero, and the
    // answer is read from its `value`.
    static u32 get(tov_cmd_t cmd, u32 lport) { return ask(cmd, Argument{.port = {lport}}).port.value; }

    static u32 membership(tov_cmd_t cmd, u32 lport, u32 vid)
    {
        return ask(cmd, Argument{.membership = {lport, vid}}).membership.value;
    }

    static kel_vlan_operEntry_t oper_entry(u32 vid)
    {
        return ask(TOV_VLAN_OPERENTRY_GET, Argument{.oper = {vid}}).oper.entry;
    }

private:
    // Each case reads only the fields it prints. Tests compare this text exactly, so a change of
    // wording or spacing breaks their expectations.
    static std::string describe(u32 event, const kel_vlan_event_t &data)
    {
        using testing::PrintToString;
        std::string port = std::to_string(data.port);
        std::string vid = std::to_string(data.vid);

        switch (event) {
        case SYS_NT_VLAN_ADMINVLAN_CREATE:
            return "admin create " + vid;
        case SYS_NT_VLAN_ADMINVLAN_DESTROY:
            return "admin destroy " + vid + ' ' + PrintToString(data.vlanmask);
        case SYS_NT_VLAN_ADMINENTRY_CHG:
            return "admin port " + port + ' ' + PrintToString(data.vlanmask);
        case SYS_NT_VLAN_OPERVLAN_CREATE:
            return "create " + vid;
        case SYS_NT_VLAN_OPERVLAN_DESTROY:
            return "destroy " + vid;
        case SYS_NT_VLAN_OPERPVID_CHG:
            return "port " + port + " pvid " + vid;
        case SYS_NT_VLAN_OPERENTRY_CHG:
            return "entry " + vid + ' ' + PrintToString(data.chgPortmask);
        case SYS_NT_VLAN_QINQ_TPID_CHG:
            // The value is written in hex without a prefix: 0x9100 gives "tpid 9100".
            return "port " + port + " tpid " + (std::stringstream() << std::hex << data.value).str();
        case SYS_NT_VLAN_RSPANVLAN_MEMBER_CHG:
            return "rspan " + vid + ' ' + PrintToString(data.memberPortmask) + ' ' + PrintToString(data.untagPortmask);
        case SYS_NT_VLAN_VOICE_VID_CHG:
            return "voice " + vid;
        case SYS_NT_VLAN_VOICE_PORTACT_CHG:
            return "port " + port + " voice " + std::to_string(data.value);
        case SYS_NT_VLAN_MGMT_VID_CHG:
            return "management " + vid;
        default:
            return "unexpected";
        }
    }

    static sys_err_t record(u32 event, void *data)
    {
        // The event becomes text at once, so nothing points into `data` after the return.
        raised_.push_back(describe(event, *static_cast<kel_vlan_event_t *>(data)));
        return SYS_ERR_OK;
    }

    // Static because record() is registered without an object; lines stay here until events()
    // takes them.
    static inline Lines raised_;
};

// A refusal of the chip that stops the removal of VLAN 10, whose entry loses `ports`: what the refused requests
// announce, and what the chip's part announces when the request asked again finishes it.
struct RemovalRefusal {
    const char *refused;
    const char *call;
    std::vector<std::string> stopped, finished;
};

inline std::vector<RemovalRefusal> removal_refusals(const std::string &ports)
{
    // This must match the text of describe() character for character: `ports` of "1, 2" gives
    // "entry 10 { 1, 2 }".
    const std::string entry = "entry 10 { " + ports + " }";

    // A refusal at the entry comes before any event, so the repeated request announces both steps.
    // A refusal at the removal comes after the entry event, which the repeat must not announce
    // again.
    return {{"the entry", "qon_vlan_port_set", {}, {entry, "destroy 10"}},
            {"the removal", "qon_vlan_destroy", {entry}, {"destroy 10"}}};
}

// A VLAN fixture on the board of each run: `class VlanOn : public OnBoard<Vlan> {};  RUN_ON(VlanOn, EACH_FAMILY);`
template <typename Fixture> class OnBoard : public Fixture, public testing::WithParamInterface<Board> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so this already works during
    // SetUp(). `Fixture` must declare a matching virtual board().
    Board board() const override { return GetParam(); }
};
