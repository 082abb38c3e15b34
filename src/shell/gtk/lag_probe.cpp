/*
 * Measures main-loop stalls with a repeating GLib timer: start arms it once, each tick compares
 * the time since the last tick with the period, and reset restarts that interval and the record.
 */
#include "shell/gtk/lag_probe.hpp"

#include <glib.h>
#include <iostream>

namespace shell {

void LagProbe::start(unsigned period_ms) {
    if (m_started)
        return;
    m_started = true;
    m_period_ms = period_ms;
    m_last_us = g_get_monotonic_time();
    g_timeout_add(m_period_ms, &LagProbe::tick, this);
}

void LagProbe::reset() {
    m_last_us = g_get_monotonic_time();
    m_longest_us = 0;
}

int LagProbe::tick(void* data) {
    auto* self = static_cast<LagProbe*>(data);
    const int64_t now = g_get_monotonic_time();
    // With the 5 ms period, ticks 12 ms apart give 7000 µs.
    const int64_t stall = now - self->m_last_us - static_cast<int64_t>(self->m_period_ms) * 1000;
    self->m_last_us = now;
    if (stall > self->m_longest_us) {
        self->m_longest_us = stall;
        std::cerr << "[launcher] main loop: longest stall " << stall / 1000.0 << " ms" << std::endl;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace shell
