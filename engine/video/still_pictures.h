// Still pictures: a BMP, JPEG or PNG file decoded once into an NV12 frame of
// the HDMI output's size, pushed into the output ring every 500 ms by a
// thread of the module until stopped; and picture files read as raw pixels
// for the UI process. The kind is told by the name: ".bmp", then ".jpg" or
// ".jpeg", then ".png", anywhere in the path. Start, stop and raw reads take
// one lock: callers on several threads get them one after the other. Anything
// there but a regular file is refused without being opened.
#pragma once
#include <cstdint>

// 1 showing, 0 not shown (no path, unreadable, larger than 1920 x 1080, odd
// size, a layout that cannot be converted, the output not connected).
int kovavesk_picture_display_start(char* path);
void kovavesk_picture_display_stop(void);
// Bytes written into buffer ("BGR3": w*h*3, "NV12": w*h*3/2), 0 when nothing
// was written. The size of the picture read goes to *width, *height.
int kovavesk_picture_get_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height, int fourcc);
// The size of the picture shown or read last; 0 x 0 while none, and after a
// picture that was refused (never the size of the one before).
void kovavesk_picture_get_width_height(int* width, int* height);

// OpenCV loaders: NV12 (at most 1920 x 1080) or B, G, R bytes into buffer
// when capacity holds them; the byte count or 0.
int meida_picture_get_nv12(const char* path, unsigned char* buffer, int capacity, int* width, int* height);
int meida_picture_get_bgr24(const char* path, unsigned char* buffer, int capacity, int* width, int* height);
// The picture with text drawn near its bottom-left corner, as NV12; buffer
// must hold width x height x 3 / 2 bytes. The byte count or 0.
int meida_picture_get_nv12_with_text(const char* path, const char* text, unsigned char* buffer, int* width,
                                     int* height);
// Starts a thread that shows "IMAGE_2.bmp" of the working folder once the output has a size.
void kovavesk_picture_display_test(void);
