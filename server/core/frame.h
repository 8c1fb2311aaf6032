#pragma once
#include "net/frame_writer.h"

// One outbound frame of the server, which sends in the clear: Frame(category, flag).Int(..).Bytes().
using Frame = Kesto::FrameWriter;
