// The texts that the editor's boxes show, from the same mappings the
// filters and the gain stage use.
#pragma once

void gainToText(float value, char* text);
void freqToText(float value, char* text);
void widthToText(float value, char* text);
void outGainToText(float value, char* text);
