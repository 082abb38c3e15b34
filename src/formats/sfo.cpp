/*
 * Reads PARAM.SFO values from either the binary PSF container or the port's `KEY=VALUE` text, and
 * builds the files each direction of a move writes. `sfo_values` tries `psf_parse` first and falls
 * back to `text_values`, so bytes that are not a container still give whatever lines look like
 * keys. `compose_rpcs3_sfo` takes the first route that applies: a parsed RPCS3 template updated in
 * place, the binary source written back, or a fresh table built from the values. Its
 * protected-file set comes from the source's starred entries when the source is binary, otherwise
 * from the given PFD list. `port_sfo_text` goes the other way and writes five text lines.
 */
#include "formats/sfo.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/psf.hpp"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

bool is_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A key is one or more upper-case letters, digits or underscores, so a line such as `Title=x` or
// `=x` continues the previous value instead of starting one.
bool is_key(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_key_char);
}

// The port's text form: `KEY=VALUE` lines; any other line continues the value
// of the key before it, which is how a multi-line DETAIL is stored.
SfoValues text_values(std::span<const uint8_t> bytes) {
    const std::string text =
        lossy_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    SfoValues values;
    std::string* current = nullptr;
    std::string_view rest = text;
    // The piece after the last LF is handled too, even when it is empty: for "A=1\nB\n" the lines
    // are "A=1", "B" and "", so A becomes "1\nB\n" before the trim below leaves "1\nB".
    for (bool last = false; !last;) {
        const size_t lf = rest.find('\n');
        last = lf == std::string_view::npos;
        std::string_view line = rest.substr(0, lf);
        rest.remove_prefix(last ? rest.size() : lf + 1);
        // Only one CR is dropped, which is enough for CRLF files.
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && is_key(line.substr(0, eq))) {
            // A repeated key replaces the earlier value, and the continuation lines that follow
            // now extend the new one.
            auto [it, _] = values.insert_or_assign(std::string(line.substr(0, eq)),
                                                   std::string(line.substr(eq + 1)));
            current = &it->second;
            continue;
        }
        // Lines before the first key line have no value to join and are dropped.
        if (!current)
            continue;
        *current += '\n';
        *current += line;
    }
    // A file ending in LF would otherwise leave that LF on the last value.
    if (current && current->ends_with('\n'))
        current->pop_back();
    return values;
}

