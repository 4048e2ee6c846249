// What builds a channel for the model: the device channels by default, a
// channel that only looks for a run of its own (core/Runlook.h), the tests'
// stand-ins.
#pragma once

#include <functional>
#include <memory>

#include "comm/Commconfig.h"

class CmBase;
class TModel;

using TChannelFactory = std::function<std::unique_ptr<CmBase>(TModel&, const CmConfig&, PortSettings*)>;
