// Entry points the picture routines call that the engine base services provide.
#pragma once

// Gated debug print: the local time "[hh:mm:ss] " and the text, only while
// the log gate is open.
void avPrintf(const char* format, ...);
