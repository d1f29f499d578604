// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/video.h"

