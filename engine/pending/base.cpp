// Weak stand-ins: the real definitions win at link time when their modules land.
#include "base.h"

