/*
 * Spreads one task over threads: counting the workers worth starting, running them with the caller
 * as one, and cutting rows into bands handed out by a shared queue.
 */
#include "app/parallel.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

unsigned worker_count(size_t items) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<size_t>(items, 1, cores));
}

void run_workers(unsigned count, const std::function<void()>& worker) {
    std::vector<JoiningThread> helpers;
    // Starts count - 1 helpers; when a thread can't be made, no more are tried and the ones
    // started share the work.
    for (unsigned i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
}

void for_each_band(size_t rows, const std::function<void(size_t first, size_t end)>& work) {
    // A few bands per core, so a core that started late still gets its share.
    constexpr size_t kBandsPerCore = 4;
    const size_t cores = worker_count(rows);
    // With 2 cores and 100 rows, a band is ceil(100 / 8) = 13 rows, making 8 bands, the last one
    // rows 91 to 99.
    const size_t band =
        std::max<size_t>(1, (rows + cores * kBandsPerCore - 1) / (cores * kBandsPerCore));
    const size_t bands = (rows + band - 1) / band;
    WorkQueue queue(bands);
    run_workers(worker_count(bands), [&] {
        while (const auto next = queue.take())
            work(*next * band, std::min(rows, (*next + 1) * band));
    });
}
