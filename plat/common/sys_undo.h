// Whatever starts, stops: each start step records its undo, and unload or a refused load runs them.
//
// Features call each other in circles, so there are two rounds, each in the reverse order of recording.
// The stop round ends everything that can enter the module: threads, timers, hooks, callbacks, devices.
// Only then does the release round free memory and locks.
#pragma once

enum sys_undo_round_t {
    SYS_UNDO_STOP,
    SYS_UNDO_RELEASE,
    SYS_UNDO_ROUNDS,
};

// Must be static. Recording one that is already recorded does nothing.
struct sys_undo_t {
    void (*run)(void *argument);
    void *argument;
    sys_undo_t *next;
    bool recorded;
};

// Any context.
void sys_undo_record(sys_undo_round_t round, sys_undo_t &undo, void (*run)(void *), void *argument);

void sys_undo_all();

template <auto Function> void sys_at_stop()
{
    static constinit sys_undo_t undo{};
    sys_undo_record(
        SYS_UNDO_STOP, undo, [](void *) { Function(); }, nullptr);
}

template <auto Function> void sys_at_release()
{
    static constinit sys_undo_t undo{};
    sys_undo_record(
        SYS_UNDO_RELEASE, undo, [](void *) { Function(); }, nullptr);
}

// Records a method of a static object that holds its own sys_undo_t.
template <auto Method, typename Owner> void sys_undo_method(sys_undo_round_t round, sys_undo_t &undo, Owner *owner)
{
    sys_undo_record(
        round, undo, [](void *self) { (static_cast<Owner *>(self)->*Method)(); }, owner);
}

// Runs a function when the scope is left, unless dismissed: the roll-back of a half-done operation.
template <typename Function> class [[nodiscard]] sys_scope_exit {
public:
    explicit sys_scope_exit(Function function) : function_(function) {}
    sys_scope_exit(const sys_scope_exit &) = delete;

    ~sys_scope_exit()
    {
        if (armed_)
            function_();
    }

    void dismiss() { armed_ = false; }

private:
    Function function_;
    bool armed_ = true;
};
