// The update command line:
//   update                        factory reset
//   update factory | reset        factory reset
//   update ota | update           update from the package in its default places
//   update ota | update PATH      write and verify the recovery partition from
//                                 the package at PATH, then update from PATH
// Gives what main returns: 0 once the restart is under way, -1 otherwise.
#pragma once

// Update from the package at path, or with nullptr from "/userdata/update.img"
// or else "/sdcard/update.img". 0 once the restart is under way, -1 otherwise.
int UpdateFromImage(const char* path);

int update_main(int argc, char** argv);
