/*
 * Vesperun1Recomp, stand-in edition.
 *
 * A small program that behaves like the recompiled game towards everything
 * around it: it reads the launch environment, logs to standard output, keeps
 * its save slot, trophy record and shader cache below the game data root and,
 * in a debug run, answers the frame capture trigger. It draws nothing. The
 * build script compiles it as build/Vesperun1Recomp; run.sh starts it.
 *
 * What it reads from the launch environment:
 *   VESPERUN1_VFS        the game's file system (PS3_GAME/PARAM.SFO, ICON0.PNG, TROPDIR)
 *   PS3_GAMEDATA_ROOT    game data root; default: data root + "/gamedata"
 *   PS3_SHADER_CACHE     shader cache folder; "" or "0" turns it off;
 *                        default: data root + "/shader-cache"
 *   PS3_INPUT_MAP        input map file (its size is logged)
 *   PS3_VERBOSE          "1": log more (engine notices of the kind the log triage sorts)
 *   PS3RECOMP_METAL_FPS, PS3RECOMP_ENG_FPSLOG    "1": log the frame rate once a second
 *   PS3RECOMP_METAL_DUMP_TRIGGER  capture trigger file; when it exists the next frame
 *                        is written to PS3RECOMP_METAL_FRAME_DUMP (a P6 picture), the
 *                        trigger is removed and "[render] captured frame N" is logged
 *   PS3RECOMP_METAL_SURF_DUMP, PS3RECOMP_ENG_SHADER_DUMP  folders that get one
 *                        render-target dump (.ppm) and one shader pair (.hlsl)
 * Every variable whose name begins with PS3_, PS3RECOMP_ or VESPERUN1_ (and the
 * debug switches LV2_ERRDBG and AUDIO_RATE) is logged at start as "[env] NAME=VALUE",
 * in the order the environment holds them.
 *
 * The data root is $XDG_DATA_HOME/vesperun1-recomp when XDG_DATA_HOME is set
 * and not empty, else home/.local/share/vesperun1-recomp (macOS: home/Library/
 * Application Support/vesperun1-recomp); home is HOME, else USERPROFILE, else ".".
 *
 * Below the game data root it writes:
 *   dev_hdd0/home/00000001/savedata/<slot>/  PARAM.SFO (text form), PARAM.PFD (list of
 *                                            protected files), STATE, ICON0.PNG
 *   trophies/<comm id>.json                  unlock record {"comm_id": ..., "unlocked": [
 *                                            {"id": N, "timestamp": T}, ...]}
 *
 * Test controls (environment):
 *   STANDIN_RUN_SECONDS   end the run after this many seconds (decimals allowed);
 *                         unset or empty: run until SIGTERM or SIGINT
 *   STANDIN_EXIT_CODE     exit status at the end of the run (default 0)
 *   STANDIN_CRASH_SIGNAL  at the end of the run, die by this signal instead of exiting
 *                         (a number, or a name such as SEGV or ABRT; no core file)
 *   STANDIN_NO_SAVE       set and not empty: write no save slot
 *   STANDIN_SAVE_SLOT     slot folder name (default NPQR47213-SLOT00)
 *   STANDIN_TROPHIES      comma-separated trophy ids to unlock at start (default "3";
 *                         empty: none)
 *
 * SIGTERM and SIGINT end the frame loop; the game saves, then dies by the same
 * signal, as a game killed by its launcher does.
 */
#define _POSIX_C_SOURCE 200809L

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

#define TITLE_ID "NPQR47213"
#define DEFAULT_SLOT TITLE_ID "-SLOT00"
#define FRAME_NS 16666667L
#define FRAME_W 160
#define FRAME_H 90
#define MAX_UNLOCKS 256

static volatile sig_atomic_t stop_signal = 0;

static void on_stop(int sig) { stop_signal = sig; }

/* ------------------------------------------------------------------ text */

typedef struct {
    char *s;
    size_t len, cap;
} Buf;

static void buf_add(Buf *b, const char *data, size_t n) {
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap : 256;
        while (cap < b->len + n + 1) cap *= 2;
        char *s = realloc(b->s, cap);
        if (!s) { perror("realloc"); exit(70); }
        b->s = s;
        b->cap = cap;
    }
    memcpy(b->s + b->len, data, n);
    b->len += n;
    b->s[b->len] = '\0';
}

