/*
 * Reads the account names Steam lists in loginusers.vdf with a small KeyValues tokenizer and a
 * key-path walk. Tokens turns the text into strings and braces; login_names takes them two at a
 * time, pushing the pending key onto Reader::path when a brace opens and popping it when one
 * closes. Reader::value keeps PersonaName and AccountName only for blocks directly under "users"
 * whose key is an individual 64-bit ID. AccountName is used only for folders with no PersonaName.
 * Malformed input ends the walk early, and what was gathered so far is returned.
 */
#include "steam/login_users.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/vdf.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace steam {

namespace {

// The file holds a few hundred bytes per account.
constexpr uint64_t kMaxBytes = 1u << 20;
// Account blocks sit two levels down; deeper blocks are skipped, not parsed.
constexpr size_t kMaxDepth = 16;
// Steam's 64-bit IDs of individual accounts: universe 1, type 1, instance 1.
constexpr uint64_t kIndividualBase = 0x0110000100000000ull;

// One token of KeyValues text: a string (quoted or bare) or a brace.
struct Token {
    // Open and Close carry no text; only Text tokens fill it.
    enum Kind { Text, Open, Close } kind = Text;
    std::string text;
};

class Tokens {
  public:
    explicit Tokens(std::string_view text) : m_text(text) {}

    std::optional<Token> next() {
        skip_space_and_comments();
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_pos];
        if (c == '{' || c == '}') {
            ++m_pos;
            return Token{c == '{' ? Token::Open : Token::Close, {}};
        }
        if (c == '"')
            return quoted();
        return bare();
    }

  private:
    void skip_space_and_comments() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            // A "//" comment runs to the newline, and that newline is skipped by the next pass of
            // the loop.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                const size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end;
            } else {
                return;
            }
        }
    }

    Token quoted() {
        std::string out;
        // An unterminated string takes the rest of the text.
        for (++m_pos; m_pos < m_text.size() && m_text[m_pos] != '"'; ++m_pos) {
            char c = m_text[m_pos];
            // A backslash makes the next character literal, except that \n and \t become newline
            // and tab; a backslash as the last character is kept as it is.
            if (c == '\\' && m_pos + 1 < m_text.size()) {
                c = m_text[++m_pos];
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            out += c;
        }
        // This can leave m_pos one past the end, which next() treats as the end of input.
        ++m_pos; // the closing quote, or past the end
        return {Token::Text, std::move(out)};
    }

    Token bare() {
        const size_t start = m_pos;
        // A bare string stops at whitespace, a brace or a quote, so `a"b"` reads as two tokens.
        while (m_pos < m_text.size() &&
               std::string_view(" \t\r\n{}\"").find(m_text[m_pos]) == std::string_view::npos)
            ++m_pos;
        return {Token::Text, std::string(m_text.substr(start, m_pos - start))};
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// The account folder name of a 64-bit Steam ID in decimal; none for anything else.
std::optional<std::string> account_folder(std::string_view id64) {
    if (id64.empty() || id64.size() > 20)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : id64) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // This is value * 10 + digit > UINT64_MAX rearranged so that it cannot overflow.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // The high 32 bits must match exactly and the account number must be non-zero. For example,
    // 76561197960287930 is the base plus 22202, so it gives "22202".
    if ((value & 0xFFFFFFFF00000000ull) != kIndividualBase || (value & 0xFFFFFFFFu) == 0)
        return std::nullopt;
    return std::to_string(value & 0xFFFFFFFFu);
}

// Where the reader is: the keys of the open blocks, outermost first.
struct Reader {
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> account_names; // folder → AccountName
    std::vector<std::string> path;

    // A key and value inside users/ID/.
    void value(const std::string& key, const std::string& text) {
        // Only a key/value pair exactly two levels down, under "users" and an ID block, counts;
        // empty values are ignored.
        if (path.size() != 2 || !vdf::same_key(path[0], "users") || text.empty())
            return;
        const auto folder = account_folder(path[1]);
        if (!folder)
            return;
        if (vdf::same_key(key, "PersonaName"))
            names[*folder] = lossy_utf8(text);
        else if (vdf::same_key(key, "AccountName"))
            account_names[*folder] = lossy_utf8(text);
    }
};

} // namespace

std::map<std::string, std::string> login_names(std::string_view text) {
    Tokens tokens(text);
    Reader reader;
    std::optional<std::string> key;
    while (const auto token = tokens.next()) {
        if (token->kind == Token::Close) {
            // A stray closing brace at the top level ends the read.
            if (reader.path.empty())
                break;
            reader.path.pop_back();
            key.reset();
        } else if (token->kind == Token::Open) {
            // A brace with no key before it, or one past kMaxDepth, stops reading there; names
            // already found are kept.
            if (!key || reader.path.size() >= kMaxDepth)
                break;
            reader.path.push_back(std::move(*key));
            key.reset();
        } else if (!key) {
            // The first string of a pair is the key; the next string or brace decides whether it
            // names a value or a block.
            key = token->text;
        } else {
            reader.value(*key, token->text);
            key.reset();
        }
    }
    for (auto& [folder, name] : reader.account_names)
        reader.names.try_emplace(folder, std::move(name));
    return reader.names;
}

std::map<std::string, std::string> login_names_in(const std::filesystem::path& steam_folder) {
    // A missing or unreadable file gives an empty map, the same as a file that names no one.
    const auto text = read_file(steam_folder / "config" / "loginusers.vdf", kMaxBytes);
    if (!text)
        return {};
    return login_names(*text);
}

} // namespace steam
