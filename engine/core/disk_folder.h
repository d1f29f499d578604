// Folders of a USB disk that are written into (recordings, the media
// library, the log export). What the disk holds is never followed out of
// it: a folder name on the disk that is a link (to a folder of the device,
// say) would make the writes land outside the disk.
#pragma once

// The folder `relative` ("kova-log", "kova-quarn/record") of the disk mounted
// at `disk`, made one part at a time where missing, and opened as a folder
// (close-on-exec). -1 when a part is a link, no folder, "." or "..", or
// cannot be made. The mount point itself is the device's and is taken as it is.
int open_disk_folder(const char* disk, const char* relative);
