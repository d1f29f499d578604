// Parts of the engine kept in small modules beside the engine library, each
// opened on its first use, so that the heavy libraries they link (OpenCV's
// image codecs, WPE WebKit, FFmpeg's demuxers) are not loaded and bound with
// the engine by every program that links it.
//
// A module takes nothing from the engine by name: a program may have loaded
// the engine with RTLD_LOCAL (dlopen's default), which keeps the engine's
// symbols out of the scope a module's names are looked up in. What a module
// calls in the engine, the engine hands it (html_overlay_page.h).
#pragma once

// The address of `symbol` in `module`, a file in the folder of the object
// holding the engine's code; null when the module or the symbol is missing,
// said on stderr after `who`. The module stays open for the life of the
// process. Callers open each module once (std::call_once).
void* engine_module_symbol(const char* module, const char* symbol, const char* who);
