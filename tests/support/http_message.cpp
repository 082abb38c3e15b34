/*
 * HTTP/1.1 message rules shared by the test client and server: parsing request and response heads
 * into method, target, decoded path and query, version and fields; a header list with
 * case-insensitive names; deciding how a body is framed from Content-Length and Transfer-Encoding;
 * chunk sizes and chunk encoding; single byte ranges; and reason phrases. Parsers return Result or
 * optional and reject malformed input rather than repair it. Headers keeps fields in arrival
 * order, duplicates included, and every name lookup goes through same_name.
 */
#include "support/http_message.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <charconv>
#include <span>

namespace http {

namespace {

bool token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Besides letters and digits, a token may hold only these punctuation marks.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_token(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, token_char);
}

// Field values may hold tabs and bytes past ASCII, never other control characters.
bool valid_value(std::string_view text) {
    return std::ranges::none_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass, being read as unsigned.
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// A target in origin form: a '/' and then visible ASCII only.
bool valid_target(std::string_view text) {
    if (!text.starts_with('/'))
        return false;
    return std::ranges::all_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Excludes space and DEL, so "/a b" is rejected, as is "*" for lacking the leading '/'.
        return byte > 0x20 && byte < 0x7f;
    });
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The lines of a head; each may end in CR before its LF.
std::vector<std::string_view> head_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // A last line without LF is kept as well: "A\r\nB" gives "A" and "B".
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// "HTTP/1.0" or "HTTP/1.1": the minor version.
std::optional<int> http_version(std::string_view text) {
    // "HTTP/1.1" gives 1 and "HTTP/1.0" gives 0; "HTTP/2.0" and "HTTP/1.10" fail.
    if (text.size() != 8 || !text.starts_with("HTTP/1.") || (text[7] != '0' && text[7] != '1'))
        return std::nullopt;
    return text[7] - '0';
}

Result<Headers> parse_fields(std::span<const std::string_view> lines) {
    Headers headers;
    for (std::string_view line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail("a header line has no colon");
        // A folded line starts with a blank and a name never holds one.
        const std::string_view name = line.substr(0, colon);
        if (!is_token(name))
            return fail("a header name is not a token");
        // Blanks around a value are dropped; an empty value is kept.
        const std::string_view value = trim_blanks(line.substr(colon + 1));
        if (!valid_value(value))
            return fail("a header value holds a control character");
        // Duplicate names are all kept, in order, for all() to return.
        headers.add(std::string(name), std::string(value));
    }
    return headers;
}

Result<std::vector<std::pair<std::string, std::string>>> parse_query(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        // Empty pieces are skipped: "a=1&&b" gives (a, 1) and (b, empty).
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        const size_t eq = piece.find('=');
        // In the query '+' stands for a space; a piece without '=' gets an empty value.
        auto key = percent_decode(piece.substr(0, eq), Plus::Space);
        auto value = percent_decode(
            eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1), Plus::Space);
        if (!key || !value)
            return fail("the query has a malformed escape");
        pairs.emplace_back(std::move(*key), std::move(*value));
    }
    return pairs;
}

std::optional<uint64_t> parse_number(std::string_view text, int base) {
    uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // Fails on empty text, on a value past uint64_t, and when any character is left unparsed.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Only digits: from_chars alone would take a sign or hex prefix in no case,
// but says nothing of an empty text.
std::optional<uint64_t> parse_decimal_digits(std::string_view text) {
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return parse_number(text, 10);
}

// Every Content-Length value (each may be a list) must be the same number.
Result<std::optional<uint64_t>> content_length(const Headers& headers) {
    std::optional<uint64_t> length;
    for (std::string_view field : headers.all("Content-Length")) {
        // "5, 5" gives 5; "5, 6", a blank item such as the one after "5," or a non-digit fails.
        for (std::string_view piece : split(field, ',')) {
            const auto value = parse_decimal_digits(trim_blanks(piece));
            if (!value)
                return fail("the Content-Length is not a number");
            if (length && *length != *value)
                return fail("the Content-Length values disagree");
            length = value;
        }
    }
    return length;
}

// The codings of every Transfer-Encoding field, in order.
std::vector<std::string_view> codings(const Headers& headers) {
    std::vector<std::string_view> out;
    // Blank list items are skipped; the kept items are trimmed views into the fields.
    for (std::string_view field : headers.all("Transfer-Encoding"))
        for (std::string_view piece : split(field, ','))
            if (!trim_blanks(piece).empty())
                out.push_back(trim_blanks(piece));
    return out;
}

} // namespace

