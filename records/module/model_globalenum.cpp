/*
 * Gives the empty holder class its defaulted constructor and destructor.
 */
#include "model_globalenum.h"

model_GlobalEnum::model_GlobalEnum() = default;
model_GlobalEnum::~model_GlobalEnum() = default;
