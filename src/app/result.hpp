#pragma once
// Errors as values: the string is the text the user sees.
#include <expected>
#include <string>
#include <utility>

template <class T> using Result = std::expected<T, std::string>;

/// An error result with the user's text.
inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

/// Evaluates an expected value; returns its error from the enclosing function, else yields its
/// value.
#define TRY(...)                                                                                   \
    ({                                                                                             \
        auto&& try_result_ = (__VA_ARGS__);                                                        \
        if (!try_result_)                                                                          \
            return std::unexpected(std::move(try_result_).error());                                \
        std::move(try_result_).value();                                                            \
    })