void Headers::add(std::string name, std::string value) {
    m_fields.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
    // Removes every field of that name in any letter case, then appends, so the new field goes
    // last.
    std::erase_if(m_fields, [&](const auto& field) { return same_name(field.first, name); });
    add(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
    // The first field of that name wins.
    for (const auto& [field, value] : m_fields)
        if (same_name(field, name))
            return value;
    return std::nullopt;
}

std::vector<std::string_view> Headers::all(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const auto& [field, value] : m_fields)
        if (same_name(field, name))
            values.push_back(value);
    return values;
}

bool same_name(std::string_view a, std::string_view b) {
    // ASCII-only case folding; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

bool has_token(std::string_view list, std::string_view token) {
    // "keep-alive, Close" holds the token "close".
    return std::ranges::any_of(split(list, ','), [&](std::string_view piece) {
        return same_name(trim_blanks(piece), token);
    });
}

Result<RequestHead> parse_request_head(std::string_view text) {
    const auto lines = head_lines(text);
    if (lines.empty())
        return fail("the request is empty");
    // The request line must split on spaces into exactly three words.
    const auto words = split(lines[0], ' ');
    if (words.size() != 3)
        return fail("the request line is not METHOD TARGET VERSION");
    RequestHead head;
    if (!is_token(words[0]))
        return fail("the method is not a token");
    if (!valid_target(words[1]))
        return fail("the target is not a path");
    const auto version = http_version(words[2]);
    if (!version)
        return fail("the version is not HTTP/1.0 or HTTP/1.1");
    head.method = words[0];
    head.target = words[1];
    head.minor_version = *version;
    const size_t question = head.target.find('?');
    // Only the path is percent-decoded, with '+' kept literal; the raw target stays in
    // head.target.
    auto path = percent_decode(std::string_view(head.target).substr(0, question), Plus::Literal);
    if (!path)
        return fail("the path has a malformed escape");
    head.path = std::move(*path);
    if (question != std::string::npos)
        head.query = TRY(parse_query(std::string_view(head.target).substr(question + 1)));
    head.headers = TRY(parse_fields(std::span(lines).subspan(1)));
    return head;
}

Result<ResponseHead> parse_response_head(std::string_view text) {
    const auto lines = head_lines(text);
    if (lines.empty())
        return fail("the answer is empty");
    // "HTTP/1.1 200 OK": the reason may be empty or missing.
    const std::string_view line = lines[0];
    const auto version = http_version(line.substr(0, 8));
    // Needs a space at offset 8, three characters of status, and a space after them if more
    // follows: "HTTP/1.1 200" passes, "HTTP/1.1 2000" fails.
    if (!version || line.size() < 12 || line[8] != ' ' || (line.size() > 12 && line[12] != ' '))
        return fail("the status line is not HTTP/1.x STATUS REASON");
    const auto status = parse_decimal_digits(line.substr(9, 3));
    // Statuses below 100 are refused; any three digits from 100 to 999 pass.
    if (!status || *status < 100)
        return fail("the status is not a number");
    ResponseHead head;
    head.status = static_cast<int>(*status);
    head.minor_version = *version;
    head.headers = TRY(parse_fields(std::span(lines).subspan(1)));
    return head;
}

std::optional<std::string> percent_decode(std::string_view text, Plus plus) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plus == Plus::Space) {
            out += ' ';
            continue;
        }
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two hex digits after it: "%41" gives 'A', while "%4" at the end or "%G1"
        // fails.
        const std::string_view hex = text.substr(i + 1, 2);
        if (hex.size() != 2 || !std::ranges::all_of(hex, hex_digit))
            return std::nullopt;
        // parse_number cannot fail here, since both digits were checked.
        out += static_cast<char>(*parse_number(hex, 16));
        i += 2;
    }
    return out;
}

