// The texts that the editor's boxes show, from the same mappings the
// filters and the gain stage use. The tool prints and matches the same texts,
// so a value typed on its command line reads back in the editor as typed.
#pragma once

#include <cstddef>

// What a converter may write, terminating zero included.
constexpr std::size_t kValueTextSize = 256;

// Of a normalised value, as the number boxes call them.
void gainToText(float value, char* text);
void freqToText(float value, char* text);
void widthToText(float value, char* text);
void outGainToText(float value, char* text);

// Of a physical value: decibels (both gains), hertz, Q.
void decibelText(double db, char* text);
void hertzText(double hz, char* text);
void qText(double q, char* text);
