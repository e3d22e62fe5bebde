// The edges of an IP stack: hooks on local delivery, and network devices.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "os/host/private.h"
#include "os/netdev.h"

using namespace os_host;

struct os_netdev {
    std::string name;
    os_netdev_transmit_t transmit;
    void *cookie;
    std::vector<ReceivedFrame> received;
    std::vector<os_ipv6_address> addresses;
    InUse use;
};

namespace {

constexpr size_t IPV4_HEADER_SIZE = 20, IPV4_FRAGMENT_AT = 6, IPV4_PROTOCOL_AT = 9;
constexpr size_t IPV6_HEADER_SIZE = 40, IPV6_NEXT_HEADER_AT = 6;
enum : uint8_t { HOP_BY_HOP = 0, ROUTING = 43, FRAGMENT = 44, AUTHENTICATION = 51, DESTINATION = 60 };

std::mutex net_mutex;
std::vector<const os_nf_hook *> hooks;
InUse hooks_use;
std::optional<os_nf_family> refused_family;
std::map<std::string, os_netdev *> devices;

const Bytes &bytes_of(const os_nf_packet *packet)
{
    return *static_cast<const Bytes *>(packet->buffer);
}

unsigned be16_at(const Bytes &bytes, size_t offset)
{
    return bytes[offset] << 8 | bytes[offset + 1];
}

enum class Walk { FOUND, LATER_FRAGMENT, MALFORMED };

Walk ipv4_transport(const Bytes &bytes, size_t *offset, uint8_t *protocol)
{
    if (bytes.size() < IPV4_HEADER_SIZE)
        return Walk::MALFORMED;

    *offset = (bytes[0] & 0xF) * 4;
    *protocol = bytes[IPV4_PROTOCOL_AT];
    if (*offset < IPV4_HEADER_SIZE)
        return Walk::MALFORMED;
    return be16_at(bytes, IPV4_FRAGMENT_AT) & 0x1FFF ? Walk::LATER_FRAGMENT : Walk::FOUND;
}

// "No next header" ends the chain as a transport would, as it does in the kernel build.
Walk ipv6_transport(const Bytes &bytes, size_t *offset, uint8_t *protocol)
{
    constexpr uint8_t extensions[] = {HOP_BY_HOP, ROUTING, FRAGMENT, AUTHENTICATION, DESTINATION};
    constexpr size_t SHORTEST_EXTENSION = 8;

    if (bytes.size() < IPV6_HEADER_SIZE)
        return Walk::MALFORMED;

    *offset = IPV6_HEADER_SIZE;
    *protocol = bytes[IPV6_NEXT_HEADER_AT];
    while (std::ranges::count(extensions, *protocol)) {
        if (bytes.size() < *offset + SHORTEST_EXTENSION)
            return Walk::MALFORMED;
        if (*protocol == FRAGMENT && be16_at(bytes, *offset + 2) >> 3)
            return Walk::LATER_FRAGMENT;

        size_t further = *protocol == FRAGMENT ? 0 : bytes[*offset + 1] * (*protocol == AUTHENTICATION ? 4 : 8);
        *protocol = bytes[*offset];
        *offset += SHORTEST_EXTENSION + further;
    }
    return Walk::FOUND;
}

Walk walk(const os_nf_packet *packet, size_t *offset, uint8_t *protocol)
{
    return (packet->family == OS_NF_IPV4 ? ipv4_transport : ipv6_transport)(bytes_of(packet), offset, protocol);
}

} // namespace

int os_nf_register(const os_nf_hook *hook)
{
    might_sleep("registering a hook");
    std::lock_guard lock(net_mutex);

    if (std::ranges::count(hooks, hook))
        return -OS_EBUSY;
    if (hook->family == refused_family)
        return -OS_ENOMEM;
    hooks.insert(hooks.begin(), hook);
    return 0;
}

