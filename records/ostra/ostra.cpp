/*
 * Gives the empty class its one out-of-line constructor, defaulted here.
 */
#include "ostra.h"

ostra::ostra() = default;
