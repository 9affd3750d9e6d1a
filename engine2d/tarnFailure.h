// Failures of the loaders of outside input (string tables, fonts, pictures,
// particle systems, resource scripts): each is one line in the engine's text
// log "app.log" and, once the engine object above has set a failure function,
// a row of the game's own log as well. Bytes taken from a damaged file go
// into such a text only through tarnPrintable, so that no log ever receives
// a file's raw bytes.
#pragma once

#include <cstddef>
#include <string>

class TARN;

// The bytes as printable text for a log line: control bytes (line breaks
// included), DEL and the byte values Windows-1252 leaves undefined become
// "\xNN"; everything else stays as it is.
std::string tarnPrintable(const char* bytes, size_t size);
std::string tarnPrintable(const std::string& bytes);

// Where loader failures go besides "app.log"; null for nowhere. The text may
// hold line breaks of its own (never bytes of a file).
typedef void (*tarnFailureFunc)(const char* text);
void tarnSetFailureFunc(tarnFailureFunc func);
tarnFailureFunc tarnGetFailureFunc();

// Reports a loader's failure: the text goes to the engine's log through
// tarn->System_Log and to the failure function.
void tarnReportFailure(TARN* tarn, const std::string& text);
// Hands a failure whose lines "app.log" already holds to the failure
// function alone.
void tarnForwardFailure(const std::string& text);
