// Five backups of an unchanged 200 MB save (forty 5 MB files and a few small
// ones) with the save module, against five of what a backup used to be: a
// full copy of the save flushed to the disk file by file. Prints each
// round, the median ratio (full copies' time / ours) and the space each side
// takes, and checks that every backup holds the save's bytes.
//   backup_bench [ROUNDS] [FOLDER]   (default 3 rounds in a fresh temp folder)
#include "saves/backups.hpp"
#include "saves/tree.hpp"
#include "side_by_side.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBackups = 5;
constexpr const char* kSlot = "NPQR47213-SLOT1";

void make_save(const fs::path& slot) {
    bench::XorShift rng;
    for (int i = 0; i < 40; ++i) {
        std::string data(5u << 20, '\0');
        for (size_t at = 0; at < data.size(); at += 8) {
            const uint64_t r = rng.next();
            for (size_t b = 0; b < 8; ++b)
                data[at + b] = static_cast<char>(r >> (8 * b));
        }
        bench::save(slot / ("DATA" + std::to_string(i)), data);
    }
    bench::save(slot / "STATE", "state");
    bench::save(slot / "PARAM.SFO", "TITLE=Vesperun\nSUB_TITLE=Chapter 3\n");
}

// Bytes on the disk below the folder, a file with several names counted once.
uint64_t space_below(const fs::path& folder) {
    std::set<std::pair<dev_t, ino_t>> seen;
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second)
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

void stop(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 3);
    const fs::path root = argc > 2 ? fs::path(argv[2])
                                   : fs::temp_directory_path() /
                                         ("backup-bench-" + std::to_string(::getpid()));
    const Locations at{root / "gamedata", root / "rpcs3", root / "save-backups"};
    const fs::path slot = at.port_savedata() / kSlot;
    make_save(slot);
    const auto expected = digest(slot, "s");
    uint64_t now = 1700000000;

    std::printf("%d backups of an unchanged 200 MB save, %d rounds\n", kBackups, rounds);
    uint64_t ours_space = 0, copies_space = 0;
    const auto ours = [&] {
        fs::remove_all(at.backups);
        // The save was backed up once before; what follows costs only what changed.
        if (!create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual",
                           now++))
            stop("the first backup failed");
        const uint64_t first = space_below(at.backups);
        const double took = bench::seconds_of([&] {
            for (int i = 0; i < kBackups; ++i) {
                const auto made = create_backup(at, Side::Port, kPortUser, std::nullopt,
                                                Trophies::With, "manual", now++);
                if (!made || !*made)
                    stop(made ? "nothing backed up" : made.error());
            }
        });
        for (const auto& meta : list_backups(at)) {
            if (digest(at.backups / meta.id / "savedata" / kSlot, "s") != expected)
                stop(meta.id + " does not hold the save");
        }
        ours_space = space_below(at.backups) - first;
        return took;
    };
    const auto copies = [&] {
        const fs::path folder = root / "full-copies";
        fs::remove_all(folder);
        const double took = bench::seconds_of([&] {
            for (int i = 0; i < kBackups; ++i) {
                const fs::path copy = folder / std::to_string(i) / "savedata" / kSlot;
                if (auto done = copy_tree(slot, copy); !done)
                    stop(done.error());
                if (auto done = sync_tree(folder / std::to_string(i)); !done)
                    stop(done.error());
            }
        });
        copies_space = space_below(folder);
        return took;
    };

    std::vector<double> ratios, our_times, their_times;
    for (int r = 0; r < rounds; ++r) {
        const double a = ours(), b = copies();
        our_times.push_back(a);
        their_times.push_back(b);
        ratios.push_back(b / a);
        std::printf("  round %d: ours %7.3f s  full copies %7.3f s  ratio %6.1f\n", r + 1, a, b,
                    b / a);
        std::fflush(stdout);
    }
    std::printf("%d backups: median ours %.3f s, full copies %.3f s, median ratio %.1f (%s)\n",
                kBackups, bench::median(our_times), bench::median(their_times),
                bench::median(ratios), bench::load_text().c_str());
    const uint64_t one = copies_space / kBackups;
    std::printf("space of the %d: ours %.1f MB (%.3f of one backup), full copies %.1f MB\n",
                kBackups, ours_space / 1e6, static_cast<double>(ours_space) / one,
                copies_space / 1e6);
    if (argc <= 2)
        fs::remove_all(root);
    return 0;
}
