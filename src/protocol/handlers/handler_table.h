#pragma once
#include <memory>
#include <vector>

#include "net/base_handler.h"

// One instance of every inbound handler class, for the endpoint's registry. The one place
// where a handler class is listed: a new handler is added here.
std::vector<std::unique_ptr<Kesto::BaseHandler>> CreateAllHandlers();
