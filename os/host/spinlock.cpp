// Spinlocks, and the checks that the kernel's lock debugging makes: context and lock order.
#include "os/spinlock.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "os/host/private.h"

using namespace os_host;

struct os_spinlock {
    LockClass order;
    std::mutex mutex;
};

namespace {

struct LockNode {
    std::string name;
    std::set<size_t> taken_inside;
};

std::mutex graph_mutex;
std::vector<LockNode> graph;

thread_local unsigned atomic_depth;
thread_local std::vector<size_t> held;
thread_local std::set<std::pair<size_t, size_t>> known_orders;

// The chain of locks that leads from one to the other; empty when there is none.
std::string chain(size_t from, size_t to)
{
    if (from == to)
        return graph[to].name;
    for (size_t next : graph[from].taken_inside)
        if (std::string rest = chain(next, to); !rest.empty())
            return graph[from].name + " -> " + rest;
    return {};
}

} // namespace

void os_host::panic(const std::string &message)
{
    std::fprintf(stderr, "kernel panic: %s\n", message.c_str());
    std::abort();
}

void os_host::might_sleep(const char *what)
{
    if (atomic_depth > 0)
        panic(std::string(what) + " in atomic context");
}

AtomicContext::AtomicContext()
{
    atomic_depth++;
}

AtomicContext::~AtomicContext()
{
    atomic_depth--;
}

LockClass::LockClass(const char *name)
{
    std::lock_guard lock(graph_mutex);

    id_ = graph.size();
    graph.push_back({std::string("\"") + name + '"', {}});
}

void LockClass::acquire() const
{
    if (!held.empty() && known_orders.emplace(held.back(), id_).second) {
        std::lock_guard lock(graph_mutex);

        if (std::string earlier = chain(id_, held.back()); !earlier.empty())
            panic("taking " + graph[id_].name + " under " + graph[held.back()].name + ", against the order " + earlier);
        graph[held.back()].taken_inside.insert(id_);
    }
    held.push_back(id_);
}

void LockClass::release() const
{
    if (std::erase(held, id_) == 0)
        panic("releasing a lock that is not held");
}

os_spinlock *os_spinlock_create(const char *name)
{
    might_sleep("creating a spinlock");
    return new os_spinlock{LockClass(name)};
}

void os_spinlock_destroy(os_spinlock *lock)
{
    delete lock;
}

void os_spin_lock(os_spinlock *lock)
{
    lock->order.acquire();
    lock->mutex.lock();
    atomic_depth++;
}

void os_spin_unlock(os_spinlock *lock)
{
    atomic_depth--;
    lock->order.release();
    lock->mutex.unlock();
}
