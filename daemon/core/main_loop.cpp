#include "main_loop.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "board_link.h"
#include "channels.h"
#include "cmd_reply.h"
#include "file.h"
#include "fpga_link.h"
#include "input_signal.h"
#include "panel_input.h"
#include "hdmichip/gsv.h"
#include "power.h"
#include "services.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "timer.h"
#include "uart.h"
#include "udp.h"
#include "update.h"

namespace {

void TBarPass() { TBar_Task(); }  // its result only tells whether the bar moved

const MainLoopTasks kRealTasks{TaskCommand,   BoardLink_Task, Timer_Task,  Update_IsActive,
                               PanelKey_Task, TBarPass,       Service_Task};
std::atomic<const MainLoopTasks*> g_tasks{&kRealTasks};
const MainLoopTasks& tasks() { return *g_tasks.load(std::memory_order_acquire); }

pthread_mutex_t g_deviceMutex = PTHREAD_MUTEX_INITIALIZER;

// The monitor is stopped between poll steps (never inside one, so the device
// mutex is never left held) and joined before a new one starts.
std::thread g_monitor;
std::atomic<bool> g_monitorStop{false};

void HdmiMonitor_Thread() {
  pthread_setname_np(pthread_self(), "hdmi_monitor");
  while (!g_monitorStop.load(std::memory_order_acquire)) {
    if (tasks().upload_active()) {
      systick_delayMs(1);
      continue;
    }
    Device_Lock();
    HdmiChip_Driver()->poll_step();
    Device_Unlock();
    usleep(500);
  }
}

void stopMonitor() {
  g_monitorStop.store(true, std::memory_order_release);
  g_monitor.join();
}

}  // namespace

void Device_Lock(void) { pthread_mutex_lock(&g_deviceMutex); }
void Device_Unlock(void) { pthread_mutex_unlock(&g_deviceMutex); }

bool HdmiMonitor_IsRunning(void) { return g_monitor.joinable(); }

void HdmiMonitor_Stop(void) {
  if (g_monitor.joinable()) stopMonitor();
}

void HdmiMonitor_Start(void) {
  if (g_monitor.joinable()) stopMonitor();  // only one monitor ever polls the chips
  Input_InitStates();
  HdmiChip_Driver()->init();
  g_monitorStop.store(false, std::memory_order_release);
  g_monitor = std::thread(HdmiMonitor_Thread);
}

void HdmiMonitor_Restart(void) {
  if (!g_monitor.joinable()) {
    printf("thread_id cancel fail 111\n");
    return;
  }
  stopMonitor();
  systick_delayMs(1);
  printf("thread_id canceled\r");
  systick_delayMs(1);
  HdmiMonitor_Start();
}

void System_Init(void) {
  checkBoardVersion();
  checkAudioBoardVersion();
  FPGA_Init();
  SdData_MakeDir();
  InitRs232CommandVariable();
  BoardLink_Init();
  UARTInit(0);
  UARTInit(2);
  UARTInit(1);
  Udp_Init();  // requests may arrive while the settings load; they wait in their rings
  Settings_Init();
  Clock_Restore();
}

void MainLoop_SetTasks(const MainLoopTasks* t) { g_tasks.store(t ? t : &kRealTasks, std::memory_order_release); }

void MainLoop_Pass(void) {
  const MainLoopTasks& t = tasks();
  t.commands();
  t.board_links();
  t.deferred_calls();
  if (t.upload_active()) {  // firmware upload: 1 ms passes, nothing else
    systick_delayMs(1);
    return;
  }
  t.keys();
  t.tbar();
  t.services();
  systick_delayMs(5);
}
