// A deliberate mistake for tests/portable/float_text.py to notice: a
// floating-point std::to_chars, which macOS 11's libc++ lacks.
#include <charconv>

int float_tripwire(char* out, float value) {
    return static_cast<int>(std::to_chars(out, out + 32, value).ptr - out);
}
