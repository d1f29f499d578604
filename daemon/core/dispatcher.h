// The command dispatcher: forwards requests addressed to a board, hands the
// others to their command group (cmd_groups.h) and refuses the rest.
#pragma once

void ProcessCommand(void);
