#include "shell/zoom.hpp"

#include <array>

namespace shell {
namespace {

constexpr std::array kLevels = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels are compared with a little room: a toolkit may give back a zoom a
// rounding away from the one it was given.
constexpr double kSlack = 0.01;

} // namespace

double zoom_after(double current, ZoomKey key) {
    switch (key) {
    case ZoomKey::In:
        for (const double level : kLevels) {
            if (level > current + kSlack)
                return level;
        }
        return kLevels.back();
    case ZoomKey::Out:
        for (auto it = kLevels.rbegin(); it != kLevels.rend(); ++it) {
            if (*it < current - kSlack)
                return *it;
        }
        return kLevels.front();
    case ZoomKey::Reset:
        break;
    }
    return 1.0;
}

} // namespace shell
