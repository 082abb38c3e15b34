// Machine facts from the programs macOS ships (sw_vers, sysctl, system_profiler).
#include "platform/system.hpp"

#include "platform/process.hpp"

#include "app/json.hpp"
#include "platform/programs.hpp"

#include <cstdlib>

namespace platform {
namespace {

// `sysctl -n NAME` prints the bare value, without the name.
std::string sysctl(const char* name) {
    return command_output(programs().sysctl, {"-n", name});
}

std::string memory() {
    const std::string bytes = sysctl("hw.memsize");
    // hw.memsize is in bytes; text that is not all digits gives nothing, and 17179869184 shifted
    // by 30 gives 16 GB, rounded down.
    if (bytes.empty() || bytes.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const unsigned long long value = std::strtoull(bytes.c_str(), nullptr, 10);
    if (value == 0)
        return {};
    return std::to_string(value >> 30) + " GB";
}

std::string gpu() {
    // system_profiler's JSON holds an SPDisplaysDataType array with one object per adapter; an
    // adapter without a string sppci_model is skipped, and a string sppci_cores adds " (N cores)".
    // A missing array leaves the list empty.
    auto json =
        parse_json(command_output(programs().system_profiler, {"SPDisplaysDataType", "-json"}),
                   JsonKind::ProgramOutput);
    if (!json || !json->is_object())
        return {};
    std::string out;
    for (const auto& item : json->value("SPDisplaysDataType", Json::array())) {
        if (!item.is_object() || !item.contains("sppci_model") || !item["sppci_model"].is_string())
            continue;
        std::string entry = item["sppci_model"].get<std::string>();
        if (item.contains("sppci_cores") && item["sppci_cores"].is_string())
            entry += " (" + item["sppci_cores"].get<std::string>() + " cores)";
        out += (out.empty() ? "" : ", ") + entry;
    }
    return out;
}

} // namespace

std::string_view host_os() {
    return "macos";
}
// Chosen at compile time; compilers may define either macro for Apple's 64-bit ARM.
std::string_view host_arch() {
#if defined(__aarch64__) || defined(__arm64__)
    return "aarch64";
#else
    return "x86_64";
#endif
}

std::vector<std::pair<std::string, std::string>> system_facts() {
    // The version reads as "productVersion (buildVersion)" from two runs of sw_vers.
    return {
        {"macos", command_output(programs().sw_vers, {"-productVersion"}) + " (" +
                      command_output(programs().sw_vers, {"-buildVersion"}) + ")"},
        {"model", sysctl("hw.model")},
        {"cpu", sysctl("machdep.cpu.brand_string")},
        {"memory", memory()},
        {"gpu", gpu()},
    };
}

} // namespace platform