static void buf_printf(Buf *b, const char *fmt, ...) {
    char tmp[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    buf_add(b, tmp, (size_t)n < sizeof tmp ? (size_t)n : sizeof tmp - 1);
}

static char *join(const char *a, const char *b) {
    Buf r = {0};
    buf_add(&r, a, strlen(a));
    if (r.len && r.s[r.len - 1] != '/') buf_add(&r, "/", 1);
    buf_add(&r, b, strlen(b));
    return r.s;
}

static const char *env_or(const char *name, const char *fallback) {
    const char *v = getenv(name);
    return v ? v : fallback;
}

static int env_set(const char *name) {
    const char *v = getenv(name);
    return v && *v;
}

/* ----------------------------------------------------------------- files */

static int mkdirs(const char *path) {
    char *p = strdup(path);
    if (!p) return -1;
    for (char *c = p + 1; *c; c++) {
        if (*c != '/') continue;
        *c = '\0';
        if (mkdir(p, 0777) != 0 && errno != EEXIST) { free(p); return -1; }
        *c = '/';
    }
    int rc = (mkdir(p, 0777) == 0 || errno == EEXIST) ? 0 : -1;
    free(p);
    return rc;
}

static unsigned char *read_file(const char *path, size_t limit, size_t *len) {
    FILE *f = fopen(path, "rb");
    if (!f) return NULL;
    Buf b = {0};
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        buf_add(&b, chunk, n);
        if (b.len > limit) { fclose(f); free(b.s); errno = EFBIG; return NULL; }
    }
    int bad = ferror(f);
    fclose(f);
    if (bad) { free(b.s); return NULL; }
    if (!b.s) buf_add(&b, "", 0);
    *len = b.len;
    return (unsigned char *)b.s;
}

/* Replaces path atomically: a sibling temporary file, then rename. */
static int write_file(const char *path, const void *data, size_t len) {
    Buf t = {0};
    buf_printf(&t, "%s.tmp%ld", path, (long)getpid());
    FILE *f = fopen(t.s, "wb");
    int ok = f && fwrite(data, 1, len, f) == len;
    if (f && fclose(f) != 0) ok = 0;
    if (ok && rename(t.s, path) != 0) ok = 0;
    if (!ok) {
        printf("[fs] can't write %s: %s\n", path, strerror(errno));
        remove(t.s);
    }
    free(t.s);
    return ok ? 0 : -1;
}

static int is_file(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* ------------------------------------------------------------- PARAM.SFO */

static uint32_t le32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Looks a text entry up in a binary PARAM.SFO; out gets "" when absent. */
static void sfo_text(const unsigned char *d, size_t n, const char *key, char *out, size_t outlen) {
    out[0] = '\0';
    if (n < 20 || memcmp(d, "\0PSF", 4) != 0) return;
    uint32_t keys = le32(d + 8), data = le32(d + 12), count = le32(d + 16);
    for (uint32_t i = 0; i < count && i < 512; i++) {
        size_t rec = 20 + 16 * (size_t)i;
        if (rec + 16 > n) return;
        size_t kpos = keys + (size_t)(d[rec] | d[rec + 1] << 8);
        if (kpos >= n || !memchr(d + kpos, 0, n - kpos)) return;
        if (strcmp((const char *)d + kpos, key) != 0) continue;
        size_t vlen = le32(d + rec + 4), vpos = (size_t)data + le32(d + rec + 12);
        if (vpos + vlen > n) return;
        while (vlen && d[vpos + vlen - 1] == 0) vlen--;
        if (vlen >= outlen) vlen = outlen - 1;
        memcpy(out, d + vpos, vlen);
        out[vlen] = '\0';
        return;
    }
}

/* ---------------------------------------------------------------- places */

static char *data_root(void) {
    const char *home = getenv("HOME");
    if (!home) home = getenv("USERPROFILE");
    if (!home) home = ".";
#ifdef __APPLE__
    char *lib = join(home, "Library/Application Support");
    char *root = join(lib, "vesperun1-recomp");
    free(lib);
    return root;
#else
    if (env_set("XDG_DATA_HOME")) return join(getenv("XDG_DATA_HOME"), "vesperun1-recomp");
    char *share = join(home, ".local/share");
    char *root = join(share, "vesperun1-recomp");
    free(share);
    return root;
#endif
}

static int valid_slot(const char *s) {
    size_t n = strlen(s);
    if (n <= 9 || n > 64 || strncmp(s, TITLE_ID, 9) != 0) return 0;
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return 0;
    }
    return 1;
}

