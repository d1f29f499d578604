// Serial ports: 0 the command protocol shared with the front-panel board link,
// 1 the audio board link, 2 the Bluetooth module. 115200 8N1, raw, reads that
// return at once.
#pragma once
#include <cstdint>

constexpr int kUartPortCount = 3;
const char* Uart_DeviceName(int port);  // "/dev/ttyS8", "/dev/ttyS3", "/dev/ttyS5"

void UARTInit(int port);
int serial_open(const char* device);
int serial_set(int fd, int baud, int data_bits, char parity, int stop_bits);
void UARTSendBuffer(int port, const uint8_t* bytes, int count);

// Bluetooth port (2), polled by its user.
int Uart_WriteLine(char* text);  // appends "\r\n" in place and writes; -1 on a short write
int Uart_ReadBt(uint8_t* buffer, int size);
void Uart_FlushBt(int selector);  // 0 output, 1 input, other both
void Uart_CopyText(char* destination, const char* source, int n);
