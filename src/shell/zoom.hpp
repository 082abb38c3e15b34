#pragma once
// The page's zoom with Ctrl (⌘ on macOS) and +, − and 0, as in a browser:
// the window's own zoom, so the page lays itself out for the room it then
// has (the sidebar keeps only its icons when a zoomed page is narrow).
namespace shell {

/// What a zoom key asks for.
enum class ZoomKey { In, Out, Reset };

/// The zoom after the key: the next level up or down (from 50 % to 300 %,
/// 100 % among them), or 100 %.
double zoom_after(double current, ZoomKey key);

} // namespace shell
