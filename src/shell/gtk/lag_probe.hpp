#pragma once
// The main-loop lag probe of the window's benchmark: a timer on the GTK loop
// that records the longest gap between its ticks beyond its period, and says
// on standard error each time that longest stall grows. Started only when
// VESPERUN_LAG_PROBE is set.
#include <cstdint>

namespace shell {

class LagProbe {
  public:
    /// Ticks every `period_ms` on the default main context from now on.
    void start(unsigned period_ms = 5);
    /// Forgets the stalls so far (the page's own start is not measured).
    void reset();

  private:
    static int tick(void* self);

    unsigned m_period_ms = 5;
    int64_t m_last_us = 0;
    int64_t m_longest_us = 0;
    bool m_started = false;
};

} // namespace shell
