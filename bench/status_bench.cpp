// get_status as the page receives it (the answer's text) with a 4 MB
// background picture and 50 save slots, in a temporary HOME; the goal is an
// absolute one (10 ms median), so this prints the median and the ratio of the
// goal to it for the answer every call after a page's first gets (its pictures
// named, not sent); the first call, on fresh caches, and the whole answer are
// shown apart.
//   status_bench [ROUNDS]
#include "app/app_state.hpp"
#include "app/files.hpp"
#include "lib/dispatch.hpp"
#include "session/status.hpp"
#include "settings/places.hpp"
#include "settings/settings_file.hpp"
#include "shell/shared_pictures.hpp"
#include "side_by_side.hpp"

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using bench::save;

std::string noise(size_t n, uint64_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        c = static_cast<char>(seed);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 50);
    const fs::path home = fs::temp_directory_path() / "vesperun-status-bench";
    fs::remove_all(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const fs::path copy = home / "copy/dev_hdd0/game/NPQR47213";
    bench::run_tool(
        platform::Command(std::string(VESPERUN_SOURCE_DIR) + "/port/make-copy", {copy.string()}));
    save(copy / "PIC1.PNG", noise(4u << 20, 1));
    const fs::path data = home / ".local/share/vesperun1-recomp";
    save(data / "launcher.json", "{\"gamePaths\": [\"" + copy.string() + "\"]}\n");
    const fs::path saves = data / "gamedata/dev_hdd0/home/00000001/savedata";
    for (int i = 0; i < 50; ++i) {
        const fs::path slot = saves / ("NPQR47213-SLOT" + std::to_string(i));
        save(slot / "PARAM.SFO", "TITLE=Vesperun\n");
        save(slot / "STATE", noise(2u << 20, 100 + i));
    }

    AppState state;
    const Places places = places_in(home);
    const Settings settings = load_settings_file(places.data);
    std::string first;
    const double cold = bench::seconds_of([&] { first = answer_text(get_status(state, settings, places)); });
    std::printf("answer: %zu bytes; first call %.1f ms\n", first.size(), cold * 1000);
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        std::string text;
        times.push_back(bench::seconds_of([&] { text = answer_text(get_status(state, settings, places)); }));
        if (text != first) {
            std::fprintf(stderr, "the answer changed between calls\n");
            return 1;
        }
    }
    // Where the time goes: the status itself, and writing its text.
    std::vector<double> status_times, text_times;
    for (int r = 0; r < rounds; ++r) {
        Json status;
        status_times.push_back(bench::seconds_of([&] { status = get_status(state, settings, places); }));
        text_times.push_back(bench::seconds_of([&] { (void)answer_text(status); }));
    }
    std::printf("of which get_status %.2f ms, answer_text %.2f ms (medians)\n",
                bench::median(status_times) * 1000, bench::median(text_times) * 1000);

    // The answer to a page that holds the pictures from the first answer, as
    // every call after the first is sent.
    Json whole = get_status(state, settings, places);
    const Json fresh = shell::share_pictures(whole, {})["fresh"];
    std::vector<std::string> held;
    for (const Json& picture : fresh)
        held.push_back(picture["id"].get<std::string>());
    std::vector<double> held_times, share_times;
    size_t held_size = 0;
    for (int r = 0; r < rounds; ++r) {
        held_times.push_back(bench::seconds_of([&] {
            Json status = get_status(state, settings, places);
            const auto started = std::chrono::steady_clock::now();
            const Json more = shell::share_pictures(status, held);
            share_times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            held_size = answer_text(status, "", "", more).size();
        }));
    }
    std::printf("whole answer (a page's first call): median %.2f ms\n",
                bench::median(times) * 1000);
    const double held_ms = bench::median(held_times) * 1000;
    std::printf("answer to a page holding its %zu pictures (every later call): %zu bytes, "
                "median %.2f ms over %d calls (of which naming the pictures %.2f ms); goal 10 ms, "
                "ratio %.2f (%s)\n",
                held.size(), held_size, held_ms, rounds, bench::median(share_times) * 1000,
                10.0 / held_ms, bench::load_text().c_str());
    fs::remove_all(home);
    return 0;
}
