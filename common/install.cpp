/*
 * Links both programs into the install folder, skipping without failure one not found.
 */
#include "common/install.h"

bool PrepareInstall() {
    return PrepareInstallFolder({"Tidewake.exe", "Setup.exe"});
}
