/*
 * Parses the single-line JSON objects that TJsonLine writes, looking only at top-level fields.
 * WalkFields scans the object once and hands each key and value to a visitor; the visitor can stop
 * the walk early. ReadString decodes quoted text and undoes the writer's escapes. SkipValue steps
 * over any other value as raw text, keeping track of nesting so that commas inside arrays or
 * objects do not end it. ReadJsonFields collects every field, while JsonFieldOf stops at the first
 * field with the wanted key.
 */
#include "core/Jsonfields.h"

#include <cstdlib>
#include <functional>
#include <utility>

namespace {

void SkipBlanks(const std::string& s, size_t& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
}

// A string starting at its opening quote; at ends after the closing one.
bool ReadString(const std::string& s, size_t& at, std::string& out) {
  // at must point at the opening quote. On success at ends just past the closing quote; on false
  // the string was cut off before it closed.
  if (at >= s.size() || s[at] != '"') return false;
  ++at;
  out.clear();
  while (at < s.size()) {
    const char c = s[at++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at >= s.size()) return false;
    const char e = s[at++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        if (at + 4 > s.size()) return false;
        const long code = std::strtol(s.substr(at, 4).c_str(), nullptr, 16);
        at += 4;
        // The writer escapes single bytes only.
        out += static_cast<char>(code & 0xFF);
        break;
      }
      // Escaped quote, backslash, slash and any other character are kept as the character itself.
      default: out += e;
    }
  }
  return false;
}

// Any other value: to the comma or brace that ends it at depth 0.
bool SkipValue(const std::string& s, size_t& at) {
  // depth counts unclosed brackets inside the value. A closing bracket or comma seen at depth 0
  // belongs to the enclosing object and ends the value without being consumed.
  int depth = 0;
  std::string ignored;
  while (at < s.size()) {
    const char c = s[at];
    if (c == '"') {
      // Strings are read whole so that brackets or commas inside them do not change depth.
      if (!ReadString(s, at, ignored)) return false;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) return true;
      --depth;
    }
    if (c == ',' && depth == 0) return true;
    ++at;
  }
  return false;
}

// Walks the object's top-level fields in order until visit says stop
// (false); false when the line is no JSON object of the shape read.
bool WalkFields(const std::string& line, const std::function<bool(std::string& key, std::string& value)>& visit) {
  size_t at = 0;
  SkipBlanks(line, at);
  if (at >= line.size() || line[at] != '{') return false;
  ++at;
  SkipBlanks(line, at);
  // An empty object {} holds no fields and counts as well formed.
  if (at < line.size() && line[at] == '}') return true;
  while (at < line.size()) {
    std::string key;
    SkipBlanks(line, at);
    if (!ReadString(line, at, key)) return false;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at] != ':') return false;
    ++at;
    SkipBlanks(line, at);
    std::string value;
    if (at < line.size() && line[at] == '"') {
      if (!ReadString(line, at, value)) return false;
    } else {
      const size_t from = at;
      if (!SkipValue(line, at)) return false;
      // The raw text of a number, literal, array or object, for example 12, true or [1,2].
      // Trailing blanks before the comma are trimmed off.
      value = line.substr(from, at - from);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    // A visitor that stops the walk makes it succeed, even if the rest of the line is never
    // checked.
    if (!visit(key, value)) return true;
    SkipBlanks(line, at);
    if (at < line.size() && line[at] == ',') {
      ++at;
      continue;
    }
    // After a field only a comma or the closing brace may follow; anything else makes the line
    // malformed.
    return at < line.size() && line[at] == '}';
  }
  return false;
}

}  // namespace

bool ReadJsonFields(const std::string& line, std::map<std::string, std::string>& fields) {
  // On a malformed line the map keeps the fields read before the error. A duplicate key keeps its
  // last value.
  fields.clear();
  return WalkFields(line, [&fields](std::string& key, std::string& value) {
    fields[key] = std::move(value);
    return true;
  });
}

bool JsonFieldOf(const std::string& line, const std::string& key, std::string& value) {
  bool found = false;
  // The walk's result is ignored: a field found before a malformed tail still counts. A duplicate
  // key yields its first value.
  WalkFields(line, [&](std::string& k, std::string& v) {
    if (k != key) return true;
    value = std::move(v);
    found = true;
    return false;
  });
  return found;
}
