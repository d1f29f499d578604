/*
 * Opens and configures the serial ports, then moves bytes both ways. UARTInit runs serial_open and
 * serial_set and stores the descriptor in g_fds, which the send, read and flush functions test
 * before use. Ports 0 and 1 each get a detached thread that passes on what it reads, to the board
 * link and, for port 0, first to the command channels. Port 2 has no thread, so its bytes wait
 * until Uart_ReadBt is called.
 */
#include "uart.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "board_link.h"
#include "channels.h"
#include "devroot.h"
#include "power.h"

namespace {

const char* const kDevices[kUartPortCount] = {"/dev/ttyS8", "/dev/ttyS3", "/dev/ttyS5"};
// -1 marks a port that is not open; UARTInit stores a descriptor only once serial_set has
// succeeded.
int g_fds[kUartPortCount] = {-1, -1, -1};

// After an empty read: until the port has bytes (at most a second), rather
// than waking every millisecond to look. A port whose other side is gone
// reports that at once, forever: then the 1 ms pause between reads keeps
// the loop from spinning.
void waitForBytes(int fd) {
  pollfd p{fd, POLLIN, 0};
  const int r = poll(&p, 1, 1000);
  // A timeout (r == 0) has already waited a second and needs no pause; a poll error, or a hangup
  // without POLLIN, comes back immediately and does.
  if (r < 0 || (r > 0 && !(p.revents & POLLIN))) usleep(1000);
}

void uart_receive_fun(int port) {
  printf("uart_receive_fun %d\n", port);
  pthread_setname_np(pthread_self(), "uart_rx");
  // thread_local gives the threads of ports 0 and 1 a buffer each, so neither overwrites bytes the
  // other is still handing on.
  static thread_local uint8_t buffer[20480];
  for (;;) {
    ssize_t n = read(g_fds[port], buffer, sizeof buffer);
    if (n <= 0) {
      waitForBytes(g_fds[port]);
      continue;
    }
    if (port == 0) {
      // Tested after the read, so input arriving during a block is drained and lost instead of
      // being delivered once the block ends.
      if (GetPanelInputBlocked()) continue;  // neither the commands nor the panel link see them
      IsrReceiveBuffer(kSourceSerial, 0, buffer, int(n));
      Board_PushBytes(0, buffer, int(n));
    } else {
      Board_PushBytes(1, buffer, int(n));
    }
  }
}

speed_t speedOf(int baud) {
  switch (baud) {
    case 1500000: return B1500000;
    case 460800: return B460800;
    case 115200: return B115200;
    case 57600: return B57600;
    case 38400: return B38400;
    case 19200: return B19200;
    case 9600: return B9600;
    case 4800: return B4800;
    case 2400: return B2400;
    // B0 marks an unsupported rate; serial_set rejects it before it reaches the terminal, where it
    // would mean hang up.
    default: return B0;
  }
}

}  // namespace

const char* Uart_DeviceName(int port) { return port >= 0 && port < kUartPortCount ? kDevices[port] : ""; }

int serial_open(const char* device) {
  const std::string path = device_path(device);
  // O_NONBLOCK keeps open from waiting for a carrier signal; O_NOCTTY keeps the port from becoming
  // the controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    printf("Can't Open Serial Port %s !\n", device);
    return -1;
  }
  printf("Open %s ......\n", device);
  int result = fcntl(fd, F_SETFL, 0);  // blocking again
  if (result < 0) {
    printf("fcntl failed !");
    close(fd);
    return -1;
  }
  printf("fcntl = %d !\n", result);
  printf("%s file ID= %d !\n", "serial_open", fd);
  return fd;
}

