/*
 * Fetches the release manifest and reads what the launcher needs from it. fetch_latest tries each
 * address in order through run_curl, which runs curl and splits its output into the body and the
 * HTTP status that -w appends on a last line. A 200 body goes to parse_manifest, which takes the
 * version, the optional notes and date, and, through read_platform, this host's archive address
 * and signature.
 */
#include "update/manifest.hpp"

#include "app/json.hpp"
#include "app/text.hpp"
#include "platform/process.hpp"
#include "platform/programs.hpp"
#include "platform/system.hpp"
#include "update/release.hpp"
#include "update/version.hpp"


namespace {

constexpr std::string_view kUnexpected = "unexpected answer from GitHub";

// Missing, non-string and all-whitespace values all count as absent; any other value comes back
// trimmed.
std::optional<std::string> trimmed_text(const Json& object, std::string_view name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const std::string_view text = trim(it->get_ref<const std::string&>());
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

void read_platform(const Json& manifest, std::string_view platform, Manifest& out) {
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        return;
    const auto entry = platforms->find(platform);
    if (entry == platforms->end() || !entry->is_object())
        return;
    const auto url = entry->find("url");
    const auto signature = trimmed_text(*entry, "signature");
    if (url == entry->end() || !url->is_string() || !signature)
        return;
    const std::string& address = url->get_ref<const std::string&>();
    if (!address.starts_with("https://"))
        return;
    out.installable = true;
    out.url = address;
    out.signature = *signature;
}

struct CurlAnswer {
    std::string status;
    std::string body;
    std::string error;
};

Result<CurlAnswer> run_curl(const std::string& address) {
    // The -w format prints a newline and the status code after the body, and --max-time limits
    // each request to eight seconds.
    platform::Command command(std::string(platform::programs().curl),
                              {"-sSL", "--max-time", "8", "-H", "Accept: application/json", "-H",
                               "User-Agent: vesperun1-recomp-launcher", "-w", "\n%{http_code}",
                               address});
    command.in = platform::Stdio::null();
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        return fail("curl: " + child.error());
    const platform::Finished done = platform::read_both_and_wait(*child);
    const std::string out = lossy_utf8(done.output.out);

    CurlAnswer answer;
    answer.error = std::string(trim(lossy_utf8(done.output.err)));
    // The last newline is the one -w added, so the body keeps its own newlines: "{...}\n200" gives
    // body "{...}" and status "200". With no newline at all, the whole output is taken as the
    // status and the body stays empty.
    const size_t last = out.rfind('\n');
    if (last == std::string::npos) {
        answer.status = std::string(trim(out));
        return answer;
    }
    answer.body = out.substr(0, last);
    answer.status = std::string(trim(std::string_view(out).substr(last + 1)));
    return answer;
}

} // namespace

Result<Manifest> parse_manifest(std::string_view body, std::string_view platform) {
    const auto json = parse_json(body, JsonKind::ProgramOutput);
    if (!json || !json->is_object())
        return fail(std::string(kUnexpected));
    const auto version = json->find("version");
    if (version == json->end() || !version->is_string())
        return fail(std::string(kUnexpected));
    std::string_view text = trim(version->get_ref<const std::string&>());
    // Trimmed first, then every leading "v" is dropped: " vv1.2 " becomes "1.2".
    while (text.starts_with('v'))
        text.remove_prefix(1);
    // The version goes into the release page's link and the page's texts.
    if (!is_version_text(text))
        return fail(std::string(kUnexpected));

    Manifest manifest;
    manifest.version = std::string(text);
    manifest.notes = trimmed_text(*json, "notes");
    manifest.date = trimmed_text(*json, "pub_date");
    read_platform(*json, platform, manifest);
    return manifest;
}

Result<std::optional<Manifest>> fetch_latest(const std::vector<std::string>& addresses,
                                             std::string_view platform) {
    std::optional<std::string> error;
    for (const std::string& address : addresses) {
        // TRY ends the whole search when curl cannot be started, without trying the next address.
        const CurlAnswer answer = TRY(run_curl(address));
        if (answer.status == "200") {
            auto manifest = parse_manifest(answer.body, platform);
            if (manifest)
                return std::optional<Manifest>(std::move(*manifest));
            error = manifest.error();
        } else if (answer.status == "404") {
            continue;
        } else if (answer.status == "000" || answer.status.empty()) {
            error = answer.error;
        } else {
            error = "GitHub answered HTTP " + answer.status;
        }
    }
    if (error)
        return fail(*error);
    return std::optional<Manifest>();
}

Result<std::optional<Manifest>> fetch_latest() {
    return fetch_latest(manifest_addresses(), platform::update_platform());
}
