// The RTMP pusher: publishes the encoded programme to up to four URLs read
// from "/usr/bin/rtmp.ini". Producers (the encoder's callback, the programme
// audio) only queue; the thread "rtmp_pusher" hands every unit to every open
// stream and, every 3 seconds, follows the URL file. Each URL slot connects,
// reconnects and sends on a thread of its own (rtmp_link.h), so a URL that is
// down, slow or mistyped costs the others nothing.
#pragma once
#include <cstdint>
#include <string>

struct _AVData;

int rtmp_pusher_ctrl_init(void);
int rtmp_pusher_ctrl_uninit(void);
void rtmp_pusher_ctrl_enable(bool on);
bool rtmp_pusher_ctrl_is_enable(void);

void rtmp_pusher_ctrl_push_h26x_data_v2(const uint8_t* unit, uint32_t size);
void rtmp_pusher_ctrl_push_h26x_data(_AVData* unit);
void rtmp_pusher_ctrl_push_aac_data_v2(const uint8_t* frame, uint32_t size);
void rtmp_pusher_ctrl_push_aac_data(_AVData* unit);

void rtmp_pusher_all_url_config_change(const char* url1, const char* url2, const char* url3, const char* url4);
int rtmp_pusher_ctrl_is_connected_rtmp(const char* url);
int rtmp_pusher_ctrl_rtmp_connect_status(const char* url);
void rtmp_pusher_ctrl_is_connected_rtmp_v2(const char* url1, int* flag1, const char* url2, int* flag2, const char* url3,
                                           int* flag3, const char* url4, int* flag4);
void rtmp_pusher_ctrl_get_rtmp_connect_status_v2(const char* url1, int* state1, const char* url2, int* state2,
                                                 const char* url3, int* state3, const char* url4, int* state4);
int rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(void);
int rtmp_pusher_ctrl_is_connected_rtmp_ext_url(void);
uint32_t rtmp_pusher_ctrl_get_rtmp_1s_average_Bps(void);

int rtmp_url_change_from_u_file(void);
int rtmp_url_merge_from_file(void);
void rtmp_pusher_ctrl_monitor_process(void);

// Moves the calling thread to the real-time FIFO class; false when refused.
bool set_high_thread_priority(void);

// Inspection for tests and the engine API.
int rtmp_pusher_stream_count(void);
std::string rtmp_pusher_url_slot(int slot);  // the slot's URL text ("" when free)
int rtmp_pusher_url_count(void);
