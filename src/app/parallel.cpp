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
    for (unsigned i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
}
