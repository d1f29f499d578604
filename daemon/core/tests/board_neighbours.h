// Scripted neighbours of the board links and the panel input in their tests:
// the calls into the audio mixer, the audio board, the takes and T-bar, the
// panel time and the panel-input block, each logged as one line.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> NeighbourCalls();  // e.g. "Audio_ToggleMixBit 0 6"
void ClearNeighbourCalls();
