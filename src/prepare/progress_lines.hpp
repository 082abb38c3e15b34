#pragma once
// The progress lines a front end reads from a preparation without a window.
#include <optional>
#include <string>
#include <string_view>

/// Writes progress lines whose fraction never decreases.
class Reporter {
  public:
    /// The line to write for a text and fraction, or nothing when it would
    /// repeat the last one.
    std::optional<std::string> update(std::string_view text, double fraction);
    /// Writes the progress line for the text at `fraction`, when there is one.
    void say(std::string_view text, double fraction);
    /// Writes the text as a progress line at the current fraction, always.
    void fail(std::string_view text);
    double fraction() const { return m_fraction; }

  private:
    double m_fraction = 0;
    std::string m_last_text;
    double m_last_emitted = 0;
    bool m_written = false;
};

/// Writes a line to standard output and flushes it.
void say(std::string_view text);
