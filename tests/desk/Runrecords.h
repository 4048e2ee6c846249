// What the desktop tests publish as a channel's run status, and how they
// read the run record's JSON lines back.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "comm/Runstatus.h"

inline CmRunStatus RunStatusOf(CmPhase phase, int part = CmRunStatus::NoPart, int64_t done = 0, int64_t total = 0) {
  CmRunStatus s;
  s.Phase = phase;
  s.Part = part;
  s.DoneUnits = done;
  s.TotalUnits = total;
  return s;
}

// One object per line of a RUNS.JSONL text.
inline std::vector<QJsonObject> JsonLines(const std::string& text) {
  std::vector<QJsonObject> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return lines;
}
