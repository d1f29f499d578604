// What panelui leaves on the switcher when it ends in order (a stop signal,
// its display gone): the stream and the recording end with the engine, so the
// multiview's REC and ON AIR clocks stop, and every key lamp it drives goes to
// its idle lamp (ONAIR white, MENU white though the panel was locked, the
// CUSTOM keys dark...). A program that has left sends nothing more, so the
// records go out, and are answered by controld, before it leaves; no lamp
// changes after.
#pragma once

// Runs once, while the application object and the network side exist; waits
// at most kShowEndLimitMs for controld's answers. Nothing is sent when
// nothing ran and controld never reported the lamps.
void showStreamAndRecordingEnded();
constexpr int kShowEndLimitMs = 3000;

// The same from exit(), for the ends that never return to main (Qt leaves
// with exit(1) when its display goes). Registered once; to be called after
// the network side started, so that it runs before the network side's
// objects are gone.
void showStreamAndRecordingEndedAtExit();
