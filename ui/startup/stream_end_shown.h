// What panelui leaves on the switcher when it ends in order (a stop signal,
// its display gone): the stream and the recording end with the engine, so the
// ONAIR key's lamp goes back to white and the multiview's REC and ON AIR
// clocks stop. A program that has left sends nothing more, so the records go
// out, and are answered by controld, before it leaves.
#pragma once

// Runs once, while the application object and the network side exist; waits
// at most kShowEndLimitMs for controld's answers. Nothing is sent when
// nothing ran.
void showStreamAndRecordingEnded();
constexpr int kShowEndLimitMs = 3000;

// The same from exit(), for the ends that never return to main (Qt leaves
// with exit(1) when its display goes). Registered once; to be called after
// the network side started, so that it runs before the network side's
// objects are gone.
void showStreamAndRecordingEndedAtExit();
