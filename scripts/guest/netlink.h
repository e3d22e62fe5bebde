// Requests to the guest's network stack.
#pragma once

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class NetlinkRequest {
public:
    template <typename Body> NetlinkRequest(uint16_t type, uint16_t flags, const Body &body)
    {
        nlmsghdr header{.nlmsg_type = type, .nlmsg_flags = uint16_t(flags | NLM_F_REQUEST | NLM_F_ACK)};

        append(&header, sizeof(header));
        append(&body, sizeof(body));
    }

    template <typename Value> NetlinkRequest &add(uint16_t type, const Value &value)
    {
        rtattr attribute{RTA_LENGTH(sizeof(value)), type};

        append(&attribute, sizeof(attribute));
        append(&value, sizeof(value));
        return *this;
    }

    // What `fill` adds goes inside the attribute.
    template <typename Fill> NetlinkRequest &nest(uint16_t type, Fill fill)
    {
        size_t start = length_;
        rtattr attribute{0, type};

        append(&attribute, sizeof(attribute));
        fill(*this);
        attribute.rta_len = length_ - start;
        std::memcpy(bytes_ + start, &attribute, sizeof(attribute));
        return *this;
    }

    // Gives 0 or an error number.
    int send(int socket) const
    {
        struct {
            nlmsghdr header;
            nlmsgerr body;
        } answer;

        if (::send(socket, bytes_, length_, 0) < 0 || recv(socket, &answer, sizeof(answer), 0) < 0)
            return errno;
        return -answer.body.error;
    }

    // In the calling thread's network namespace.
    int send() const
    {
        int route = socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE);
        int error = send(route);

        close(route);
        return error;
    }

private:
    void append(const void *data, size_t size)
    {
        std::memcpy(bytes_ + length_, data, size);
        length_ += NLMSG_ALIGN(size);
        std::memcpy(bytes_ + offsetof(nlmsghdr, nlmsg_len), &length_, sizeof(length_));
    }

    char bytes_[256]{};
    uint32_t length_ = 0;
};

// A request that changes a device, and brings it up if asked to.
inline NetlinkRequest link_request(const std::string &device, bool up = false)
{
    unsigned flags = up ? IFF_UP : 0;

    return {RTM_SETLINK, 0,
            ifinfomsg{.ifi_index = int(if_nametoindex(device.c_str())), .ifi_flags = flags, .ifi_change = flags}};
}
