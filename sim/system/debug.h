/*
 * Sets up and tears down the debug message cache's memory and lock.
 */
#pragma once

bool sim_debug_start();
void sim_debug_stop();
