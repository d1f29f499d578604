// The USB video gadget's engine calls now live with the gadget itself.
#pragma once
#include "outputs/uvc_ctrl.h"