/* --------------------------------------------------------------- saving */

typedef struct {
    long play_seconds;
    long saves;
} Progress;

static Progress read_state(const char *slot) {
    Progress p = {0, 0};
    char *path = join(slot, "STATE");
    size_t n;
    char *s = (char *)read_file(path, 65536, &n);
    free(path);
    if (!s) return p;
    for (char *line = strtok(s, "\n"); line; line = strtok(NULL, "\n")) {
        sscanf(line, "play_seconds=%ld", &p.play_seconds);
        sscanf(line, "saves=%ld", &p.saves);
    }
    free(s);
    return p;
}

static void write_save(const char *gamedata, const char *slot_name, const char *vfs_game,
                       long play_seconds, unsigned long frame) {
    char *home = join(gamedata, "dev_hdd0/home/00000001/savedata");
    char *slot = join(home, slot_name);
    free(home);
    if (mkdirs(slot) != 0) {
        printf("[save] can't create %s: %s\n", slot, strerror(errno));
        free(slot);
        return;
    }
    Progress p = read_state(slot);
    long total = p.play_seconds + play_seconds;
    p.saves++;

    Buf state = {0};
    buf_printf(&state, "VESPERUN STATE 1\nchapter=1\nplay_seconds=%ld\nsaves=%ld\nlast_frame=%lu\n",
               total, p.saves, frame);
    char *path = join(slot, "STATE");
    write_file(path, state.s, state.len);
    free(path);
    free(state.s);

    if (vfs_game) {
        char *src = join(vfs_game, "ICON0.PNG");
        size_t n;
        unsigned char *icon = read_file(src, 16u << 20, &n);
        if (icon) {
            char *dst = join(slot, "ICON0.PNG");
            write_file(dst, icon, n);
            free(dst);
            free(icon);
        }
        free(src);
    }

    const char *list = strlen(slot_name) > 7 ? slot_name + strlen(slot_name) - 7 : slot_name;
    if (*list == '-' || *list == '_') list++;
    Buf sfo = {0};
    buf_printf(&sfo, "TITLE=Vesperun\nSUB_TITLE=Chapter 1: The Lighthouse\n"
                     "DETAIL=Play time %ld:%02ld:%02ld\nSaved %ld times\nATTRIBUTE=0\nLIST_PARAM=%s\n",
               total / 3600, total / 60 % 60, total % 60, p.saves, list);
    path = join(slot, "PARAM.SFO");
    write_file(path, sfo.s, sfo.len);
    free(path);
    free(sfo.s);

    path = join(slot, "PARAM.PFD");
    write_file(path, "STATE\n", 6);
    free(path);

    printf("[save] wrote %s (save %ld)\n", slot, p.saves);
    free(slot);
}

/* ------------------------------------------------------------- trophies */

/* The trophy set's id: the TROPDIR entry holding TROPHY.TRP, without trailing "_00"s. */
static char *trophy_comm_id(const char *vfs_game) {
    char *dir = join(vfs_game, "TROPDIR");
    DIR *d = opendir(dir);
    char *found = NULL;
    if (d) {
        struct dirent *e;
        while (!found && (e = readdir(d)) != NULL) {
            if (e->d_name[0] == '.') continue;
            char *sub = join(dir, e->d_name);
            char *trp = join(sub, "TROPHY.TRP");
            if (is_file(trp)) found = strdup(e->d_name);
            free(trp);
            free(sub);
        }
        closedir(d);
    }
    free(dir);
    if (found) {
        size_t n = strlen(found);
        while (n >= 3 && strcmp(found + n - 3, "_00") == 0) found[n -= 3] = '\0';
    }
    return found;
}

/* The number after "key" and a colon in piece, or -1. */
static long long member_number(const char *piece, const char *key) {
    const char *p = strstr(piece, key);
    if (!p) return -1;
    p += strlen(key);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    if (*p++ != ':') return -1;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    if (*p < '0' || *p > '9') return -1;
    return strtoll(p, NULL, 10);
}

