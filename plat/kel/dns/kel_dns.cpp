#include "plat/kel/dns/kel_dns.h"

#include <algorithm>

#include "os/console.h"
#include "os/proc.h"
#include "plat/common/sys.h"
#include "plat/common/sys_message.h"
#include "plat/common/sys_thread.h"
#include "plat/kel/sys/kel_sys.h"

#define KEL_DNS_TRACE(...) SYS_DBG(SYS_COMP_DNS, SYS_DBG_DETAIL, __VA_ARGS__)

namespace {

constexpr u32 MAX_HOSTS = 64;
constexpr u32 AGEING_MS = 1000;
constexpr u32 THREAD_PRIORITY = 100;
constexpr char THREAD_NAME[] = "DNS Timer";

// Always on one of two circular lists.
struct kel_dns_host_t {
    kel_dns_host_t *prev;
    kel_dns_host_t *next;
    char hostname[260];
    u32 total; // seconds to live
    u32 elapsed;
    u32 type;
    u8 address[SYS_IPV6_LEN];
};

void _kel_dns_thread();

constinit sys_mutex g_dnsSem{SYS_COMP_DNS, "g_dnsSem"};
constinit sys_ticker ticker{SYS_COMP_DNS, AGEING_MS};
constinit sys_thread thread{SYS_COMP_DNS, THREAD_NAME, THREAD_PRIORITY, _kel_dns_thread};

kel_dns_host_t pool[MAX_HOSTS];
kel_dns_host_t *free_hosts;
kel_dns_host_t *used_hosts;

// ---- The lists

void _kel_dns_list_append(kel_dns_host_t *&head, kel_dns_host_t *host)
{
    if (!head) {
        KEL_DNS_TRACE("list NULL. Become head\n");
        head = host->prev = host->next = host;
        return;
    }
    host->prev = head->prev;
    host->next = head;
    host->prev->next = head->prev = host;
}

void _kel_dns_list_remove(kel_dns_host_t *&head, kel_dns_host_t *host)
{
    if (host->next == host) {
        KEL_DNS_TRACE("del node %p. List become NULL\n", host);
        head = nullptr;
        return;
    }

    KEL_DNS_TRACE("del node %p\n", host);
    host->prev->next = host->next;
    host->next->prev = host->prev;
    if (head == host) {
        KEL_DNS_TRACE("move head to next\n");
        head = host->next;
    }
}

// The visitor may take the entry it is given off the list.
template <typename Visit> void _kel_dns_list_walk(kel_dns_host_t *head, Visit visit)
{
    const kel_dns_host_t *last = head ? head->prev : nullptr;

    for (kel_dns_host_t *host = head, *next; host; host = next) {
        next = host == last ? nullptr : host->next;
        visit(*host);
    }
}

void _kel_dns_list_trace(const char *name, kel_dns_host_t *head)
{
    KEL_DNS_TRACE("%s\n", name);
    if (!head)
        KEL_DNS_TRACE("List is NULL\n");
    _kel_dns_list_walk(head, [](kel_dns_host_t &host) { KEL_DNS_TRACE("%p %p %p\n", host.prev, &host, host.next); });
}

void _kel_dns_host_free(kel_dns_host_t *host)
{
    if (free_hosts)
        KEL_DNS_TRACE("Insert list head\n");
    *host = {};
    _kel_dns_list_append(free_hosts, host);
    free_hosts = host;
}

// ---- The table

// Frees the entries that `doomed` picks, and tells user space if there were any.
sys_err_t _kel_dns_hosts_remove(bool (*doomed)(kel_dns_host_t &host))
{
    bool changed = false;
    {
        SYS_LOCK(g_dnsSem);
        _kel_dns_list_walk(used_hosts, [&](kel_dns_host_t &host) {
            if (doomed(host)) {
                _kel_dns_list_remove(used_hosts, &host);
                _kel_dns_host_free(&host);
                changed = true;
            }
        });
    }
    if (changed)
        sys_message_send(TOV_MSG_DNS_CHANGE);
    return SYS_ERR_OK;
}

bool _kel_dns_host_age(kel_dns_host_t &host)
{
    if (++host.elapsed != host.total)
        return false;
    KEL_DNS_TRACE("DNS %s ageout\n", host.hostname);
    return true;
}

void _kel_dns_thread()
{
    while (ticker.wait())
        _kel_dns_hosts_remove(_kel_dns_host_age);
}

sys_err_t _kel_dns_pool_init()
{
    SYS_LOCK(g_dnsSem);

    free_hosts = used_hosts = nullptr;
    for (u32 index = MAX_HOSTS; index-- > 0;)
        _kel_dns_host_free(&pool[index]);
    _kel_dns_list_trace("free", free_hosts);
    _kel_dns_list_trace("used", used_hosts);
    return SYS_ERR_OK;
}

void _kel_dns_host_show(seq_file *file, const kel_dns_host_t &host)
{
    const u8 *a = host.address;

    if (host.type == KEL_DNS_TYPE_IPV6)
        os_seq_printf(file, "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x, %s, %u, %u, %u\n",
                      a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                      a[15], host.hostname, host.type, host.total, host.elapsed);
    else
        os_seq_printf(file, "%u.%u.%u.%u, %s, %u, %u, %u,\n", a[0], a[1], a[2], a[3], host.hostname, host.type,
                      host.total, host.elapsed);
}

} // namespace

