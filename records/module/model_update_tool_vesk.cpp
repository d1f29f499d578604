/*
 * Constructs the update tool model, logging one debug line each time.
 */
#include "model_update_tool_vesk.h"

#include <QDebug>

model_update_tool_vesk::model_update_tool_vesk() { qDebug() << "init ..."; }
