// What the desktop tests publish as a channel's run status (RunStatusOf),
// and how they read the run record's JSON lines back.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Runstatusof.h"

// One object per line of a RUNS.JSONL text.
inline std::vector<QJsonObject> JsonLines(const std::string& text) {
  std::vector<QJsonObject> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return lines;
}
