// Reads back the one-line JSON objects this system writes (qmss's events,
// from the worker processes of a download to several ports; the run record):
// the top-level fields, a string unescaped, any other value (number, true,
// null, array, object) as its JSON text.
#pragma once

#include <map>
#include <string>

// False when the line is no JSON object of that shape.
bool ReadJsonFields(const std::string& line, std::map<std::string, std::string>& fields);
// The one field of that key, found without reading the fields after it;
// false when the line has none (or is no JSON object).
bool JsonFieldOf(const std::string& line, const std::string& key, std::string& value);
