// Window mode in a program whose window is a module loaded at run time: finds
// the module beside the program (a development build) or in the program's
// package, loads it and hands it the window.
#include "app/result.hpp"
#include "platform/package.hpp"
#include "lib/launcher.hpp"
#include "platform/executable.hpp"
#include "shell/window_module.hpp"

#include <dlfcn.h>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

fs::path window_module_path(const fs::path& program) {
    if (auto package = platform::bundle_of(program))
        return *package / kWindowModuleFolder / kWindowModuleFile;
    return program.parent_path() / kWindowModuleFile;
}

std::string dl_error() {
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

// The module stays loaded for the rest of the process: the toolkit keeps
// threads and exit handlers in it.
Result<WindowModuleMain> load_window_module() {
    const auto program = platform::executable_path();
    if (!program)
        return fail("the launcher cannot find its own program file");
    const fs::path module = window_module_path(*program);
    // Every symbol is resolved now, so a module that does not match this
    // program fails here with the linker's text rather than later mid-window.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return fail("its window module could not be loaded: " + dl_error());
    void* entry = ::dlsym(handle, kWindowModuleEntry);
    if (entry == nullptr)
        return fail("its window module " + module.string() + " has no entry point: " + dl_error());
    return reinterpret_cast<WindowModuleMain>(entry);
}

} // namespace

int run_window_mode(const std::vector<std::string>& args, const Mode& mode) {
    auto window_main = load_window_module();
    if (!window_main) {
        std::cerr << "error while running the launcher: " << window_main.error() << "\n";
        return 1;
    }
    const StartRequest start = accept_game_arg(mode);
    return (*window_main)(args, start);
}
