// The gadget's uevent thread: reads the kernel's uevents while USB2 mode is
// on and turns the "u_audio" stream events into the host's start and stop of
// each direction.
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio_timing.h"
#include "systick.h"
#include "uac_gadget.h"
#include "uevent_socket.h"

namespace {

// The most that one recv takes. The receive buffer is two bytes larger, so two closing NULs fit
// even behind a message of 1026 bytes.
constexpr int kMaxMessage = 1026;

#define EVENT_INFO(fmt, ...) \
  if (uac_app_log_level > 2) fprintf(stderr, "[%s][%s]:" fmt "\n", "audio_event", __func__, ##__VA_ARGS__)
#define EVENT_ERROR(fmt, ...) \
  if (uac_app_log_level >= 0) fprintf(stderr, "[%s][%s]:" fmt "\n", "audio_event", __func__, ##__VA_ARGS__)

// The direction is named as the host sees it: OUT is sound coming to the device (index 0), IN is
// sound leaving it (index 1). The direction is matched by prefix and the state exactly; other
// values are ignored.
void audio_play(const char* direction, const char* state) {
  if (compare(direction, "OUT")) {
    if (strcmp(state, "ON") == 0) {
      EVENT_INFO("****remote device/pc start to play data to us, we need to open usb to capture datas****");
      uac_start(0);
    } else if (strcmp(state, "OFF") == 0) {
      EVENT_INFO("****remote device/pc stop to play data to us, we need to stop capture datas*****");
      uac_stop(0);
    }
  } else if (compare(direction, "IN")) {
    if (strcmp(state, "ON") == 0) {
      EVENT_INFO("remote device/pc start to record from us, we need to open usb to send datas");
      uac_start(1);
    } else if (strcmp(state, "OFF") == 0) {
      EVENT_INFO("remote device/pc stop to record from us, we need to stop write datas to usb");
      uac_stop(1);
    }
  }
}

// The parsed texts point into message, so the event must not be kept beyond this call.
void handle(char* message, int length) {
  _uevent event;
  uac_parse_uevent(message, length, &event);
  printf("event { '%s', '%s', '%s', '%s', '%s' '%s' }\n", event.action, event.devpath, event.subsystem, event.usb_state,
         event.stream_direction, event.stream_state);
  if (strcmp(event.usb_state, "DISCONNECTED") == 0) printf("usb disconnected\n");
  if (strcmp(event.usb_state, "CONNECTED") == 0) printf("udc connected\n");
  if (compare(event.subsystem, "u_audio")) {
    printf("---yelb uac audio event\n");
    audio_event(&event);
  }
}

}  // namespace

void uac_parse_uevent(const char* message, int length, _uevent* event) {
  *event = _uevent();
  // The equals sign belongs to the key, so a prefix match covers the whole name and the value
  // starts right behind it: in "ACTION=change" at offset 7.
  static const struct {
    const char* key;
    const char* _uevent::*field;
  } kKeys[] = {{"ACTION=", &_uevent::action},
               {"DEVPATH=", &_uevent::devpath},
               {"SUBSYSTEM=", &_uevent::subsystem},
               {"USB_STATE=", &_uevent::usb_state},
               {"STREAM_DIRECTION=", &_uevent::stream_direction},
               {"STREAM_STATE=", &_uevent::stream_state}};
  // strlen finds the end of each field, so the last one needs its NUL even when length does not
  // count it. "ACTION=change" has 13 characters, which puts the next field 14 further on; an empty
  // field moves by 1, so the walk cannot stall.
  for (int at = 0; at < length;) {
    const char* field = message + at;
    // There is no break after a match: a field that fits no key is passed over, and a repeated key
    // leaves its last value.
    for (const auto& k : kKeys)
      if (compare(field, k.key)) event->*k.field = field + strlen(k.key);
    at += int(strlen(field)) + 1;
  }
}

void audio_event(const _uevent* event) {
  EVENT_INFO("---event = %s", event->usb_state);
  EVENT_INFO("---direct = %s", event->stream_direction);
  EVENT_INFO("---status = %s", event->stream_state);
  if (compare(event->usb_state, "SET_INTERFACE")) audio_play(event->stream_direction, event->stream_state);
}

// Lives as long as the gadget runs: it waits at most one idle period at a
// time, so the monitor's stop is seen, and it closes its socket on the way out.
void event_monitor_thread(void) {
  pthread_setname_np(pthread_self(), "event_monitor");
  const int fd = uevent_socket_create();
  if (fd < 0) {
    EVENT_ERROR("socket creating failed:%s", strerror(errno));
    return;
  }
  if (uevent_socket_bind(fd) < 0) {
    EVENT_ERROR("bind error:%s", strerror(errno));
    uevent_socket_close(fd);
    return;
  }
  char buffer[kMaxMessage + 2];
  const uint32_t idle_ms = audio_timing().uevent_idle_ms;
  while (uac_process_api_is_running()) {
    if (!usb2_get()) {
      // USB2 mode off: nothing is read; the flags are looked at again soon.
      systick_delayMs(idle_ms);
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    // A timeout and an error both lead back to the run flag and the USB2 flag.
    if (poll(&p, 1, int(idle_ms)) <= 0) continue;
    // MSG_DONTWAIT keeps the thread from blocking here, out of reach of the run flag, should the
    // message be gone after poll.
    const ssize_t n = recv(fd, buffer, kMaxMessage, MSG_DONTWAIT);
    if (n < 0) continue;  // retried
    if (n < 10 || n > kMaxMessage) {
      printf("---yelb invalid message\n");
      continue;
    }
    // With n at most 1026 these bytes land at 1027 at the latest, the end of the buffer. They
    // close the last field for the parser and are not counted in the length handed on.
    buffer[n] = '\0';
    buffer[n + 1] = '\0';
    handle(buffer, int(n));
  }
  uevent_socket_close(fd);
}
