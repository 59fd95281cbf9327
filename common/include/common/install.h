// The install folder and the runner it holds: the runner's fixed path, the verb that starts it to
// plan and open what is due, and making the folder on a program's first start.
#pragma once

#include "core/device.h"
#include "core/files.h"

// The runner, fixed on the device in the install folder.
inline constexpr WCHAR RunnerPath[] = TIDEWAKE_INSTALL_FOLDER u"Tidewake.exe";

// The verb of the runner's timed starts, and of Setup's starts after a change: re-plan, then open
// what is due at the current minute.
inline constexpr WCHAR TideCallVerb[] = u"tidecall";

// Makes the install folder on a program's first start, with links to both programs.
bool PrepareInstall();