sys_err_t kel_dns_init()
{
    sys_dbg_component_start(SYS_COMP_DNS);
    SYS_ERR_CHK(g_dnsSem.create());

    sys_mac_t mac; // without an address of its own, the switch can resolve nothing
    SYS_ERR_CHK(kel_sys_macAddr_get(SYS_UNIT, &mac));
    SYS_ERR_CHK(_kel_dns_pool_init());
    SYS_ERR_CHK(ticker.start());

    if (thread.start() != SYS_ERR_OK) {
        os_printk("%s: %s routine create failed. (%d)\n", __func__, THREAD_NAME, __LINE__);
        return SYS_ERR_FAILED;
    }
    return SYS_ERR_OK;
}

sys_err_t kel_dns_enable_set(u32 enable)
{
    SYS_PARAM_CHK(enable > SYS_ENABLED, SYS_ERR_INPUT);

    SYS_DBG(SYS_COMP_DNS, SYS_DBG_INFO, "DNS lookup is %s\n", enable ? "ON" : "OFF");
    return SYS_ERR_OK;
}

sys_err_t kel_dns_host_add(const char *hostname, kel_dns_type_t type, const u8 *address, u32 seconds)
{
    SYS_NULL_CHK(hostname);
    SYS_NULL_CHK(address);

    SYS_LOCK(g_dnsSem);
    kel_dns_host_t *host = free_hosts;
    if (!host)
        return SYS_ERR_L3_DB_FULL;

    _kel_dns_list_remove(free_hosts, host);
    os_snprintf(host->hostname, sizeof(host->hostname), "%s", hostname);
    std::copy_n(address, type == KEL_DNS_TYPE_IPV6 ? sizeof(sys_ipv6_t) : sizeof(sys_ipv4_t), host->address);
    host->type = type;
    host->total = seconds;
    _kel_dns_list_append(used_hosts, host);
    return SYS_ERR_OK;
}

sys_err_t kel_dns_clear_set()
{
    SYS_DBG(SYS_COMP_DNS, SYS_DBG_INFO, "do clear\n");
    return _kel_dns_hosts_remove([](kel_dns_host_t &host) {
        KEL_DNS_TRACE("kill %s del, next dh %s\n", host.hostname, host.next->hostname);
        return true;
    });
}

int kel_dns_dump(seq_file *file)
{
    SYS_LOCK(g_dnsSem);

    _kel_dns_list_walk(used_hosts, [&](const kel_dns_host_t &host) { _kel_dns_host_show(file, host); });
    os_seq_printf(file, "Zip, hostname, type, total, elapsed\n");
    return SYS_ERR_OK;
}