Result<Framing> request_framing(const Headers& headers) {
    const auto length = TRY(content_length(headers));
    const auto coded = codings(headers);
    // Any Transfer-Encoding field, even one with no codings, demands exactly "chunked" and no
    // Content-Length; "gzip, chunked" is refused.
    if (!headers.all("Transfer-Encoding").empty()) {
        if (length)
            return fail("the request has both a Content-Length and a Transfer-Encoding");
        if (coded.size() != 1 || !same_name(coded[0], "chunked"))
            return fail("the request's Transfer-Encoding is not chunked");
        return Framing{Framing::Kind::Chunked};
    }
    if (length)
        return Framing{Framing::Kind::Length, *length};
    // Neither header: the default Framing, for a request with no body.
    return Framing{};
}

Result<Framing> response_framing(const Headers& headers, std::string_view method, int status) {
    // These answers have no body, whatever their headers say.
    if (method == "HEAD" || status < 200 || status == 204 || status == 304)
        return Framing{};
    const auto coded = codings(headers);
    // A Transfer-Encoding outranks Content-Length; if its last coding is not chunked, the body
    // runs until close.
    if (!coded.empty())
        return Framing{same_name(coded.back(), "chunked") ? Framing::Kind::Chunked
                                                          : Framing::Kind::UntilClose};
    if (const auto length = TRY(content_length(headers)))
        return Framing{Framing::Kind::Length, *length};
    // No length and no coding: the body runs until the peer closes.
    return Framing{Framing::Kind::UntilClose};
}

std::optional<uint64_t> parse_chunk_size(std::string_view line) {
    // Extensions after ';' are ignored; at most 16 hex digits fit 64 bits, and an empty size fails
    // in parse_number. "a;x=1" gives 10.
    const std::string_view digits = trim_blanks(line.substr(0, line.find(';')));
    if (digits.size() > 16 || !std::ranges::all_of(digits, hex_digit))
        return std::nullopt;
    return parse_number(digits, 16);
}

std::string chunk(std::string_view data) {
    // A zero-size chunk would read as the last chunk, so empty data gives no output.
    if (data.empty())
        return {};
    char size[17];
    // The size is in lowercase hex: 26 bytes give "1a", CRLF, the data and CRLF.
    const auto end = std::to_chars(size, size + sizeof size, data.size(), 16).ptr;
    std::string out(size, end);
    out += "\r\n";
    out += data;
    out += "\r\n";
    return out;
}

RangeRequest parse_range(std::optional<std::string_view> field, uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    // The unit is matched without regard to case; any other unit, a list of ranges, or a spec
    // without '-' gives the default result.
    if (!field || field->size() < kUnit.size() || !same_name(field->substr(0, 6), kUnit))
        return {};
    const std::string_view spec = trim_blanks(field->substr(kUnit.size()));
    const size_t dash = spec.find('-');
    if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return {};
    const std::string_view from = spec.substr(0, dash);
    const std::string_view to = spec.substr(dash + 1);
    constexpr RangeRequest kUnsatisfiable{RangeRequest::Kind::Unsatisfiable};
    if (from.empty()) {
        // "-N": the last N bytes.
        const auto suffix = parse_decimal_digits(to);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return kUnsatisfiable;
        // A suffix longer than the body takes all of it: "-3" of 10 bytes is 7-9, and "-20" is
        // 0-9.
        return {RangeRequest::Kind::Part, size - std::min(*suffix, size), size - 1};
    }
    const auto first = parse_decimal_digits(from);
    // An open end "N-" runs to the last byte; a last before the first gives the default result.
    const auto last = to.empty() ? std::optional<uint64_t>(UINT64_MAX) : parse_decimal_digits(to);
    if (!first || !last || *last < *first)
        return {};
    if (*first >= size)
        return kUnsatisfiable;
    // The end is clamped to the body, so "bytes=8-20" on 10 bytes gives 8-9; a first at or past
    // the size is unsatisfiable.
    return {RangeRequest::Kind::Part, *first, std::min(*last, size - 1)};
}

std::string_view reason_phrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        // Statuses not listed get the phrase "Unknown".
        return "Unknown";
    }
}

} // namespace http
