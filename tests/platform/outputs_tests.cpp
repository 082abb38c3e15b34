/*
 * Tests the parsers that turn system programs' output into lists of names: xrandr's monitor list
 * and pactl's JSON sinks on Linux, a JSON list of strings and system_profiler's audio JSON on
 * macOS. Each is fed real-looking text and some that does not fit the format; text that does not
 * fit gives an empty list, not an error.
 */
#include "platform/outputs.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using Names = std::vector<std::string>;

TEST(Outputs, xrandr_monitors_in_order) {
    // The name is the last field of each numbered monitor line, kept in listed order, and the
    // header line is skipped.
    EXPECT_EQ(platform::screens_from_xrandr("Monitors: 2\n"
                                            " 0: +*HDMI-1 1920/527x1080/296+0+0  HDMI-1\n"
                                            " 1: +DP-2 2560/597x1440/336+1920+0  DP-2\n"),
              (Names{"HDMI-1", "DP-2"}));
    EXPECT_EQ(platform::screens_from_xrandr("Can't open display\n"), Names{});
    EXPECT_EQ(platform::screens_from_xrandr(""), Names{});
}

TEST(Outputs, pactl_sinks_by_description_each_once) {
    // A repeated description keeps its first place; an entry lacking a string description, or one
    // that is not an object, is skipped.
    EXPECT_EQ(platform::audio_from_pactl(R"([
        {"index": 1, "name": "alsa_output.hdmi", "description": "HDMI Audio"},
        {"index": 2, "name": "alsa_output.usb", "description": "USB Headset"},
        {"index": 3, "name": "alsa_output.hdmi.2", "description": "HDMI Audio"},
        {"index": 4, "name": "no description"},
        {"index": 5, "description": 7}, "junk"])"),
              (Names{"HDMI Audio", "USB Headset"}));
    EXPECT_EQ(platform::audio_from_pactl("No PulseAudio daemon running"), Names{});
    // A top-level object rather than an array gives nothing.
    EXPECT_EQ(platform::audio_from_pactl(R"({"description": "x"})"), Names{});
}

TEST(Outputs, macos_screen_list_and_output_devices) {
    EXPECT_EQ(platform::screens_from_json_list("  [\"Built-in Retina Display\",\"DELL\"]\n"),
              (Names{"Built-in Retina Display", "DELL"}));
    // A single non-string element empties the whole list, whereas pactl's parser only skips bad
    // entries.
    EXPECT_EQ(platform::screens_from_json_list("[\"a\", 1]"), Names{});
    EXPECT_EQ(platform::screens_from_json_list(""), Names{});

    // The same speaker under two groups is listed once; the microphone has no
    // output member; a group without _items is passed over.
    EXPECT_EQ(platform::audio_from_system_profiler(R"({"SPAudioDataType": [
        {"_items": [
            {"_name": "MacBook Pro Speakers", "coreaudio_device_output": 2},
            {"_name": "MacBook Pro Microphone", "coreaudio_device_input": 1},
            {"_name": 5, "coreaudio_device_output": 2}]},
        {"_name": "no items"},
        {"_items": [
            {"_name": "MacBook Pro Speakers", "coreaudio_device_output": "spdif"},
            {"_name": "Studio Display", "coreaudio_device_output": null}]}]})"),
              (Names{"MacBook Pro Speakers", "Studio Display"}));
    // SPAudioDataType given as an object rather than an array gives nothing.
    EXPECT_EQ(platform::audio_from_system_profiler(R"({"SPAudioDataType": {}})"), Names{});
    EXPECT_EQ(platform::audio_from_system_profiler("not json"), Names{});
}