static void unlock_trophies(const char *gamedata, const char *vfs_game, const char *wanted) {
    if (!*wanted) return;
    char *comm = vfs_game ? trophy_comm_id(vfs_game) : NULL;
    if (!comm) {
        printf("[trophy] no TROPHY.TRP in the game's TROPDIR: trophies are off\n");
        return;
    }
    char *dir = join(gamedata, "trophies");
    Buf name = {0};
    buf_printf(&name, "%s.json", comm);
    char *path = join(dir, name.s);
    free(name.s);

    long long ids[MAX_UNLOCKS], stamps[MAX_UNLOCKS];
    int count = 0;
    size_t n;
    char *old = (char *)read_file(path, 1u << 20, &n);
    if (old) {
        /* one object per unlock, after the record's own opening brace */
        char *piece = strchr(old, '{');
        piece = piece ? strchr(piece + 1, '{') : NULL;
        while (piece && count < MAX_UNLOCKS) {
            char *next = strchr(piece + 1, '{');
            if (next) *next = '\0';
            long long id = member_number(piece, "\"id\""), ts = member_number(piece, "\"timestamp\"");
            if (id >= 0 && ts >= 0) { ids[count] = id; stamps[count] = ts; count++; }
            piece = next ? next : NULL;
            if (next) *next = '{';
        }
        free(old);
    }

    long long now = (long long)time(NULL);
    int added = 0;
    char *list = strdup(wanted);
    for (char *tok = strtok(list, ", "); tok && count < MAX_UNLOCKS; tok = strtok(NULL, ", ")) {
        char *end;
        long long id = strtoll(tok, &end, 10);
        if (*end || id < 0) continue;
        int known = 0;
        for (int i = 0; i < count; i++) known |= ids[i] == id;
        if (known) continue;
        ids[count] = id;
        stamps[count] = now;
        count++;
        added++;
        printf("[trophy] unlocked trophy %lld of %s\n", id, comm);
    }
    free(list);

    if (added) {
        Buf json = {0};
        buf_printf(&json, "{\n  \"comm_id\": \"%s\",\n  \"unlocked\": [", comm);
        for (int i = 0; i < count; i++)
            buf_printf(&json, "%s\n    {\"id\": %lld, \"timestamp\": %lld}", i ? "," : "", ids[i], stamps[i]);
        buf_printf(&json, "\n  ]\n}\n");
        if (mkdirs(dir) == 0) write_file(path, json.s, json.len);
        else printf("[trophy] can't create %s: %s\n", dir, strerror(errno));
        free(json.s);
    }
    free(path);
    free(dir);
    free(comm);
}

/* ------------------------------------------------------------- pictures */

static void frame_pixels(unsigned char *px, int w, int h, unsigned long frame) {
    int bar = (int)(frame % (unsigned long)w);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char *p = px + 3 * ((size_t)y * (size_t)w + (size_t)x);
            p[0] = (unsigned char)(20 + 180 * y / h);
            p[1] = (unsigned char)(16 + 60 * x / w);
            p[2] = (unsigned char)(70 - 40 * y / h);
            if (x >= bar && x < bar + 4) p[0] = p[1] = p[2] = 235;
        }
}

static int write_ppm(const char *path, int w, int h, unsigned long frame) {
    Buf b = {0};
    buf_printf(&b, "P6\n%d %d\n255\n", w, h);
    size_t n = (size_t)w * (size_t)h * 3;
    unsigned char *px = malloc(n);
    if (!px) return -1;
    frame_pixels(px, w, h, frame);
    buf_add(&b, (const char *)px, n);
    free(px);
    int rc = write_file(path, b.s, b.len);
    free(b.s);
    return rc;
}

static void debug_dumps(unsigned long frame) {
    if (env_set("PS3RECOMP_METAL_SURF_DUMP")) {
        const char *dir = getenv("PS3RECOMP_METAL_SURF_DUMP");
        Buf name = {0};
        buf_printf(&name, "frame%06lu_color0.ppm", frame);
        char *path = join(dir, name.s);
        if (mkdirs(dir) == 0 && write_ppm(path, 64, 36, frame) == 0)
            printf("[surf] dumped render target to %s\n", path);
        free(path);
        free(name.s);
    }
    if (env_set("PS3RECOMP_ENG_SHADER_DUMP")) {
        const char *dir = getenv("PS3RECOMP_ENG_SHADER_DUMP");
        static const char vs[] = "// vertex program 0001\nfloat4 main(float4 pos : POSITION) : SV_Position { return pos; }\n";
        static const char ps[] = "// fragment program 0001\nfloat4 main() : SV_Target { return float4(0.9, 0.8, 0.6, 1.0); }\n";
        char *vp = join(dir, "shader_0001_vs.hlsl"), *pp = join(dir, "shader_0001_ps.hlsl");
        if (mkdirs(dir) == 0) {
            write_file(vp, vs, sizeof vs - 1);
            write_file(pp, ps, sizeof ps - 1);
            printf("[shader] dumped program pair 0001 to %s\n", dir);
        }
        free(vp);
        free(pp);
    }
}

