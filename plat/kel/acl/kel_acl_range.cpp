// The range checkers. A checker is programmed once for a range and shared by all who ask for it.
#include <algorithm>

#include "plat/common/sys_log.h"
#include "plat/kel/acl/kel_acl_private.h"

namespace {

// Shares a limited number of hardware range checkers among callers by counting references. A
// table_t ties one array of rows in g_acl_db to the chip call that programs a row and to the
// handler for a full table, so the same take, get and del templates serve VLAN, L4 port and
// generic ranges. Adding looks for an equal range in use, then for a free row, and returns the
// row's index, which the caller later passes to del. Rows are read and changed under the lock.
template <typename Range> struct table_t {
    std::span<kel_acl_checker_t<Range>> rows;
    qon_err_t (*program)(u32 unit, u32 index, const Range *range);
    // Called when no row matches and none is free; it reports the condition and supplies the error
    // that the add returns.
    sys_err_t (*full)();
};

sys_err_t _kel_acl_vlanRange_full()
{
    ACL_ERROR("VLAN range is full");
    SYS_LOG(SYS_LOG_ACLMGR_VLANRANGE_FULL);
    return SYS_ERR_ACL_VLAN_RANGE_FULL;
}

sys_err_t _kel_acl_l4portRange_full()
{
    ACL_ERROR("range is full");
    SYS_LOG(SYS_LOG_ACLMGR_L4PORTRANGE_FULL);
    return SYS_ERR_ACL_PORT_RANGE_FULL;
}

sys_err_t _kel_acl_entryRange_full()
{
    ACL_TRACE("Range check entry full\n");
    SYS_LOG(SYS_LOG_ACLMGR_RANGE_ENTRY_FULL);
    return SYS_ERR_ACL_VLAN_RANGE_FULL;
}

// The spans refer to the live arrays in g_acl_db, so a change made through a table is at once
// visible to the /proc views.
constexpr table_t<kel_acl_vlanRange_t> vlan_ranges = {g_acl_db.vlanRange, qon_acl_rangeCheckVid_set,
                                                      _kel_acl_vlanRange_full};
constexpr table_t<kel_acl_hovL4Range_t> port_ranges = {g_acl_db.l4PortRange, qon_acl_rangeCheckL4Port_set,
                                                       _kel_acl_l4portRange_full};
constexpr table_t<kel_acl_rangeChk_t> generic_ranges = {g_acl_db.rangeChk, qon_pie_rangeCheck_set,
                                                        _kel_acl_entryRange_full};

template <typename Range> sys_err_t _kel_acl_range_take(const table_t<Range> &table, const Range &range, u32 *index)
{
    // The refCnt test matters because a released row may keep its old range; a match there would
    // be a row nobody holds.
    auto row =
        std::ranges::find_if(table.rows, [&](auto &checker) { return checker.refCnt && checker.range == range; });

    if (row == table.rows.end()) {
        row = std::ranges::find(table.rows, 0u, &kel_acl_checker_t<Range>::refCnt);
        if (row == table.rows.end())
            return table.full();

        // The chip is programmed before the row is changed. If that fails, refCnt is still 0 and
        // the row stays free for the next add.
        SYS_ERR_XLATE_CHK(table.program(SYS_UNIT, row - table.rows.begin(), &range));
        row->range = range;
    }
    // Reached for shared and new rows alike. Two adds of the same range give the same index and a
    // count of 2, with the chip programmed once.
    row->refCnt++;
    *index = row - table.rows.begin();
    return SYS_ERR_OK;
}

template <typename Range> sys_err_t _kel_acl_range_get(const table_t<Range> &table, u32 index, Range *range)
{
    ACL_READY_CHK();
    SYS_PARAM_CHK(index >= table.rows.size(), SYS_ERR_INPUT);
    SYS_NULL_CHK(range);

    return _kel_acl_locked([&] {
        *range = table.rows[index].range;
        return SYS_ERR_OK;
    });
}

// Drops a reference, if there is one, and then tells `dropped(row, whether there was one)`.
template <typename Range>
sys_err_t _kel_acl_range_del(const table_t<Range> &table, u32 index, void (*dropped)(u32 index, bool held) = nullptr)
{
    ACL_READY_CHK();
    SYS_PARAM_CHK(index >= table.rows.size(), SYS_ERR_INPUT);

    return _kel_acl_locked([&] {
        bool held = table.rows[index].refCnt > 0;

        // Subtracts 1 or 0, so a count of 0 stays 0 instead of wrapping around.
        table.rows[index].refCnt -= held;
        // Runs with the lock still held and after the count has dropped, so the callback sees the
        // new refCnt.
        if (dropped)
            dropped(index, held);
        return SYS_ERR_OK;
    });
}

void _kel_acl_vlanRange_dropped(u32 index, bool held)
{
    if (!held)
        ACL_TRACE("VLAN range %d less than 0", index);
}

sys_err_t _kel_acl_entryRange_take(const kel_acl_rangeChk_t &range, u32 *index)
{
    // The index is written on success alone, so the trace below may use it only after this check.
    if (sys_err_t err = _kel_acl_range_take(generic_ranges, range, index))
        return err;

    ACL_TRACE("Range entry add index %d uasge %u type %s lower %u upper %u\n", *index, g_acl_db.rangeChk[*index].refCnt,
              _kel_acl_text_ret(g_rangeChk_text, range.type), range.lower, range.upper);
    return SYS_ERR_OK;
}

void _kel_acl_entryRange_dropped(u32 index, bool held)
{
    constexpr kel_acl_rangeChk_t cleared{};
    auto &[range, refCnt] = g_acl_db.rangeChk[index];

    if (held)
        ACL_TRACE("Range entry del index %d type %s lower %u upper %u\n", index,
                  _kel_acl_text_ret(g_rangeChk_text, range.type), range.lower, range.upper);
    else
        ACL_TRACE("[Warn]Range %u less than 0\n", index);

    // Acts once nobody holds the row: going from 2 to 1 leaves the chip alone, from 1 to 0 clears
    // it. The recorded range is wiped only if the chip accepted the cleared one, so the record
    // keeps matching the chip.
    if (refCnt == 0 && SYS_ERR_XLATE(qon_pie_rangeCheck_set(SYS_UNIT, index, &cleared)) == SYS_ERR_OK)
        range = cleared;
}

// Takes untyped pointers so that the three add functions can share it; they call it before they
// dereference either argument.
sys_err_t _kel_acl_rangeArgs_chk(const void *range, const u32 *index)
{
    ACL_READY_CHK();
    SYS_NULL_CHK(range);
    SYS_NULL_CHK(index);
    return SYS_ERR_OK;
}

} // namespace

