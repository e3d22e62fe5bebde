#include "sim/chip/qos.h"

constinit sim_qos_t sim_qos;

qon_err_t qon_qos_schedulingQueue_set(u32 unit, u32 port, const qon_qos_queue_weights_t *weights)
{
    return sim_qos.weights.set(unit, port, weights);
}

qon_err_t qon_qos_schedulingAlgorithm_set(u32 unit, u32 port, u32 algorithm)
{
    return sim_qos.algorithm.set(unit, port, algorithm);
}