// A missing key gives an empty string, which `update_template` takes as "not given" and leaves the
// template's text alone.
std::string value_of(const SfoValues& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// Unsigned 32-bit decimal with an optional leading '+'; anything else is 0.
uint32_t attribute_number(std::string_view text) {
    // Examples: "+5" gives 5, while "-1", "12a", "+" and "4294967296" (out of range) all give 0.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

// `set_str` cuts the text to max − 1 bytes at a character boundary and adds a NUL: CATEGORY with
// max 4 and "SD" stores "SD\0".
PsfEntry text_entry(std::string key, uint32_t max, std::string_view text) {
    PsfEntry entry{std::move(key), {}, max, kPsfText};
    entry.set_str(text);
    return entry;
}

// A template from RPCS3 keeps everything it had; only the texts the port
// changed and the flags of files it did not know yet are filled in.
std::vector<PsfEntry> update_template(std::vector<PsfEntry> entries, const SfoValues& values,
                                      const std::vector<std::string>& files,
                                      const std::set<std::string>& protected_names) {
    for (auto& entry : entries) {
        const bool shown =
            entry.key == "TITLE" || entry.key == "SUB_TITLE" || entry.key == "DETAIL";
        // Only the three shown texts in text format are touched; every other entry, including its
        // reserved size, is kept as the template had it.
        if (!shown || entry.fmt != kPsfText)
            continue;
        const std::string text = value_of(values, entry.key);
        if (!text.empty())
            entry.set_str(text);
    }
    // Files the template already flags keep their flag; new ones are appended with 1 or 0 and
    // reach their sorted place through `psf_write`.
    std::set<std::string> keys;
    for (const auto& entry : entries)
        keys.insert(entry.key);
    for (const auto& file : files) {
        const std::string key = "*" + file;
        if (keys.contains(key))
            continue;
        entries.push_back(PsfEntry::integer(key, protected_names.contains(file) ? 1 : 0));
    }
    return entries;
}

std::vector<PsfEntry> fresh_entries(const SfoValues& values, const std::vector<std::string>& files,
                                    const std::set<std::string>& protected_names,
                                    std::string_view slot_name) {
    std::string blist;
    for (const auto& file : files) {
        if (!blist.empty())
            blist += '/';
        blist += file;
    }
    // The slot is the list plus its NUL, rounded up to a multiple of 4: "a/bc" takes 5 bytes, so
    // the slot is 8.
    const auto blist_max = static_cast<uint32_t>((blist.size() + 1 + 3) / 4 * 4);

    // Entry order here does not matter, because `psf_write` stable-sorts by key.
    std::vector<PsfEntry> entries = {
        {"ACCOUNT_ID", std::string(16, '0'), 16, kPsfRawText},
        PsfEntry::integer("ATTRIBUTE", attribute_number(value_of(values, "ATTRIBUTE"))),
        text_entry("CATEGORY", 4, "SD"),
        text_entry("DETAIL", 1024, value_of(values, "DETAIL")),
        text_entry("PARAMS", 1024, ""),
        text_entry("PARAMS2", 12, ""),
        PsfEntry::integer("PARENTAL_LEVEL", 0),
        text_entry("SAVEDATA_DIRECTORY", 32, slot_name),
        text_entry("SAVEDATA_LIST_PARAM", 8, value_of(values, "LIST_PARAM")),
        text_entry("SUB_TITLE", 128, value_of(values, "SUB_TITLE")),
        text_entry("TITLE", 128, value_of(values, "TITLE")),
        text_entry("RPCS3_BLIST", blist_max, blist),
    };
    for (const auto& file : files)
        entries.push_back(PsfEntry::integer("*" + file, protected_names.contains(file) ? 1 : 0));
    return entries;
}

} // namespace

// When a container repeats a key, the later entry's text wins.
SfoValues sfo_values(std::span<const uint8_t> bytes) {
    const auto entries = psf_parse(bytes);
    if (!entries)
        return text_values(bytes);
    SfoValues values;
    for (const auto& entry : *entries)
        values.insert_or_assign(entry.key, entry.as_string());
    return values;
}

std::optional<SfoValues> read_sfo(const std::filesystem::path& path) {
    const auto bytes = read_file(path, kMaxSfoBytes);
    if (!bytes)
        return std::nullopt;
    return sfo_values(byte_span(*bytes));
}

Result<std::string> compose_rpcs3_sfo(std::span<const uint8_t> source_bytes,
                                      const std::optional<std::vector<std::string>>& source_pfd,
                                      std::optional<std::span<const uint8_t>> template_bytes,
                                      const std::vector<std::string>& files,
                                      std::string_view slot_name) {
    const SfoValues values = sfo_values(source_bytes);
    const auto source_entries = psf_parse(source_bytes);
    // A binary source names its protected files itself; a port source lists them
    // in its PARAM.PFD.
    const auto named = source_entries ? starred_files(*source_entries) : source_pfd;
    const std::set<std::string> protected_names =
        named ? std::set<std::string>(named->begin(), named->end()) : std::set<std::string>();

    // Template bytes that do not parse fall through to the source or to a fresh table, as if there
    // were no template.
    const auto template_entries = template_bytes ? psf_parse(*template_bytes) : std::nullopt;
    if (template_entries)
        return psf_write(update_template(*template_entries, values, files, protected_names));
    // A binary source is written back with all its entries; the files list and slot name are not
    // applied on this route.
    if (source_entries)
        return psf_write(*source_entries);
    return psf_write(fresh_entries(values, files, protected_names, slot_name));
}

std::string port_sfo_text(const SfoValues& values) {
    // Both the port's LIST_PARAM and the binary form's SAVEDATA_LIST_PARAM are accepted, the
    // port's taking precedence.
    const auto list = values.contains("LIST_PARAM") ? value_of(values, "LIST_PARAM")
                                                    : value_of(values, "SAVEDATA_LIST_PARAM");
    // ATTRIBUTE passes through `attribute_number`, so a non-numeric value is written as 0; a
    // multi-line DETAIL goes out as continuation lines, which `text_values` joins back.
    return "TITLE=" + value_of(values, "TITLE") + "\nSUB_TITLE=" + value_of(values, "SUB_TITLE") +
           "\nDETAIL=" + value_of(values, "DETAIL") +
           "\nATTRIBUTE=" + std::to_string(attribute_number(value_of(values, "ATTRIBUTE"))) +
           "\nLIST_PARAM=" + list + "\n";
}
