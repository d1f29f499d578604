// The engine's text-command server on the server end of the FIFO link: the
// request frames of the control protocol, of which it serves the data-setting
// command 0xF0 (sub-command 0xAF: up to four RTMP stream URLs in one block)
// and takes 0xF1 silently; every other command is dropped unanswered.
// Replies go back over the FIFO; nothing is mirrored. Nothing in the system
// runs the server: it is an interface the library offers.
//
// The operations share their names with the control daemon's, but the logic
// behind them is private to this file, so a program that links both keeps
// each side's channels to itself.
#pragma once
#include <cstdint>

// Reply text, every channel free with an empty 36864-byte ring, connection
// records cleared. Call before the first bytes arrive.
void InitRs232CommandVariable(void);
// The FIFO server's receive callback: appends the bytes to the channel of
// the FIFO source, binding one when needed.
void rs232command_rfifo_server_recv_process(unsigned char* bytes, int length);
// One pass over the four channels: at most one frame served per channel.
void TaskCommand(void);
// Notification (address 0, sequence 0) to every channel marked connected.
void SendCmdToPC(uint8_t command, uint8_t sub, uint8_t data0, uint8_t data1, uint8_t data2);
// At most every 500 ms: a connected channel not sent to for 3000 ms is marked
// disconnected.
void Task_CheckPcConnect(void);
