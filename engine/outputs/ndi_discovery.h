// NDI discovery: finds the sources on the network and learns, by briefly
// receiving each, its picture size, frame rate and video FourCC. Two results:
// the array of at most 20 sources the engine API hands to the operator
// screens, and the name-indexed source list (with the finder that produced
// it) that the receive path and PTZ control connect by.
#pragma once
#include "ndi/ndi_runtime.h"
#include "ndi_sources.h"

// Discovers (waiting at most 10 s) and probes; *list points at the engine's
// array, *count says how many rows hold a source (at most 20). 0 when none
// was found or the finder could not be made; the array is cleared then.
unsigned mykova_vesk_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s);
// Rebuilds the source list, probing each source with probe_attempts tries 15
// ms apart, and keeps the finder open until the next run; the list's length.
int ndi_find_source(unsigned timeout_s, unsigned probe_attempts);
// Closes the kept finder (and ends its thread); the source list stays for
// connecting by name. The engine's stop calls it.
void ndi_find_source_release(void);
// The kept finder's own source list (null before any run and after a release).
const NDIlib_source_t* ndi_get_ndi_found_handdle(void);
// Rows of the source list; valid until the next ndi_find_source.
_ndi_sources_t* ndi_get_ndi_found_source_v2(const char* name);
_ndi_sources_t* ndi_get_ndi_found_source(int position);
// A copy of the row with exactly this name, taken under the list's lock;
// false when there is none. What the receive path and PTZ control keep.
bool ndi_found_source_copy(const char* name, _ndi_sources_t* out);
bool ndi_ctrl_init(void);
void ndi_ctrl_uninit(void);

// A row's name and URL address, cut to fit (1023 and 31 characters) and
// NUL-terminated.
void ndi_source_set_name_url(_ndi_sources_t* row, const char* name, const char* url);
