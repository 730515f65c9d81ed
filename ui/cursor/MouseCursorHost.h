#pragma once
// The cursor's view of the running game: the 3D base's device and form, the frame container,
// the graphic options and the mouse the interface reads.

#include <memory>

#include "ui/cursor/MouseCursor.h"

std::unique_ptr<IIMouseCursorHost> MakeGameMouseCursorHost();