int serial_set(int fd, int baud, int data_bits, char parity, int stop_bits) {
  termios old_tio{};
  // The old settings are not reused; the call only confirms that fd is a terminal.
  if (tcgetattr(fd, &old_tio) != 0) {
    perror("Can't get old terminal description !");
    return -1;
  }
  termios tio{};
  tio.c_cflag |= CLOCAL | CREAD;
  const speed_t speed = speedOf(baud);
  if (speed == B0) {
    printf("Don't exist baudRate %d !\n", baud);
    return -1;
  }
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tio.c_cflag &= ~CSIZE;
  if (data_bits == 7) {
    tio.c_cflag |= CS7;
  } else if (data_bits == 8) {
    tio.c_cflag |= CS8;
  } else {
    printf("Don't exist dataSize %d !\n", data_bits);
    return -1;
  }
  switch (parity) {
    case 'N':
      tio.c_cflag &= ~PARENB;
      break;
    case 'E':
      tio.c_cflag |= PARENB;
      tio.c_cflag &= ~PARODD;
      tio.c_iflag |= INPCK | ISTRIP;
      break;
    case 'O':
      tio.c_cflag |= PARENB | PARODD;
      tio.c_iflag |= INPCK | ISTRIP;
      break;
    default:
      printf("Don't exist parity %c !\n", parity);
      return -1;
  }
  if (stop_bits == 1) {
    tio.c_cflag &= ~CSTOPB;
  } else if (stop_bits == 2) {
    tio.c_cflag |= CSTOPB;
  } else {
    printf("Don't exist stopBit %d !\n", stop_bits);
    return -1;
  }
  // Built from zero: no canonical mode, echo, signals, output processing or
  // flow control; a read returns at once with what is there.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    perror("Set new terminal description error !");
    return -1;
  }
  printf("%s success !\n", "serial_set");
  return 0;
}

void UARTInit(int port) {
  if (port < 0 || port >= kUartPortCount) {
    printf("UARTInit error port = %d\n", port);
    return;
  }
  int fd = serial_open(kDevices[port]);
  if (fd < 0) return;
  if (serial_set(fd, 115200, 8, 'N', 1) < 0) {
    close(fd);  // unusable for the life of the process
    return;
  }
  // Stored before the thread starts, because uart_receive_fun reads g_fds[port] straight away.
  g_fds[port] = fd;
  if (port == 0 || port == 1) {
    std::thread(uart_receive_fun, port).detach();
    printf("==wyl UARTInit DEV_NAME[%d]:%s\n", port, kDevices[port]);
  }
}

void UARTSendBuffer(int port, const uint8_t* bytes, int count) {
  if (port < 0 || port >= kUartPortCount) {
    printf("UARTSendBuffer error port = %d\n", port);
    return;
  }
  if (g_fds[port] < 0) return;
  ssize_t n = write(g_fds[port], bytes, size_t(count));
  if (n != count) printf("uart%d write data error len=%d, size=%d\n", port, int(n), count);
}

// The caller's buffer needs room for two more characters, and text is changed even when the port
// is closed. The result counts the line ending: "AT" gives 4.
int Uart_WriteLine(char* text) {
  std::strcat(text, "\r\n");
  const int len = int(std::strlen(text));
  ssize_t n = g_fds[2] < 0 ? -1 : write(g_fds[2], text, size_t(len));
  if (n != len) {
    printf("uart%d write data error len=%d, size=%d\n", 2, int(n), len);
    printf("write failed");
    return -1;
  }
  return int(n);
}

int Uart_ReadBt(uint8_t* buffer, int size) {
  if (g_fds[2] < 0) return 0;
  ssize_t n = read(g_fds[2], buffer, size_t(size));
  if (n < 0) {
    printf("uart%d read data error len=%d, size=%d\n", 2, int(n), size);
    return 0;
  }
  return int(n);
}

void Uart_FlushBt(int selector) {
  if (g_fds[2] < 0) return;
  tcflush(g_fds[2], selector == 0 ? TCOFLUSH : selector == 1 ? TCIFLUSH : TCIOFLUSH);
}

// Copies up to the first control character: "AB\r\n" with n = 8 gives "AB" and a terminator at
// index 2. The unsigned cast lets bytes from 0x80 up through where char is signed. When n
// characters are copied no terminator is written, so the caller must supply it.
void Uart_CopyText(char* destination, const char* source, int n) {
  int i = 0;
  for (; i < n && source[i] != '\0' && static_cast<unsigned char>(source[i]) >= 0x20; ++i) destination[i] = source[i];
  if (i < n) destination[i] = '\0';
}
