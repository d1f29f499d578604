// USB-disk table: up to three disks mounted under "/media/udisk", refreshed
// once a second from `df`, with the folder and file names of new recordings
// and a throttled page-cache flush while a recording runs.
#pragma once
#include <cstdint>

struct _udisk_msg {
  uint8_t present;    // the slot holds a mounted disk
  uint8_t read_only;  // the mount point is not writable by the process
  uint8_t space_ok;   // more than 99999 kB free
  uint32_t avail;     // free kB (decimal units), saturating at 4294967295
  uint32_t size;      // total kB
  char path[1024];    // mount point
};

constexpr int UDISK_SLOTS = 3;
// The recorder's buffer for a recording's path.
constexpr int UDISK_FILENAME_MAX = 256;

// Clears the table, refreshes it once and starts the 1 s poll thread
// (nothing when it runs already).
void udisk_ctrl_thread_process_init(void);
// Stops the poll thread (its wait is cut short) and waits for it to end; the
// table keeps its contents.
void udisk_ctrl_thread_process_uninit(void);
// Refreshes the table from df: 0 when the df output cannot be read, else -1.
int udisk_ctrl_get_mount_udisk_info(void);
void udisk_ctrl_clear_all_udisk_msg(void);

// Pointers into the live table. A slot reached through them is never half
// written: a refresh that changes the table writes a fresh copy and
// publishes it, and the copies are reused only several changes later.
_udisk_msg* udisk_ctrl_get_udisk_msg(int slot);  // NULL outside 0-2
char* udisk_ctrl_get_mnt_path(int slot);         // NULL outside 0-2
bool udisk_ctrl_is_exist_udisk(int slot);        // false outside 0-2
bool udisk_ctrl_is_read_only(int slot);          // true outside 0-2
bool udisk_ctrl_is_no_enough_space(int slot);    // false outside 0-2

// Writes "<disk>/kova-quarn/record/VID_yyyymmdd_hhmmss.flv" (or .mp4;
// "kova-brel" on hardware version 1) into out, which holds
// UDISK_FILENAME_MAX bytes, creating the folder on the disk. out is left as
// it was when the disk is absent, read-only or full, and emptied when the
// name would not fit or the folder is not the disk's own (a part of it is a
// link or no folder) or cannot be made.
void udisk_ctrl_create_new_filename(int slot, bool flv, char* out);
// Flushes the page cache, at most once per 10 s.
void udisk_ctrl_drop_caches(void);

// A df -h size field ("29G", "7.5G", "980K") in decimal kilobytes.
uint32_t udisk_ctrl_size_to_kb(const char* field);

// 0 when df -T names the mount's file system "vfat...", else -1.
int udisk_ctrl_check_if_disk_fat32(const char* mount);
// The first output line of a shell command, without its newline, into out
// (size bytes); 0 on success, -1 when the command cannot be run.
int returned_value_from_popen_command(const char* command, char* out, int size);
// The largest 7-digit number that follows prefix among the folder's file
// names; 0 when there is none or the numbers are used up (9999999).
int udisk_file_search_return_index(const char* folder, const char* prefix);