static void shader_cache(const char *root) {
    const char *setting = getenv("PS3_SHADER_CACHE");
    char *dir;
    if (setting) {
        if (!*setting || strcmp(setting, "0") == 0) {
            printf("[shader] pipeline cache off\n");
            return;
        }
        dir = strdup(setting);
    } else {
        dir = join(root, "shader-cache");
    }
    char *path = join(dir, "vesperun1-pipelines.bin");
    if (!is_file(path)) {
        unsigned char blob[16384];
        for (size_t i = 0; i < sizeof blob; i++) blob[i] = (unsigned char)(i * 131u >> 3);
        if (mkdirs(dir) == 0) write_file(path, blob, sizeof blob);
        printf("[shader] pipeline cache created in %s\n", dir);
    } else {
        printf("[shader] pipeline cache loaded from %s\n", dir);
    }
    free(path);
    free(dir);
}

/* ----------------------------------------------------------------- main */

static int signal_number(const char *s) {
    static const struct { const char *name; int sig; } names[] = {
        {"SEGV", SIGSEGV}, {"ABRT", SIGABRT}, {"BUS", SIGBUS}, {"ILL", SIGILL},
        {"FPE", SIGFPE}, {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"TRAP", SIGTRAP},
    };
    if (strncmp(s, "SIG", 3) == 0) s += 3;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if (strcmp(s, names[i].name) == 0) return names[i].sig;
    char *end;
    long v = strtol(s, &end, 10);
    return (*s && !*end && v > 0 && v < 65) ? (int)v : 0;
}

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void log_environment(void) {
    static const char *prefixes[] = {"PS3_", "PS3RECOMP_", "VESPERUN1_", "LV2_ERRDBG=", "AUDIO_RATE="};
    for (char **e = environ; *e; e++)
        for (size_t i = 0; i < sizeof prefixes / sizeof prefixes[0]; i++)
            if (strncmp(*e, prefixes[i], strlen(prefixes[i])) == 0) {
                printf("[env] %s\n", *e);
                break;
            }
}

static void verbose_notices(void) {
    printf("[lv2] sys_fs_open(\"/dev_hdd0/game/" TITLE_ID "/USRDIR/patch/patch.psarc\"): CELL_ENOENT (expected: no patch installed)\n");
    printf("[rsx] warning: texture format 0x9f has no native match, converting to RGBA8\n");
    printf("[hle] unimplemented: cellSysutilAvc2LoadChat (returning CELL_OK)\n");
    printf("[spu] warning: SPU thread group 'audio' waited 3 ms for its mailbox\n");
}

