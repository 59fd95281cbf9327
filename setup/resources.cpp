// Setup's resources: the program's icon (group 111), in 48, 32 and 16 pixels.

#include "setup.h"

#include "resources.h"

// The images, made by the build from setup/icons/.
extern const ICONGROUP_IMAGE SetupIconImages[3];

namespace {

const ICONGROUP SetupIcon{3, SetupIconImages};

const RESOURCE SetupResources[] = {
    {RESOURCE_TYPE_GROUP_ICON, IDI_SETUP, &SetupIcon, sizeof SetupIcon},
};

} // namespace

void UseSetupResources(HINSTANCE hInstance) {
    SetProgramResources(hInstance, SetupResources, std::size(SetupResources));
}
