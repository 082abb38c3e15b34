#pragma once
// On Linux the window lives in a module of its own, loaded only in window
// mode, so that the modes without a window never load the window toolkit. The
// program and the module are built together from this one declaration; the
// module uses the program's core (the program exports it), never a copy.
#include "lib/launcher.hpp"

#include <string>
#include <vector>

/// The module's file: beside a development build's program, in a package
/// under kWindowModuleFolder.
inline constexpr const char* kWindowModuleFile = "vesperun1-window.so";
/// Where the module lives inside a package folder (the install rule says the same).
inline constexpr const char* kWindowModuleFolder = "lib/vesperun1-launcher";
/// The name the module's entry point is exported under.
inline constexpr const char* kWindowModuleEntry = "vesperun_window_main";

/// The module's entry: runs the window until it closes; gives the exit code.
extern "C" int vesperun_window_main(const std::vector<std::string>& args,
                                    const StartRequest& start);
using WindowModuleMain = decltype(&vesperun_window_main);
