#pragma once

// Fills the cache of long port names once the port types are known.
void sys_port_names_init();
