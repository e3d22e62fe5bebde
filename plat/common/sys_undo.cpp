#include "plat/common/sys_undo.h"

#include "plat/common/sys_atomic.h"

namespace {

sys_undo_t *latest[SYS_UNDO_ROUNDS];

} // namespace

void sys_undo_record(sys_undo_round_t round, sys_undo_t &undo, void (*run)(void *), void *argument)
{
    if (sys_exchange(undo.recorded, true))
        return;

    undo.run = run;
    undo.argument = argument;
    undo.next = sys_read_once(latest[round]);
    while (!__atomic_compare_exchange_n(&latest[round], &undo.next, &undo, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED)) {
    }
}

void sys_undo_all()
{
    // A thread that has not been stopped yet can still record more, hence the outer loop.
    for (sys_undo_t *&list : latest) {
        while (sys_undo_t *undo = sys_exchange(list, nullptr)) {
            while (undo) {
                sys_undo_t step{undo->run, undo->argument, undo->next, false};

                sys_publish(undo->recorded, false);
                step.run(step.argument);
                undo = step.next;
            }
        }
    }
}
