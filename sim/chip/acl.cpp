// Rules, their actions and their counters.
#include "sim/chip/acl.h"

#include "siblings/qon/qos.h"

#include <cstring>

#include "sim/chip/mcast_fwd.h"

sim_acl_t sim_acl;

// Admits a call that names a rule, and declares `index` as the rule's place in sim_acl.rule.
#define SIM_RULE_ENTER(unit, phase, rule) \
    SIM_SDK_ENTER(unit);                  \
    u32 index;                            \
    SIM_SDK_TRY(sim_acl_rule_find(phase, rule, &index))

namespace {

// Finds a run of rules by checking its two ends. Both checks write to `index`, so the first rule
// is looked up last and its place is what the caller gets. A length of 0 has no last rule and is
// refused beforehand.
qon_err_t run_find(u32 phase, u32 first, u32 length, u32 *index)
{
    SIM_SDK_CHK(length == 0 || length > SIM_ACL_RULES, QON_ERR_INPUT);
    SIM_SDK_TRY(sim_acl_rule_find(phase, first + length - 1, index));
    return sim_acl_rule_find(phase, first, index);
}

qon_err_t field_find(u32 index, u32 type, const u8 *data, const u8 *mask, sim_acl_field_t *field)
{
    SIM_SDK_CHK(data == nullptr || mask == nullptr, QON_ERR_NULL_POINTER);
    // The family must have the field, and the template that the rule selects must hold it. A rule
    // therefore needs its template selected before fields that depend on it can be written or
    // read.
    SIM_SDK_CHK(!sim_acl_field_find(type, field) || !sim_acl_rule_holds(index, *field), QON_ERR_INPUT);
    return QON_ERR_OK;
}

// The offset counts from the start of a key, so it serves a rule's data and its mask alike.
u8 *field_in(sim_acl_key_t &key, const sim_acl_field_t &field)
{
    return reinterpret_cast<u8 *>(&key) + field.offset;
}

// A copy or redirect needs a valid port and a flood an allocated multicast entry. For the other
// types up to QON_FORWARD_ROUTE_DEFAULT the value is not looked at.
bool forward_exists(const qon_acl_step_t &forward)
{
    switch (forward.type) {
    case QON_FORWARD_COPY:
    case QON_FORWARD_REDIRECT:
        return sim_port_key::check(forward.value) == QON_ERR_OK;
    case QON_FORWARD_FLOOD:
        return sim_mcast_fwd.allocated.test(forward.value);
    default:
        return forward.type <= QON_FORWARD_ROUTE_DEFAULT;
    }
}

qon_err_t action_check(const qon_acl_action_t *action)
{
    const sys_dev_info_t &chip = sim_board.device;
    // A step that is not enabled may hold any value. For an enabled one, a count of 4 admits 0 to
    // 3.
    auto beyond = [](const qon_acl_step_t &step, u32 count) { return step.enable && step.value >= count; };

    SIM_SDK_CHK(action == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_CHK(action->forward.enable && !forward_exists(action->forward), QON_ERR_INPUT);
    SIM_SDK_CHK(beyond(action->counter, chip.max_num_of_pie_counter) ||
                    beyond(action->meter, chip.max_num_of_metering) || beyond(action->mirror, chip.max_num_of_mirror),
                QON_ERR_INPUT);
    // Kept apart from the checks above because a bad priority has an error code of its own.
    SIM_SDK_CHK(beyond(action->priority, QON_QOS_PRIORITIES), QON_ERR_PRIORITY);
    return QON_ERR_OK;
}

// Log counters are numbered for the whole chip and are refused on bruna, which counts per rule
// instead.
qon_err_t log_counter_check(u32 counter)
{
    SIM_SDK_CHK(sim_acl_is_bruna(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(counter >= sim_board.device.max_num_of_pie_counter, QON_ERR_INPUT);
    return QON_ERR_OK;
}

// The counterpart for bruna. The type becomes an index into the rule's counters, so it has to be
// checked before they are touched.
qon_err_t rule_counter_check(u32 type)
{
    SIM_SDK_CHK(!sim_acl_is_bruna(), QON_ERR_CHIP_NOT_SUPPORTED);
    SIM_SDK_CHK(type > QON_ACL_COUNTER_PACKETS, QON_ERR_INPUT);
    return QON_ERR_OK;
}

} // namespace

qon_err_t sim_acl_rule_find(u32 phase, u32 rule, u32 *index)
{
    // The physical flag must be set on bruna and clear on the other families.
    SIM_SDK_CHK(bool(rule & QON_ACL_RULE_PHYSICAL) != sim_acl_is_bruna(), QON_ERR_ENTRY_INDEX);

    *index = rule & ~QON_ACL_RULE_PHYSICAL;
    // Egress rules are numbered from the first egress block, and those blocks come last. With 16
    // blocks of 128 rules, 4 of them egress, rule 5 is at 12 * 128 + 5 = 1541, in block 12.
    if (phase == QON_PHASE_HOV_EGRESS)
        *index += (sim_acl_blocks() - sim_acl.egressBlocks) * QON_PIE_BLOCK_SIZE;

    u32 block = *index / QON_PIE_BLOCK_SIZE;
    // The block has to exist before its phase is asked for.
    SIM_SDK_CHK(block >= sim_acl_blocks(), QON_ERR_ENTRY_INDEX);
    // QON_PHASE_DISABLE accepts a rule in a block of any phase; otherwise the two phases must
    // agree.
    SIM_SDK_CHK(phase == QON_PHASE_DISABLE || phase != sim_acl_block_phase(block), QON_ERR_INPUT);
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleEntryField_write(u32 unit, u32 phase, u32 rule, u32 type, const u8 *data, const u8 *mask)
{
    sim_acl_field_t field;

    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_TRY(field_find(index, type, data, mask, &field));
    // The value of this field picks one of the block's templates, so it has to be below the number
    // of selectors.
    SIM_SDK_CHK(type == QON_FIELD_TEMPLATE_IDX && *data >= sim_board.device.max_num_of_pie_block_templateSelector,
                QON_ERR_INPUT);

    // All checks are done by now, so a refused call leaves both data and mask as they were.
    memcpy(field_in(sim_acl.rule[index].data, field), data, field.size);
    memcpy(field_in(sim_acl.rule[index].mask, field), mask, field.size);
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleEntryField_read(u32 unit, u32 phase, u32 rule, u32 type, u8 *data, u8 *mask)
{
    sim_acl_field_t field;

    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_TRY(field_find(index, type, data, mask, &field));

    memcpy(data, field_in(sim_acl.rule[index].data, field), field.size);
    memcpy(mask, field_in(sim_acl.rule[index].mask, field), field.size);
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleOperation_set(u32 unit, u32 phase, u32 rule, const qon_acl_operation_t *operation)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_CHK(operation == nullptr, QON_ERR_NULL_POINTER);
    // Only an even rule is joined to the next one, and only an even block.
    SIM_SDK_CHK((operation->joinNextRule || operation->joinNextBlock) && index % 2, QON_ERR_INPUT);
    // With 128 rules to a block, rule 130 lies in block 1 and is refused, while rule 256 in block
    // 2 may be joined to block 3.
    SIM_SDK_CHK(operation->joinNextBlock && index / QON_PIE_BLOCK_SIZE % 2, QON_ERR_INPUT);

    sim_acl.rule[index].operation = *operation;
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleOperation_get(u32 unit, u32 phase, u32 rule, qon_acl_operation_t *operation)
{
    SIM_RULE_ENTER(unit, phase, rule);
    return sim_acl_answer(operation, sim_acl.rule[index].operation);
}

qon_err_t qon_acl_ruleAction_set(u32 unit, u32 phase, u32 rule, const qon_acl_action_t *action)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_TRY(action_check(action));

    // The chip holds the fields of an action, not the bytes between them that the caller's copies left as they were.
    sim_acl.rule[index].action = *action;
    __builtin_clear_padding(&sim_acl.rule[index].action);
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleAction_get(u32 unit, u32 phase, u32 rule, qon_acl_action_t *action)
{
    SIM_RULE_ENTER(unit, phase, rule);
    return sim_acl_answer(action, sim_acl.rule[index].action);
}

qon_err_t qon_acl_ruleValidate_set(u32 unit, u32 phase, u32 rule, u32 valid)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_CHK(valid > 1, QON_ERR_INPUT);

    // Only the flag changes; an invalid rule keeps its fields, action and counters.
    sim_acl.rule[index].valid = valid;
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleValidate_get(u32 unit, u32 phase, u32 rule, u32 *valid)
{
    SIM_RULE_ENTER(unit, phase, rule);
    return sim_acl_answer(valid, sim_acl.rule[index].valid);
}

qon_err_t qon_acl_rule_move(u32 unit, u32 phase, const qon_acl_move_t *move)
{
    u32 from, to;

    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(move == nullptr, QON_ERR_NULL_POINTER);
    SIM_SDK_TRY(run_find(phase, move->from, move->length, &from));
    // Both runs are checked before anything is copied, so a bad destination leaves the source
    // whole.
    SIM_SDK_TRY(run_find(phase, move->to, move->length, &to));

    // The runs may overlap, hence memmove. Whole rules move, with their valid flags, hits and
    // counters.
    memmove(&sim_acl.rule[to], &sim_acl.rule[from], move->length * sizeof(sim_acl_rule_t));
    // Clears the old places that the new run does not cover. Moving 4 rules from 10 to 12 fills 12
    // to 15, so only 10 and 11 are cleared.
    for (u32 index = from; index < from + move->length; index++)
        if (index < to || index >= to + move->length)
            memset(&sim_acl.rule[index], 0, sizeof(sim_acl_rule_t));
    return QON_ERR_OK;
}

qon_err_t qon_acl_rule_del(u32 unit, u32 phase, const qon_acl_clear_t *range)
{
    u32 index;

    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(range == nullptr, QON_ERR_NULL_POINTER);

    // Both ends are included: 8 to 11 makes 4 rules. A `last` just below `first` gives 0, which
    // run_find refuses.
    u32 length = range->last - range->first + 1;
    SIM_SDK_TRY(run_find(phase, range->first, length, &index));
    memset(&sim_acl.rule[index], 0, length * sizeof(sim_acl_rule_t));
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleEntrySize_get(u32 unit, u32 phase, u32 *size)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_CHK(phase == QON_PHASE_DISABLE || phase >= QON_PHASE_END, QON_ERR_INPUT);
    // Room for the data and the mask, the two halves that qon_acl_ruleEntry_read copies out.
    return sim_acl_answer(size, 2 * sizeof(sim_acl_key_t));
}

qon_err_t qon_acl_ruleEntry_read(u32 unit, u32 phase, u32 rule, u8 *image)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_CHK(image == nullptr, QON_ERR_NULL_POINTER);

    // The data comes first and the mask right behind it. The caller's buffer must hold the size
    // that qon_acl_ruleEntrySize_get reports.
    memcpy(image, &sim_acl.rule[index].data, sizeof(sim_acl_key_t));
    memcpy(image + sizeof(sim_acl_key_t), &sim_acl.rule[index].mask, sizeof(sim_acl_key_t));
    return QON_ERR_OK;
}

qon_err_t qon_acl_statPktCnt_get(u32 unit, u32 counter, u32 *packets)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(log_counter_check(counter));
    return sim_acl_answer(packets, sim_acl.logCounter[counter]);
}

qon_err_t qon_acl_statPktCnt_clear(u32 unit, u32 counter)
{
    SIM_SDK_ENTER(unit);
    SIM_SDK_TRY(log_counter_check(counter));

    sim_acl.logCounter[counter] = 0;
    return QON_ERR_OK;
}

qon_err_t qon_acl_ruleHitIndication_get(u32 unit, u32 phase, u32 rule, u32 reset, u32 *hit)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_CHK(!sim_acl_is_bruna(), QON_ERR_CHIP_NOT_SUPPORTED);
    // Answered before the reset, so a null pointer fails without losing the hit.
    SIM_SDK_TRY(sim_acl_answer(hit, sim_acl.rule[index].hit));

    if (reset)
        sim_acl.rule[index].hit = 0;
    return QON_ERR_OK;
}

qon_err_t qon_acl_statCnt_get(u32 unit, u32 phase, u32 rule, u32 type, u64 *count)
{
    SIM_RULE_ENTER(unit, phase, rule);
    // Has to precede the answer, which indexes the two counters with `type`.
    SIM_SDK_TRY(rule_counter_check(type));
    return sim_acl_answer(count, sim_acl.rule[index].counter[type]);
}

qon_err_t qon_acl_statCnt_clear(u32 unit, u32 phase, u32 rule, u32 type)
{
    SIM_RULE_ENTER(unit, phase, rule);
    SIM_SDK_TRY(rule_counter_check(type));

    // Clears the counter of this type alone; the rule's other counter and its hit stay.
    sim_acl.rule[index].counter[type] = 0;
    return QON_ERR_OK;
}
