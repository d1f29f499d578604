// The library's exported API as the operator program and the UI-process
// library link against it: exactly these 108 functions with these argument
// lists, each a strong definition of the library (a weak one would mean a
// stand-in still answers in its place).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "command.h"

namespace {

// Entries are compared as whole strings with what nm -C prints, so the spelling matters: "char
// const*" rather than "const char*", one space after each comma, no parameter names and no return
// type, which the symbol of a plain function doesn't carry. The one exception is std::string,
// which dynamicApiSymbols shortens to this form. Order is free, as the test looks names up in
// sets.
const char* const kExports[] = {
    // life cycle
    "castkit_init()",
    "castkit_uninit()",
    "castkit_version()",
    // previews
    "castkit_qt_display_pop_one_channel_pvw_image(int, char*, int*, int*, int*)",
    "castkit_qt_display_pop_pgm_image(char*, int*, int*, int*)",
    "castkit_qt_display_pop_pst_image(char*, int*, int*, int*)",
    "castkit_qt_display_pop_all_pvw_image(char*, int*, int*, int*)",
    "castkit_qt_display_pop_all_pvw_image_start(char**, int*, int*, int*)",
    "castkit_qt_display_pop_all_pvw_image_end()",
    "castkit_qt_display_set_mode_crop_pvw_image(int)",
    "castkit_qt_display_get_mode_crop_pvw_image()",
    "castkit_enable_save_pvw_to_jpeg_file(bool)",
    "castkit_is_enable_pvw_to_jpeg()",
    // capture devices
    "castkit_video_dev_stop_capture(int)",
    "castkit_video_dev_start_capture(int)",
    "castkit_video_dev_set_crop(int, _image_rect)",
    // encoder
    "castkit_set_h26x_encoder_params(int, int, int, int, int, int, int, int, int)",
    "castkit_get_h26x_encoder_params(int, int*, int*, int*, int*, int*, int*, int*, int*)",
    // recording and USB disks
    "castkit_start_record(int, int, int, int, int)",
    "castkit_stop_record()",
    "castkit_is_recording()",
    "castkit_record_media_file_is_flv_or_mp4()",
    "castkit_set_record_flv_or_mp4(bool)",
    "castkit_is_exist_udisk()",
    "castkit_get_udisk_path()",
    "castkit_get_udisk_msg(int)",
    "castkit_udisk_is_read_only()",
    "castkit_is_no_enough_space()",
    // RTMP
    "castkit_enable_rtmp_pusher(bool)",
    "castkit_rtmp_pusher_is_enabled()",
    "castkit_get_rtmp_connect_status(char const*)",
    "castkit_get_rtmp_connect_status_v2(char const*, int*, char const*, int*, char const*, int*, char const*, int*)",
    "castkit_get_rtmp_1s_average_Bps()",
    "castkit_set_rtmppush_url(int, char*)",
    "castkit_get_rtmppush_url(int)",
    "castkit_set_rtmppush_params(int, int, int, int, int, int)",
    "castkit_get_rtmppush_params(int, int*, int*, int*, int*, int*)",
    "castkit_start_rtmppush_params(int, bool)",
    // NDI
    "castkit_ndi_find_source(_ndi_sources_t**, unsigned int*, unsigned int)",
    "castkit_ndi_rx_ctrl_connect_source(char*)",
    "castkit_ndi_rx_ctrl_disconnect_source()",
    "castkit_ndi_tx_ctrl_push_start(char*, int, int, int, int, int, bool)",
    "castkit_ndi_tx_ctrl_push_stop()",
    "castkit_ndi_tx_ctrl_push_working()",
    "castkit_ndi_tx_ctrl_push_set_Discovery_Servers_ndi(bool, std::string)",
    "castkit_ndi_tx_ctrl_push_set_Gourp_Name_ndi(bool, std::string)",
    "castkit_ndi_tx_ctrl_push_set_Multicast_ndi(bool, int, std::string, std::string)",
    "castkit_ndi_tx_ctrl_push_set_sub_ndi(bool)",
    // USB gadget and camera
    "castkit_uvc_gadget_is_connect()",
    "castkit_get_uvc_gadget_video_width()",
    "castkit_get_uvc_gadget_video_height()",
    "zarkeno_uvc_gethv()",
    "zarkeno_uvc_sethv(int)",
    "castkit_uvc_camera_enable(bool)",
    "castkit_uvc_camera_is_enable()",
    // HDMI output
    "castkit_hdmiout_is_connect()",
    "castkit_dp_is_connect()",
    // media files
    "castkit_start_play_media_file(char*)",
    "castkit_stop_play_media_file()",
    "castkit_media_file_is_playing()",
    "castkit_pause_play_media_file(bool)",
    "castkit_set_pos_play_media_file(int)",
    "castkit_get_media_file_play_pos()",
    "castkit_set_media_file_play_volume(int)",
    "castkit_get_media_file_play_volume()",
    // audio files
    "castkit_start_play_audio_file(char*)",
    "castkit_stop_play_audio_file()",
    "castkit_pause_play_audio_file(bool)",
    "castkit_is_pause_play_audio_file()",
    "castkit_set_pos_play_audio_file(int)",
    "castkit_get_audio_file_play_pos()",
    "castkit_set_audio_file_play_volume(int)",
    "castkit_get_audio_file_play_volume()",
    // still pictures
    "castkit_picture_display_start(char*)",
    "castkit_picture_display_stop()",
    "castkit_get_picture_raw_data(char*, unsigned char*, int, int*, int*, int)",
    "castkit_picture_get_width_height(int*, int*)",
    // web page overlay
    "castkit_start_html_overlay(char*)",
    "castkit_stop_html_overlay()",
    // USB audio
    "castkit_usb_audio_playback_enable(bool)",
    "castkit_usb_audio_playback_is_enable()",
    "castkit_usb_audio_record_enable(bool)",
    "castkit_usb_audio_record_is_enable()",
    "castkit_usb_audio_record_set_volume(int)",
    "castkit_usb_audio_record_get_play_volume()",
    "castkit_get_usb_record_dev_usbid()",
    "zarkeno_usb2_set(bool)",
    // audio devices and mixer
    "castkit_pop_pcm_data(int, unsigned char*, unsigned int)",
    "castkit_audio_dev_is_connected(int)",
    "castkit_audio_dev_pcm_data_length(int)",
    "castkit_audio_dev_start_capture(int, bool)",
    "castkit_audio_mixer_pcm_data_length()",
    "castkit_pop_audio_mixer_pcm_data(unsigned char*, unsigned int)",
    // delayed replay
    "castkit_delayed_playback_enabled(bool)",
    "castkit_delayed_playback_start(bool)",
    "castkit_delayed_playback_is_enabled()",
    "castkit_delayed_playback_is_starting()",
    "castkit_delay_playback_get_seconds()",
    "castkit_delay_playback_set_seconds(int)",
    "castkit_delay_playback_set_display_recution_of_speed(int)",
    "castkit_delay_playback_get_display_recution_of_speed()",
    // SRT and picture-in-picture
    "castkit_srt_server_start(int, int, int, int, int, bool)",
    "castkit_srt_server_stop()",
    "castkit_srt_server_working()",
    "castkit_srt_client_start(std::string)",
    "castkit_srt_client_stop()",
    "castkit_srt_client_working()",
    "zarkeno_reset_pip_second_image_rect()",
};

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text isn't replaced again. The searched text must not be empty: it would match at every position
// and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "name(args)" -> symbol type letter, for every dynamic castkit_/zarkeno_ symbol.
std::multiset<std::pair<std::string, char>> dynamicApiSymbols() {
  // -D reads the dynamic symbol table, which is what other programs link against, and
  // --defined-only leaves out what the library merely imports. -C turns the mangled names into
  // text with argument lists, so a changed argument type shows up as one export missing and
  // another outside the API.
  const CommandResult nm = run_command(std::string("nm -D -C --defined-only ") + CASTKIT_LIBRARY);
  // EXPECT rather than ASSERT, which can't be used in a function that returns a value. After a
  // failed nm the test goes on with whatever was parsed.
  EXPECT_EQ(nm.status, 0) << nm.output;
  std::multiset<std::pair<std::string, char>> symbols;
  std::istringstream lines(nm.output);
  std::string line;
  while (std::getline(lines, line)) {
    // "<address> <type> <name>"
    const size_t first = line.find(' ');
    // With a 16-digit address the first space is at 16, the type at 17 and the name from 19, that
    // is first + 3. A shorter line is skipped, since substr throws when its start lies past the
    // end; a start exactly at the end gives an empty name, which the prefix check drops.
    if (first == std::string::npos || first + 3 > line.size()) continue;
    const char type = line[first + 1];
    std::string name = line.substr(first + 3);
    // rfind with position 0 can match only at the start, so this is a prefix test. Other dynamic
    // symbols are ignored, but a variable with one of these prefixes is kept and then fails the
    // type check.
    if (name.rfind("castkit_", 0) != 0 && name.rfind("zarkeno_", 0) != 0) continue;
    // The demangler writes std::string out in full. The text must match to the character,
    // including the space between the two closing brackets; functions with two such arguments need
    // both replaced.
    name = replaceAll(name, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
                      "std::string");
    symbols.insert({name, type});
  }
  return symbols;
}

TEST(CastkitExports, TheLibraryExportsExactlyTheApiAsStrongFunctions) {
  // Guards the table itself. Adding or removing an export means changing this number and the one
  // at the end of the test along with the table.
  ASSERT_EQ(std::size(kExports), 108u);
  const auto symbols = dynamicApiSymbols();
  std::set<std::string> names;
  for (const auto& [name, type] : symbols) {
    names.insert(name);
    // nm prints T for a global function in the text section, W for a weak one, and D or B for
    // data.
    EXPECT_EQ(type, 'T') << name << " is not a strong function of the library";
  }
  for (const char* expected : kExports) EXPECT_EQ(names.count(expected), 1u) << "missing export: " << expected;
  // The opposite direction: the loop above finds exports that are gone, this one finds those
  // nobody listed. A table entry repeated in place of another also surfaces here, as the displaced
  // name is no longer wanted.
  const std::set<std::string> wanted(std::begin(kExports), std::end(kExports));
  for (const std::string& name : names) EXPECT_EQ(wanted.count(name), 1u) << "export outside the API: " << name;
  // Counts the multiset, not the set of names: a name exported twice as T passes both loops but
  // makes 109 here.
  EXPECT_EQ(symbols.size(), 108u);
}

}  // namespace