void os_nf_unregister(const os_nf_hook *hook)
{
    {
        std::lock_guard lock(net_mutex);
        std::erase(hooks, hook);
    }
    hooks_use.wait_until_idle();
}

bool os_nf_read(const os_nf_packet *packet, size_t offset, void *to, size_t size)
{
    const Bytes &bytes = bytes_of(packet);

    if (offset > bytes.size() || size > bytes.size() - offset)
        return false;
    std::copy_n(bytes.data() + offset, size, static_cast<uint8_t *>(to));
    return true;
}

bool os_nf_transport(const os_nf_packet *packet, size_t *offset, uint8_t *protocol)
{
    return walk(packet, offset, protocol) == Walk::FOUND;
}

bool os_nf_is_later_fragment(const os_nf_packet *packet)
{
    size_t offset;
    uint8_t protocol;

    return walk(packet, &offset, &protocol) == Walk::LATER_FRAGMENT;
}

os_nf_verdict os_host::deliver(os_nf_family family, const Bytes &bytes, os_packet_mark mark,
                               std::span<const uint8_t> mac)
{
    os_nf_packet packet{.family = family, .mark = mark, .buffer = &bytes};
    std::copy_n(mac.begin(), std::min(mac.size(), sizeof(packet.source_mac)), packet.source_mac);

    std::unique_lock lock(net_mutex);
    auto registered = hooks;
    hooks_use.enter();
    lock.unlock();

    AtomicContext atomic;
    bool dropped = std::ranges::any_of(
        registered, [&](const os_nf_hook *hook) { return hook->family == family && hook->run(&packet) == OS_NF_DROP; });
    hooks_use.leave();
    return dropped ? OS_NF_DROP : OS_NF_ACCEPT;
}

void os_host::refuse_hooks(std::optional<os_nf_family> family)
{
    std::lock_guard lock(net_mutex);
    refused_family = family;
}

size_t os_host::hook_count()
{
    std::lock_guard lock(net_mutex);
    return hooks.size();
}

os_netdev *os_netdev_create(const char *name, const uint8_t *, os_netdev_transmit_t transmit, void *cookie)
{
    might_sleep("creating a network device");
    std::lock_guard lock(net_mutex);

    return devices.contains(name) ? nullptr : devices[name] = new os_netdev{name, transmit, cookie};
}

void os_netdev_destroy(os_netdev *device)
{
    {
        std::lock_guard lock(net_mutex);
        devices.erase(device->name);
    }
    device->use.wait_until_idle();
    delete device;
}

void os_netdev_receive(os_netdev *device, const uint8_t *frame, size_t length, os_packet_mark mark)
{
    std::lock_guard lock(net_mutex);
    device->received.push_back({Bytes(frame, frame + length), mark});
}

int os_ipv6_addresses(const char *device, os_ipv6_address *addresses, size_t capacity)
{
    std::lock_guard lock(net_mutex);
    if (!devices.contains(device))
        return -OS_ENODEV;

    const auto &own = devices[device]->addresses;
    return int(std::copy_n(own.begin(), std::min(capacity, own.size()), addresses) - addresses);
}

bool os_host::net_send(const std::string &name, const Bytes &frame)
{
    std::unique_lock lock(net_mutex);
    if (!devices.contains(name))
        return false;

    os_netdev *device = devices[name];
    device->use.enter();
    lock.unlock();

    AtomicContext atomic;
    device->transmit(device->cookie, frame.data(), frame.size());
    device->use.leave();
    return true;
}

std::vector<ReceivedFrame> os_host::net_received(const std::string &device)
{
    std::lock_guard lock(net_mutex);
    return std::exchange(devices.at(device)->received, {});
}

void os_host::net_add_address(const std::string &device, const os_ipv6_address &address)
{
    std::lock_guard lock(net_mutex);
    devices.at(device)->addresses.push_back(address);
}

std::vector<std::string> os_host::net_names()
{
    std::lock_guard lock(net_mutex);
    return keys_of(devices);
}