int main(int argc, char **argv) {
    setvbuf(stdout, NULL, _IOLBF, 0);
    setvbuf(stderr, NULL, _IONBF, 0);

    printf("[boot] Vesperun1Recomp (stand-in) pid %ld\n", (long)getpid());
    for (int i = 1; i < argc; i++) printf("[boot] argument %d: %s\n", i, argv[i]);
    log_environment();

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);

    char *vfs_game = NULL;
    if (env_set("VESPERUN1_VFS")) {
        vfs_game = join(getenv("VESPERUN1_VFS"), "PS3_GAME");
        char *sfo_path = join(vfs_game, "PARAM.SFO");
        size_t n;
        unsigned char *sfo = read_file(sfo_path, 1u << 20, &n);
        if (sfo) {
            char title[129], ver[17], id[17];
            sfo_text(sfo, n, "TITLE", title, sizeof title);
            sfo_text(sfo, n, "APP_VER", ver, sizeof ver);
            sfo_text(sfo, n, "TITLE_ID", id, sizeof id);
            printf("[boot] game: %s %s (%s)\n", title, ver, id);
            free(sfo);
        } else {
            printf("[boot] warning: can't read %s: %s\n", sfo_path, strerror(errno));
        }
        free(sfo_path);
    } else {
        printf("[boot] warning: VESPERUN1_VFS is not set: running without the game's files\n");
    }

    if (env_set("PS3_INPUT_MAP")) {
        size_t n;
        unsigned char *map = read_file(getenv("PS3_INPUT_MAP"), 1u << 20, &n);
        if (map) printf("[input] map %s (%lu bytes)\n", getenv("PS3_INPUT_MAP"), (unsigned long)n);
        else printf("[input] warning: can't read %s: %s\n", getenv("PS3_INPUT_MAP"), strerror(errno));
        free(map);
    }

    char *root = data_root();
    char *gamedata = env_set("PS3_GAMEDATA_ROOT") ? strdup(getenv("PS3_GAMEDATA_ROOT")) : join(root, "gamedata");
    printf("[boot] game data in %s\n", gamedata);

    const char *slot = env_or("STANDIN_SAVE_SLOT", DEFAULT_SLOT);
    if (!valid_slot(slot)) {
        printf("[save] warning: %s is not a save folder name, using %s\n", slot, DEFAULT_SLOT);
        slot = DEFAULT_SLOT;
    }
    int saving = !env_set("STANDIN_NO_SAVE");
    int verbose = strcmp(env_or("PS3_VERBOSE", "0"), "0") != 0;
    int fps_log = strcmp(env_or("PS3RECOMP_METAL_FPS", "0"), "1") == 0 || strcmp(env_or("PS3RECOMP_ENG_FPSLOG", "0"), "1") == 0;
    const char *trigger = env_set("PS3RECOMP_METAL_DUMP_TRIGGER") ? getenv("PS3RECOMP_METAL_DUMP_TRIGGER") : NULL;
    const char *frame_dump = env_set("PS3RECOMP_METAL_FRAME_DUMP") ? getenv("PS3RECOMP_METAL_FRAME_DUMP") : NULL;

    double run_for = -1;
    if (env_set("STANDIN_RUN_SECONDS")) run_for = strtod(getenv("STANDIN_RUN_SECONDS"), NULL);
    int exit_code = (int)strtol(env_or("STANDIN_EXIT_CODE", "0"), NULL, 10) & 255;
    int crash = env_set("STANDIN_CRASH_SIGNAL") ? signal_number(getenv("STANDIN_CRASH_SIGNAL")) : 0;

    double start = now_seconds(), last_fps = start;
    unsigned long frame = 0, frames_at_last_fps = 0;
    double next_frame = start;

    while (!stop_signal) {
        frame++;
        if (frame == 1) {
            if (verbose) verbose_notices();
            shader_cache(root);
            if (saving) write_save(gamedata, slot, vfs_game, 0, frame);
            unlock_trophies(gamedata, vfs_game, env_or("STANDIN_TROPHIES", "3"));
            if (trigger) debug_dumps(frame);
            printf("[render] first frame presented\n");
        }
        if (trigger && frame_dump && access(trigger, F_OK) == 0) {
            if (write_ppm(frame_dump, FRAME_W, FRAME_H, frame) == 0) {
                remove(trigger);
                printf("[render] captured frame %lu to %s\n", frame, frame_dump);
            }
        }
        double t = now_seconds();
        if (fps_log && t - last_fps >= 1.0) {
            printf("[fps] %.1f fps, frame %lu\n", (double)(frame - frames_at_last_fps) / (t - last_fps), frame);
            last_fps = t;
            frames_at_last_fps = frame;
        }
        if (run_for >= 0 && t - start >= run_for) break;

        /* keep a steady 60 frames per second; a late frame doesn't make the next one short */
        next_frame += FRAME_NS / 1e9;
        double wait = next_frame - now_seconds();
        if (wait < 0) next_frame -= wait;
        else {
            struct timespec ts = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
            nanosleep(&ts, NULL); /* a signal ends the wait early */
        }
    }

    double ran = now_seconds() - start;
    long played = (long)(ran + 0.5);
    if (stop_signal) printf("[boot] %s: saving and quitting\n", stop_signal == SIGTERM ? "SIGTERM" : "SIGINT");
    if (saving) write_save(gamedata, slot, vfs_game, played, frame);
    printf("[boot] ran %lu frames in %.1f s\n", frame, ran);

    free(gamedata);
    free(root);
    free(vfs_game);
    if (stop_signal) {
        signal(stop_signal, SIG_DFL);
        raise(stop_signal);
    }
    if (crash) {
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        printf("[crash] fatal: signal %d in the render thread (requested by STANDIN_CRASH_SIGNAL)\n", crash);
        fflush(stdout);
        signal(crash, SIG_DFL);
        raise(crash);
    }
    printf("[boot] exit code %d\n", exit_code);
    return exit_code;
}