sys_err_t kel_acl_hov_vlanRange_add(const kel_acl_vlanRange_t *range, u32 *index)
{
    if (sys_err_t err = _kel_acl_rangeArgs_chk(range, index))
        return err;

    SYS_ERR_HDL(_kel_acl_locked([&] { return _kel_acl_range_take(vlan_ranges, *range, index); }));
    ACL_TRACE("VLAN range get index %d", *index);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_hov_vlanRange_del(u32 index)
{
    ACL_TRACE("VLAN range del index %d", index);
    return _kel_acl_range_del(vlan_ranges, index, _kel_acl_vlanRange_dropped);
}

sys_err_t kel_acl_hov_l4portRange_add(const kel_acl_hovL4Range_t *range, u32 *index)
{
    if (sys_err_t err = _kel_acl_rangeArgs_chk(range, index))
        return err;

    ACL_TRACE("dir:%d lower:%x upper:%x", range->direction, range->lower, range->upper);
    SYS_ERR_HDL(_kel_acl_locked([&] { return _kel_acl_range_take(port_ranges, *range, index); }));
    ACL_TRACE("index:%d", *index);
    return SYS_ERR_OK;
}

sys_err_t kel_acl_hov_l4portRange_get(u32 index, kel_acl_hovL4Range_t *range)
{
    return _kel_acl_range_get(port_ranges, index, range);
}

sys_err_t kel_acl_hov_l4portRange_del(u32 index)
{
    ACL_TRACE("idx:%d", index);
    // Without a callback the drop just lowers the count. The chip keeps the old bounds until an
    // add programs the row again.
    return _kel_acl_range_del(port_ranges, index);
}

sys_err_t kel_acl_jut_entryRange_add(const kel_acl_rangeChk_t *range, u32 *index)
{
    if (sys_err_t err = _kel_acl_rangeArgs_chk(range, index))
        return err;

    // The whole helper runs under the lock, trace included, because the trace reads refCnt from
    // the shared table.
    return _kel_acl_locked([&] { return _kel_acl_entryRange_take(*range, index); });
}

sys_err_t kel_acl_jut_entryRange_get(u32 index, kel_acl_rangeChk_t *range)
{
    return _kel_acl_range_get(generic_ranges, index, range);
}

sys_err_t kel_acl_jut_entryRange_del(u32 index)
{
    return _kel_acl_range_del(generic_ranges, index, _kel_acl_entryRange_dropped);
}
