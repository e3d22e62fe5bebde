/*
 * Reads the reserved rules in two ways: by type, from the entry that the type's key stands for,
 * and by frame, through the ACL lookup. Both bring a rule's forward step to fate_by, so what a
 * rule says and what a frame meets come out as the same kind of value.
 */
#include "tests/support/reserved.h"

#include "sim/chip/mcast_fwd.h"
#include "tests/support/switch.h"

namespace {

const sim_acl_rule_t &rule_of(u32 type)
{
    return acl_rule(KEL_ACL_PROTO_RSV, kel_acl_rsv_entryKey_ret(type));
}

Fate fate_by(const qon_acl_step_t &forward)
{
    // A step that is not enabled counts as a permit: a rule that only sets, say, a priority gives
    // PASS, while OFF is left to the callers for no rule at all.
    switch (forward.enable ? forward.type : u8(QON_FORWARD_PERMIT)) {
    case QON_FORWARD_PERMIT:
        return Fate::PASS;
    case QON_FORWARD_DROP:
        return Fate::DROP;
    case QON_FORWARD_REDIRECT:
        return forward.value == cpu_port() ? Fate::TRAP : Fate::ELSEWHERE;
    case QON_FORWARD_COPY:
        return forward.value == cpu_port() ? Fate::COPY : Fate::ELSEWHERE;
    case QON_FORWARD_FLOOD:
        return sim_mcast_fwd.ports[forward.value].test(cpu_port()) ? Fate::COPY_AND_FLOOD : Fate::FLOOD;
    default:
        return Fate::ELSEWHERE;
    }
}

} // namespace

void PrintTo(Fate fate, std::ostream *out)
{
    // Indexed by the enumerator's value, so the names must keep the order of Fate.
    constexpr const char *names[] = {"OFF", "PASS", "DROP", "TRAP", "COPY", "FLOOD", "COPY_AND_FLOOD", "ELSEWHERE"};
    *out << names[int(fate)];
}

Fate reserved_rule(u32 type)
{
    const sim_acl_rule_t &rule = rule_of(type);
    return rule.valid ? fate_by(rule.action.forward) : Fate::OFF;
}

qon_acl_action_t reserved_action(u32 type)
{
    return rule_of(type).action;
}

std::optional<u32> reserved_hit(const sim_acl_frame_t &frame)
{
    std::optional<kel_acl_entry_t> entry = acl_hit(frame);

    if (!entry || entry->proto != KEL_ACL_PROTO_RSV)
        return {};
    return entry->key.as<u32>();
}

Fate fate_of(const sim_acl_frame_t &frame)
{
    std::optional<sim_acl_hit_t> hit = acl_lookup(frame);
    return hit ? fate_by(hit->action.forward) : Fate::OFF;
}
