// Views (scenes): the 36 stored view files, loading one into the live preset
// state, storing the live state as one, a cache of which exist, and the crop
// of each input restored with a view. Main-loop thread only. View indexes
// outside 0-35 are ignored by every operation.
#pragma once
#include <cstdint>

void View_Load(int n);  // the live audio block is kept
void View_LoadFromCommand(int n);
void View_Recall(int n);        // load, then take as the work mode says
void RecallViewAndTake(int n);  // load, then take as in direct mode
void View_Store(int n);
void View_StoreCurrent(void);
uint8_t View_GetUsedMask(int k);    // bit i: view 8k+i exists
uint8_t View_IsEmptyCached(int n);  // 1 for n outside 0-35
void View_RefreshEmptyCache(void);
uint8_t View_GetLast(void);
void View_SnapshotInputCrops(void);
void InputCrop_Restore(int input);

void AutoViewSwitch_SetOnOff(uint8_t on);
uint8_t AutoViewSwitch_GetOnOff(void);
void AutoViewSwitch_SetSeconds(uint32_t seconds);
uint32_t AutoViewSwitch_GetSeconds(void);
