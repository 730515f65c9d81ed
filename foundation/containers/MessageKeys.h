#pragma once
// The texts the program itself shows (not those of the data) are keys of the translation
// dictionary. Each key is listed here once, so that the demo data's dictionary can be checked
// to hold a text for every one the program may show.

#include <span>
#include <string>

enum class TMessageKey {
    // The sound device did not open: Abort, Retry or Ignore (play without sound).
    DirectSoundInitialisationError,
};

// Every key, in the order of TMessageKey.
std::span<const char* const> MessageKeys();
const char* MessageKeyName(TMessageKey key);
// The key's text in the current dictionary, in UTF-8; the key itself when there is no
// dictionary or no text for it.
std::string MessageText(TMessageKey key);
